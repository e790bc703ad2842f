// Work run on a thread of its own with a stack of a given size, the caller
// waiting: for a library whose recursion depends on its input.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <new>

namespace image_input {

// Runs work on a thread of its own with the given stack, the caller waiting;
// its exception is thrown here.
template <class Work>
void RunWithStack(std::size_t stack_bytes, Work& work) {
    struct Context {
        Work* work;
        std::exception_ptr error;
    } context{&work, nullptr};
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) throw std::bad_alloc();
    const int sized = pthread_attr_setstacksize(&attr, stack_bytes);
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
    if (made != 0) throw std::bad_alloc();  // no stack of that size to be had
    pthread_join(thread, nullptr);
    if (context.error) std::rethrow_exception(context.error);
}

}  // namespace image_input
