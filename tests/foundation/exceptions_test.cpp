/*
 * Checks which standard base classes the exception types can be caught by and that their texts
 * survive construction and copying. A table of throwing functions is run through a helper that
 * tries one handler type at a time.
 */
#include "foundation/exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// True when a handler for Handler catches what thrower throws.
template <class Handler>
bool CaughtBy(const std::function<void()>& thrower) {
    // The inner try offers the handler under test, and the outer one swallows whatever it did not
    // take, so the test goes on. A thrower that throws nothing also ends in false.
    try {
        try {
            thrower();
        } catch (const Handler&) {
            return true;
        }
    } catch (...) {
    }
    return false;
}

TEST(Exceptions, HierarchyDecidesWhichHandlerCatches) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        bool runtime, logic, mismatch;
    };
    // Code that catches runtime_error handles the first four, but invalid_operation passes it by
    // because it is a logic_error.
    const Case cases[] = {
        {"format_mismatch", [] { throw ubrix::format_mismatch("a"); }, true, false, true},
        {"format_error", [] { throw ubrix::format_error("b"); }, true, false, false},
        {"io_error", [] { throw ubrix::io_error("c"); }, true, false, false},
        {"memory_allocation_fault", [] { throw ubrix::memory_allocation_fault("d"); }, true, false, false},
        {"invalid_operation", [] { throw ubrix::invalid_operation("e"); }, false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaughtBy<std::runtime_error>(c.thrower), c.runtime) << c.name;
        EXPECT_EQ(CaughtBy<std::logic_error>(c.thrower), c.logic) << c.name;
        EXPECT_EQ(CaughtBy<ubrix::format_mismatch>(c.thrower), c.mismatch) << c.name;
        EXPECT_TRUE(CaughtBy<std::exception>(c.thrower)) << c.name;
    }
}

TEST(Exceptions, StandardTextsAndCopies) {
    const ubrix::io_error io(ubrix::io_error_message);
    EXPECT_STREQ(io.what(),
                 "Input/Output error trying to open, read or write disk file (file does not exist, is corrupted, "
                 "disk full or access denied)");
    EXPECT_STREQ(ubrix::memory_allocation_fault(ubrix::memory_allocation_fault_message).what(),
                 "Memory allocation fault (probably low of memory)");
    const ubrix::invalid_operation busy("Image operations are not allowed at the moment");
    // The copy must carry the text itself, as exceptions may be copied when thrown.
    const ubrix::invalid_operation copy = busy;
    EXPECT_STREQ(copy.what(), "Image operations are not allowed at the moment");
}

}  // namespace
