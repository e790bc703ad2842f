// Shared pieces of the acquisition tests: a session that records its states,
// the application hook bound to it for one test, a scripted progress sink,
// builders for the source's raw rows and the answering of dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/progress_interface.h"
#include "image_input/twain/acquire.h"
#include "platform/twain_dsm/test_source_script.h"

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

// The stand-in source set to serve one 16-bit grey image of width x length
// pixels with these values, row by row.
inline void ServeOneGreyImage(std::int32_t width, std::int32_t length, const std::vector<std::uint16_t>& words) {
    twain_stand_in::TestImage image;
    image.width = width;
    image.length = length;
    image.bits_per_pixel = 16;
    image.data = Words(words);
    twain_stand_in::TestSourceScript script;
    script.images = {image};
    twain_stand_in::ConfigureTestSource(script);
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

// The visible top-level dialog of that object name, or null.
inline QDialog* ShownDialog(const char* object_name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == object_name && top->isVisible())
            if (auto* dialog = qobject_cast<QDialog*>(top)) return dialog;
    return nullptr;
}

// Once the dialog of that object name shows, answer(dialog) runs in the event
// loop; looked for every 20 ms. When it has not shown after `tries` looks the
// test fails, and for as many looks again a dialog that shows late is only
// rejected: the modal loop waiting for it ends, and the run fails instead of
// hanging.
inline void AnswerDialogWhenShown(const char* object_name, std::function<void(QDialog*)> answer, int tries = 200,
                                  bool given_up = false) {
    QTimer::singleShot(20, [=] {
        if (QDialog* dialog = ShownDialog(object_name)) {
            if (given_up)
                dialog->reject();
            else
                answer(dialog);
            return;
        }
        if (tries > 0) {
            AnswerDialogWhenShown(object_name, answer, tries - 1, given_up);
        } else if (!given_up) {
            ADD_FAILURE() << "the dialog " << object_name << " did not show";
            AnswerDialogWhenShown(object_name, answer, 200, true);
        }
    });
}

}  // namespace twain_test
