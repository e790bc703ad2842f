// Rendering of the display control: the four regimes by zoom and the block
// means of the reduced copies below zoom 1.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "foundation/image_rect.h"
#include "foundation/numeric_convert.h"
#include "processing/row_parallel.h"
#include "viewer/display/glimmet_model.h"

namespace {

int Trunc(float v) { return ubrix::SaturateCast<int>(double(v)); }
int Trunc(double v) { return ubrix::SaturateCast<int>(v); }

struct ColourRule {
    const std::uint8_t* lut;
    std::uint16_t saturation;
};

// Mask over latitude warning over the display LUT; the flags are compile-time
// so the per-pixel work is one lookup plus the tests that are switched on.
template <bool kMask, bool kLatitude>
inline std::uint8_t Colour(std::uint16_t v, std::uint8_t m, const ColourRule& rule) {
    if (kMask && m != 0) return kMaskIndex;
    if (kLatitude) {
        if (v == 0) return kZeroIndex;
        if (v == rule.saturation) return kSaturationIndex;
    }
    return rule.lut[v];
}

template <class F>
void WithColourRule(bool mask, bool latitude, F&& f) {
    if (mask) {
        if (latitude)
            f(std::true_type{}, std::true_type{});
        else
            f(std::true_type{}, std::false_type{});
    } else {
        if (latitude)
            f(std::false_type{}, std::true_type{});
        else
            f(std::false_type{}, std::false_type{});
    }
}

}  // namespace

GlimmetRect GlimmetModel::ImageOnScreen() const {
    return {image2screenX(0), image2screenY(0), image2screenX(float(image->width)),
            image2screenY(float(image->height))};
}

void GlimmetModel::FillBackground(const GlimmetRect& rect) {
    for (int y = rect.top; y < rect.bottom; ++y)
        std::memset(bitmap.row(y) + rect.left, background_index, std::size_t(rect.Width()));
}

void GlimmetModel::FillBands(const GlimmetRect& rect, const GlimmetRect& inner) {
    FillBackground({rect.left, rect.top, rect.right, inner.top});
    FillBackground({rect.left, inner.top, inner.left, inner.bottom});
    FillBackground({inner.right, inner.top, rect.right, inner.bottom});
    FillBackground({rect.left, inner.bottom, rect.right, rect.bottom});
}

void GlimmetModel::UpdateVideoRect(GlimmetRect rect) {
    if (saturation_pending_) CheckMax();
    rect = Intersect(rect, {0, 0, int(bitmap.width), int(bitmap.height)});
    if (rect.IsEmpty()) return;
    if (image == nullptr || image->empty())
        FillBackground(rect);
    else if (zoom > 3)
        RenderBlocks(rect);
    else if (zoom > 1)
        RenderSampled(rect);
    else if (zoom == 1)
        RenderCopy(rect);
    else
        RenderReduced(rect);
    VideoRectRendered(rect);
}

// Each image pixel a block: its colour is computed once, filled along the
// first screen row of the block, and that row copied to the block's others.
void GlimmetModel::RenderBlocks(const GlimmetRect& rect) {
    const ip::RasterImage<unsigned short>& img = *image;
    int q[4] = {Trunc(screen2imageX(rect.left)), Trunc(screen2imageY(rect.top)),
                Trunc(double(screen2imageX(rect.right)) + 1), Trunc(double(screen2imageY(rect.bottom)) + 1)};
    const GlimmetRect f = Intersect(rect, ImageOnScreen());
    if (!ClipRectToImage(img, q) || f.IsEmpty()) {
        FillBackground(rect);
        return;
    }
    FillBands(rect, f);
    // Where each image column's run ends; the last one reaches the image's
    // edge on the screen, so no pixel of f is left unwritten.
    std::vector<int> ends(std::size_t(q[2] - q[0]));
    int start = f.left;
    for (int x = q[0]; x < q[2]; ++x) {
        start = x == q[2] - 1 ? f.right : std::clamp(image2screenX(float(x + 1)), start, f.right);
        ends[std::size_t(x - q[0])] = start;
    }
    const ip::RasterImage<unsigned char>* m = MaskUsable() ? mask : nullptr;
    const ColourRule rule{display_lut.table.data(), saturation_value};
    WithColourRule(m != nullptr, latitude_warning, [&](auto with_mask, auto with_latitude) {
        int p = f.top;
        for (int y = q[1]; y < q[3] && p < f.bottom; ++y) {
            const int end = y == q[3] - 1 ? f.bottom : std::clamp(image2screenY(float(y + 1)), p, f.bottom);
            if (end <= p) continue;
            std::uint8_t* row = bitmap.row(std::uint32_t(p));
            const std::uint16_t* src = img.row(std::uint32_t(y));
            const std::uint8_t* msk = with_mask ? m->row(std::uint32_t(y)) : nullptr;
            int s = f.left;
            for (int x = q[0]; x < q[2]; ++x) {
                const int e = ends[std::size_t(x - q[0])];
                if (e > s) {
                    const std::uint8_t c =
                        Colour<decltype(with_mask)::value, decltype(with_latitude)::value>(src[x], with_mask ? msk[x] : std::uint8_t(0), rule);
                    std::memset(row + s, c, std::size_t(e - s));
                }
                s = e;
            }
            for (int r = p + 1; r < end; ++r)
                std::memcpy(bitmap.row(std::uint32_t(r)) + f.left, row + f.left, std::size_t(f.Width()));
            p = end;
        }
    });
}

