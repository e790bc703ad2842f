// Splitting the rows of a neighbourhood filter over threads by column
// segments, while progress reports and interruption stay on the calling
// thread at row granularity.
#pragma once

#include <cstdint>
#include <functional>

namespace processing_detail {

// Threads a filter may use, the calling one included (the machine's cores,
// at most 8, unless set below).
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
// false report stops every segment after its current row. row must not
// throw on the worker threads. Returns the number of rows reported.
std::uint32_t RunRowsInSegments(std::uint32_t rows, unsigned segments,
                                const std::function<void(unsigned, std::uint32_t)>& row,
                                const std::function<bool(std::uint32_t)>& report);

// Calls work(t, u) for every unit u of [0, units) on up to `threads` threads,
// each unit taken by the next free thread (t: that thread's index, 0 the
// calling one, for its scratch), and step(u) on the calling thread for every
// unit in order once it is done. Unit u is started only once step(u - ahead)
// has returned true, so at most `ahead` units (at least 1) are done or under
// way and not yet stepped: scratch kept per unit until its step fits `ahead`
// slots. A false step stops every thread after its current unit; the function
// then returns false. work must not throw.
bool RunUnitsInOrder(std::uint32_t units, unsigned threads, const std::function<void(unsigned, std::uint32_t)>& work,
                     const std::function<bool(std::uint32_t)>& step, std::uint32_t ahead = UINT32_MAX);

// Calls band(y0, y1) for consecutive ranges of about `chunk` rows covering
// [0, rows), each range taken by the next free one of up to `threads`
// threads (the calling one included); for work that reports no progress and
// whose rows do not depend on the range they fall in. A failure of a range
// stops the others from starting and passes on once every thread has ended.
void RunRowChunks(std::uint32_t rows, unsigned threads, std::uint32_t chunk,
                  const std::function<void(std::uint32_t, std::uint32_t)>& band);

// Calls band(y0, y1) for `bands` consecutive row ranges covering [0, rows),
// on threads (the first on the calling thread); for work that reports no
// progress. A failure of a band passes on once every band has ended.
void RunRowBands(std::uint32_t rows, unsigned bands, const std::function<void(std::uint32_t, std::uint32_t)>& band);

}  // namespace processing_detail
