/*
 * Replaces the global operator new and delete with versions over malloc and free that can be told
 * to fail. Each allocation passes through ShouldFail, which consults the calling thread's request
 * first and the shared one after it. FailAllocations arms one of the two, and t_any_thread
 * remembers which, so that stopping and counting address the same one.
 */
#include "support/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// A request and its tally: plain values, read inside operator new, so they
// need no allocation or initialisation of their own.
struct Request {
    bool armed = false;
    bool nothrow_too = true;
    bool throwing_too = true;
    std::size_t min_bytes = 0;
    std::size_t skip = 0;
    std::size_t count = 0;
    std::size_t failed = 0;
};

thread_local Request t_request;
thread_local bool t_any_thread = false;  // the last request was for every thread

// The request for every thread, behind a lock that allocates nothing.
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
std::atomic<bool> g_armed{false};
Request g_request;

// Spins instead of using a lock that might allocate, as it is taken inside operator new.
class SpinLock {
public:
    SpinLock() {
        while (g_lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~SpinLock() { g_lock.clear(std::memory_order_release); }
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;
};

// Only requests that match in size and form use up skip and count. With skip 2 and count 1, the
// first two matching ones pass, the third fails and later ones pass.
bool Decide(Request& r, std::size_t bytes, bool nothrow) {
    if (!r.armed || bytes < r.min_bytes || (nothrow && !r.nothrow_too) || (!nothrow && !r.throwing_too)) return false;
    if (r.skip > 0) {
        --r.skip;
        return false;
    }
    if (r.count == 0) return false;
    --r.count;
    ++r.failed;
    return true;
}

bool ShouldFail(std::size_t bytes, bool nothrow) {
    // An armed request of the thread's own hides the shared one, even once its count is used up.
    if (t_request.armed) return Decide(t_request, bytes, nothrow);
    // Spares the lock while no shared request stands.
    if (!g_armed.load(std::memory_order_acquire)) return false;
    const SpinLock lock;
    return Decide(g_request, bytes, nothrow);
}

void* Allocate(std::size_t bytes, bool nothrow) noexcept {
    if (ShouldFail(bytes, nothrow)) return nullptr;
    // malloc(0) may return null, which would look like a failure.
    return std::malloc(bytes ? bytes : 1);
}

}  // namespace

namespace testing_support {

void FailAllocations(std::size_t min_bytes, std::size_t skip, std::size_t count, AllocationForms forms,
                     AllocationThreads threads) {
    // Comes before t_any_thread changes, since that flag says whether this thread's earlier
    // request was the shared one.
    StopFailingAllocations();
    Request r;
    r.armed = true;
    r.nothrow_too = forms != AllocationForms::ThrowingOnly;
    r.throwing_too = forms != AllocationForms::NothrowOnly;
    r.min_bytes = min_bytes;
    r.skip = skip;
    r.count = count;
    t_any_thread = threads == AllocationThreads::Any;
    if (!t_any_thread) {
        t_request = r;
        return;
    }
    const SpinLock lock;
    g_request = r;
    g_armed.store(true, std::memory_order_release);
}

void StopFailingAllocations() {
    t_request.armed = false;
    if (!t_any_thread) return;
    // Cleared first to turn new callers away; a thread already past that check finds armed false
    // once it gets the lock.
    g_armed.store(false, std::memory_order_release);
    const SpinLock lock;
    g_request.armed = false;
}

std::size_t FailedAllocations() {
    // t_any_thread outlives the stop, so the shared tally can still be read afterwards.
    if (!t_any_thread) return t_request.failed;
    const SpinLock lock;
    return g_request.failed;
}

}  // namespace testing_support

// Every form that the aligned ones do not cover, so that each block is freed
// by the allocator that made it.
void* operator new(std::size_t bytes) {
    void* p = Allocate(bytes, false);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t bytes) {
    void* p = Allocate(bytes, false);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes, true); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes, true); }
// Matches the malloc in Allocate, as do the forms below.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