// Zoom above 1 up to 3: every screen pixel samples the image pixel under it.
void GlimmetModel::RenderSampled(const GlimmetRect& rect) {
    const ip::RasterImage<unsigned short>& img = *image;
    const GlimmetRect f = Intersect(rect, ImageOnScreen());
    if (f.IsEmpty()) {
        FillBackground(rect);
        return;
    }
    FillBands(rect, f);
    const int w = int(img.width) - 1, h = int(img.height) - 1;
    std::vector<int> xs(std::size_t(f.Width()));
    for (int x = f.left; x < f.right; ++x) xs[std::size_t(x - f.left)] = std::clamp(Trunc(screen2imageX(x)), 0, w);
    const ip::RasterImage<unsigned char>* m = MaskUsable() ? mask : nullptr;
    const ColourRule rule{display_lut.table.data(), saturation_value};
    const int n = f.Width();
    WithColourRule(m != nullptr, latitude_warning, [&](auto with_mask, auto with_latitude) {
        for (int y = f.top; y < f.bottom; ++y) {
            const auto iy = std::uint32_t(std::clamp(Trunc(screen2imageY(y)), 0, h));
            const std::uint16_t* src = img.row(iy);
            const std::uint8_t* msk = with_mask ? m->row(iy) : nullptr;
            std::uint8_t* dst = bitmap.row(std::uint32_t(y)) + f.left;
            for (int i = 0; i < n; ++i) {
                const int x = xs[std::size_t(i)];
                dst[i] = Colour<decltype(with_mask)::value, decltype(with_latitude)::value>(src[x], with_mask ? msk[x] : std::uint8_t(0), rule);
            }
        }
    });
}

// Zoom 1: the image rectangle under rect is mapped pixel for pixel.
void GlimmetModel::RenderCopy(const GlimmetRect& rect) {
    const ip::RasterImage<unsigned short>& img = *image;
    auto sat = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    const GlimmetRect on_screen{sat(-std::int64_t(offset_x)), sat(-std::int64_t(offset_y)),
                                sat(std::int64_t(img.width) - offset_x), sat(std::int64_t(img.height) - offset_y)};
    const GlimmetRect f = Intersect(rect, on_screen);
    if (f.IsEmpty()) {
        FillBackground(rect);
        return;
    }
    FillBands(rect, f);
    const ip::RasterImage<unsigned char>* m = MaskUsable() ? mask : nullptr;
    const ColourRule rule{display_lut.table.data(), saturation_value};
    const auto x0 = std::uint32_t(std::int64_t(f.left) + offset_x);
    const int n = f.Width();
    WithColourRule(m != nullptr, latitude_warning, [&](auto with_mask, auto with_latitude) {
        for (int y = f.top; y < f.bottom; ++y) {
            const auto iy = std::uint32_t(std::int64_t(y) + offset_y);
            const std::uint16_t* src = img.row(iy) + x0;
            const std::uint8_t* msk = with_mask ? m->row(iy) + x0 : nullptr;
            std::uint8_t* dst = bitmap.row(std::uint32_t(y)) + f.left;
            for (int i = 0; i < n; ++i)
                dst[i] = Colour<decltype(with_mask)::value, decltype(with_latitude)::value>(src[i], with_mask ? msk[i] : std::uint8_t(0), rule);
        }
    });
}

