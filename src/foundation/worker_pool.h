// The process's worker threads, made once at the first parallel call and
// kept until exit: a parallel call hands its helpers' shares to them instead
// of starting threads of its own, and takes back what no worker took up.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>

namespace ubrix {

// The threads one parallel call uses at the most, the calling one included:
// the machine's, at most 8 (beyond that the filters measured gain nothing
// and take cores from the rest of the machine). The pool makes one fewer
// workers.
unsigned MaxCallThreads();

// The workers there are (MaxCallThreads less the calling one, at least 1
// unless none could be started).
unsigned PoolWorkers();

// One call's helpers: body(i) for indices i of [0, helpers), each handed to
// the next free worker at most once, in index order. The caller does its own
// share meanwhile; whatever no worker has taken up when it stops waiting for
// them (Retract) is its own to do or to drop, so a call never waits on a
// worker that is busy elsewhere (a nested call, a call from another thread).
// A job of 0 helpers, or one made in a forked child, hands nothing out.
class PoolJob {
public:
    PoolJob(unsigned helpers, std::function<void(unsigned)> body);
    // Retracts and waits for the running helpers; a helper's failure is dropped here.
    ~PoolJob();
    PoolJob(const PoolJob&) = delete;
    PoolJob& operator=(const PoolJob&) = delete;

    // Hands out no further index; returns the first one not handed out
    // (indices from there on never run on a worker).
    unsigned Retract();
    // True when no index is left to hand out (all taken up or retracted).
    bool AllTaken() const;
    // Retracts, waits until no helper runs any more and passes the first
    // failure of a helper on.
    void Finish();

private:
    friend class WorkerPool;
    void Wait();

    std::function<void(unsigned)> body_;
    bool posted_ = false;  // the caller's own
    // Under the pool's lock.
    unsigned helpers_ = 0;
    unsigned taken_ = 0;
    unsigned running_ = 0;
    bool queued_ = false;
    std::exception_ptr failure_;
    std::condition_variable ended_;
};

}  // namespace ubrix
