// vuma: the program. Start-up builds and wires the windows and takes the
// arguments (program.h); the loop runs until the main window closes.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "foundation/exceptions.h"
#include "foundation/program_identity.h"
#include "platform/application_state.h"
#include "platform/file_size_signal.h"
#include "platform/qt_dialog_service.h"
#include "platform/qt_ui_locale.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/program.h"
#include "viewer/widgets/hint_pause.h"

int main(int argc, char** argv) {
    platform::IgnoreFileSizeSignal();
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
        platform::InitUiDecimalSeparatorFromSystem();
        HintPause hint_pause(60000);
        app.installEventFilter(&hint_pause);
        platform::InstallQtDialogService();
        std::unique_ptr<Program> program;
        try {
            program = std::make_unique<Program>();
            program->Start(args);
            if (!platform::ApplicationTerminated()) result = app.exec();
        } catch (const std::exception& e) {
            AppMessaging->Error(ubrix::FailureText(e));
        } catch (...) {
            AppMessaging->Error("some unknown error");
        }
        program.reset();
    }
    DeleteAppRegistrator();
    (void)result;
    return 0;
}