// Zoom below 1: the reduced copies hold one value per screen pixel already.
void GlimmetModel::RenderReduced(const GlimmetRect& rect) {
    const GlimmetRect f = Intersect(Intersect(rect, view_rect),
                                    {0, 0, int(reduced_image.width), int(reduced_image.height)});
    if (f.IsEmpty()) {
        FillBackground(rect);
        return;
    }
    FillBands(rect, f);
    const bool with_reduced_mask =
        reduced_mask.width == reduced_image.width && reduced_mask.height == reduced_image.height &&
        !reduced_mask.empty();
    const ColourRule rule{display_lut.table.data(), saturation_value};
    const int n = f.Width();
    WithColourRule(with_reduced_mask, latitude_warning, [&](auto with_mask, auto with_latitude) {
        for (int y = f.top; y < f.bottom; ++y) {
            const std::uint16_t* src = reduced_image.row(std::uint32_t(y)) + f.left;
            const std::uint8_t* msk = with_mask ? reduced_mask.row(std::uint32_t(y)) + f.left : nullptr;
            std::uint8_t* dst = bitmap.row(std::uint32_t(y)) + f.left;
            for (int i = 0; i < n; ++i)
                dst[i] = Colour<decltype(with_mask)::value, decltype(with_latitude)::value>(src[i], with_mask ? msk[i] : std::uint8_t(0), rule);
        }
    });
}

void GlimmetModel::UpdateViewRect(GlimmetRect rect) {
    DropValueCounts();
    rect = Intersect(rect, {0, 0, int(bitmap.width), int(bitmap.height)});
    if (!reduced_image.empty() && image != nullptr && !image->empty() && !rect.IsEmpty()) {
        const ip::RasterImage<unsigned short>& img = *image;
        int v[4] = {image2screenX(0), image2screenY(0), image2screenX(float(img.width)),
                    image2screenY(float(img.height))};
        ClipRectToImage(reduced_image, v);
        view_rect = {v[0], v[1], v[2], v[3]};
        int q[4] = {Trunc(screen2imageX(rect.left)), Trunc(screen2imageY(rect.top)), Trunc(screen2imageX(rect.right)),
                    Trunc(screen2imageY(rect.bottom))};
        const GlimmetRect r = Intersect(rect, view_rect);
        if (ClipRectToImage(img, q) && !r.IsEmpty()) ReduceRect(r, q[0], q[1]);
    }
    UpdateVideoRect(rect);
}

