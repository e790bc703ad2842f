// The program started as vuma starts, for bench_startup: at the first paint
// of the display that shows an image (without a file: of the empty display)
// it writes the monotonic clock in nanoseconds to stdout and ends at once.
// With --read-only FILE it only reads the image, without Qt, and writes the
// clock when the image is read: the floor of a fresh process.
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/program_identity.h"
#include "image_input/load_image.h"
#include "platform/qt_dialog_service.h"
#include "services/registrator.h"
#include "viewer/display/glimmet.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

namespace {

long long MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void PrintClockAndEnd() {
    std::printf("%lld\n", MonotonicNs());
    std::fflush(stdout);
    _exit(0);
}

class FirstPaint final : public QObject {
public:
    explicit FirstPaint(bool image_wanted) : image_wanted_(image_wanted) {}

    // The main window whose display is watched, once the program has made it.
    void Watch(TViewerForm& main) { main_ = &main; }

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (seen_ || event->type() != QEvent::Paint || !main_ || !main_->display) return false;
        // The display paints through a child of its own.
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || (widget != main_->display && !main_->display->isAncestorOf(widget))) return false;
        // The name is set once the loaded image has been fitted into the view.
        if (image_wanted_ && main_->image_file_name.empty()) return false;
        seen_ = true;
        // Once the paint has been delivered and the picture flushed.
        QTimer::singleShot(0, [] { PrintClockAndEnd(); });
        return false;
    }

private:
    bool image_wanted_;
    bool seen_ = false;
    QPointer<TViewerForm> main_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.size() == 2 && args[0] == "--read-only") {
        ip::RasterImage<unsigned short> image;
        try {
            LoadImage(args[1].c_str(), &image, nullptr);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        PrintClockAndEnd();
    }
    CreateAppRegistrator();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(ProductName));
    QApplication::setQuitOnLastWindowClosed(false);
    FirstPaint first_paint(!args.empty());
    app.installEventFilter(&first_paint);
    platform::InstallQtDialogService();
    std::unique_ptr<Program> program;
    try {
        program = std::make_unique<Program>();
        first_paint.Watch(program->MainWindow());
        program->Start(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    app.exec();
    return 1;
}
