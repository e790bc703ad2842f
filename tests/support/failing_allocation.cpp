#include "support/failing_allocation.h"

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

bool ShouldFail(std::size_t bytes, bool nothrow) {
    if (!t_armed || bytes < t_min_bytes || (nothrow && !t_nothrow_too)) return false;
    if (t_skip > 0) {
        --t_skip;
        return false;
    }
    if (t_count == 0) return false;
    --t_count;
    ++t_failed;
    return true;
}

void* Allocate(std::size_t bytes, bool nothrow) noexcept {
    if (ShouldFail(bytes, nothrow)) return nullptr;
    return std::malloc(bytes ? bytes : 1);
}

}  // namespace

namespace testing_support {

void FailAllocations(std::size_t min_bytes, std::size_t skip, std::size_t count, AllocationForms forms) {
    t_nothrow_too = forms == AllocationForms::Both;
    t_min_bytes = min_bytes;
    t_skip = skip;
    t_count = count;
    t_failed = 0;
    t_armed = true;
}

void StopFailingAllocations() { t_armed = false; }

std::size_t FailedAllocations() { return t_failed; }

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
