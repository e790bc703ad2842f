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

// The members of a mask, by row, and its horizontal runs of members.
struct MaskShape {
    struct Member {
        std::uint32_t row, column;
    };
    struct Run {
        std::uint32_t row, first, last;
    };
    std::vector<Member> members;
    std::vector<Run> runs;
    bool direct = false;
};

// Rows [y0, y1) of the mask mean of `work` (the source with its mirrored
// border). A run adds the difference of two prefix sums of its row; with
// many short runs each member adds its value. S wraps like the sums it takes
// differences of, so it is exact while a window's sum fits S.
template <class S>
__attribute__((target_clones("avx2", "default")))
void MaskMeanRows(const Image& work, const MaskShape& shape, std::uint32_t mh, std::uint32_t y0, std::uint32_t y1,
                  ubrix::array2d<unsigned short>* out) {
    const std::uint32_t W = out->width, Wb = work.width;
    const std::uint64_t members = shape.members.size();
    std::vector<S> sums(W);
    // Prefix sums of the mh bordered rows the current output row reads, by row modulo mh.
    std::vector<S> prefix(shape.direct ? 0 : std::size_t(mh) * (std::size_t(Wb) + 1));
    auto prefix_row = [&](std::uint32_t r) { return prefix.data() + std::size_t(r % mh) * (std::size_t(Wb) + 1); };
    auto make_prefix = [&](std::uint32_t r) {
        S* p = prefix_row(r);
        const unsigned short* s = work.row(r);
        S run = 0;
        p[0] = 0;
        for (std::uint32_t x = 0; x < Wb; ++x) p[x + 1] = run += s[x];
    };
    if (!shape.direct)
        for (std::uint32_t r = y0; r + 1 < y0 + mh; ++r) make_prefix(r);
    const processing_detail::ExactDivider divide32(static_cast<std::uint32_t>(std::max<std::uint64_t>(2, members)));
    for (std::uint32_t y = y0; y < y1; ++y) {
        S* __restrict sum = sums.data();
        std::fill(sum, sum + W, S(0));
        if (shape.direct) {
            for (const auto& m : shape.members) {
                const unsigned short* p = work.row(y + m.row) + m.column;
                for (std::uint32_t x = 0; x < W; ++x) sum[x] += p[x];
            }
        } else {
            make_prefix(y + mh - 1);
            for (const auto& r : shape.runs) {
                const S* p = prefix_row(y + r.row);
                const S* hi = p + r.last + 1;
                const S* lo = p + r.first;
                for (std::uint32_t x = 0; x < W; ++x) sum[x] += hi[x] - lo[x];
            }
        }
        unsigned short* o = out->row(y);
        if (members == 1) {
            for (std::uint32_t x = 0; x < W; ++x) o[x] = static_cast<unsigned short>(sum[x]);
        } else if constexpr (sizeof(S) == 4) {
            for (std::uint32_t x = 0; x < W; ++x) o[x] = static_cast<unsigned short>(divide32(sum[x]));
        } else {
            for (std::uint32_t x = 0; x < W; ++x) o[x] = static_cast<unsigned short>(sum[x] / members);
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
    }, std::uint64_t(W) * H);
    processing_detail::AdoptPixels(out, dst, in_place);
}

void MaskMeanRaster(const Image& src, const ip::RasterImage<unsigned char>& mask, Image* dst) {
    if (dst == nullptr) return;
    if (src.empty()) return dst->resize(0, 0);
    const std::uint32_t W = src.width, H = src.height, mw = mask.width, mh = mask.height;
    if (mw > W || mh > H) throw std::invalid_argument("Averaging mask is biger than the image.");
    const bool in_place = &src == dst;
    MaskShape shape;
    for (std::uint32_t i = 0; i < mh; ++i) {
        const unsigned char* m = mask.row(i);
        for (std::uint32_t j = 0; j < mw; ++j) {
            if (m[j] == 0) continue;
            shape.members.push_back({i, j});
            if (j == 0 || m[j - 1] == 0) shape.runs.push_back({i, j, j});
            shape.runs.back().last = j;
        }
    }
    const std::uint64_t members = shape.members.size();
    if (members == 0) return processing_detail::MakeZeroImage(W, H, dst, in_place);

    const Placement px(mw), py(mh);
    Image work;
    AddMirroredBorder(src, px.before, px.after, py.before, py.after, &work);
    // Runs cost two terms per pixel, members one: many short runs sum directly.
    shape.direct = 2 * std::uint64_t(shape.runs.size()) > members;
    ubrix::array2d<unsigned short> out;
    out.resize(W, H);
    const unsigned bands = processing_detail::SegmentCount(H, std::max<std::uint32_t>(64, 4 * mh));
    processing_detail::RunRowBands(H, bands, [&](std::uint32_t y0, std::uint32_t y1) {
        // Wrapping 32-bit sums stay exact while a window's sum fits 32 bits.
        if (members <= 65537) {
            MaskMeanRows<std::uint32_t>(work, shape, mh, y0, y1, &out);
        } else {
            MaskMeanRows<std::uint64_t>(work, shape, mh, y0, y1, &out);
        }
    }, processing_detail::CallSize(std::uint64_t(W) * H, members));
    processing_detail::AdoptPixels(out, dst, in_place);
}
