// ubrix::ProgressInterface: the abstract progress sink of long operations.
// Every report answers whether the operation may go on (false: stop).
#pragma once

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

}  // namespace ubrix
