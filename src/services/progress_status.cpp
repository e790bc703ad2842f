#include "services/progress_status.h"

#include <cmath>
#include <ctime>

#include "platform/c_locale.h"
#include "platform/ui_locale.h"
#include "foundation/numeric_convert.h"

namespace {

constexpr double kMega = 1048576.0;
constexpr double kKilo = 1024.0;
constexpr double kGiga = 1048576.0 * 1024;

// The percentage of two exact counts, computed in double and kept as a float.
float CountPercent(unsigned done, unsigned total) {
    return static_cast<float>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

std::int64_t BarPosition(float p) { return ubrix::TruncateToInt64(static_cast<double>(p) * 10.0); }

// p rounded to the nearest integer, halves up.
unsigned WholePercent(float p) {
    const double f = std::floor(static_cast<double>(p));
    return ubrix::SaturateCast<std::uint32_t>(static_cast<double>(p) - f >= 0.5 ? f + 1 : f);
}

// v with the given decimals and the user's separator: the texts are only
// shown, never written or answered.
std::string Shown(double v, int decimals) {
    std::string text = ubrix::FormatC("%.*f", decimals, v);
    const char separator = platform::UiDecimalSeparator();
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

}  // namespace

ProgressClock SystemProgressClock() {
    return [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

ProgressStatus::ProgressStatus(ProgressClock clock) : clock_(std::move(clock)) {
    if (!clock_) clock_ = SystemProgressClock();
}

void ProgressStatus::Sample(float done) {
    const std::int64_t now = clock_();
    if (last_time_ == 0) {
        last_done_ = done;
        last_time_ = now;
        rate_ = -1;
        return;
    }
    // Unsigned on purpose: a clock set back gives a huge interval and so a rate
    // near zero for one sample, never a negative rate or a remaining time.
    const auto elapsed = static_cast<std::uint64_t>(now - last_time_);
    if (elapsed > 2) {
        rate_ = static_cast<float>((static_cast<double>(done) - static_cast<double>(last_done_)) /
                                   static_cast<double>(elapsed));
        last_done_ = done;
        last_time_ = now;
    }
}

ProgressView ProgressStatus::Bytes(unsigned done, unsigned total) {
    ProgressView v;
    if (total == 0) return v;
    const float p = CountPercent(done, total);
    v.bar = BarPosition(p);
    Sample(static_cast<float>(done));
    const bool giga = total >= 2147483648u;
    const double unit = giga ? kGiga : kMega;
    v.status = Shown(done / unit, 1) + " of " + Shown(total / unit, 2) + (giga ? " Gb" : " Mb") +
               ubrix::FormatC(" (%u%%)", WholePercent(p));
    // The rate is in megabytes whatever the size's unit.
    if (rate_ >= 0) v.status += " at " + Shown(static_cast<double>(rate_) / kMega, 1) + " Mb/sec";
    return v;
}

ProgressView ProgressStatus::Pixels(unsigned done, unsigned total) {
    ProgressView v;
    if (total == 0) return v;
    const float p = CountPercent(done, total);
    v.bar = BarPosition(p);
    Sample(static_cast<float>(done));
    const bool mega = total > 1048576u;
    const double unit = mega ? kMega : kKilo;
    const char* prefix = mega ? "M" : "k";
    v.status = Shown(done / unit, 1) + prefix + " of " + Shown(total / unit, 2) + prefix +
               ubrix::FormatC(" pix (%u%%)", WholePercent(p));
    if (rate_ < 0) return v;
    // The rate's unit by the rate alone.
    if (rate_ <= 2097152.0f)
        v.status += " at " + Shown(static_cast<double>(rate_) / kKilo, 1) + "k pix/sec";
    else
        v.status += " at " + Shown(static_cast<double>(rate_) / kMega, 1) + "M pix/sec";
    return v;
}

ProgressView ProgressStatus::Percent(float done, float total) {
    ProgressView v;
    if (!(total > 0)) return v;
    const float p = done / total * 100.0f;
    v.bar = BarPosition(p);
    Sample(done);
    if (rate_ > 0) {
        const float remaining = (total - done) / rate_;
        const auto s = ubrix::SaturateRound<std::uint32_t>(static_cast<double>(remaining));
        if (s == 0)
            v.status = "100% done";
        else if (s < 60)
            v.status = Shown(static_cast<double>(p), 1) + ubrix::FormatC("%% done, ready in %us (estimation)", s);
        else
            v.status = Shown(static_cast<double>(p), 1) +
                       ubrix::FormatC("%% done, ready in %um %us (estimation)", s / 60, s % 60);
    } else {
        v.status = Shown(static_cast<double>(p), 1) + "% done";
    }
    return v;
}

ProgressView ProgressStatus::Count(unsigned done, unsigned total) {
    ProgressView v;
    if (total == 0) return v;
    const float p = CountPercent(done, total);
    v.bar = BarPosition(p);
    v.status = ubrix::FormatC("%u of %u (%u%%)", done, total, WholePercent(p));
    return v;
}