namespace {

// 32-bit column sums are exact for 65536 rows of 16-bit values; taller
// blocks (zoom near the lower limit) spill into 64-bit sums.
constexpr int kRowsPer32 = 65536;

// What the bands of one reduction share: the image (and mask) read, the
// image columns and rows where each block starts (one more for the end).
// Block j's means go to row top + j of out (and of out_mask when given),
// from column left on.
struct Reduction {
    const ip::RasterImage<unsigned short>& img;
    const ip::RasterImage<unsigned char>* mask;
    const std::vector<int>& xb;
    const std::vector<int>& yb;
    std::size_t cols;
    bool mask_source;  // the blocks' mask flags come from the mask
    bool find_top;     // the image's largest value is sought meanwhile
    ip::RasterImage<unsigned short>& out;
    ip::RasterImage<unsigned char>* out_mask;
    int left, top;
};

// The column sums of the image rows under one screen row, and whether any
// mask pixel of a column is set.
struct ColumnSums {
    std::vector<std::uint32_t> acc;
    std::vector<std::uint64_t> acc64;
    std::vector<std::uint8_t> any;
};

// Sums the image rows under screen row j; while the top is sought, their
// values are counted, or without counts their largest kept in band_top.
// Out of line: inlined into a band's loop its row loops compile slower.
[[gnu::noinline]] void SumScreenRow(const Reduction& job, std::size_t j, ColumnSums& sums, ValueCounts* counts,
                                    std::uint16_t& band_top) {
    const std::size_t cols = job.cols;
    const int w = int(job.img.width);
    std::fill(sums.acc.begin(), sums.acc.end(), 0u);
    sums.acc64.clear();
    if (job.mask_source) std::fill(sums.any.begin(), sums.any.end(), std::uint8_t(0));
    int rows_in_acc = 0;
    for (int y = job.yb[j]; y < job.yb[j + 1]; ++y) {
        const std::uint16_t* src = job.img.row(std::uint32_t(y)) + job.xb[0];
        std::uint32_t* a = sums.acc.data();
        for (std::size_t c = 0; c < cols; ++c) a[c] += src[c];
        if (counts)
            counts->Count(job.img.row(std::uint32_t(y)), std::size_t(w));
        else if (job.find_top)
            for (int c = 0; c < w; ++c) band_top = src[c] > band_top ? src[c] : band_top;
        if (++rows_in_acc == kRowsPer32) {
            sums.acc64.resize(cols, 0);
            for (std::size_t c = 0; c < cols; ++c) sums.acc64[c] += a[c];
            std::fill(sums.acc.begin(), sums.acc.end(), 0u);
            rows_in_acc = 0;
        }
        if (job.mask_source) {
            const std::uint8_t* m = job.mask->row(std::uint32_t(y)) + job.xb[0];
            std::uint8_t* o = sums.any.data();
            for (std::size_t c = 0; c < cols; ++c) o[c] |= m[c];
        }
    }
}

// Screen row j's block means from its column sums, and its mask flags when
// out_mask is given.
void WriteBlockMeans(const Reduction& job, std::size_t j, const ColumnSums& sums, std::uint16_t* out,
                     std::uint8_t* out_mask) {
    const std::vector<int>& xb = job.xb;
    const auto rows = std::uint64_t(job.yb[j + 1] - job.yb[j]);
    for (std::size_t i = 0; i + 1 < xb.size(); ++i) {
        const auto a = std::size_t(xb[i] - xb[0]), b = std::size_t(xb[i + 1] - xb[0]);
        std::uint64_t sum = 0;
        for (std::size_t c = a; c < b; ++c) sum += sums.acc[c];
        if (!sums.acc64.empty())
            for (std::size_t c = a; c < b; ++c) sum += sums.acc64[c];
        const std::uint64_t count = std::uint64_t(b - a) * rows;
        out[i] = count != 0 ? std::uint16_t(sum / count) : std::uint16_t(0);
        if (out_mask) {
            std::uint8_t flag = 0;
            if (job.mask_source)
                for (std::size_t c = a; c < b; ++c) flag |= sums.any[c];
            out_mask[i] = flag != 0 ? 1 : 0;
        }
    }
}

// The largest value of image rows [y0, height), at least `largest`.
std::uint16_t LargestFrom(const ip::RasterImage<unsigned short>& img, int y0, std::uint16_t largest) {
    for (int y = y0; y < int(img.height); ++y) {
        const std::uint16_t* src = img.row(std::uint32_t(y));
        for (std::uint32_t c = 0; c < img.width; ++c) largest = src[c] > largest ? src[c] : largest;
    }
    return largest;
}

// Where each of n blocks starts, the first at `first`, and where the last
// ends: block i + 1 starts at start(i + 1), kept from first to limit.
template <class Start>
std::vector<int> BlockStarts(int first, std::size_t n, int limit, Start&& start) {
    std::vector<int> b(n + 1);
    b[0] = first;
    for (std::size_t i = 0; i < n; ++i) b[i + 1] = std::clamp(start(int(i) + 1), b[i], limit);
    return b;
}

// What the bands of a reduction that seeks the image's largest value gather:
// their value counts, while every band could make its own, and that value.
class BandTotals {
public:
    explicit BandTotals(bool count) : counted_(count) {}

    // Counts for a band, null (and no counts at all) when they cannot be made.
    std::unique_ptr<ValueCounts> NewCounts() {
        try {
            return std::make_unique<ValueCounts>();
        } catch (const std::bad_alloc&) {
            counted_.store(false);  // the notice counts for itself
            return nullptr;
        }
    }

    void Add(std::unique_ptr<ValueCounts> counts, std::uint16_t band_top) {
        if (counts) {
            std::lock_guard<std::mutex> lock(mutex_);
            counts_.push_back(std::move(counts));
        }
        unsigned seen = top_.load();
        while (band_top > seen && !top_.compare_exchange_weak(seen, band_top)) {
        }
    }

    std::uint16_t Top() const { return std::uint16_t(top_.load()); }

