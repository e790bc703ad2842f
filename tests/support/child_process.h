// A part of a test run in a child process under a deadline: a call that would
// wait for ever (the open of a FIFO, a read of a device) fails the test
// instead of hanging it, and what the child said on standard error is kept.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

struct ChildOutcome {
    bool in_time = false;  // the child exited by itself before the deadline
    int exit_code = -1;    // body's result; -1 when it did not exit normally
    double seconds = 0;    // from the start to the exit or the kill
    std::string error_output;
};

// Runs body in a forked child, its result the child's exit code (an
// exception: 125); a child past the deadline is killed and reaped.
ChildOutcome RunInChild(const std::function<int()>& body, double deadline_seconds);

}  // namespace testing_support
