#include "foundation/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>
#include <thread>
#include <vector>

namespace ubrix {

namespace {

// Set in a child made by fork once the pool existed: it has none of the
// parent's threads, and the pool's lock may have been held by one of them
// at the fork, so the child neither locks nor joins.
std::atomic<bool> forked_child{false};

void MarkForkedChild() { forked_child.store(true, std::memory_order_relaxed); }

}  // namespace

unsigned MaxCallThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

class WorkerPool {
public:
    // Never destroyed, only stopped as the statics end: a forked child's copy
    // holds the parent's workers as waiters in its condition variables, and
    // destroying them would wait for those forever.
    static WorkerPool& Get() {
        static WorkerPool* const pool = new WorkerPool;
        static const Stopper stopper{*pool};
        return *pool;
    }

    bool Usable() const { return !threads_.empty() && !forked_child.load(std::memory_order_relaxed); }
    unsigned Workers() const { return unsigned(threads_.size()); }

    void Post(PoolJob* job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            queue_.push_back(job);
            job->queued_ = true;
        }
        const unsigned wake = std::min<unsigned>(job->helpers_, Workers());
        for (unsigned i = 0; i < wake; ++i) work_.notify_one();
    }

    unsigned Retract(PoolJob* job) {
        std::lock_guard<std::mutex> lock(mutex_);
        Unqueue(job);
        job->helpers_ = job->taken_;
        return job->taken_;
    }

    bool AllTaken(const PoolJob* job) {
        std::lock_guard<std::mutex> lock(mutex_);
        return job->taken_ >= job->helpers_;
    }

    void Wait(PoolJob* job) {
        std::unique_lock<std::mutex> lock(mutex_);
        job->ended_.wait(lock, [job] { return job->running_ == 0; });
    }

    std::exception_ptr TakeFailure(PoolJob* job) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(job->failure_, nullptr);
    }

private:
    WorkerPool() {
        pthread_atfork(nullptr, nullptr, MarkForkedChild);
        const unsigned count = std::max(MaxCallThreads(), 2u) - 1;
        threads_.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            try {
                threads_.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                break;  // the calls share their work with the workers there are
            }
        }
    }

    struct Stopper {
        WorkerPool& pool;
        ~Stopper() { pool.Stop(); }
    };

    // Every worker is joined before the statics end, so none runs on into
    // the destruction of what a body touches. A forked child's copy names
    // threads it does not have, and its lock may be held for good: it is
    // left untouched.
    void Stop() {
        if (forked_child.load(std::memory_order_relaxed)) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    void Unqueue(PoolJob* job) {
        if (!job->queued_) return;
        queue_.erase(std::find(queue_.begin(), queue_.end(), job));
        job->queued_ = false;
    }

    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            PoolJob* job = queue_.front();
            const unsigned index = job->taken_++;
            if (job->taken_ >= job->helpers_) Unqueue(job);
            ++job->running_;
            lock.unlock();
            std::exception_ptr failure;
            try {
                job->body_(index);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure && !job->failure_) job->failure_ = failure;
            if (--job->running_ == 0) job->ended_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<PoolJob*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

unsigned PoolWorkers() {
    WorkerPool& pool = WorkerPool::Get();
    return pool.Usable() ? pool.Workers() : 0;
}

PoolJob::PoolJob(unsigned helpers, std::function<void(unsigned)> body) : body_(std::move(body)) {
    if (helpers == 0) return;
    WorkerPool& pool = WorkerPool::Get();
    if (!pool.Usable()) return;
    helpers_ = helpers;
    posted_ = true;
    pool.Post(this);
}

PoolJob::~PoolJob() {
    if (!posted_) return;
    Retract();
    Wait();
}

unsigned PoolJob::Retract() {
    if (!posted_) return 0;
    return WorkerPool::Get().Retract(this);
}

bool PoolJob::AllTaken() const {
    if (!posted_) return true;
    return WorkerPool::Get().AllTaken(this);
}

void PoolJob::Wait() { WorkerPool::Get().Wait(this); }

void PoolJob::Finish() {
    if (!posted_) return;
    Retract();
    Wait();
    if (std::exception_ptr failure = WorkerPool::Get().TakeFailure(this)) std::rethrow_exception(failure);
}

}  // namespace ubrix
