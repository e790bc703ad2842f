#include "processing/median_columns.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "processing/row_parallel.h"

namespace processing_detail {

namespace {

using Work = ip::RasterImage<unsigned short>;
using Out = ubrix::array2d<unsigned short>;

// ---- networks, built at compile time ----------------------------------------

// A compare-exchange of two slots: the minimum to lo, the maximum to hi; only
// the outputs some later step or the result reads are computed.
struct Exchange {
    std::uint8_t lo = 0, hi = 0;
    bool min = true, max = true;
};

constexpr std::size_t kMaxExchanges = 256;

struct Network {
    std::array<Exchange, kMaxExchanges> steps{};
    std::size_t count = 0;
    std::array<std::uint8_t, 32> order{};  // slot of each rank after the network
};

struct Wires {
    std::array<std::uint8_t, 32> w{};
    std::size_t n = 0;
    constexpr void push(std::uint8_t v) { w[n++] = v; }
};

constexpr Wires Every2nd(const Wires& s, std::size_t first) {
    Wires r;
    for (std::size_t i = first; i < s.n; i += 2) r.push(s.w[i]);
    return r;
}

// Odd-even merge of two sorted wire lists of any lengths; returns the wires
// in ascending order of their values.
constexpr Wires Merge(Network& net, const Wires& a, const Wires& b) {
    if (a.n == 0) return b;
    if (b.n == 0) return a;
    Wires out;
    if (a.n == 1 && b.n == 1) {
        net.steps[net.count++] = Exchange{a.w[0], b.w[0], true, true};
        out.push(a.w[0]);
        out.push(b.w[0]);
        return out;
    }
    const Wires even = Merge(net, Every2nd(a, 0), Every2nd(b, 0));
    const Wires odd = Merge(net, Every2nd(a, 1), Every2nd(b, 1));
    out.push(even.w[0]);
    std::size_t i = 0;
    for (; i < odd.n && i + 1 < even.n; ++i) {
        net.steps[net.count++] = Exchange{odd.w[i], even.w[i + 1], true, true};
        out.push(odd.w[i]);
        out.push(even.w[i + 1]);
    }
    for (std::size_t j = i; j < odd.n; ++j) out.push(odd.w[j]);
    for (std::size_t j = i + 1; j < even.n; ++j) out.push(even.w[j]);
    return out;
}

// Sorts the lists [first, last) of `lists` by merging halves.
constexpr Wires MergeLists(Network& net, const std::array<Wires, 8>& lists, std::size_t first, std::size_t last) {
    if (last - first == 1) return lists[first];
    const std::size_t mid = first + (last - first) / 2;
    const Wires lo = MergeLists(net, lists, first, mid);
    const Wires hi = MergeLists(net, lists, mid, last);
    return Merge(net, lo, hi);
}

// Keeps the steps whose outputs reach one of the slots `needed` marks.
constexpr Network Prune(const Network& full, std::array<bool, 32> needed) {
    Network kept;
    std::array<Exchange, kMaxExchanges> reversed{};
    std::size_t n = 0;
    for (std::size_t k = full.count; k-- > 0;) {
        Exchange e = full.steps[k];
        e.min = needed[e.lo];
        e.max = needed[e.hi];
        if (!e.min && !e.max) continue;
        needed[e.lo] = needed[e.hi] = true;
        reversed[n++] = e;
    }
    for (std::size_t k = 0; k < n; ++k) kept.steps[k] = reversed[n - 1 - k];
    kept.count = n;
    kept.order = full.order;
    return kept;
}

// A full sort of b values in slots 0 .. b - 1.
constexpr Network ColumnSort(std::uint32_t b) {
    Network net;
    std::array<Wires, 8> singles{};
    Wires all;
    for (std::uint32_t r = 0; r < b; ++r) {
        singles[r].push(std::uint8_t(r));
        all.push(std::uint8_t(r));
    }
    const Wires sorted = b <= 8 ? MergeLists(net, singles, 0, b) : all;
    for (std::size_t r = 0; r < sorted.n; ++r) net.order[r] = sorted.w[r];
    return net;
}

// The median of a columns of b sorted values each (column c in slots c x b ..
// c x b + b - 1, ascending), pruned to the steps the median depends on.
constexpr Network WindowMedian(std::uint32_t a, std::uint32_t b) {
    Network net;
    std::array<Wires, 8> columns{};
    for (std::uint32_t c = 0; c < a; ++c)
        for (std::uint32_t r = 0; r < b; ++r) columns[c].push(std::uint8_t(c * b + r));
    const Wires sorted = MergeLists(net, columns, 0, a);
    for (std::size_t r = 0; r < sorted.n; ++r) net.order[r] = sorted.w[r];
    std::array<bool, 32> needed{};
    needed[sorted.w[a * b / 2]] = true;
    return Prune(net, needed);
}

template <std::uint32_t A, std::uint32_t B>
struct Networks {
    static constexpr Network column = ColumnSort(B);
    static constexpr Network window = WindowMedian(A, B);
    static_assert(column.count < kMaxExchanges && window.count < kMaxExchanges);
};

// ---- applying them to vectors of adjacent pixels -----------------------------

// Vectors pass by reference: by value their ABI differs between targets.
template <class V>
[[gnu::always_inline]] inline void Load(V& v, const unsigned short* p) {
    std::memcpy(&v, p, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline void Store(unsigned short* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

template <class V, const Network& net, std::size_t... I>
[[gnu::always_inline]] inline void Apply(V* v, std::index_sequence<I...>) {
    (
        [&] {
            constexpr Exchange e = net.steps[I];
            const V x = v[e.lo], y = v[e.hi];
            if constexpr (e.min) v[e.lo] = x < y ? x : y;
            if constexpr (e.max) v[e.hi] = x < y ? y : x;
        }(),
        ...);
}

template <class V, const Network& net>
[[gnu::always_inline]] inline void Apply(V* v) {
    Apply<V, net>(v, std::make_index_sequence<net.count>{});
}

// One row of one segment: columns [x0, x1) of output row y, x1 - x0 at least
// one vector. `sorted` holds B rows of `stride` values: the sorted columns
// x0 .. x1 + A - 2 of source rows y .. y + B - 1. The last vector of a run
// overlaps the one before instead of running short.
template <class V, std::uint32_t A, std::uint32_t B>
[[gnu::always_inline]] inline void SegmentRow(const Work& work, std::uint32_t x0, std::uint32_t x1, std::uint32_t y,
                                              unsigned short* sorted, std::size_t stride, unsigned short* out) {
    using Net = Networks<A, B>;
    constexpr std::uint32_t L = sizeof(V) / sizeof(unsigned short);
    const std::uint32_t c1 = x1 + A - 1;
    for (std::uint32_t x = x0; x < c1; x += L) {
        const std::uint32_t xs = std::min(x, c1 - L);
        V v[B];
        for (std::uint32_t r = 0; r < B; ++r) Load(v[r], work.row(y + r) + xs);
        Apply<V, Net::column>(v);
        for (std::uint32_t r = 0; r < B; ++r) Store(sorted + r * stride + (xs - x0), v[Net::column.order[r]]);
    }
    for (std::uint32_t x = x0; x < x1; x += L) {
        const std::uint32_t xs = std::min(x, x1 - L);
        V v[A * B];
        for (std::uint32_t c = 0; c < A; ++c)
            for (std::uint32_t r = 0; r < B; ++r) Load(v[c * B + r], sorted + r * stride + (xs - x0) + c);
        Apply<V, Net::window>(v);
        Store(out + xs, v[Net::window.order[A * B / 2]]);
    }
}

typedef unsigned short Vec8 __attribute__((vector_size(16)));
typedef unsigned short Vec16 __attribute__((vector_size(32)));
typedef unsigned short Vec32 __attribute__((vector_size(64)));

using RowFunction = void (*)(const Work&, std::uint32_t, std::uint32_t, std::uint32_t, unsigned short*, std::size_t,
                             unsigned short*);

template <std::uint32_t A, std::uint32_t B>
__attribute__((target("avx512bw"))) void Row512(const Work& work, std::uint32_t x0, std::uint32_t x1, std::uint32_t y,
                                                 unsigned short* sorted, std::size_t stride, unsigned short* out) {
    SegmentRow<Vec32, A, B>(work, x0, x1, y, sorted, stride, out);
}

template <std::uint32_t A, std::uint32_t B>
__attribute__((target("avx2"))) void Row256(const Work& work, std::uint32_t x0, std::uint32_t x1, std::uint32_t y,
                                             unsigned short* sorted, std::size_t stride, unsigned short* out) {
    SegmentRow<Vec16, A, B>(work, x0, x1, y, sorted, stride, out);
}

template <std::uint32_t A, std::uint32_t B>
void Row128(const Work& work, std::uint32_t x0, std::uint32_t x1, std::uint32_t y, unsigned short* sorted,
            std::size_t stride, unsigned short* out) {
    SegmentRow<Vec8, A, B>(work, x0, x1, y, sorted, stride, out);
}

std::atomic<unsigned> vector_limit{0};

// The widest vectors this processor runs, within the limit.
template <std::uint32_t A, std::uint32_t B>
RowFunction PickRow() {
    const unsigned limit = vector_limit.load(std::memory_order_relaxed);
    if ((limit == 0 || limit >= 64) && __builtin_cpu_supports("avx512bw")) return Row512<A, B>;
    if ((limit == 0 || limit >= 32) && __builtin_cpu_supports("avx2")) return Row256<A, B>;
    return Row128<A, B>;
}

// Segments at least this wide: four vectors of the widest kind.
constexpr std::uint32_t kMinSegment = 4 * 32;

}  // namespace

void LimitColumnMedianVectors(unsigned bytes) { vector_limit.store(bytes, std::memory_order_relaxed); }

bool ColumnSortedMedianFits(std::uint32_t a, std::uint32_t b, std::uint32_t width) {
    return a == b && (a == 3 || a == 5) && width >= 32;
}

std::uint32_t ColumnSortedMedianRows(const Work& work, std::uint32_t a, std::uint32_t b, Out* out,
                                     const std::function<bool(std::uint32_t)>& row_done) {
    const RowFunction row = a == 3 ? PickRow<3, 3>() : PickRow<5, 5>();
    const std::uint32_t W = out->width, H = out->height;
    const unsigned segments = SegmentCount(W, kMinSegment);
    std::vector<std::vector<unsigned short>> sorted(segments);
    std::vector<std::size_t> strides(segments);
    for (unsigned s = 0; s < segments; ++s) {
        strides[s] = std::size_t(SegmentStart(W, segments, s + 1) - SegmentStart(W, segments, s)) + a - 1;
        sorted[s].resize(strides[s] * b);
    }
    return RunRowsInSegments(
        H, segments,
        [&](unsigned s, std::uint32_t y) {
            row(work, SegmentStart(W, segments, s), SegmentStart(W, segments, s + 1), y, sorted[s].data(), strides[s],
                out->row(y));
        },
        row_done);
}

}  // namespace processing_detail
