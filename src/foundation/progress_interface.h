// ubrix::ProgressInterface: the abstract progress sink of long operations.
// Every report answers whether the operation may go on (false: stop).
#pragma once

#include <cstdint>

namespace ubrix {

class ProgressInterface {
public:
    virtual bool ReportBytes(const char* line1, const char* line2, unsigned done, unsigned total) = 0;
    virtual bool ReportPixels(const char* line1, const char* line2, unsigned done, unsigned total) = 0;
    virtual bool ReportPercent(const char* line1, const char* line2, float done, float total) = 0;
    virtual bool ReportCount(const char* line1, const char* line2, unsigned done, unsigned total) = 0;
    virtual bool ReportUnknown(const char* line1, const char* line2) = 0;
    // Starts a new phase (a new rate estimate).
    virtual void Restart() {}
    virtual ~ProgressInterface() = default;
};

// ReportBytes takes 32-bit counts: larger totals are halved together with the
// count done, so that the fraction shown stays right.
inline bool ReportBytes64(ProgressInterface* progress, const char* line1, const char* line2, std::uint64_t done,
                          std::uint64_t total) {
    while (total > 0xFFFFFFFFull) {
        total >>= 1;
        done >>= 1;
    }
    return progress->ReportBytes(line1, line2, static_cast<unsigned>(done), static_cast<unsigned>(total));
}

}  // namespace ubrix
