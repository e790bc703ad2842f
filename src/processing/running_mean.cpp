#include "processing/running_mean.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "foundation/mirrored_border.h"
#include "processing/raster_support.h"
#include "processing/row_parallel.h"

using Image = ip::RasterImage<unsigned short>;
using processing_detail::MirrorIndex;
using processing_detail::Placement;

namespace {

// Sums of wy rows kept per column; each output row takes the running sum of
// wx column sums across the row, mirrored at the row's ends. Cost per pixel
// is independent of the window. S is 32-bit while a window sum cannot pass
// 2^32 (up to 65537 members), else 64-bit.
template <class S>
void WindowMeanRows(const Image& src, std::uint32_t wx, std::uint32_t wy, std::uint32_t y0, std::uint32_t y1,
                    ubrix::array2d<unsigned short>* out) {
    const std::uint32_t W = src.width, H = src.height;
    const Placement px(wx), py(wy);
    const std::uint64_t area = std::uint64_t(wx) * wy;
    std::vector<S> col(W, 0), ext(std::size_t(W) + wx - 1), sums(W);
    auto row = [&](std::int64_t r) { return src.row(MirrorIndex(r, H)); };
    for (std::int64_t r = std::int64_t(y0) - py.before; r <= std::int64_t(y0) + py.after; ++r) {
        const unsigned short* s = row(r);
        for (std::uint32_t c = 0; c < W; ++c) col[c] += s[c];
    }
    processing_detail::ExactDivider divide32(static_cast<std::uint32_t>(std::min<std::uint64_t>(area, UINT32_MAX)));
    for (std::uint32_t y = y0; y < y1; ++y) {
        S* e = ext.data();
        std::copy(col.begin(), col.end(), e + px.before);
        for (std::uint32_t j = 0; j < px.before; ++j) e[px.before - 1 - j] = col[1 + j];
        for (std::uint32_t j = 0; j < px.after; ++j) e[px.before + W + j] = col[W - 2 - j];
        S r = 0;
        for (std::uint32_t i = 0; i < wx; ++i) r += e[i];
        sums[0] = r;
        for (std::uint32_t x = 1; x < W; ++x) {
            r += e[x + wx - 1] - e[x - 1];
            sums[x] = r;
        }
        unsigned short* o = out->row(y);
        if constexpr (sizeof(S) == 4) {
            for (std::uint32_t x = 0; x < W; ++x) o[x] = static_cast<unsigned short>(divide32(sums[x]));
        } else {
            for (std::uint32_t x = 0; x < W; ++x) o[x] = static_cast<unsigned short>(sums[x] / area);
        }
        if (y + 1 < y1) {
            const unsigned short* enter = row(std::int64_t(y) + 1 + py.after);
            const unsigned short* leave = row(std::int64_t(y) - py.before);
            for (std::uint32_t c = 0; c < W; ++c) col[c] = col[c] + enter[c] - leave[c];
        }
    }
}

}  // namespace

void WindowMeanRaster(const Image& src, std::uint32_t wx, std::uint32_t wy, Image* dst) {
    if (dst == nullptr) return;
    if (src.empty()) return dst->resize(0, 0);
    const std::uint32_t W = src.width, H = src.height;
    if (wx > W || wy > H) throw std::invalid_argument("Averaging window is biger than the image.");
    const bool in_place = &src == dst;
    const std::uint64_t area = std::uint64_t(wx) * wy;
    if (area == 0) return processing_detail::MakeZeroImage(W, H, dst, in_place);
    if (area == 1) {
        if (!in_place) *dst = src;
        return;
    }
    ubrix::array2d<unsigned short> out;
    out.resize(W, H);
    // Bands of rows on threads, each starting its column sums afresh: the
    // cost of a restart is wy row additions, small against a band.
    const unsigned bands = processing_detail::SegmentCount(
        H, static_cast<std::uint32_t>(std::min<std::uint64_t>(UINT32_MAX, std::max<std::uint64_t>(256, 8 * std::uint64_t(wy)))));
    processing_detail::RunRowBands(H, bands, [&](std::uint32_t y0, std::uint32_t y1) {
        if (area <= 65537) {
            WindowMeanRows<std::uint32_t>(src, wx, wy, y0, y1, &out);
        } else {
            WindowMeanRows<std::uint64_t>(src, wx, wy, y0, y1, &out);
        }
    });
    processing_detail::AdoptPixels(out, dst, in_place);
}

void MaskMeanRaster(const Image& src, const ip::RasterImage<unsigned char>& mask, Image* dst) {
    if (dst == nullptr) return;
    if (src.empty()) return dst->resize(0, 0);
    const std::uint32_t W = src.width, H = src.height, mw = mask.width, mh = mask.height;
    if (mw > W || mh > H) throw std::invalid_argument("Averaging mask is biger than the image.");
    const bool in_place = &src == dst;
    std::uint64_t members = 0;
    for (const unsigned char v : mask.data) members += v != 0;
    if (members == 0) return processing_detail::MakeZeroImage(W, H, dst, in_place);

    const Placement px(mw), py(mh);
    Image work;
    AddMirroredBorder(src, px.before, px.after, py.before, py.after, &work);
    const std::size_t stride = work.width;
    // Horizontal runs of members as offsets in the bordered copy: the
    // first member and the last member of each run.
    std::vector<std::size_t> first, last, all;
    for (std::uint32_t i = 0; i < mh; ++i) {
        const unsigned char* m = mask.row(i);
        for (std::uint32_t j = 0; j < mw; ++j) {
            if (m[j] == 0) continue;
            all.push_back(i * stride + j);
            if (j == 0 || m[j - 1] == 0) first.push_back(i * stride + j);
            if (j + 1 == mw || m[j + 1] == 0) last.push_back(i * stride + j);
        }
    }
    // Runs cost two terms per pixel, members one: many short runs sum directly.
    const bool direct = 2 * std::uint64_t(first.size()) > std::uint64_t(mw) * mh;
    ubrix::array2d<unsigned short> out;
    out.resize(W, H);
    for (std::uint32_t y = 0; y < H; ++y) {
        const unsigned short* b = work.row(y);
        unsigned short* o = out.row(y);
        std::uint64_t sum = 0;
        for (const std::size_t k : all) sum += b[k];
        o[0] = static_cast<unsigned short>(sum / members);
        for (std::uint32_t x = 1; x < W; ++x) {
            if (direct) {
                sum = 0;
                for (const std::size_t k : all) sum += b[x + k];
            } else {
                for (std::size_t k = 0; k < first.size(); ++k) sum += std::uint64_t(b[x + last[k]]) - b[x - 1 + first[k]];
            }
            o[x] = static_cast<unsigned short>(sum / members);
        }
    }
    processing_detail::AdoptPixels(out, dst, in_place);
}
