// Allocations that fail on request, for tests of what running out of memory
// does. The file replaces the global operator new and delete of the whole
// executable, so only the tests that need it link it (vuma_test_failing_allocation).
#pragma once

#include <cstddef>

namespace testing_support {

// Which forms of operator new a request fails: the throwing ones fail with
// std::bad_alloc, the nothrow ones with a null pointer.
enum class AllocationForms { Both, ThrowingOnly, NothrowOnly };
// Whose allocations a request fails: the calling thread's, or those of every
// thread (for work the code under test runs on a thread of its own while the
// caller waits).
enum class AllocationThreads { Calling, Any };

// Of the allocations of at least min_bytes in the forms named, on the threads
// named, the first `skip` pass and the `count` after them fail; later ones
// pass again. Replaces an earlier request of this thread and its tally.
void FailAllocations(std::size_t min_bytes, std::size_t skip = 0, std::size_t count = 1,
                     AllocationForms forms = AllocationForms::Both,
                     AllocationThreads threads = AllocationThreads::Calling);
// Ends the request; the tally stays.
void StopFailingAllocations();
// How many allocations failed since the last FailAllocations on this thread.
std::size_t FailedAllocations();

// Fails allocations for the object's lifetime.
class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t min_bytes, std::size_t skip = 0, std::size_t count = 1,
                                AllocationForms forms = AllocationForms::Both,
                                AllocationThreads threads = AllocationThreads::Calling) {
        FailAllocations(min_bytes, skip, count, forms, threads);
    }
    ~FailingAllocations() { StopFailingAllocations(); }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace testing_support
