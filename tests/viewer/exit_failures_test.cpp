// A failure met while the program ends, after its event loop has returned:
// the main window's layout written as it is deleted. No box can come up any
// more, so the failure reaches standard error. The test makes its own
// application and runs its loop, as the program does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QTimer>

#include "platform/qt_dialog_service.h"
#include "services/registrator.h"
#include "support/test_support.h"
#include "viewer/program.h"

TEST(ExitFailures, ASettingsFailureAtExitReachesStandardError) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing_support::TempDir dir;
    std::filesystem::create_directory(dir.file("config"));
    setenv("VUMA_SETTINGS_FILE", dir.file("config/VM").c_str(), 1);
    CreateAppRegistrator();
    int argc = 1;
    char name[] = "vuma";
    char* argv[] = {name, nullptr};
    {
        QApplication app(argc, argv);
        platform::InstallQtDialogService();
        auto program = std::make_unique<Program>();
        program->Start({});
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        app.exec();
        // The settings folder becomes a file: every write fails from here on,
        // also for root, whom no permission stops.
        std::filesystem::rename(dir.file("config"), dir.file("config.gone"));
        testing_support::WriteFile(dir.file("config"), "");
        testing::internal::CaptureStderr();
        program.reset();
        const std::string written = testing::internal::GetCapturedStderr();
        // The windows' placements and the main window's layout: said once, naming the file.
        EXPECT_NE(written.find(dir.file("config/VM")), std::string::npos) << written;
        platform::SetDialogService(nullptr);
    }
    DeleteAppRegistrator();
    unsetenv("VUMA_SETTINGS_FILE");
}
