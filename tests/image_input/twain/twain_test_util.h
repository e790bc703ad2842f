// Shared pieces of the acquisition tests: a session that records its states,
// the application hook bound to it for one test, a scripted progress sink and
// builders for the source's raw rows.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/progress_interface.h"
#include "image_input/twain/acquire.h"

namespace twain_test {

class RecordingSession : public AcquireImageViaTwain {
public:
    std::vector<int> states;
    TW_IMAGEINFO LastImageInfo() const { return image_info; }

protected:
    void StateChanged(int new_state) override { states.push_back(new_state); }
};

// Routes every event of the application through session while alive.
class HookScope {
public:
    explicit HookScope(AcquireImageViaTwain& session) : filter_(session) {
        QCoreApplication::instance()->installEventFilter(&filter_);
    }
    ~HookScope() { QCoreApplication::instance()->removeEventFilter(&filter_); }

private:
    TwainMessageFilter filter_;
};

// Answers true to every report except the one with index stop_at (0 = the first).
class ScriptedProgress : public ubrix::ProgressInterface {
public:
    struct Report {
        std::string line1;
        unsigned done;
        unsigned total;
    };
    explicit ScriptedProgress(int stop_at = -1) : stop_at_(stop_at) {}
    bool ReportBytes(const char* line1, const char*, unsigned done, unsigned total) override {
        reports.push_back({line1, done, total});
        return static_cast<int>(reports.size()) - 1 != stop_at_;
    }
    bool ReportPixels(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPercent(const char*, const char*, float, float) override { return true; }
    bool ReportCount(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportUnknown(const char*, const char*) override { return true; }

    std::vector<Report> reports;

private:
    int stop_at_;
};

inline std::vector<std::uint8_t> Words(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());  // host byte order, as the source sends
    return bytes;
}

inline std::vector<unsigned short> Pixels(const ip::RasterImage<unsigned short>& image) {
    return std::vector<unsigned short>(image.data.begin(), image.data.end());
}

// A small image that an acquisition must leave alone when it refuses.
inline ip::RasterImage<unsigned short> Untouched() {
    ip::RasterImage<unsigned short> image;
    image.resize(2, 1);
    image.data[0] = 7;
    image.data[1] = 9;
    image.pixel_size_x = 50;
    image.pixel_size_y = 50;
    return image;
}

}  // namespace twain_test
