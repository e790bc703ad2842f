// A box nobody waits for and the application's event loop: asked for before
// the loop starts it comes up once the loop runs; after the loop has returned,
// or when the application ends without running it, its text goes to standard
// error, since no box would ever be seen. Each test makes its own application.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/qt_dialog_service.h"

namespace {

using platform::MessageKind;

class Application {
public:
    Application() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    QApplication& app() { return *app_; }
    // Runs the loop until it has handled what is queued now.
    void RunLoopOnce() {
        QTimer::singleShot(0, app_.get(), &QCoreApplication::quit);
        app_->exec();
    }

private:
    int argc_ = 1;
    char name_[16] = "loop_end_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

int OpenBoxes(const QString& text) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text() == text) ++n;
    return n;
}

}  // namespace

TEST(QtDialogLoopEnd, AskedForBeforeTheLoopStartsTheBoxComesUpWhenItRuns) {
    auto application = std::make_unique<Application>();
    platform::QtDialogService service;
    testing::internal::CaptureStderr();
    service.ShowWithoutWaiting(MessageKind::Plain, "Settings value 'v' could not be written");
    int seen = 0;
    QTimer::singleShot(0, &application->app(), [&] {
        QCoreApplication::processEvents();
        seen = OpenBoxes("Settings value 'v' could not be written");
        QCoreApplication::quit();
    });
    application->app().exec();
    EXPECT_EQ(seen, 1);
    application.reset();
    // Qt's offscreen platform says what it cannot do there; the text is not written out as well.
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written.find("could not be written"), std::string::npos) << written;
}

// The windows are deleted after the loop, and their settings written then:
// such a failure reaches standard error at once, and only once.
TEST(QtDialogLoopEnd, AfterTheLoopHasReturnedTheTextGoesToStandardErrorAtOnce) {
    auto application = std::make_unique<Application>();
    platform::QtDialogService service;
    application->RunLoopOnce();
    const struct {
        MessageKind kind;
        const char* text;
        const char* written;
    } cases[] = {
        {MessageKind::Plain, "Settings value 'viewer_top' could not be written",
         "Message: Settings value 'viewer_top' could not be written\n"},
        {MessageKind::Error, "no space", "Error: no space\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        service.ShowWithoutWaiting(c.kind, c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written);
        QCoreApplication::processEvents();
        EXPECT_EQ(OpenBoxes(c.text), 0);
    }
    testing::internal::CaptureStderr();
    application.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A program that ends before its loop starts (a start-up that quits) leaves
// the queued box unshown: its text comes out as the application goes.
TEST(QtDialogLoopEnd, QueuedForALoopThatNeverRunsTheTextGoesToStandardError) {
    auto application = std::make_unique<Application>();
    platform::QtDialogService service;
    testing::internal::CaptureStderr();
    service.ShowWithoutWaiting(MessageKind::Warning, "first");
    service.ShowWithoutWaiting(MessageKind::Plain, "second");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "still to come while the application exists";
    testing::internal::CaptureStderr();
    application.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: first\nMessage: second\n");
}

// The end of one application's loop says nothing about the next one's.
TEST(QtDialogLoopEnd, ALaterApplicationShowsItsBoxesAgain) {
    auto application = std::make_unique<Application>();
    platform::InstallQtDialogService();
    application->RunLoopOnce();
    application.reset();
    application = std::make_unique<Application>();
    platform::InstallQtDialogService();
    testing::internal::CaptureStderr();
    platform::ShowMessageWithoutWaiting("again");
    int seen = 0;
    QTimer::singleShot(0, &application->app(), [&] {
        QCoreApplication::processEvents();
        seen = OpenBoxes("again");
        QCoreApplication::quit();
    });
    application->app().exec();
    EXPECT_EQ(seen, 1);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written.find("again"), std::string::npos) << written;
    platform::SetDialogService(nullptr);
}
