// vuma: builds the window set, wires the tool windows to the main window's
// state, takes the command-line arguments, counts the start and runs the loop.
#include <exception>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>

#include "foundation/program_identity.h"
#include "image_input/twain/acquire.h"
#include "platform/application_state.h"
#include "platform/qt_dialog_service.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/core/startup_arguments.h"
#include "viewer/glimmet.h"
#include "viewer/hint_pause.h"
#include "viewer/levers_form.h"
#include "viewer/pixel_size_form.h"
#include "viewer/remote_controller_form.h"
#include "viewer/text_console_form.h"
#include "viewer/tool_windows.h"
#include "viewer/viewer_form.h"

namespace {

class MainWindowStartup final : public viewer::StartupTarget {
public:
    void ExecuteCommand(const std::string& line) override { ViewerForm->ExecuteCommand(line); }
    void EmptyImage() override { ViewerForm->image.clear(); }
    void ClearImage() override { ViewerForm->ClearImage(); }
    bool Listen(int port) override {
        if (!RemoteControllerForm) return false;
        RemoteControllerForm->StartListening(port);
        return true;
    }
    void Error(const std::string& text) override { AppMessaging->Error(text.c_str()); }
};

void CreateWindows() {
    new TViewerForm;
    TextConsoleForm = new TTextConsoleForm;
    RemoteControllerForm = new TRemoteControllerForm;
    PixelSizeForm = new TPixelSizeForm;
    PixelsizeCalibratorForm = new TPixelsizeCalibratorForm;
    MetaInfoForm = new TMetaInfoForm;
    LeversForm = new TLeversForm;
    RoiListForm = new TRoiListForm;
    ProfilerForm = new TProfilerForm;
    PenetrameterForm = new TPenetrameterForm;
    StatisticsForm = new TStatisticsForm;
    CropForm = new TCropForm;
}

void WireWindows() {
    TViewerForm* v = ViewerForm;
    LeversForm->viewer = v;
    LeversForm->ImageChanged();
    MetaInfoForm->metadata = &v->image.metadata;
    MetaInfoForm->FillGrid();
    measurement::ROI* roi = RoiListForm->active_roi >= 0 ? RoiListForm->ActiveRoi() : nullptr;
    ProfilerForm->Attach(&v->image, &v->lut, v->scope, roi);
    PenetrameterForm->Attach(&v->image, &v->lut, v->scope, roi);
    StatisticsForm->Attach(&v->image, &v->lut, v->scope, &v->image_file_name, roi);
    CropForm->image = &v->image;
    CropForm->scope = v->scope;
}

template <class T>
void DeleteWindow(T*& window) {
    delete window;
    window = nullptr;
}

void DeleteWindows() {
    DeleteWindow(CropForm);
    DeleteWindow(StatisticsForm);
    DeleteWindow(PenetrameterForm);
    DeleteWindow(ProfilerForm);
    DeleteWindow(RoiListForm);
    DeleteWindow(LeversForm);
    delete ViewerForm;  // clears the global itself
    DeleteWindow(MetaInfoForm);
    DeleteWindow(PixelsizeCalibratorForm);
    DeleteWindow(PixelSizeForm);
    DeleteWindow(RemoteControllerForm);
    DeleteWindow(TextConsoleForm);
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments are bytes; names cross to Qt through QFile::encodeName/decodeName.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Under Wayland no client may place its windows, and the tool windows keep
    // their places beside the main window: prefer X11 where it is there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    CreateAppRegistrator();
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QString::fromUtf8(ProductName));
        QApplication::setQuitOnLastWindowClosed(false);
        HintPause hint_pause(60000);
        app.installEventFilter(&hint_pause);
        platform::InstallQtDialogService();
        try {
            CreateWindows();
            WireWindows();
            ViewerForm->ClearImage();
            RoiListForm->show();
            RoiListForm->hide();
            ViewerForm->ShowDesignedMenus();
            ViewerForm->setWindowTitle(QString::fromUtf8(ProductName) + QLatin1Char(' ') +
                                       QString::fromUtf8(VersionText) + QStringLiteral(" at your service"));
            // Shown and laid out first, so a file opened here gets the fit zoom of the real display.
            ViewerForm->show();
            QCoreApplication::processEvents();
            MainWindowStartup startup;
            viewer::TakeStartupArguments(args, startup);
            int starts = 0;
            AppRegistrator->FetchInt("application_starts_counter", &starts);
            AppRegistrator->StoreInt("application_starts_counter", starts + 1);
            InstallTwainMessageHook();
            if (!platform::ApplicationTerminated()) result = app.exec();
        } catch (const std::exception& e) {
            AppMessaging->Error(e.what());
        } catch (...) {
            AppMessaging->Error("some unknown error");
        }
        DeleteWindows();
    }
    DeleteAppRegistrator();
    (void)result;
    return 0;
}
