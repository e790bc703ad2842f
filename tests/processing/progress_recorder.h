// A progress sink for the processing tests: records every pixel report and
// answers "stop" from a chosen report on.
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
    // Reports with an index (from 0) of stop_at or more answer false.
    explicit ProgressRecorder(std::size_t stop_at = SIZE_MAX) : stop_at_(stop_at) {}

    bool ReportPixels(const char* l1, const char* l2, unsigned done, unsigned total) override {
        reports.push_back({l1 ? l1 : "", l2 ? l2 : "", done, total});
        return reports.size() <= stop_at_;
    }
    bool ReportBytes(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPercent(const char*, const char*, float, float) override { return true; }
    bool ReportCount(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportUnknown(const char*, const char*) override { return true; }

    std::vector<Report> reports;

private:
    std::size_t stop_at_;
};
