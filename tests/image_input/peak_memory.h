// The peak resident memory of some work in a child process, above the
// memory before it: what a load costs the program, whatever allocates it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace peak_memory {

// Bytes in kB from a line of /proc/self/status ("VmHWM:", "VmRSS:").
inline std::uint64_t StatusKb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    std::uint64_t kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, std::strlen(field)) == 0) kb = std::strtoull(line + std::strlen(field), nullptr, 10);
    std::fclose(f);
    return kb;
}

// The peak resident memory of work above the memory before it, in a child
// process whose peak is reset first; the outcome of work comes back too.
inline std::pair<std::uint64_t, std::string> PeakAboveIdle(const std::function<std::string()>& work) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {0, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);  // resets the peak to the resident memory
            std::fclose(clear);
        }
        const std::uint64_t idle = StatusKb("VmRSS:");
        const std::string outcome = work();
        const std::uint64_t peak = StatusKb("VmHWM:");
        const std::string reply = std::to_string(peak > idle ? peak - idle : 0) + " " + outcome;
        [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], reply.data(), reply.size());
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string reply;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) reply.append(buffer, std::size_t(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::size_t space = reply.find(' ');
    if (space == std::string::npos) return {0, "child failed: " + reply};
    return {std::strtoull(reply.c_str(), nullptr, 10) << 10, reply.substr(space + 1)};
}

// The sanitizers' allocator pads every block (a header and a red zone),
// marks it in its shadow and keeps freed blocks a while: the resident memory
// of what a library builds is up to twice its bytes there, for blocks of a
// hundred bytes.
#ifdef __SANITIZE_ADDRESS__
inline constexpr double kResidentPerByte = 2.0;
#else
inline constexpr double kResidentPerByte = 1.0;
#endif

}  // namespace peak_memory
