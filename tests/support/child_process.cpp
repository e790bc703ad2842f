/*
 * Runs test code in forked processes and waits for them without hanging the test. RunInChild polls
 * the child while emptying its error pipe, then turns its wait status into a ChildOutcome.
 * FlockHolder keeps a child asleep with a file locked, and a pipe tells the parent when the lock
 * is held.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace testing_support {

namespace {

// Takes what the pipe holds now, without waiting.
void Drain(int fd, std::string& out) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the pipe; a negative result here includes the empty non-blocking
        // pipe.
        if (n <= 0) return;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

ChildOutcome RunInChild(const std::function<int()>& body, double deadline_seconds) {
    ChildOutcome outcome;
    // A pipe, not a file: a child under a file-size limit can still speak.
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return outcome;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(err[0]);
        ::close(err[1]);
        // The outcome keeps its defaults: not in time, exit code -1.
        return outcome;
    }
    if (pid == 0) {
        ::dup2(err[1], STDERR_FILENO);
        int code = 125;
        try {
            code = body();
        } catch (...) {
        }
        // Leaves without the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be written twice.
        _exit(code);
    }
    ::close(err[1]);
    ::fcntl(err[0], F_SETFL, ::fcntl(err[0], F_GETFL) | O_NONBLOCK);
    const auto deadline = start + std::chrono::duration<double>(deadline_seconds);
    int status = 0;
    for (;;) {
        // Emptied on every turn, since a child writing to a full pipe would block and miss its
        // deadline.
        Drain(err[0], outcome.error_output);
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            outcome.in_time = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The writing end is closed with the child: the rest is there now.
    ::fcntl(err[0], F_SETFL, ::fcntl(err[0], F_GETFL) & ~O_NONBLOCK);
    Drain(err[0], outcome.error_output);
    ::close(err[0]);
    // A child ended by a signal of its own is in time but keeps -1.
    if (outcome.in_time && WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    return outcome;
}

FlockHolder::FlockHolder(const std::string& file, double seconds) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Exiting closes the child's writing end, so the parent reads end of file instead of the
        // byte.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
        if (::write(ready[1], "h", 1) != 1) _exit(1);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        _exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ssize_t n;
    do n = ::read(ready[0], &byte, 1);
    while (n < 0 && errno == EINTR);
    ::close(ready[0]);
    // Stored before the check below, because Release acts on pid_.
    pid_ = pid;
    // A child that could not take the lock holds nothing.
    if (n != 1) Release();
}

FlockHolder::~FlockHolder() { Release(); }

// Killing the child closes its descriptor and so drops the lock; waiting for it means the lock is
// gone on return. Setting pid_ to -1 makes a second call harmless.
void FlockHolder::Release() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace testing_support
