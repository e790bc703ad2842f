#include "processing/mask_median.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "foundation/mirrored_border.h"
#include "platform/c_locale.h"
#include "processing/raster_support.h"

using Image = ip::RasterImage<unsigned short>;
using processing_detail::Placement;

FilteredRange MaskMedianRaster(const Image& src, const ip::RasterImage<unsigned char>& mask, Image* dst,
                               ubrix::ProgressInterface* progress) {
    if (dst == nullptr) return FilteredRange::Whole();
    if (src.empty()) {
        dst->resize(0, 0);
        return FilteredRange::Whole();
    }
    const std::uint32_t W = src.width, H = src.height, mw = mask.width, mh = mask.height;
    if (mw > W || mh > H) throw std::invalid_argument("Median mask is biger than the image.");
    const bool in_place = &src == dst;
    // Member offsets in the bordered copy, rows top to bottom, each left to right.
    std::vector<std::size_t> offsets;
    const Placement px(std::max<std::uint32_t>(mw, 1)), py(std::max<std::uint32_t>(mh, 1));
    const std::size_t stride = std::size_t(W) + px.before + px.after;
    for (std::uint32_t i = 0; i < mh; ++i)
        for (std::uint32_t j = 0; j < mw; ++j)
            if (mask.row(i)[j] != 0) offsets.push_back(std::size_t(i) * stride + j);
    const std::size_t m = offsets.size();
    if (m == 0) {
        processing_detail::MakeZeroImage(W, H, dst, in_place);
        return FilteredRange::Whole();
    }

    const std::string line1 = ubrix::FormatC("Filtering %u x %u image", W, H);
    const std::string line2 = ubrix::FormatC("with median of %u x %u running mask", mw, mh);
    if (progress) progress->ReportPixels("Initializing buffer ...", "", 0, W * H);
    Image work;
    AddMirroredBorder(src, px.before, px.after, py.before, py.after, &work);
    ubrix::array2d<unsigned short> out;
    out.resize(W, H);
    std::vector<unsigned short> buffer(m);
    std::uint32_t y = 0;
    while (y < H) {
        const unsigned short* base = work.row(y);
        unsigned short* o = out.row(y);
        for (std::uint32_t x = 0; x < W; ++x) {
            for (std::size_t k = 0; k < m; ++k) buffer[k] = base[x + offsets[k]];
            std::nth_element(buffer.begin(), buffer.begin() + m / 2, buffer.end());
            o[x] = buffer[m / 2];
        }
        ++y;
        if (progress && !progress->ReportPixels(line1.c_str(), line2.c_str(), y * W, W * H)) break;
    }
    work.clear();
    if (y < H) std::copy(src.row(y), src.row(0) + std::size_t(W) * H, out.row(y));
    processing_detail::AdoptPixels(out, dst, in_place);
    return FilteredRange::Rows(y);
}
