// Work run on a thread of its own with a stack of a given size, the caller
// waiting: for a library whose recursion depends on its input.
#pragma once

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>

namespace image_input {

// Bytes of the calling thread's stack below this frame (0: not known). The
// bounds are asked once a thread: the main thread's are read from the
// process's maps.
inline std::size_t StackRoomHere() {
    thread_local const std::uintptr_t low = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return std::uintptr_t(0);
        void* address = nullptr;
        std::size_t size = 0;
        const bool known = pthread_attr_getstack(&attr, &address, &size) == 0;
        pthread_attr_destroy(&attr);
        return known ? reinterpret_cast<std::uintptr_t>(address) : std::uintptr_t(0);
    }();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return low != 0 && here > low ? here - low : 0;
}

// Runs work on a thread of its own with the given stack, the caller waiting;
// its exception is thrown here. With used, the stack is painted first (below
// a guard page) and the deepest byte the thread touched is told there.
template <class Work>
void RunWithStack(std::size_t stack_bytes, Work& work, std::size_t* used = nullptr) {
    struct Context {
        Work* work;
        std::exception_ptr error;
    } context{&work, nullptr};
    constexpr unsigned char kPaint = 0xA5;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t painted = (stack_bytes + page - 1) / page * page;
    unsigned char* region = nullptr;
    if (used) {
        void* mapped = mmap(nullptr, painted + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        region = static_cast<unsigned char*>(mapped);
        mprotect(region, page, PROT_NONE);
        std::memset(region + page, kPaint, painted);
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) throw std::bad_alloc();
    const int sized = used ? pthread_attr_setstack(&attr, region + page, painted)
                           : pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread;
    const int made = sized != 0 ? sized
                                : pthread_create(
                                      &thread, &attr,
                                      [](void* p) -> void* {
                                          auto* c = static_cast<Context*>(p);
                                          try {
                                              (*c->work)();
                                          } catch (...) {
                                              c->error = std::current_exception();
                                          }
                                          return nullptr;
                                      },
                                      &context);
    pthread_attr_destroy(&attr);
    if (made == 0) pthread_join(thread, nullptr);
    if (used) {
        std::size_t untouched = 0;
        while (untouched < painted && region[page + untouched] == kPaint) ++untouched;
        *used = painted - untouched;
        munmap(region, painted + page);
    }
    if (made != 0) throw std::bad_alloc();  // no stack of that size to be had
    if (context.error) std::rethrow_exception(context.error);
}

}  // namespace image_input
