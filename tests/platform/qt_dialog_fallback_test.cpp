// Without a QApplication the real dialog service writes to standard error and
// answers with the first button, so start-up and tools never block.
#include <gtest/gtest.h>

#include "platform/qt_dialog_service.h"

TEST(QtDialogService, WithoutAnApplicationWritesToStandardError) {
    platform::QtDialogService service;
    testing::internal::CaptureStderr();
    service.Show(platform::MessageKind::Error, "Failed to select data source due to an unknown error.");
    const auto answer = service.Ask(platform::MessageKind::Warning, "Retry?", platform::Buttons::RetryCancel);
    service.ShowWithoutWaiting(platform::MessageKind::Plain, "not kept");
    platform::InstallQtDialogService();
    platform::ShowMessage("plain");
    platform::SetDialogService(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, platform::Answer::Retry);
    EXPECT_EQ(err,
              "Error: Failed to select data source due to an unknown error.\n"
              "Warning: Retry?\n"
              "Message: not kept\n"
              "Message: plain\n");
}
