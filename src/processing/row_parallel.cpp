#include "processing/row_parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace processing_detail {

namespace {
std::atomic<unsigned> thread_override{0};
}

unsigned ProcessingThreads() {
    const unsigned set = thread_override.load(std::memory_order_relaxed);
    if (set != 0) return set;
    const unsigned hw = std::thread::hardware_concurrency();
    return std::clamp(hw, 1u, 8u);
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
                                const std::function<bool(std::uint32_t)>& report) {
    if (segments <= 1) {
        for (std::uint32_t y = 0; y < rows; ++y) {
            row(0, y);
            if (!report(y)) return y + 1;
        }
        return rows;
    }

    std::unique_ptr<std::atomic<std::uint32_t>[]> done(new std::atomic<std::uint32_t>[segments]);
    for (unsigned s = 0; s < segments; ++s) done[s].store(0);
    std::atomic<bool> stop{false};
    // Set while the calling thread sleeps on finished_row: workers lock and
    // notify only then, as a lock per row and segment costs more than a row
    // of a small filter. Both sides use sequentially consistent order, so a
    // row finished just as the caller decides to sleep is seen by one of them.
    std::atomic<bool> waiting{false};
    std::mutex mutex;
    std::condition_variable finished_row;

    auto worker = [&](unsigned s) {
        for (std::uint32_t y = 0; y < rows && !stop.load(std::memory_order_relaxed); ++y) {
            row(s, y);
            done[s].store(y + 1);
            if (waiting.load()) {
                { std::lock_guard<std::mutex> lock(mutex); }
                finished_row.notify_one();
            }
        }
    };
    auto all_done = [&] {
        std::uint32_t m = rows;
        for (unsigned s = 0; s < segments; ++s) m = std::min(m, done[s].load());
        return m;
    };

    std::vector<std::thread> threads;
    std::vector<unsigned> own{0};  // segments run here: 0 and any whose thread could not start
    std::uint32_t reported = 0;
    bool stopped = false;
    auto report_ready = [&] {
        const std::uint32_t ready = all_done();
        while (!stopped && reported < ready) {
            if (!report(reported)) {
                stopped = true;
                stop.store(true);
            }
            ++reported;
        }
    };
    try {
        threads.reserve(segments - 1);
        for (unsigned s = 1; s < segments; ++s) {
            try {
                threads.emplace_back(worker, s);
            } catch (const std::system_error&) {
                own.push_back(s);
            }
        }
        for (std::uint32_t y = 0; y < rows && !stopped; ++y) {
            for (unsigned s : own) {
                row(s, y);
                done[s].store(y + 1);
            }
            report_ready();
        }
        while (!stopped && reported < rows) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                waiting.store(true);
                finished_row.wait(lock, [&] { return all_done() > reported; });
                waiting.store(false);
            }
            report_ready();
        }
    } catch (...) {
        stop.store(true);
        for (auto& t : threads) t.join();
        throw;
    }
    stop.store(true);
    for (auto& t : threads) t.join();
    return reported;
}

