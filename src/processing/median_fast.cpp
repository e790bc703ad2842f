#include "processing/median_fast.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "processing/median_columns.h"
#include "processing/row_parallel.h"

namespace processing_detail {

namespace {

using Work = ip::RasterImage<unsigned short>;
using Out = ubrix::array2d<unsigned short>;

// Pixels filtered at once by the network: 32 x 16 bits fill two AVX2 registers.
constexpr std::uint32_t kLanes = 32;
// From this many values on the histogram keeps two levels instead of three.
constexpr std::uint32_t kNoMidLevel = 4096;

// ---- sorting network ----------------------------------------------------

__attribute__((target_clones("avx2", "default")))
void ApplyNetwork(unsigned short* slots, const std::pair<std::uint16_t, std::uint16_t>* pairs, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        unsigned short* __restrict p = slots + std::size_t(pairs[k].first) * kLanes;
        unsigned short* __restrict q = slots + std::size_t(pairs[k].second) * kLanes;
        for (std::uint32_t l = 0; l < kLanes; ++l) {
            const unsigned short u = p[l], v = q[l];
            p[l] = u < v ? u : v;
            q[l] = u < v ? v : u;
        }
    }
}

struct NetworkRows {
    const Work& work;
    std::uint32_t a, b, W, n;
    const MedianNetwork& net;
    Out* out;

    // One pass of the network for output pixels x .. x + kLanes - 1 of row y.
    void Block(unsigned short* slots, std::uint32_t x, std::uint32_t y) const {
        unsigned short* s = slots;
        for (std::uint32_t j = 0; j < b; ++j) {
            const unsigned short* r = work.row(y + j) + x;
            for (std::uint32_t i = 0; i < a; ++i, s += kLanes) std::memcpy(s, r + i, kLanes * sizeof(unsigned short));
        }
        ApplyNetwork(slots, net.pairs.data(), net.pairs.size());
        std::memcpy(out->row(y) + x, slots + std::size_t(net.out) * kLanes, kLanes * sizeof(unsigned short));
    }

    // Columns [x0, x1) of row y; x1 - x0 >= kLanes. The last block overlaps
    // the one before instead of running short.
    void Row(unsigned short* slots, std::uint32_t x0, std::uint32_t x1, std::uint32_t y) const {
        for (std::uint32_t x = x0; x < x1; x += kLanes) Block(slots, std::min(x, x1 - kLanes), y);
    }
};

// Rows narrower than one block: a selection per pixel.
void SelectRow(const Work& work, std::uint32_t a, std::uint32_t b, std::uint32_t W, std::uint32_t y,
               unsigned short* buffer, Out* out) {
    const std::uint32_t n = a * b;
    for (std::uint32_t x = 0; x < W; ++x) {
        unsigned short* s = buffer;
        for (std::uint32_t j = 0; j < b; ++j) s = std::copy(work.row(y + j) + x, work.row(y + j) + x + a, s);
        std::nth_element(buffer, buffer + n / 2, buffer + n);
        out->row(y)[x] = buffer[n / 2];
    }
}

// ---- sliding histogram ----------------------------------------------------

// Counts at three levels (value, value / 16, value / 256), the tracked
// median m and the number of window values below it. The median moves by
// whole upper-level bins where it can, so a step costs a few dozen tests
// whatever the window size; an update costs three increments. Large windows
// move their median by a few dozen values per step and update far more
// often than they search, so they keep no middle level (Mid false).
template <class Count, bool Mid>
class Histogram {
public:
    Histogram() : fine_(65536), mid_(Mid ? 4096 : 0), coarse_(256) {}

