#include "processing/row_parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/worker_pool.h"

namespace processing_detail {

namespace {

std::atomic<unsigned> thread_override{0};

// Threads for a call of the given work: 1 below the threshold.
unsigned ThreadsForWork(unsigned threads, std::uint64_t size) { return size < kAloneBelow ? 1u : threads; }


// The finished rows of each segment of one RunRowsInSegments call, and the
// calling thread's sleep until they reach its next checkpoint (every
// `batch` rows, and the last row). A worker looks at the caller and the
// others' counts only at a checkpoint of its own, and locks and notifies
// only when none is missing, as a wake per row and segment, or a full fence
// after every row, costs more than a row of a small filter and, on a loaded
// machine, takes the cores from the workers. Counts at checkpoints and every
// access to waiting_ and wake_at_ are sequentially consistent: of the
// segments' counts reaching a checkpoint, the last one stored sees both the
// caller waiting and every other count there. So reports and a stop come at
// most `batch` rows late.
class SegmentRowCounts {
public:
    SegmentRowCounts(unsigned segments, std::uint32_t rows)
        : segments_(segments), rows_(rows), batch_(std::max<std::uint32_t>(1, rows / 64)),
          done_(new RowCount[segments]) {}

    // Segment s's count, read by the one thread that runs it.
    std::uint32_t Own(unsigned s) const { return done_[s].value.load(std::memory_order_relaxed); }

    // The rows finished in every segment.
    std::uint32_t AllDone() const {
        std::uint32_t m = rows_;
        for (unsigned s = 0; s < segments_; ++s) m = std::min(m, done_[s].value.load());
        return m;
    }

    // Segment s, run on a worker, has finished n rows.
    void FinishedOnWorker(unsigned s, std::uint32_t n) {
        if (n % batch_ == 0 || n == rows_) {
            done_[s].value.store(n);
            if (waiting_.load() && n == wake_at_.load() && AllDone() >= n) Notify();
        } else {
            done_[s].value.store(n, std::memory_order_release);
        }
    }

    // Segment s, run on the calling thread, has finished n rows.
    void FinishedHere(unsigned s, std::uint32_t n) { done_[s].value.store(n, std::memory_order_release); }

    // On the calling thread, `reported` rows reported: sleeps until every
    // segment has reached the next checkpoint, or failed is set.
    void WaitForCheckpoint(std::uint32_t reported, const std::atomic<bool>& failed) {
        wake_at_.store(static_cast<std::uint32_t>(
            std::min<std::uint64_t>(rows_, (std::uint64_t(reported) / batch_ + 1) * batch_)));
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_.store(true);
        finished_row_.wait(lock, [&] { return AllDone() >= wake_at_.load() || failed.load(); });
        waiting_.store(false);
    }

    // Wakes the calling thread should it sleep (a worker's failure).
    void WakeCaller() {
        if (waiting_.load()) Notify();
    }

private:
    // On a cache line of its own: the workers store theirs after every row,
    // and sharing one line between them would make every store wait on the
    // others'.
    struct alignas(64) RowCount {
        std::atomic<std::uint32_t> value{0};
    };

    void Notify() {
        { std::lock_guard<std::mutex> lock(mutex_); }
        finished_row_.notify_one();
    }

