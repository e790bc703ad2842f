// Units spread over threads: each worked once on a thread of its own index
// at a time, steps on the calling thread in unit order, a refused step
// stopping the rest, none started too far past the steps; row chunks over
// threads.
#include "processing/row_parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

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

}  // namespace
