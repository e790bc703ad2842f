// Splitting the rows of a neighbourhood filter over threads by column
// segments, while progress reports and interruption stay on the calling
// thread at row granularity. The threads are the process's workers (made
// once, foundation/worker_pool.h); the calling thread always takes part and
// does what no worker has taken up, so a call nested in another or made from
// several threads at once still finishes.
#pragma once

#include <cstdint>
#include <functional>

namespace processing_detail {

// A call whose size (its pixels, times the work per pixel where the caller
// knows it) is below this runs on the calling thread alone: handing it to
// the workers costs more than they save. Measured with bench_row_parallel on
// the cheapest work, a sum of rows, with other builds loading the machine:
// alone 0.33 ms against 0.5 ms on 8 threads at 2^18 pixels, 1.2 against
// 0.45 ms at 2^20 (unloaded the two cross near 2^16). A call that gives no
// size is taken as large.
inline constexpr std::uint64_t kAloneBelow = std::uint64_t(1) << 19;
inline constexpr std::uint64_t kLargeCall = UINT64_MAX;

// a * b, kLargeCall when it does not fit.
inline constexpr std::uint64_t CallSize(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > kLargeCall / b ? kLargeCall : a * b;
}

// Threads a filter may use, the calling one included (ubrix::MaxCallThreads
// unless set below).
unsigned ProcessingThreads();

// Sets the thread count of every later filter (benchmarks and tests time and
// compare 1 and 8 threads); 0 returns to the default.
void SetProcessingThreads(unsigned count);

// How many column segments of at least `min_width` columns a row of `width`
// is split into (1 .. ProcessingThreads()).
unsigned SegmentCount(std::uint32_t width, std::uint32_t min_width);

// First column of segment s of `count` over `width` columns (s = count gives width).
std::uint32_t SegmentStart(std::uint32_t width, unsigned count, unsigned s);

// Calls row(s, y) for every segment s and row y, each segment's rows in
// order on one thread (segment 0 on the calling thread), and report(y) on the
// calling thread, in row order, once row y is finished in every segment. A
// false report stops every segment after its current row, and so does a
// failure of row on any thread, which passes on once every segment has
// stopped. Returns the number of rows reported.
std::uint32_t RunRowsInSegments(std::uint32_t rows, unsigned segments,
                                const std::function<void(unsigned, std::uint32_t)>& row,
                                const std::function<bool(std::uint32_t)>& report, std::uint64_t size = kLargeCall);

// Calls work(t, u) for every unit u of [0, units) on up to `threads` threads,
// each unit taken by the next free thread (t: that thread's index, 0 the
// calling one, for its scratch), and step(u) on the calling thread for every
// unit in order once it is done. Unit u is started only once step(u - ahead)
// has returned true, so at most `ahead` units (at least 1) are done or under
// way and not yet stepped: scratch kept per unit until its step fits `ahead`
// slots. A false step stops every thread after its current unit; the function
// then returns false. A failure of work stops them too and passes on once
// every thread has ended.
bool RunUnitsInOrder(std::uint32_t units, unsigned threads, const std::function<void(unsigned, std::uint32_t)>& work,
                     const std::function<bool(std::uint32_t)>& step, std::uint32_t ahead = UINT32_MAX,
                     std::uint64_t size = kLargeCall);

// Calls band(y0, y1) for consecutive ranges of about `chunk` rows covering
// [0, rows), each range taken by the next free one of up to `threads`
// threads (the calling one included); for work that reports no progress and
// whose rows do not depend on the range they fall in. A failure of a range
// stops the others from starting and passes on once every thread has ended.
void RunRowChunks(std::uint32_t rows, unsigned threads, std::uint32_t chunk,
                  const std::function<void(std::uint32_t, std::uint32_t)>& band, std::uint64_t size = kLargeCall);

// Calls band(y0, y1) for `bands` consecutive row ranges covering [0, rows),
// each taken by the next free thread (the calling one included); for work
// that reports no progress. A failure of a band passes on once every band
// has ended.
void RunRowBands(std::uint32_t rows, unsigned bands, const std::function<void(std::uint32_t, std::uint32_t)>& band,
                 std::uint64_t size = kLargeCall);

}  // namespace processing_detail