    const unsigned segments_;
    const std::uint32_t rows_;
    const std::uint32_t batch_;
    std::unique_ptr<RowCount[]> done_;
    std::atomic<bool> waiting_{false};
    std::atomic<std::uint32_t> wake_at_{0};
    std::mutex mutex_;
    std::condition_variable finished_row_;
};

// Segment by segment within each row, on the calling thread: the same order
// of calls per segment as on threads.
std::uint32_t RunRowsHere(std::uint32_t rows, unsigned segments,
                          const std::function<void(unsigned, std::uint32_t)>& row,
                          const std::function<bool(std::uint32_t)>& report) {
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (unsigned s = 0; s < std::max(1u, segments); ++s) row(s, y);
        if (!report(y)) return y + 1;
    }
    return rows;
}

// Segment s's rows on a worker until they are done or stop is set. A
// failure stops every segment and passes on from the pool once the caller
// has stopped waiting.
void RunSegmentOnWorker(unsigned s, std::uint32_t rows, const std::function<void(unsigned, std::uint32_t)>& row,
                        SegmentRowCounts& done, std::atomic<bool>& stop, std::atomic<bool>& failed) {
    try {
        for (std::uint32_t y = 0; y < rows && !stop.load(std::memory_order_relaxed); ++y) {
            row(s, y);
            done.FinishedOnWorker(s, y + 1);
        }
    } catch (...) {
        failed.store(true);
        stop.store(true);
        done.WakeCaller();
        throw;
    }
}

// The calling thread's part of a RunRowsInSegments call on threads: its
// segments' rows, and the reports of the rows every segment has finished,
// sleeping while it has no row to run and none to report. Its segments are 0
// and, once that one's rows are done, the ones no worker has taken up by
// then: taken back any sooner, a segment whose worker the machine holds back
// a while would keep its one thread to the end. Returns the rows reported.
std::uint32_t RunSegmentsHere(std::uint32_t rows, unsigned segments,
                              const std::function<void(unsigned, std::uint32_t)>& row,
                              const std::function<bool(std::uint32_t)>& report, SegmentRowCounts& done,
                              std::atomic<bool>& stop, const std::atomic<bool>& failed, ubrix::PoolJob& job) {
    std::vector<unsigned> own{0};
    own.reserve(segments);
    bool taken_back = false;
    std::uint32_t reported = 0;
    bool stopped = false;
    while (!stopped && reported < rows && !failed.load()) {
        bool ran = false;
        for (unsigned s : own) {
            const std::uint32_t y = done.Own(s);
            if (y < rows) {
                row(s, y);
                done.FinishedHere(s, y + 1);
                ran = true;
            }
        }
        const std::uint32_t ready = done.AllDone();
        while (!stopped && reported < ready) {
            if (!report(reported)) {
                stopped = true;
                stop.store(true);
            }
            ++reported;
        }
        if (!taken_back && (!ran || job.AllTaken())) {
            taken_back = true;
            for (unsigned s = job.Retract() + 1; s < segments; ++s) own.push_back(s);
            continue;
        }
        if (ran || stopped || reported >= rows) continue;
        done.WaitForCheckpoint(reported, failed);
    }
    return reported;
}

// Every unit and its step in order, on the calling thread.
bool RunUnitsHere(std::uint32_t units, const std::function<void(unsigned, std::uint32_t)>& work,
                  const std::function<bool(std::uint32_t)>& step) {
    for (std::uint32_t u = 0; u < units; ++u) {
        work(0, u);
        if (!step(u)) return false;
    }
    return true;
}

// The units of one RunUnitsInOrder call on threads. Units go to whichever
// thread is free, so a thread the machine holds back delays only its own
// unit, not a fixed share of them; the calling thread steps them in order
// and sleeps while the unit it steps next is under way elsewhere.
class UnitsInOrder {
public:
    UnitsInOrder(std::uint32_t units, std::uint32_t ahead, const std::function<void(unsigned, std::uint32_t)>& work)
        : units_(units), ahead_(ahead), work_(work), done_(new std::atomic<bool>[units]) {
        for (std::uint32_t u = 0; u < units; ++u) done_[u].store(false);
    }

    // Worker t's loop: takes units while they are within `ahead` of the
    // units stepped, waiting when they are not. A failure stops the others
    // and passes on from the pool.
    void RunOnWorker(unsigned t) {
        for (;;) {
            std::uint32_t u = next_.load(std::memory_order_relaxed);
            if (u >= units_) return;
            const std::uint32_t s = stepped_.load(std::memory_order_acquire);
            if (stop_.load(std::memory_order_relaxed)) return;
            if (!Within(u, s)) {
                stepped_.wait(s, std::memory_order_acquire);
            } else if (next_.compare_exchange_weak(u, u + 1, std::memory_order_relaxed)) {
                try {
                    Finish(t, u);
                } catch (...) {
                    failed_.store(true);
                    stop_.store(true);
                    WakeCaller();
                    throw;
                }
            }
        }
    }

    // On the calling thread: steps every unit in order once it is done,
    // doing units itself while the next to step is not under way. False
    // when a step returned false.
    bool StepAll(const std::function<bool(std::uint32_t)>& step) {
        std::uint32_t reported = 0;
        while (reported < units_ && !failed_.load()) {
            if (done_[reported].load()) {
                if (!step(reported)) {
                    stop_.store(true);
                    return false;
                }
                stepped_.store(reported + 1, std::memory_order_release);
                stepped_.notify_all();
                ++reported;
                continue;
            }
            // Unit `reported` is under way whenever no unit is left to take here.
            std::uint32_t u = next_.load(std::memory_order_relaxed);
            if (u < units_ && Within(u, reported)) {
                if (next_.compare_exchange_weak(u, u + 1, std::memory_order_relaxed)) Finish(0, u);
                continue;
            }
            std::unique_lock<std::mutex> lock(mutex_);
            waiting_.store(true);
            finished_.wait(lock, [&] { return done_[reported].load() || failed_.load(); });
            waiting_.store(false);
        }
        return true;
    }

    // Stops the workers and wakes the ones waiting for a step.
    void EndWorkers() {
        stop_.store(true, std::memory_order_relaxed);
        stepped_.store(UINT32_MAX, std::memory_order_release);
        stepped_.notify_all();
    }

private:
    bool Within(std::uint32_t u, std::uint32_t s) const { return std::uint64_t(u) < std::uint64_t(s) + ahead_; }

    void Finish(unsigned t, std::uint32_t u) {
        work_(t, u);
        done_[u].store(true);
        if (waiting_.load()) WakeCaller();
    }

    void WakeCaller() {
        { std::lock_guard<std::mutex> lock(mutex_); }
        finished_.notify_one();
    }

