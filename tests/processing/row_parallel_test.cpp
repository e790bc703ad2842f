// Units spread over threads: each worked once on a thread of its own index
// at a time, steps on the calling thread in unit order, a refused step
// stopping the rest, none started too far past the steps; row chunks over
// threads; segments and bands on the process's workers, failures passed on,
// small calls on the calling thread, calls made while every worker is busy,
// nested and concurrent calls, and calls in a forked child.
#include "processing/row_parallel.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "foundation/worker_pool.h"

namespace {

struct UnitsRun {
    std::vector<std::uint32_t> steps;
    std::unique_ptr<std::atomic<int>[]> worked;
    bool result = false;
    std::atomic<bool> shared_index{false};  // two units at once on one thread index
    bool step_off_caller = false;
    std::atomic<std::uint32_t> accepted{0};  // steps that returned true
    std::atomic<bool> too_far{false};         // a unit started `ahead` past them
};

void RunAll(std::uint32_t units, unsigned threads, std::uint32_t refuse_at, UnitsRun& run,
            std::uint32_t ahead = UINT32_MAX) {
    run.worked.reset(new std::atomic<int>[units + 1]);
    for (std::uint32_t u = 0; u <= units; ++u) run.worked[u].store(0);
    std::vector<std::atomic<bool>> busy(threads + 1);
    const std::thread::id caller = std::this_thread::get_id();
    run.result = processing_detail::RunUnitsInOrder(
        units, threads,
        [&](unsigned t, std::uint32_t u) {
            if (t >= threads || busy[t].exchange(true)) run.shared_index = true;
            if (t == 0 && std::this_thread::get_id() != caller) run.shared_index = true;
            if (std::uint64_t(u) >= std::uint64_t(run.accepted.load()) + ahead) run.too_far = true;
            run.worked[u].fetch_add(1);
            std::this_thread::yield();
            busy[t].store(false);
        },
        [&](std::uint32_t u) {
            if (std::this_thread::get_id() != caller) run.step_off_caller = true;
            run.steps.push_back(u);
            if (u == refuse_at) return false;
            run.accepted.fetch_add(1);
            return true;
        },
        ahead);
}


TEST(RunUnitsInOrder, EveryUnitOnceAndStepsInOrder) {
    for (const std::uint32_t units : {0u, 1u, 7u, 1000u}) {
        for (const unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(testing::Message() << units << " units on " << threads << " threads");
            UnitsRun run;
            RunAll(units, threads, UINT32_MAX, run);
            EXPECT_TRUE(run.result);
            EXPECT_FALSE(run.shared_index);
            EXPECT_FALSE(run.step_off_caller);
            ASSERT_EQ(run.steps.size(), units);
            for (std::uint32_t u = 0; u < units; ++u) {
                EXPECT_EQ(run.steps[u], u);
                EXPECT_EQ(run.worked[u].load(), 1) << u;
            }
        }
    }
}

TEST(RunUnitsInOrder, ARefusedStepStops) {
    for (const unsigned threads : {1u, 8u}) {
        for (const std::uint32_t refuse_at : {0u, 5u, 299u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, refused at " << refuse_at);
            UnitsRun run;
            RunAll(300, threads, refuse_at, run);
            EXPECT_EQ(run.result, false);
            ASSERT_EQ(run.steps.size(), refuse_at + 1);
            for (std::uint32_t u = 0; u <= refuse_at; ++u) EXPECT_EQ(run.worked[u].load(), 1) << u;
            for (std::uint32_t u = 0; u < 300; ++u) EXPECT_LE(run.worked[u].load(), 1) << u;
        }
    }
}

TEST(RunUnitsInOrder, NoUnitStartsAheadUnitsPastTheLastStep) {
    for (const std::uint32_t ahead : {1u, 2u, 5u}) {
        for (const std::uint32_t refuse_at : {UINT32_MAX, 40u}) {
            SCOPED_TRACE(testing::Message() << "ahead " << ahead << ", refused at " << refuse_at);
            UnitsRun run;
            RunAll(300, 8, refuse_at, run, ahead);
            EXPECT_EQ(run.result, refuse_at == UINT32_MAX);
            EXPECT_FALSE(run.too_far);
            EXPECT_FALSE(run.shared_index);
            const std::uint32_t stepped = refuse_at == UINT32_MAX ? 300 : refuse_at + 1;
            ASSERT_EQ(run.steps.size(), stepped);
            for (std::uint32_t u = 0; u < stepped; ++u) EXPECT_EQ(run.steps[u], u);
            for (std::uint32_t u = 0; u < 300; ++u) {
                if (u < stepped) {
                    EXPECT_EQ(run.worked[u].load(), 1) << u;
                } else if (std::uint64_t(u) >= std::uint64_t(refuse_at) + ahead) {
                    // Past the refused unit only the ones its slots held were started.
                    EXPECT_EQ(run.worked[u].load(), 0) << u;
                }
            }
        }
    }
}

TEST(RunRowChunks, CoversEveryRowOnceAndPassesAFailureOn) {
    struct Case {
        std::uint32_t rows, chunk;
        unsigned threads;
    };
    for (const Case c : {Case{0, 4, 8}, Case{1, 4, 8}, Case{10, 3, 1}, Case{1000, 7, 8}, Case{64, 64, 8}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows in chunks of " << c.chunk << " on " << c.threads);
        std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[c.rows + 1]);
        for (std::uint32_t y = 0; y <= c.rows; ++y) seen[y].store(0);
        std::atomic<bool> too_long{false};
        processing_detail::RunRowChunks(c.rows, c.threads, c.chunk, [&](std::uint32_t y0, std::uint32_t y1) {
            if (y1 - y0 > c.chunk || y1 <= y0) too_long.store(true);
            for (std::uint32_t y = y0; y < y1; ++y) seen[y].fetch_add(1);
        });
        EXPECT_FALSE(too_long.load());
        for (std::uint32_t y = 0; y < c.rows; ++y) ASSERT_EQ(seen[y].load(), 1) << y;
    }
    for (const unsigned threads : {1u, 8u}) {
        EXPECT_THROW(processing_detail::RunRowChunks(100, threads, 5,
                                                     [](std::uint32_t y0, std::uint32_t) {
                                                         if (y0 == 50) throw std::bad_alloc();
                                                     }),
                     std::bad_alloc);
    }
}


// ---- on the workers: segments, bands, failures, small calls, nesting ----

struct SegmentsRun {
    SegmentsRun(std::uint32_t rows_, unsigned segments_) : rows(rows_), segments(segments_) {}
    std::uint32_t rows;
    unsigned segments;
    std::vector<std::vector<std::uint32_t>> rows_seen;  // per segment, in call order
    std::vector<std::thread::id> thread_of;             // per segment
    std::vector<std::uint32_t> reports;
    bool segment_moved = false;   // a segment's rows on two threads
    bool early_report = false;    // a row reported before every segment had it
    bool report_off_caller = false;
    std::uint32_t returned = 0;
};

void RunSegments(SegmentsRun& run, std::uint32_t refuse_at = UINT32_MAX,
                 std::uint64_t size = processing_detail::kLargeCall) {
    run.rows_seen.assign(run.segments, {});
    run.thread_of.assign(run.segments, std::thread::id());
    std::vector<std::mutex> locks(run.segments);
    std::unique_ptr<std::atomic<std::uint32_t>[]> finished(new std::atomic<std::uint32_t>[run.segments]);
    for (unsigned s = 0; s < run.segments; ++s) finished[s].store(0);
    const std::thread::id caller = std::this_thread::get_id();
    run.returned = processing_detail::RunRowsInSegments(
        run.rows, run.segments,
        [&](unsigned s, std::uint32_t y) {
            std::lock_guard<std::mutex> lock(locks[s]);
            if (run.thread_of[s] == std::thread::id())
                run.thread_of[s] = std::this_thread::get_id();
            else if (run.thread_of[s] != std::this_thread::get_id())
                run.segment_moved = true;
            run.rows_seen[s].push_back(y);
            finished[s].store(y + 1);
        },
        [&](std::uint32_t y) {
            if (std::this_thread::get_id() != caller) run.report_off_caller = true;
            for (unsigned s = 0; s < run.segments; ++s)
                if (finished[s].load() <= y) run.early_report = true;
            run.reports.push_back(y);
            return y != refuse_at;
        },
        size);
}

TEST(RunRowsInSegments, EverySegmentsRowsOnceInOrderOnOneThreadAndReportsInOrder) {
    for (const unsigned segments : {1u, 3u, 8u, 20u}) {
        for (const std::uint32_t rows : {0u, 1u, 300u}) {
            SCOPED_TRACE(testing::Message() << rows << " rows in " << segments << " segments");
            SegmentsRun run(rows, segments);
            RunSegments(run);
            EXPECT_EQ(run.returned, rows);
            EXPECT_FALSE(run.segment_moved);
            EXPECT_FALSE(run.early_report);
            EXPECT_FALSE(run.report_off_caller);
            ASSERT_EQ(run.reports.size(), rows);
            for (std::uint32_t y = 0; y < rows; ++y) EXPECT_EQ(run.reports[y], y);
            for (unsigned s = 0; s < segments; ++s) {
                ASSERT_EQ(run.rows_seen[s].size(), rows) << s;
                for (std::uint32_t y = 0; y < rows; ++y) ASSERT_EQ(run.rows_seen[s][y], y) << s;
            }
            if (rows > 0) {
                EXPECT_EQ(run.thread_of[0], std::this_thread::get_id());
            }
        }
    }
}

TEST(RunRowsInSegments, ARefusedReportStopsEverySegment) {
    for (const std::uint32_t refuse_at : {0u, 7u, 299u}) {
        SCOPED_TRACE(testing::Message() << "refused at " << refuse_at);
        SegmentsRun run(300, 8);
        RunSegments(run, refuse_at);
        EXPECT_EQ(run.returned, refuse_at + 1);
        ASSERT_EQ(run.reports.size(), refuse_at + 1);
        for (unsigned s = 0; s < 8; ++s) {
            // Each segment stopped after its current row: its rows are a start of the image's.
            EXPECT_GE(run.rows_seen[s].size(), refuse_at + 1) << s;
            for (std::uint32_t i = 0; i < run.rows_seen[s].size(); ++i) ASSERT_EQ(run.rows_seen[s][i], i) << s;
        }
    }
}

// The caller, done with its own segment, sleeps until the others catch up:
// it must be woken for every batch of rows and for the last one whatever the
// row count (a lost wake-up hangs here), and still report each row in order.
TEST(RunRowsInSegments, ACallerWaitingOnSlowerSegmentsIsWokenToTheLastRow) {
    for (const std::uint32_t rows : {63u, 64u, 65u, 1000u, 4099u}) {
        for (int repeat = 0; repeat < 5; ++repeat) {
            SCOPED_TRACE(testing::Message() << rows << " rows, repeat " << repeat);
            std::vector<std::uint32_t> reports;
            const std::uint32_t returned = processing_detail::RunRowsInSegments(
                rows, 8,
                [&](unsigned s, std::uint32_t y) {
                    // Segment 0 (the caller's) is done first; the others lag, unevenly.
                    if (s != 0 && (y + s) % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
                },
                [&](std::uint32_t y) {
                    reports.push_back(y);
                    return true;
                });
            EXPECT_EQ(returned, rows);
            ASSERT_EQ(reports.size(), rows);
            for (std::uint32_t y = 0; y < rows; ++y) ASSERT_EQ(reports[y], y);
        }
    }
}

// A call below the size threshold, whatever its thread count, on the calling thread alone.
TEST(RowParallel, SmallCallsRunOnTheCallingThreadAlone) {
    const std::thread::id caller = std::this_thread::get_id();
    const std::uint64_t small = processing_detail::kAloneBelow - 1;
    std::atomic<bool> elsewhere{false};
    const auto here = [&] {
        if (std::this_thread::get_id() != caller) elsewhere.store(true);
    };
    std::atomic<std::uint32_t> rows{0};
    processing_detail::RunRowsInSegments(
        50, 8, [&](unsigned, std::uint32_t) { here(), ++rows; }, [](std::uint32_t) { return true; }, small);
    processing_detail::RunRowBands(
        50, 8, [&](std::uint32_t y0, std::uint32_t y1) { here(), rows += y1 - y0; }, small);
    processing_detail::RunRowChunks(
        50, 8, 2, [&](std::uint32_t y0, std::uint32_t y1) { here(), rows += y1 - y0; }, small);
    processing_detail::RunUnitsInOrder(
        50, 8, [&](unsigned t, std::uint32_t) { here(), rows += 1 + t; }, [](std::uint32_t) { return true; },
        UINT32_MAX, small);
    EXPECT_FALSE(elsewhere.load());
    EXPECT_EQ(rows.load(), 8u * 50 + 50 + 50 + 50);
}

TEST(RowParallel, AFailureOnAnyThreadReachesTheCaller) {
    for (const unsigned where : {0u, 5u, 7u}) {
        SCOPED_TRACE(testing::Message() << "failing at " << where);
        EXPECT_THROW(processing_detail::RunRowsInSegments(
                         200, 8,
                         [&](unsigned s, std::uint32_t y) {
                             if (s == where && y == 20) throw std::bad_alloc();
                         },
                         [](std::uint32_t) { return true; }),
                     std::bad_alloc);
        EXPECT_THROW(processing_detail::RunRowBands(80, 8,
                                                    [&](std::uint32_t y0, std::uint32_t) {
                                                        if (y0 == where * 10) throw std::bad_alloc();
                                                    }),
                     std::bad_alloc);
        EXPECT_THROW(processing_detail::RunUnitsInOrder(
                         100, 8,
                         [&](unsigned, std::uint32_t u) {
                             if (u == where * 10) throw std::bad_alloc();
                         },
                         [](std::uint32_t) { return true; }),
                     std::bad_alloc);
    }
}

// Every worker held by an outer call: an inner call made meanwhile does on
// the calling thread what no worker takes up, and finishes.
TEST(RowParallel, CallsFinishWhileEveryWorkerIsBusy) {
    const unsigned workers = ubrix::PoolWorkers();
    ASSERT_GT(workers, 0u);
    std::atomic<unsigned> holding{0};
    std::atomic<bool> release{false};
    ubrix::PoolJob hold(workers, [&](unsigned) {
        holding.fetch_add(1);
        while (!release.load()) std::this_thread::yield();
    });
    while (holding.load() < workers) std::this_thread::yield();

    SegmentsRun run(100, 8);
    RunSegments(run);
    EXPECT_EQ(run.returned, 100u);
    for (unsigned s = 0; s < 8; ++s) EXPECT_EQ(run.rows_seen[s].size(), 100u) << s;
    std::atomic<std::uint32_t> rows{0};
    processing_detail::RunRowBands(100, 8, [&](std::uint32_t y0, std::uint32_t y1) { rows += y1 - y0; });
    EXPECT_EQ(rows.load(), 100u);
    UnitsRun units;
    RunAll(100, 8, UINT32_MAX, units, 3);
    EXPECT_TRUE(units.result);
    EXPECT_EQ(units.steps.size(), 100u);

    release.store(true);
    hold.Finish();
}

// Calls nested in each other's bands and made from several threads at once.
TEST(RowParallel, NestedAndConcurrentCallsFinish) {
    constexpr unsigned kCallers = 4, kRounds = 20;
    std::atomic<std::uint64_t> rows{0};
    const auto nested = [&] {
        processing_detail::RunRowBands(64, 8, [&](std::uint32_t y0, std::uint32_t y1) {
            for (std::uint32_t y = y0; y < y1; ++y) {
                processing_detail::RunRowsInSegments(
                    4, 4, [&](unsigned, std::uint32_t) { rows.fetch_add(1); }, [](std::uint32_t) { return true; });
            }
            processing_detail::RunRowChunks(10, 4, 3, [&](std::uint32_t a, std::uint32_t b) { rows.fetch_add(b - a); });
        });
    };
    std::vector<std::thread> callers;
    for (unsigned c = 0; c < kCallers; ++c)
        callers.emplace_back([&] {
            for (unsigned r = 0; r < kRounds; ++r) nested();
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(rows.load(), std::uint64_t(kCallers) * kRounds * (64 * 16 + 8 * 10));
}

// A forked child has none of the parent's workers; its calls run on its one thread.
TEST(RowParallel, CallsInAForkedChildRunOnItsThread) {
    ASSERT_GT(ubrix::PoolWorkers(), 0u);  // the parent's workers are there before the fork
    const pid_t pid = fork();
    if (pid == 0) {
        std::atomic<std::uint32_t> rows{0};
        processing_detail::RunRowBands(100, 8, [&](std::uint32_t y0, std::uint32_t y1) { rows += y1 - y0; });
        const std::uint32_t reported = processing_detail::RunRowsInSegments(
            30, 8, [](unsigned, std::uint32_t) {}, [](std::uint32_t) { return true; });
        _exit(rows.load() == 100 && reported == 30 && ubrix::PoolWorkers() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A child forked while the parent's calls keep taking the pool's lock still
// ends: its copy of the pool neither locks nor joins as the statics end.
TEST(RowParallel, AChildForkedDuringCallsEndsWithoutWaitingOnTheLock) {
    ASSERT_GT(ubrix::PoolWorkers(), 0u);
    std::atomic<bool> done{false};
    std::thread calls([&] {
        while (!done.load()) processing_detail::RunRowBands(64, 8, [](std::uint32_t, std::uint32_t) {});
    });
    int hung = 0;
    for (int i = 0; i < 40; ++i) {
        const pid_t pid = fork();
        if (pid == 0) exit(0);  // the statics end here, the pool's among them
        int status = 0;
        bool ended = false;
        for (int wait = 0; wait < 500 && !ended; ++wait) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            ++hung;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    done.store(true);
    calls.join();
    EXPECT_EQ(hung, 0);
}

}  // namespace