bool RunUnitsInOrder(std::uint32_t units, unsigned threads, const std::function<void(unsigned, std::uint32_t)>& work,
                     const std::function<bool(std::uint32_t)>& step, std::uint32_t ahead) {
    threads = static_cast<unsigned>(std::min<std::uint64_t>(std::max(1u, threads), units));
    ahead = std::max(1u, ahead);
    if (threads <= 1) {
        for (std::uint32_t u = 0; u < units; ++u) {
            work(0, u);
            if (!step(u)) return false;
        }
        return true;
    }
    // Units go to whichever thread is free, so a thread the machine holds
    // back delays only its own unit, not a fixed share of them.
    std::atomic<std::uint32_t> next{0};
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[units]);
    for (std::uint32_t u = 0; u < units; ++u) done[u].store(false);
    std::atomic<bool> stop{false};
    // The units stepped, which a worker waits on when the next unit is
    // `ahead` past them; UINT32_MAX once stopping, to wake every worker.
    std::atomic<std::uint32_t> stepped{0};
    const auto within = [&](std::uint32_t u, std::uint32_t s) { return std::uint64_t(u) < std::uint64_t(s) + ahead; };
    std::atomic<bool> waiting{false};  // as in RunRowsInSegments
    std::mutex mutex;
    std::condition_variable finished;
    const auto finish = [&](unsigned t, std::uint32_t u) {
        work(t, u);
        done[u].store(true);
        if (waiting.load()) {
            { std::lock_guard<std::mutex> lock(mutex); }
            finished.notify_one();
        }
    };
    auto worker = [&](unsigned t) {
        for (;;) {
            std::uint32_t u = next.load(std::memory_order_relaxed);
            if (u >= units) return;
            const std::uint32_t s = stepped.load(std::memory_order_acquire);
            if (stop.load(std::memory_order_relaxed)) return;
            if (!within(u, s))
                stepped.wait(s, std::memory_order_acquire);
            else if (next.compare_exchange_weak(u, u + 1, std::memory_order_relaxed))
                finish(t, u);
        }
    };
    std::vector<std::thread> threads_started;
    const auto end_threads = [&] {
        stop.store(true, std::memory_order_relaxed);
        stepped.store(UINT32_MAX, std::memory_order_release);
        stepped.notify_all();
        for (auto& t : threads_started) t.join();
    };
    std::uint32_t reported = 0;
    bool stopped = false;
    try {
        threads_started.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) {
            try {
                threads_started.emplace_back(worker, t);
            } catch (const std::system_error&) {
                break;  // the threads started and this one share the units
            }
        }
        while (!stopped && reported < units) {
            if (done[reported].load()) {
                if (!step(reported)) {
                    stopped = true;
                    stop.store(true);
                } else {
                    stepped.store(reported + 1, std::memory_order_release);
                    stepped.notify_all();
                }
                ++reported;
                continue;
            }
            // Unit `reported` is under way whenever no unit is left to take here.
            std::uint32_t u = next.load(std::memory_order_relaxed);
            if (u < units && within(u, reported)) {
                if (next.compare_exchange_weak(u, u + 1, std::memory_order_relaxed)) finish(0, u);
                continue;
            }
            std::unique_lock<std::mutex> lock(mutex);
            waiting.store(true);
            finished.wait(lock, [&] { return done[reported].load(); });
            waiting.store(false);
        }
    } catch (...) {
        end_threads();
        throw;
    }
    end_threads();
    return !stopped;
}

void RunRowChunks(std::uint32_t rows, unsigned threads, std::uint32_t chunk,
                  const std::function<void(std::uint32_t, std::uint32_t)>& band) {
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
        [&](std::uint32_t) { return !failed.load(); });
    if (failure) std::rethrow_exception(failure);
}

void RunRowBands(std::uint32_t rows, unsigned bands, const std::function<void(std::uint32_t, std::uint32_t)>& band) {
    bands = std::max(1u, bands);
    std::vector<std::thread> threads;
    std::vector<unsigned> own{0};
    std::vector<std::exception_ptr> failure(bands);
    auto range = [&](unsigned b) { band(SegmentStart(rows, bands, b), SegmentStart(rows, bands, b + 1)); };
    try {
        for (unsigned b = 1; b < bands; ++b) {
            try {
                // A failure on a worker (an allocation) is passed on from here.
                threads.emplace_back([&, b] {
                    try {
                        range(b);
                    } catch (...) {
                        failure[b] = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
                own.push_back(b);
            }
        }
        for (unsigned b : own) range(b);
    } catch (...) {
        for (auto& t : threads) t.join();
        throw;
    }
    for (auto& t : threads) t.join();
    for (const auto& f : failure)
        if (f) std::rethrow_exception(f);
}

}  // namespace processing_detail
