// A progress sink that passes every report on to another one and notes
// whether a report was answered "stop", for callers whose callee does not say
// whether it ran to its end.
#pragma once

#include "foundation/progress_interface.h"

namespace ubrix {

class InterruptionNotingProgress final : public ProgressInterface {
public:
    // `to` may be null: then there is nothing to report to (see Sink).
    explicit InterruptionNotingProgress(ProgressInterface* to) : to_(to) {}
    InterruptionNotingProgress(const InterruptionNotingProgress&) = delete;
    InterruptionNotingProgress& operator=(const InterruptionNotingProgress&) = delete;

    // What to hand the callee: this sink, or null when there is no target.
    ProgressInterface* Sink() { return to_ ? this : nullptr; }
    // A report has been answered "stop".
    bool Interrupted() const { return interrupted_; }

    bool ReportBytes(const char* line1, const char* line2, unsigned done, unsigned total) override {
        return Note(to_->ReportBytes(line1, line2, done, total));
    }
    bool ReportPixels(const char* line1, const char* line2, unsigned done, unsigned total) override {
        return Note(to_->ReportPixels(line1, line2, done, total));
    }
    bool ReportPercent(const char* line1, const char* line2, float done, float total) override {
        return Note(to_->ReportPercent(line1, line2, done, total));
    }
    bool ReportCount(const char* line1, const char* line2, unsigned done, unsigned total) override {
        return Note(to_->ReportCount(line1, line2, done, total));
    }
    bool ReportUnknown(const char* line1, const char* line2) override { return Note(to_->ReportUnknown(line1, line2)); }
    void Restart() override { to_->Restart(); }

private:
    bool Note(bool go_on) {
        if (!go_on) interrupted_ = true;
        return go_on;
    }
    ProgressInterface* to_;
    bool interrupted_ = false;
};

}  // namespace ubrix
