// What a piece of work costs, measured in a forked child: the peak of its
// resident memory above the memory before the work (the child's peak reset
// first) and the processor time it took; a busy machine stretches the wall
// clock, not these. What the work answers comes back as text.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "peak_memory.h"

namespace reader_test {

struct ChildCost {
    std::uint64_t peak_bytes = 0;  // above the child's memory before the work
    double seconds = 0;            // processor time of the work
    std::string answer;            // the work's, or what went wrong
    bool ran = false;
};

using peak_memory::StatusKb;

inline double ProcessorSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline ChildCost CostInChild(const std::function<std::string()>& work) {
    ChildCost cost;
    int ends[2];
    if (::pipe(ends) != 0) return cost;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);  // the peak becomes the resident memory
            std::fclose(clear);
        }
        const std::uint64_t idle = StatusKb("VmRSS:");
        const double start = ProcessorSeconds();
        std::string answer;
        try {
            answer = work();
        } catch (const std::exception& e) {
            answer = std::string("exception: ") + e.what();
        }
        const double seconds = ProcessorSeconds() - start;
        const std::uint64_t peak = StatusKb("VmHWM:");
        char head[64];
        std::snprintf(head, sizeof head, "%llu %.6f ", static_cast<unsigned long long>(peak > idle ? peak - idle : 0),
                      seconds);
        const std::string reply = head + answer;
        for (std::size_t done = 0; done < reply.size();) {
            const ssize_t n = ::write(ends[1], reply.data() + done, reply.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) reply.append(buffer, std::size_t(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    unsigned long long kb = 0;
    double seconds = 0;
    int used = 0;
    if (std::sscanf(reply.c_str(), "%llu %lf %n", &kb, &seconds, &used) < 2) {
        cost.answer = "child failed: " + reply;
        return cost;
    }
    cost.peak_bytes = std::uint64_t(kb) << 10;
    cost.seconds = seconds;
    cost.answer = reply.substr(std::size_t(used));
    cost.ran = true;
    return cost;
}

}  // namespace reader_test
