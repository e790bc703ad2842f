/*
 * Computes a running median over a mask's non-zero entries by listing them and passing a
 * mirrored-border copy of the source to a row-by-row median routine. A mask without holes takes
 * the window routine, any other the member-list one. Rows collect in a separate buffer, so the
 * source stays readable until the result is handed over, even when it is also the destination.
 */
#include "processing/mask_median.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "foundation/mirrored_border.h"
#include "platform/c_locale.h"
#include "processing/median_fast.h"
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
    // Members rows top to bottom, each left to right; a mask without holes is a window.
    std::vector<processing_detail::MaskMember> members;
    for (std::uint32_t i = 0; i < mh; ++i)
        for (std::uint32_t j = 0; j < mw; ++j)
            if (mask.row(i)[j] != 0) members.push_back({i, j});
    const std::size_t m = members.size();
    if (m == 0) {
        processing_detail::MakeZeroImage(W, H, dst, in_place);
        return FilteredRange::Whole();
    }
    // A 3 x 3 mask with 9 members is a window, with 8 it is not; an empty mask has already
    // returned.
    const bool window = m == std::size_t(mw) * mh;

    const std::string line1 = ubrix::FormatC("Filtering %u x %u image", W, H);
    const std::string line2 = ubrix::FormatC("with median of %u x %u running mask", mw, mh);
    if (progress) progress->ReportPixels("Initializing buffer ...", "", 0, W * H);
    const Placement px(mw), py(mh);
    Image work;
    // A mask 4 wide covers x - 1 to x + 2, so the two sides may need different borders.
    AddMirroredBorder(src, px.before, px.after, py.before, py.after, &work);
    ubrix::array2d<unsigned short> out;
    out.resize(W, H);
    const auto row_done = [&](std::uint32_t row) {
        // Without a progress object the answer is true, so the filter runs to the last row.
        return !progress || progress->ReportPixels(line1.c_str(), line2.c_str(), (row + 1) * W, W * H);
    };
    const std::uint32_t y = window ? processing_detail::FastMedianRows(work, mw, mh, &out, row_done)
                                   : processing_detail::FastMaskMedianRows(work, mw, mh, members, &out, row_done);
    work.clear();
    // Must precede AdoptPixels, which in place overwrites the source; stopped at y = 40 of 100,
    // rows 40 to 99 are copied.
    if (y < H) std::copy(src.row(y), src.row(0) + std::size_t(W) * H, out.row(y));
    processing_detail::AdoptPixels(out, dst, in_place);
    return FilteredRange::Rows(y);
}
