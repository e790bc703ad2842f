// What the progress window shows for a report: the bar position (per mille)
// and the status line with its throughput estimate, its numbers with the
// user's decimal separator. Plain and with a clock of the caller's choice, so
// the texts and the rate rules are tested directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Whole seconds, as the C library's time() gives them; 0 is never a valid sample time.
using ProgressClock = std::function<std::int64_t()>;
ProgressClock SystemProgressClock();

struct ProgressView {
    // p x 10 truncated; not clamped (a done beyond total goes beyond 1000).
    std::int64_t bar = 0;
    std::string status;
};

class ProgressStatus {
public:
    explicit ProgressStatus(ProgressClock clock = SystemProgressClock());

    // A new phase: the next measured report starts a new rate estimate.
    void Restart() { last_time_ = 0; }

    ProgressView Bytes(unsigned done, unsigned total);
    ProgressView Pixels(unsigned done, unsigned total);
    ProgressView Percent(float done, float total);
    ProgressView Count(unsigned done, unsigned total);

    // Units per second over the last interval of at least three clock seconds; -1: none yet.
    float rate() const { return rate_; }

private:
    void Sample(float done);

    ProgressClock clock_;
    std::int64_t last_time_ = 0;
    float last_done_ = 0;
    float rate_ = -1;
};