    const std::uint32_t units_;
    const std::uint32_t ahead_;
    const std::function<void(unsigned, std::uint32_t)>& work_;
    std::atomic<std::uint32_t> next_{0};
    std::unique_ptr<std::atomic<bool>[]> done_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};  // a unit threw on a worker
    // The units stepped, which a worker waits on when the next unit is
    // `ahead` past them; UINT32_MAX once stopping, to wake every worker.
    std::atomic<std::uint32_t> stepped_{0};
    std::atomic<bool> waiting_{false};  // as in SegmentRowCounts
    std::mutex mutex_;
    std::condition_variable finished_;
};

}  // namespace

unsigned ProcessingThreads() {
    const unsigned set = thread_override.load(std::memory_order_relaxed);
    if (set != 0) return set;
    return ubrix::MaxCallThreads();
}

void SetProcessingThreads(unsigned count) { thread_override.store(std::min(count, 64u), std::memory_order_relaxed); }

unsigned SegmentCount(std::uint32_t width, std::uint32_t min_width) {
    const std::uint32_t fit = width / std::max<std::uint32_t>(1, min_width);
    return std::clamp<unsigned>(fit, 1u, ProcessingThreads());
}

std::uint32_t SegmentStart(std::uint32_t width, unsigned count, unsigned s) {
    return static_cast<std::uint32_t>(std::uint64_t(width) * s / count);
}

std::uint32_t RunRowsInSegments(std::uint32_t rows, unsigned segments,
                                const std::function<void(unsigned, std::uint32_t)>& row,
                                const std::function<bool(std::uint32_t)>& report, std::uint64_t size) {
    if (segments <= 1 || ThreadsForWork(segments, size) <= 1 || ubrix::PoolWorkers() == 0)
        return RunRowsHere(rows, segments, row, report);

    SegmentRowCounts done(segments, rows);
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    // Worker i runs segment i + 1.
    ubrix::PoolJob job(segments - 1,
                       [&](unsigned i) { RunSegmentOnWorker(i + 1, rows, row, done, stop, failed); });
    std::uint32_t reported = 0;
    try {
        reported = RunSegmentsHere(rows, segments, row, report, done, stop, failed, job);
    } catch (...) {
        stop.store(true);
        throw;  // the job waits for its running workers as it ends
    }
    stop.store(true);
    job.Finish();
    return reported;
}

bool RunUnitsInOrder(std::uint32_t units, unsigned threads, const std::function<void(unsigned, std::uint32_t)>& work,
                     const std::function<bool(std::uint32_t)>& step, std::uint32_t ahead, std::uint64_t size) {
    threads = static_cast<unsigned>(std::min<std::uint64_t>(std::max(1u, ThreadsForWork(threads, size)), units));
    if (threads <= 1 || ubrix::PoolWorkers() == 0) return RunUnitsHere(units, work, step);
    UnitsInOrder shared(units, std::max(1u, ahead), work);
    // A worker taken up late finds the units gone and ends at once; one that
    // is never taken up leaves its share to the others.
    ubrix::PoolJob job(threads - 1, [&](unsigned i) { shared.RunOnWorker(i + 1); });
    bool completed = false;
    try {
        completed = shared.StepAll(step);
    } catch (...) {
        shared.EndWorkers();
        throw;
    }
    shared.EndWorkers();
    job.Finish();
    return completed;
}

void RunRowChunks(std::uint32_t rows, unsigned threads, std::uint32_t chunk,
                  const std::function<void(std::uint32_t, std::uint32_t)>& band, std::uint64_t size) {
    chunk = std::max<std::uint32_t>(1, chunk);
    const std::uint32_t chunks = rows / chunk + (rows % chunk != 0);
    std::mutex mutex;
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    RunUnitsInOrder(
        chunks, threads,
        [&](unsigned, std::uint32_t u) {
            if (failed.load()) return;
            const std::uint32_t y0 = u * chunk;
            try {
                band(y0, static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, std::uint64_t(y0) + chunk)));
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failure) failure = std::current_exception();
                failed.store(true);
            }
        },
        [&](std::uint32_t) { return !failed.load(); }, UINT32_MAX, size);
    if (failure) std::rethrow_exception(failure);
}

void RunRowBands(std::uint32_t rows, unsigned bands, const std::function<void(std::uint32_t, std::uint32_t)>& band,
                 std::uint64_t size) {
    bands = std::max(1u, bands);
    std::vector<std::exception_ptr> failure(bands);
    const auto range = [&](unsigned b) {
        try {
            band(SegmentStart(rows, bands, b), SegmentStart(rows, bands, b + 1));
        } catch (...) {
            failure[b] = std::current_exception();
        }
    };
    // Bands go to whichever thread is free, the calling one included, so a
    // band no worker takes up is done here.
    std::atomic<unsigned> next{0};
    const auto take_bands = [&] {
        for (unsigned b = next.fetch_add(1); b < bands; b = next.fetch_add(1)) range(b);
    };
    {
        const unsigned helpers = ThreadsForWork(bands, size) <= 1 ? 0 : bands - 1;
        ubrix::PoolJob job(helpers, [&](unsigned) { take_bands(); });
        take_bands();
        job.Finish();
    }
    for (const auto& f : failure)
        if (f) std::rethrow_exception(f);
}

}  // namespace processing_detail
