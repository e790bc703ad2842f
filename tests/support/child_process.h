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

// Another process holding an exclusive flock on a file (made when missing),
// as an instance stopped inside a settings write does, for at most
// seconds or until this object goes. The lock is held once the
// constructor returns.
class FlockHolder {
public:
    FlockHolder(const std::string& file, double seconds);
    ~FlockHolder();
    FlockHolder(const FlockHolder&) = delete;
    FlockHolder& operator=(const FlockHolder&) = delete;
    bool holding() const { return pid_ > 0; }

private:
    void Release();
    int pid_ = -1;
};

}  // namespace testing_support
