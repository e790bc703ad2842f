// The running program for the benchmarks that drive its windows: made and
// started for each benchmark on the offscreen platform with a settings file of
// its own, deleted when the benchmark ends, and an image made the viewed one
// between runs.
#pragma once

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "bench_offscreen_app.h"
#include "bench_util.h"
#include "foundation/image.h"
#include "platform/dialog_service.h"
#include "services/registrator.h"
#include "viewer/display/glimmet.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

namespace bench_util {

// The program started as vuma starts, main window shown, made at the start of
// a benchmark function (outside its timed loop) and deleted at its end. A
// display size above 0 makes the display control that large (1920 x 1080 as
// on a full-HD screen). Boxes go to `dialogs`, when one is given, while it
// lives.
class RunningProgram {
public:
    explicit RunningProgram(const char* name, int display_width = 0, int display_height = 0,
                            platform::DialogService* dialogs = nullptr)
        : settings_(name), dialogs_(dialogs) {
        program_ = std::make_unique<Program>();
        program_->Start({});
        if (dialogs_) platform::SetDialogService(dialogs_);
        TViewerForm& f = Main();
        QApplication::processEvents();
        if (display_width > 0 && display_height > 0) {
            f.resize(f.width() + display_width - f.display->width(),
                     f.height() + display_height - f.display->height());
            QApplication::processEvents();
        }
    }
    ~RunningProgram() {
        program_.reset();
        if (dialogs_) platform::SetDialogService(nullptr);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    TViewerForm& Main() const { return program_->MainWindow(); }
    const ToolWindowSet& Windows() const { return program_->ToolWindows(); }

private:
    // The application (once) and the settings store over a fresh file, made
    // before the program and gone after it, so that every benchmark starts
    // from the placements and parameters of a first start.
    class Settings {
    public:
        explicit Settings(const char* name) : path_(TempPath("_settings")) {
            OffscreenApp(name);
            setenv("VUMA_SETTINGS_FILE", path_.c_str(), 1);
            CreateAppRegistrator();
        }
        ~Settings() {
            DeleteAppRegistrator();
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
        Settings(const Settings&) = delete;
        Settings& operator=(const Settings&) = delete;

    private:
        std::string path_;
    };

    Settings settings_;
    platform::DialogService* dialogs_;
    std::unique_ptr<Program> program_;
};

// Runs every pending event, also those posted while events run (a repaint
// asks for the next), so that none is left for a timed run that follows.
inline void FlushEvents() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents();
        if (!dispatcher || !dispatcher->processEvents(QEventLoop::AllEvents)) break;
    }
}

// `image` becomes the viewed image (untimed set-up), at fit zoom when asked.
// Copied into the viewed image's own block when the sizes match: a new block
// would change what the allocator keeps between the runs. The repaint it
// asks for is done here, not in the run that follows.
inline void ShowImage(TViewerForm& f, const ip::RasterImage<unsigned short>& image, bool fit) {
    if (f.image.width == image.width && f.image.height == image.height && !f.image.empty()) {
        std::memcpy(f.image.data.data(), image.data.data(), std::size_t(image.data.size()) * sizeof(unsigned short));
        f.image.pixel_size_x = image.pixel_size_x;
        f.image.pixel_size_y = image.pixel_size_y;
        f.image.metadata = image.metadata;
    } else {
        f.image = image;
    }
    f.display->SetImage(&f.image);
    f.OnImageReplaced();
    if (fit) f.ExecuteCommand("fittoview");
    FlushEvents();
}

}  // namespace bench_util
