// A progress sink for the compute tests: records every report and every
// Restart, and answers "stop" from a chosen report on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/progress_interface.h"

class ProgressRecorder : public ubrix::ProgressInterface {
public:
    struct Report {
        std::string line1, line2;
        unsigned done, total;
    };
    enum class Kind { pixels, bytes, percent, count, unknown, restart };
    // Every report and Restart in call order; done and total as passed.
    struct Event {
        Kind kind;
        std::string line1, line2;
        double done, total;
    };
    // Pixel reports with an index (from 0) of stop_at or more answer false.
    explicit ProgressRecorder(std::size_t stop_at = SIZE_MAX) : stop_at_(stop_at) {}

    bool ReportPixels(const char* l1, const char* l2, unsigned done, unsigned total) override {
        reports.push_back({l1 ? l1 : "", l2 ? l2 : "", done, total});
        return Record(Kind::pixels, l1, l2, done, total) && reports.size() <= stop_at_;
    }
    bool ReportBytes(const char* l1, const char* l2, unsigned done, unsigned total) override {
        return Record(Kind::bytes, l1, l2, done, total);
    }
    bool ReportPercent(const char* l1, const char* l2, float done, float total) override {
        return Record(Kind::percent, l1, l2, done, total);
    }
    bool ReportCount(const char* l1, const char* l2, unsigned done, unsigned total) override {
        return Record(Kind::count, l1, l2, done, total);
    }
    bool ReportUnknown(const char* l1, const char* l2) override { return Record(Kind::unknown, l1, l2, 0, 0); }
    void Restart() override { events.push_back({Kind::restart, "", "", 0, 0}); }

    std::size_t Count(Kind kind) const {
        std::size_t n = 0;
        for (const Event& e : events) n += e.kind == kind;
        return n;
    }

    std::vector<Report> reports;  // the pixel reports
    std::vector<Event> events;
    // Reports of any kind with an index (from 0, Restarts not counted) of
    // stop_at_report or more answer false; the answer then stays false, as a
    // progress window keeps an interruption.
    std::size_t stop_at_report = SIZE_MAX;

private:
    bool Record(Kind kind, const char* l1, const char* l2, double done, double total) {
        const std::size_t index = events.size() - Count(Kind::restart);
        events.push_back({kind, l1 ? l1 : "", l2 ? l2 : "", done, total});
        return index < stop_at_report;
    }
    std::size_t stop_at_;
};