    void Add(unsigned short v) {
        ++fine_[v];
        if constexpr (Mid) ++mid_[v >> 4];
        ++coarse_[v >> 8];
        below_ += v < m_;
    }
    void Remove(unsigned short v) {
        --fine_[v];
        if constexpr (Mid) --mid_[v >> 4];
        --coarse_[v >> 8];
        below_ -= v < m_;
    }
    // The value at index k of the window in ascending order.
    unsigned short Median(std::uint32_t k) {
        std::uint32_t m = m_, below = below_;
        while (below > k) {
            if ((m & 255) == 0 && below - coarse_[(m >> 8) - 1] > k) {
                below -= coarse_[(m >> 8) - 1];
                m -= 256;
            } else if (Mid && (m & 15) == 0 && below - mid_[(m >> 4) - 1] > k) {
                below -= mid_[(m >> 4) - 1];
                m -= 16;
            } else {
                --m;
                below -= fine_[m];
            }
        }
        while (below + fine_[m] <= k) {
            if ((m & 255) == 0 && below + coarse_[m >> 8] <= k) {
                below += coarse_[m >> 8];
                m += 256;
            } else if (Mid && (m & 15) == 0 && below + mid_[m >> 4] <= k) {
                below += mid_[m >> 4];
                m += 16;
            } else {
                below += fine_[m];
                ++m;
            }
        }
        m_ = m;
        below_ = below;
        return static_cast<unsigned short>(m);
    }

private:
    std::vector<Count> fine_, mid_, coarse_;
    std::uint32_t m_ = 0;
    std::uint32_t below_ = 0;
};

// One column segment of the image, walked as a snake: left to right on one
// row, one row down, right to left on the next, so the window always moves by
// one column or one row.
template <class Count, bool Mid>
struct HistogramSegment {
    const Work* work = nullptr;
    std::uint32_t a = 0, b = 0, x0 = 0, x1 = 0;
    std::size_t stride = 0;
    Histogram<Count, Mid> h;
    std::uint32_t x = 0;  // window column of the last output
    bool rightwards = true;

    void AddColumn(std::uint32_t c, std::uint32_t y) {
        const unsigned short* p = work->data.data() + std::size_t(y) * stride + c;
        for (std::uint32_t j = 0; j < b; ++j, p += stride) h.Add(*p);
    }
    // One pass over both columns of a step; equal values need no update.
    void SwapColumns(std::uint32_t leaving, std::uint32_t entering, std::uint32_t y) {
        const unsigned short* p = work->data.data() + std::size_t(y) * stride + leaving;
        const unsigned short* q = work->data.data() + std::size_t(y) * stride + entering;
        for (std::uint32_t j = 0; j < b; ++j, p += stride, q += stride) {
            if (*p == *q) continue;
            h.Remove(*p);
            h.Add(*q);
        }
    }

    void Row(std::uint32_t y, Out* out) {
        const std::uint32_t k = a * b / 2;
        unsigned short* o = out->row(y);
        if (y == 0) {
            for (std::uint32_t c = x0; c < x0 + a; ++c) AddColumn(c, 0);
            x = x0;
            rightwards = true;
        } else {
            const unsigned short* up = work->row(y - 1) + x;
            const unsigned short* down = work->row(y - 1 + b) + x;
            for (std::uint32_t i = 0; i < a; ++i) {
                h.Remove(up[i]);
                h.Add(down[i]);
            }
            rightwards = !rightwards;
        }
        o[x] = h.Median(k);
        if (rightwards) {
            while (x + 1 < x1) {
                SwapColumns(x, x + a, y);
                ++x;
                o[x] = h.Median(k);
            }
        } else {
            while (x > x0) {
                SwapColumns(x + a - 1, x - 1, y);
                --x;
                o[x] = h.Median(k);
            }
        }
    }
};

template <class Count, bool Mid>
std::uint32_t HistogramRows(const Work& work, std::uint32_t a, std::uint32_t b, Out* out,
                            const std::function<bool(std::uint32_t)>& row_done) {
    const std::uint32_t W = out->width, H = out->height;
    const unsigned segments = SegmentCount(W, std::max<std::uint32_t>(128, 2 * a));
    std::vector<std::unique_ptr<HistogramSegment<Count, Mid>>> seg;
    for (unsigned s = 0; s < segments; ++s) {
        auto p = std::make_unique<HistogramSegment<Count, Mid>>();
        p->work = &work;
        p->a = a;
        p->b = b;
        p->x0 = SegmentStart(W, segments, s);
        p->x1 = SegmentStart(W, segments, s + 1);
        p->stride = work.width;
        seg.push_back(std::move(p));
    }
    return RunRowsInSegments(
        H, segments, [&](unsigned s, std::uint32_t y) { seg[s]->Row(y, out); }, row_done);
}

std::uint32_t NetworkRowsAll(const Work& work, std::uint32_t a, std::uint32_t b, Out* out,
                             const std::function<bool(std::uint32_t)>& row_done) {
    const std::uint32_t W = out->width, H = out->height, n = a * b;
    if (W < kLanes) {
        std::vector<unsigned short> buffer(n);
        return RunRowsInSegments(
            H, 1, [&](unsigned, std::uint32_t y) { SelectRow(work, a, b, W, y, buffer.data(), out); }, row_done);
    }
    const MedianNetwork net = BuildMedianNetwork(n);
    const unsigned segments = SegmentCount(W, 4 * kLanes);
    // One slot block per segment, 64-byte aligned for the vector loads.
    std::vector<std::unique_ptr<unsigned short[], void (*)(unsigned short*)>> slots;
    for (unsigned s = 0; s < segments; ++s) {
        void* p = ::operator new(std::size_t(n) * kLanes * sizeof(unsigned short), std::align_val_t(64));
        slots.emplace_back(static_cast<unsigned short*>(p),
                           [](unsigned short* q) { ::operator delete(q, std::align_val_t(64)); });
    }
    const NetworkRows rows{work, a, b, W, n, net, out};
    return RunRowsInSegments(
        H, segments,
        [&](unsigned s, std::uint32_t y) {
            rows.Row(slots[s].get(), SegmentStart(W, segments, s), SegmentStart(W, segments, s + 1), y);
        },
        row_done);
}

// ---- masks ----------------------------------------------------------------

// Offsets of the members in the bordered image from the window's top left.
std::vector<std::ptrdiff_t> MemberOffsets(const std::vector<MaskMember>& members, std::size_t stride) {
    std::vector<std::ptrdiff_t> off;
    off.reserve(members.size());
    for (const MaskMember& m : members) off.push_back(std::ptrdiff_t(m.row * stride + m.column));
    return off;
}

// The network over 32 adjacent windows of a mask: slot k holds member k.
struct MaskNetworkRows {
    const Work& work;
    const std::vector<std::ptrdiff_t>& offsets;
    const MedianNetwork& net;
    Out* out;

