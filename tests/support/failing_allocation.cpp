#include "support/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Plain thread-local values: read inside operator new, they must need no
// allocation or initialisation of their own.
thread_local bool t_armed = false;
thread_local std::size_t t_min_bytes = 0;
thread_local std::size_t t_skip = 0;
thread_local std::size_t t_count = 0;
thread_local std::size_t t_failed = 0;
thread_local bool t_nothrow_too = true;
thread_local bool t_throwing_too = true;
thread_local bool t_any_thread = false;  // the last request was for every thread

// A request for every thread: the same values, behind a lock that allocates
// nothing.
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
std::atomic<bool> g_armed{false};
std::size_t g_min_bytes = 0;
std::size_t g_skip = 0;
std::size_t g_count = 0;
std::size_t g_failed = 0;
bool g_nothrow_too = true;
bool g_throwing_too = true;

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

bool Decide(std::size_t bytes, bool nothrow, std::size_t min_bytes, bool nothrow_too, bool throwing_too,
            std::size_t& skip, std::size_t& count, std::size_t& failed) {
    if (bytes < min_bytes || (nothrow && !nothrow_too) || (!nothrow && !throwing_too)) return false;
    if (skip > 0) {
        --skip;
        return false;
    }
    if (count == 0) return false;
    --count;
    ++failed;
    return true;
}

bool ShouldFail(std::size_t bytes, bool nothrow) {
    if (t_armed) return Decide(bytes, nothrow, t_min_bytes, t_nothrow_too, t_throwing_too, t_skip, t_count, t_failed);
    if (!g_armed.load(std::memory_order_acquire)) return false;
    const SpinLock lock;
    return g_armed.load(std::memory_order_relaxed) &&
           Decide(bytes, nothrow, g_min_bytes, g_nothrow_too, g_throwing_too, g_skip, g_count, g_failed);
}

void* Allocate(std::size_t bytes, bool nothrow) noexcept {
    if (ShouldFail(bytes, nothrow)) return nullptr;
    return std::malloc(bytes ? bytes : 1);
}

}  // namespace

namespace testing_support {

void FailAllocations(std::size_t min_bytes, std::size_t skip, std::size_t count, AllocationForms forms,
                     AllocationThreads threads) {
    StopFailingAllocations();
    t_any_thread = threads == AllocationThreads::Any;
    if (t_any_thread) {
        const SpinLock lock;
        g_nothrow_too = forms != AllocationForms::ThrowingOnly;
        g_throwing_too = forms != AllocationForms::NothrowOnly;
        g_min_bytes = min_bytes;
        g_skip = skip;
        g_count = count;
        g_failed = 0;
        g_armed.store(true, std::memory_order_release);
        return;
    }
    t_nothrow_too = forms != AllocationForms::ThrowingOnly;
    t_throwing_too = forms != AllocationForms::NothrowOnly;
    t_min_bytes = min_bytes;
    t_skip = skip;
    t_count = count;
    t_failed = 0;
    t_armed = true;
}

void StopFailingAllocations() {
    t_armed = false;
    if (t_any_thread) g_armed.store(false, std::memory_order_release);
}

std::size_t FailedAllocations() {
    if (!t_any_thread) return t_failed;
    const SpinLock lock;
    return g_failed;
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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