    // Every band's counts in one, null when any band has none.
    std::unique_ptr<ValueCounts> Combined() {
        if (!counted_.load() || counts_.empty()) return nullptr;
        for (std::size_t b = 1; b < counts_.size(); ++b) counts_[0]->Add(*counts_[b]);
        return std::move(counts_[0]);
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<ValueCounts>> counts_;
    std::atomic<bool> counted_;
    std::atomic<unsigned> top_{0};
};

// Screen rows [j0, j1) of a reduction, one band.
void ReduceBand(const Reduction& job, std::size_t j0, std::size_t j1, BandTotals& totals) {
    std::unique_ptr<ValueCounts> counts = job.find_top ? totals.NewCounts() : nullptr;
    std::uint16_t band_top = 0;
    ColumnSums sums{std::vector<std::uint32_t>(job.cols), {}, std::vector<std::uint8_t>(job.mask_source ? job.cols : 0)};
    for (std::size_t j = j0; j < j1; ++j) {
        SumScreenRow(job, j, sums, counts.get(), band_top);
        const std::uint32_t out_y = std::uint32_t(job.top) + std::uint32_t(j);
        WriteBlockMeans(job, j, sums, job.out.row(out_y) + job.left,
                        job.out_mask ? job.out_mask->row(out_y) + job.left : nullptr);
    }
    if (counts) {
        counts->Fold();
        band_top = counts->Largest();
    }
    if (job.find_top) totals.Add(std::move(counts), band_top);
}

}  // namespace

// Block means of the screen pixels of r, whose first block starts at image
// pixel (x0, y0). Column sums of the image rows under one screen row are
// gathered first (one pass over each image row), then summed per block.
void GlimmetModel::ReduceRect(const GlimmetRect& r, int x0, int y0) {
    const ip::RasterImage<unsigned short>& img = *image;
    const int w = int(img.width), h = int(img.height);
    const auto nx = std::size_t(r.Width()), ny = std::size_t(r.Height());
    const std::vector<int> xb = BlockStarts(x0, nx, w, [&](int i) { return Trunc(screen2imageX(r.left + i)); });
    const std::vector<int> yb = BlockStarts(y0, ny, h, [&](int j) { return Trunc(screen2imageY(r.top + j)); });
    const auto cols = std::size_t(xb[nx] - xb[0]);
    const bool with_mask = !reduced_mask.empty() && reduced_mask.width == reduced_image.width &&
                           reduced_mask.height == reduced_image.height;
    // Screen rows are independent: a large area is summed in bands of them
    // on threads (a whole large image at fit zoom is one pass over it).
    const std::uint64_t area = std::uint64_t(cols) * std::uint64_t(yb[ny] - yb[0]);
    constexpr std::uint64_t kAreaPerBand = std::uint64_t(1) << 21;
    const auto bands = static_cast<unsigned>(std::min<std::uint64_t>(
        {processing_detail::ProcessingThreads(), ny, std::max<std::uint64_t>(1, area / kAreaPerBand)}));
    // From the first row and column on, the blocks read nearly every pixel:
    // the largest value comes with the sums, each whole row's maximum taken
    // while it is still in the cache, and the rows below the last block
    // after them. The columns right of the last block are in those rows.
    const std::uint64_t rows_after = std::uint64_t(h - yb[ny]);
    constexpr std::uint64_t kRowsAfterPixels = std::uint64_t(1) << 20;
    const bool find_top = saturation_pending_ && xb[0] == 0 && yb[0] == 0 &&
                          rows_after * std::uint64_t(w) <= kRowsAfterPixels;
    const Reduction job{img, mask, xb, yb, cols, with_mask && MaskUsable(), find_top,
                        reduced_image, with_mask ? &reduced_mask : nullptr, r.left, r.top};
    // A new image's pass over all its pixels also counts their values, which
    // the change notice's histogram takes (TakeValueCounts) instead of
    // reading the image a second time; the largest value comes from them.
    BandTotals totals(find_top);
    processing_detail::RunRowBands(
        std::uint32_t(ny), bands, [&](std::uint32_t j0, std::uint32_t j1) { ReduceBand(job, j0, j1, totals); }, area);
    if (!find_top) return;
    saturation_value = SaturationFromMaximum(LargestFrom(img, yb[ny], totals.Top()));
    saturation_pending_ = false;
    if (std::unique_ptr<ValueCounts> counts = totals.Combined()) {
        for (int y = yb[ny]; y < h; ++y) counts->Count(img.row(std::uint32_t(y)), std::size_t(w));
        value_counts_ = std::move(counts);
        counted_image_ = image;
    }
}

std::unique_ptr<ValueCounts> GlimmetModel::TakeValueCounts(const ip::RasterImage<unsigned short>* of) {
    if (of == nullptr || of != counted_image_) return nullptr;
    counted_image_ = nullptr;
    return std::move(value_counts_);
}