    void Block(unsigned short* slots, std::uint32_t x, std::uint32_t y) const {
        const unsigned short* base = work.row(y) + x;
        unsigned short* s = slots;
        for (const std::ptrdiff_t o : offsets) {
            std::memcpy(s, base + o, kLanes * sizeof(unsigned short));
            s += kLanes;
        }
        ApplyNetwork(slots, net.pairs.data(), net.pairs.size());
        std::memcpy(out->row(y) + x, slots + std::size_t(net.out) * kLanes, kLanes * sizeof(unsigned short));
    }
    void Row(unsigned short* slots, std::uint32_t x0, std::uint32_t x1, std::uint32_t y) const {
        for (std::uint32_t x = x0; x < x1; x += kLanes) Block(slots, std::min(x, x1 - kLanes), y);
    }
};

// What leaves and what enters when a mask's window moves by one step: pairs
// of offsets from the window's top left before the step (leaving) and after
// it (entering), one pair per run of members along the step.
struct StepPairs {
    std::vector<std::ptrdiff_t> leave, enter;
};

struct MaskSteps {
    StepPairs right, left, down;
};

MaskSteps StepsOf(const std::vector<MaskMember>& members, std::uint32_t mw, std::uint32_t mh, std::size_t stride) {
    std::vector<char> in(std::size_t(mw) * mh, 0);
    for (const MaskMember& m : members) in[std::size_t(m.row) * mw + m.column] = 1;
    auto at = [&](std::int64_t i, std::int64_t j) {
        return i >= 0 && j >= 0 && i < mh && j < mw && in[std::size_t(i) * mw + std::size_t(j)] != 0;
    };
    auto off = [&](std::uint32_t i, std::uint32_t j) { return std::ptrdiff_t(i * stride + j); };
    MaskSteps s;
    for (std::uint32_t i = 0; i < mh; ++i)
        for (std::uint32_t j = 0; j < mw; ++j) {
            if (!at(i, j)) continue;
            if (!at(i, std::int64_t(j) - 1)) {  // a row run starts: its first member leaves rightwards
                std::uint32_t last = j;
                while (at(i, last + 1)) ++last;
                s.right.leave.push_back(off(i, j));
                s.right.enter.push_back(off(i, last));
                s.left.leave.push_back(off(i, last));
                s.left.enter.push_back(off(i, j));
            }
            if (!at(std::int64_t(i) - 1, j)) {  // a column run starts
                std::uint32_t bottom = i;
                while (at(bottom + 1, j)) ++bottom;
                s.down.leave.push_back(off(i, j));
                s.down.enter.push_back(off(bottom, j));
            }
        }
    return s;
}

// The snake walk of HistogramSegment over a mask's members.
template <class Count, bool Mid>
struct MaskHistogramSegment {
    const Work* work = nullptr;
    const std::vector<std::ptrdiff_t>* members = nullptr;
    const MaskSteps* steps = nullptr;
    std::uint32_t x0 = 0, x1 = 0;
    std::size_t stride = 0;
    Histogram<Count, Mid> h;
    std::uint32_t x = 0;
    bool rightwards = true;

