/*
 * Computes running means, medians of 16-bit data, solutions of small linear systems and float
 * extremes, and holds the one compiled copy of the header's common template instances. The
 * functions share no state and can be called in any order. Each reports unusable input in its own
 * way: the running mean returns silently or throws, the others return false.
 */
#include "foundation/array_stats.h"

#include <stdexcept>
#include <vector>

namespace {

// Writes exactly n values in three phases: a window growing by two, a full window sliding by one,
// a window shrinking by two. With w = 3, the input 1 2 6 4 5 gives 1, 3, 4, 5, 5. dst must not
// overlap src, because the slide still reads src[next - w] after outputs have been stored over
// that position.
template <class T>
void MovingAverageOf(const T* src, std::uint32_t n, std::uint32_t w, T* dst) {
    if (src == nullptr || dst == nullptr || n == 0) return;
    if (n < w) throw std::invalid_argument("Averaging window size is too big (exceeds data size).");
    if (w == 0) throw std::invalid_argument("Zero window size for mooving average is not allowed.");
    if (w == 1) {
        std::copy(src, src + n, dst);
        return;
    }
    // One running sum at 64-bit mantissa precision; pairs are added at that precision.
    using wide = long double;
    wide sum = 0;
    std::uint32_t summed = 0;
    std::uint32_t next = 0;  // next element to enter the window
    T* out = dst;
    // An odd window grows 1, 3, 5 and so on, an even one 2, 4, 6, so adding pairs ends exactly at
    // w.
    if (w % 2 == 1) {
        sum = src[0];
        summed = 1;
        next = 1;
        *out++ = src[0];
    }
    while (summed < w) {
        sum += wide(src[next]) + wide(src[next + 1]);
        next += 2;
        summed += 2;
        *out++ = static_cast<T>(sum / summed);
    }
    for (std::uint32_t k = 0; k < n - w; ++k, ++next) {
        sum += wide(src[next]) - wide(src[next - w]);
        *out++ = static_cast<T>(sum / w);
    }
    // The last full window starts at n - w; its two oldest samples leave at each step.
    std::uint32_t oldest = n - w;
    std::uint32_t window = w;
    while (window > 2) {
        sum -= wide(src[oldest]) + wide(src[oldest + 1]);
        oldest += 2;
        window -= 2;
        *out++ = static_cast<T>(sum / window);
    }
    if (w % 2 == 0) *out = src[n - 2];
}

}  // namespace

void MovingAverage(const float* src, std::uint32_t n, std::uint32_t w, float* dst) { MovingAverageOf(src, n, w, dst); }
void MovingAverage(const double* src, std::uint32_t n, std::uint32_t w, double* dst) { MovingAverageOf(src, n, w, dst); }

template <>
bool ArrayMedian<unsigned short>(const unsigned short* p, std::uint32_t n, unsigned short* out) {
    if (p == nullptr || out == nullptr || n == 0) return false;
    // Below this a selection on a copy is cheaper than clearing and walking 65536 bins.
    constexpr std::uint32_t histogram_from = 16384;
    if (n < histogram_from) {
        // nth_element reorders its range, so it works on a copy and the caller's data stays
        // untouched.
        ubrix::vector<unsigned short> work;
        work.assign(p, n);
        unsigned short* first = work.data();
        std::nth_element(first, first + n / 2, first + n);
        *out = first[n / 2];
        return true;
    }
    std::vector<std::uint32_t> counts(65536, 0);
    for (std::uint32_t i = 0; i < n; ++i) ++counts[p[i]];
    const std::uint32_t target = n / 2;  // the sorted index we want
    std::uint64_t below = 0;
    for (std::uint32_t v = 0; v < 65536; ++v) {
        below += counts[v];
        // The first value whose cumulative count exceeds target sits at that sorted index: for 3 3
        // 5 9 the target is 2, the count is 2 at 3 and 3 at 5, so the median is 5.
        if (below > target) {
            *out = static_cast<unsigned short>(v);
            return true;
        }
    }
    return false;  // not reached: the counts add up to n > target
}

bool SolveLinearSystem(const ubrix::array2d<float>& augmented, ubrix::vector<float>* x) {
    const std::uint32_t n = augmented.height;
    // Widened to 64 bits so that n + 1 cannot wrap to 0 for the largest height.
    if (n < 2 || std::uint64_t(augmented.width) != std::uint64_t(n) + 1 || x == nullptr) return false;
    ubrix::array2d<float> a = augmented;
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        const float* pivot_row = a.row(i);
        const float pivot = pivot_row[i];
        if (pivot == 0 || std::isnan(pivot)) return false;
        for (std::uint32_t r = i + 1; r < n; ++r) {
            float* row = a.row(r);
            const double f = double(row[i]) / double(pivot);
            // Starts right of the pivot column: the entry below the pivot keeps its old value,
            // which back substitution never reads.
            for (std::uint32_t j = i + 1; j <= n; ++j) row[j] = static_cast<float>(row[j] - pivot_row[j] * f);
        }
    }
    // The elimination loop stops one row early, so the last pivot is tested here before x is
    // touched.
    if (a.row(n - 1)[n - 1] == 0) return false;
    x->resize(n);
    float* xs = x->data();
    // Solves from the last row up, each row using the unknowns already found. For 2 1 | 5 and 1 3
    // | 10, elimination leaves 2.5 | 7.5, so xs[1] = 3 and xs[0] = (5 - 3) / 2 = 1.
    for (std::uint32_t j = n; j-- > 0;) {
        const float* row = a.row(j);
        double s = row[n];
        for (std::uint32_t k = n - 1; k > j; --k) s -= row[k] * double(xs[k]);
        xs[j] = static_cast<float>(s / row[j]);
    }
    return true;
}

// Comparisons with NaN are false, so a later NaN is passed over, while one at p[0] stays the
// result.
bool ArrayMin(const float* p, std::uint32_t n, std::uint32_t* pos, float* value) {
    if (p == nullptr || n == 0) return false;
    std::uint32_t best = 0;
    for (std::uint32_t i = 1; i < n; ++i)
        if (p[i] < p[best]) best = i;
    if (pos) *pos = best;
    if (value) *value = p[best];
    return true;
}

bool ArrayMax(const float* p, std::uint32_t n, std::uint32_t* pos, float* value) {
    if (p == nullptr || n == 0) return false;
    std::uint32_t best = 0;
    for (std::uint32_t i = 1; i < n; ++i)
        if (p[i] > p[best]) best = i;
    if (pos) *pos = best;
    if (value) *value = p[best];
    return true;
}

// These match the extern template declarations in the header, which stop other sources from
// instantiating them; dropping one here can leave callers without a definition at link time. The
// 16-bit median is a full specialisation defined above and needs no entry.
template bool ArrayMinMax<float>(const float*, std::uint32_t, std::uint32_t*, float*, std::uint32_t*, float*);
template bool ArrayMedian<float>(const float*, std::uint32_t, float*);
template bool ArrayMedian<double>(const double*, std::uint32_t, double*);
template bool ArrayMean<float>(const float*, std::uint32_t, float*);
template bool ArrayMean<unsigned short>(const unsigned short*, std::uint32_t, float*);
template bool ArrayStdDev<float>(const float*, std::uint32_t, float, float*);
template bool ArrayStdDev<unsigned short>(const unsigned short*, std::uint32_t, float, float*);
