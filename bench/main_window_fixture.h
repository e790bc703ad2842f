// The running program for the benchmarks that drive its windows: started
// once on the offscreen platform with a settings file of its own, and an
// image made the viewed one between runs.
#pragma once

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_offscreen_app.h"
#include "bench_util.h"
#include "foundation/image.h"
#include "platform/dialog_service.h"
#include "services/registrator.h"
#include "viewer/display/glimmet.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

namespace bench_util {

// The program's windows, created once (the main window not shown). Boxes go
// to `dialogs` when one is given.
inline TViewerForm& StartedProgram(const char* program, platform::DialogService* dialogs = nullptr) {
    static TViewerForm* form = [program, dialogs] {
        OffscreenApp(program);
        static const std::string settings = TempPath("_settings");
        setenv("VUMA_SETTINGS_FILE", settings.c_str(), 1);
        CreateAppRegistrator();
        StartProgram({});
        if (dialogs) platform::SetDialogService(dialogs);
        return ViewerForm;
    }();
    return *form;
}

// The program with its main window shown; a display size above 0 makes the
// display control that large (1920 x 1080 as on a full-HD screen), once.
inline TViewerForm& ShownMainWindow(const char* program, int display_width = 0, int display_height = 0,
                                    platform::DialogService* dialogs = nullptr) {
    static TViewerForm* form = [&] {
        TViewerForm* f = &StartedProgram(program, dialogs);
        f->show();
        QApplication::processEvents();
        if (display_width > 0 && display_height > 0) {
            f->resize(f->width() + display_width - f->scope->width(),
                      f->height() + display_height - f->scope->height());
            QApplication::processEvents();
        }
        return f;
    }();
    return *form;
}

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
    f.scope->SetImage(&f.image);
    f.OnImageReplaced();
    if (fit) f.ExecuteCommand("fittoview");
    FlushEvents();
}

}  // namespace bench_util