    // Moves the window whose top left is `from` by `shift` values.
    void Step(const StepPairs& p, const unsigned short* from, std::ptrdiff_t shift) {
        const unsigned short* to = from + shift;
        for (std::size_t k = 0; k < p.leave.size(); ++k) {
            const unsigned short a = from[p.leave[k]], b = to[p.enter[k]];
            if (a == b) continue;
            h.Remove(a);
            h.Add(b);
        }
    }

    void Row(std::uint32_t y, Out* out) {
        const std::uint32_t k = std::uint32_t(members->size() / 2);
        unsigned short* o = out->row(y);
        const unsigned short* row = work->data.data() + std::size_t(y) * stride;
        if (y == 0) {
            for (const std::ptrdiff_t m : *members) h.Add(row[x0 + m]);
            x = x0;
            rightwards = true;
        } else {
            Step(steps->down, row - stride + x, std::ptrdiff_t(stride));
            rightwards = !rightwards;
        }
        o[x] = h.Median(k);
        if (rightwards) {
            while (x + 1 < x1) {
                Step(steps->right, row + x, 1);
                ++x;
                o[x] = h.Median(k);
            }
        } else {
            while (x > x0) {
                Step(steps->left, row + x, -1);
                --x;
                o[x] = h.Median(k);
            }
        }
    }
};

template <class Count, bool Mid>
std::uint32_t MaskHistogramRows(const Work& work, std::uint32_t mw, std::uint32_t mh,
                                const std::vector<MaskMember>& members, Out* out,
                                const std::function<bool(std::uint32_t)>& row_done) {
    const std::uint32_t W = out->width, H = out->height;
    const std::size_t stride = work.width;
    const std::vector<std::ptrdiff_t> offsets = MemberOffsets(members, stride);
    const MaskSteps steps = StepsOf(members, mw, mh, stride);
    const unsigned segments = SegmentCount(W, std::max<std::uint32_t>(128, 2 * mw));
    std::vector<std::unique_ptr<MaskHistogramSegment<Count, Mid>>> seg;
    for (unsigned s = 0; s < segments; ++s) {
        auto p = std::make_unique<MaskHistogramSegment<Count, Mid>>();
        p->work = &work;
        p->members = &offsets;
        p->steps = &steps;
        p->x0 = SegmentStart(W, segments, s);
        p->x1 = SegmentStart(W, segments, s + 1);
        p->stride = stride;
        seg.push_back(std::move(p));
    }
    return RunRowsInSegments(
        H, segments, [&](unsigned s, std::uint32_t y) { seg[s]->Row(y, out); }, row_done);
}

}  // namespace

void TransposeRows(const ubrix::array2d<unsigned short>& in, std::uint32_t rows, ubrix::array2d<unsigned short>* out) {
    constexpr std::uint32_t kTile = 64;  // rows read and columns written stay in cache
    out->resize(in.height, in.width);
    rows = std::min(rows, in.height);
    for (std::uint32_t y0 = 0; y0 < rows; y0 += kTile) {
        const std::uint32_t y1 = std::min(rows, y0 + kTile);
        for (std::uint32_t x0 = 0; x0 < in.width; x0 += kTile) {
            const std::uint32_t x1 = std::min(in.width, x0 + kTile);
            for (std::uint32_t x = x0; x < x1; ++x) {
                unsigned short* o = out->row(x);
                for (std::uint32_t y = y0; y < y1; ++y) o[y] = in.row(y)[x];
            }
        }
    }
}

MedianNetwork BuildMedianNetwork(std::uint32_t n) {
    MedianNetwork net;
    if (n <= 1) return net;
    std::uint32_t N = 1;
    while (N < n) N *= 2;
    // Batcher's odd-even merge sort on N wires; wires n .. N - 1 hold +infinity
    // and are followed symbolically: a pair with an infinite upper wire does
    // nothing, one with an infinite lower wire only swaps which slot is where.
    std::vector<std::uint32_t> slot(N);
    std::vector<char> infinite(N);
    for (std::uint32_t w = 0; w < N; ++w) {
        slot[w] = w;
        infinite[w] = w >= n;
    }
    std::vector<std::pair<std::uint16_t, std::uint16_t>> all;
    for (std::uint32_t p = 1; p < N; p *= 2) {
        for (std::uint32_t k = p; k >= 1; k /= 2) {
            for (std::uint32_t j = k % p; j + k < N; j += 2 * k) {
                for (std::uint32_t i = 0; i < k && i + j + k < N; ++i) {
                    const std::uint32_t lo = i + j, hi = i + j + k;
                    if ((lo / (2 * p)) != (hi / (2 * p))) continue;
                    if (infinite[hi]) continue;
                    if (infinite[lo]) {
                        std::swap(slot[lo], slot[hi]);
                        std::swap(infinite[lo], infinite[hi]);
                        continue;
                    }
                    all.emplace_back(std::uint16_t(slot[lo]), std::uint16_t(slot[hi]));
                }
            }
        }
    }
    // Keep only the pairs the median slot depends on.
    std::vector<char> needed(n);
    net.out = std::uint16_t(slot[n / 2]);
    needed[net.out] = 1;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> kept;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (needed[it->first] || needed[it->second]) {
            needed[it->first] = needed[it->second] = 1;
            kept.push_back(*it);
        }
    }
    net.pairs.assign(kept.rbegin(), kept.rend());
    return net;
}

std::uint32_t FastMedianRows(const Work& work, std::uint32_t a, std::uint32_t b, Out* out,
                             const std::function<bool(std::uint32_t)>& row_done) {
    const std::uint64_t n = std::uint64_t(a) * b;
    if (ColumnSortedMedianFits(a, b, out->width)) return ColumnSortedMedianRows(work, a, b, out, row_done);
    if (n <= kMedianNetworkLimit) return NetworkRowsAll(work, a, b, out, row_done);
    if (n < kNoMidLevel) return HistogramRows<std::uint16_t, true>(work, a, b, out, row_done);
    if (n <= 65535) return HistogramRows<std::uint16_t, false>(work, a, b, out, row_done);
    return HistogramRows<std::uint32_t, false>(work, a, b, out, row_done);
}


std::uint32_t FastMaskMedianRows(const Work& work, std::uint32_t mw, std::uint32_t mh,
                                 const std::vector<MaskMember>& members, Out* out,
                                 const std::function<bool(std::uint32_t)>& row_done) {
    const std::uint32_t W = out->width, H = out->height;
    const std::size_t m = members.size();
    if (m > kMedianNetworkLimit) {
        if (m < kNoMidLevel) return MaskHistogramRows<std::uint16_t, true>(work, mw, mh, members, out, row_done);
        if (m <= 65535) return MaskHistogramRows<std::uint16_t, false>(work, mw, mh, members, out, row_done);
        return MaskHistogramRows<std::uint32_t, false>(work, mw, mh, members, out, row_done);
    }
    const std::vector<std::ptrdiff_t> offsets = MemberOffsets(members, work.width);
    if (W < kLanes) {
        std::vector<unsigned short> buffer(m);
        return RunRowsInSegments(
            H, 1,
            [&](unsigned, std::uint32_t y) {
                const unsigned short* base = work.row(y);
                for (std::uint32_t x = 0; x < W; ++x) {
                    for (std::size_t k = 0; k < m; ++k) buffer[k] = base[x + offsets[k]];
                    std::nth_element(buffer.begin(), buffer.begin() + std::ptrdiff_t(m / 2), buffer.end());
                    out->row(y)[x] = buffer[m / 2];
                }
            },
            row_done);
    }
    const MedianNetwork net = BuildMedianNetwork(std::uint32_t(m));
    const unsigned segments = SegmentCount(W, 4 * kLanes);
    std::vector<std::unique_ptr<unsigned short[], void (*)(unsigned short*)>> slots;
    for (unsigned s = 0; s < segments; ++s) {
        void* p = ::operator new(std::max<std::size_t>(1, m) * kLanes * sizeof(unsigned short), std::align_val_t(64));
        slots.emplace_back(static_cast<unsigned short*>(p),
                           [](unsigned short* q) { ::operator delete(q, std::align_val_t(64)); });
    }
    const MaskNetworkRows rows{work, offsets, net, out};
    return RunRowsInSegments(
        H, segments,
        [&](unsigned s, std::uint32_t y) {
            rows.Row(slots[s].get(), SegmentStart(W, segments, s), SegmentStart(W, segments, s + 1), y);
        },
        row_done);
}

}  // namespace processing_detail
