// The progress window under the offscreen platform: shown by the first
// report, pending events run in every report, Interrupt, the close box and
// the terminate flag stop the operation, repaints are paced, the window
// belongs to its owner, its numbers take the user's separator.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>

#include "platform/application_state.h"
#include "platform/ui_locale.h"
#include "services/progress_in_window.h"
#include "services/progress_window.h"
#include "support/raise_count.h"

namespace {

class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override { owner.resize(600, 400); }
    void TearDown() override { platform::SetApplicationTerminated(false); }

    std::unique_ptr<ProgressInterfaceInWindow> MakeSink() {
        return std::make_unique<ProgressInterfaceInWindow>(
            &owner, ProgressClocks{[this] { return seconds; }, [this] { return milliseconds; }});
    }

    QWidget owner;
    std::int64_t seconds = 1000;
    std::int64_t milliseconds = 0;
};

// Every report kind, so each is shown to stop after an interruption.
bool ReportOfKind(ProgressInterfaceInWindow& sink, int kind) {
    switch (kind) {
    case 0: return sink.ReportBytes("Loading", "a.tif", 1, 2);
    case 1: return sink.ReportPixels("Filtering", "", 1, 2);
    case 2: return sink.ReportPercent("Detecting", "", 1, 2);
    case 3: return sink.ReportCount("Executing batch job...", "job.vmb", 1, 2);
    default: return sink.ReportUnknown("Loading 4 x 4 x 16 bpp DICOM file", "a.dcm");
    }
}

}  // namespace

TEST_F(ProgressWindowTest, TheFirstReportShowsTheWindowWithItsTexts) {
    auto sink = MakeSink();
    TProgressWindow* w = sink->Window();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Action in progress");
    EXPECT_EQ(w->InterruptButton->text(), "Interrupt");
    EXPECT_EQ(w->size(), QSize(410, 105));

    EXPECT_TRUE(sink->ReportBytes("Loading 1024 x 1024 TIFF", "/data/a.tif", 1048576, 2097152));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Infoline1->text(), "Loading 1024 x 1024 TIFF");
    EXPECT_EQ(w->Infoline2->text(), "/data/a.tif");
    EXPECT_EQ(w->ProgressInfo->text(), "1.0 of 2.00 Mb (50%)");
    EXPECT_EQ(w->ProgressBar->value(), 500);
}

TEST_F(ProgressWindowTest, InterruptCloseBoxAndTerminationStopEveryLaterReport) {
    const struct {
        const char* what;
        void (*stop)(TProgressWindow*);
    } stops[] = {
        {"interrupt", [](TProgressWindow* w) { w->InterruptButton->click(); }},
        {"close box", [](TProgressWindow* w) { w->close(); }},
        {"terminate", [](TProgressWindow*) { platform::SetApplicationTerminated(true); }},
    };
    for (const auto& stop : stops) {
        for (int kind = 0; kind < 5; ++kind) {
            platform::SetApplicationTerminated(false);
            auto sink = MakeSink();
            EXPECT_TRUE(ReportOfKind(*sink, kind)) << stop.what << " " << kind;
            stop.stop(sink->Window());
            EXPECT_FALSE(ReportOfKind(*sink, kind)) << stop.what << " " << kind;
            platform::SetApplicationTerminated(false);  // the flag stays in the sink
            for (int later = 0; later < 5; ++later)
                EXPECT_FALSE(ReportOfKind(*sink, later)) << stop.what << " " << kind << " then " << later;
            EXPECT_TRUE(sink->Window()->isVisible()) << "a report shows a closed window again";
        }
    }
}

TEST_F(ProgressWindowTest, EventsPostedBeforeAReportRunDuringIt) {
    auto sink = MakeSink();
    bool timer_ran = false;
    QTimer::singleShot(0, &owner, [&] { timer_ran = true; });
    EXPECT_TRUE(sink->ReportCount("Executing batch job...", "", 1, 10));
    EXPECT_TRUE(timer_ran);

    // Reports that follow each other closely only answer; the next one after
    // the event interval runs the queued events again.
    bool later_ran = false;
    QTimer::singleShot(0, &owner, [&] { later_ran = true; });
    EXPECT_TRUE(sink->ReportCount("Executing batch job...", "", 2, 10));
    EXPECT_FALSE(later_ran);
    milliseconds += ProgressInterfaceInWindow::kEventIntervalMs;
    EXPECT_TRUE(sink->ReportCount("Executing batch job...", "", 3, 10));
    EXPECT_TRUE(later_ran);

    // The user's click, queued while the operation works, stops it at that report.
    QMetaObject::invokeMethod(sink->Window()->InterruptButton, "click", Qt::QueuedConnection);
    milliseconds += ProgressInterfaceInWindow::kEventIntervalMs;
    EXPECT_FALSE(sink->ReportCount("Executing batch job...", "", 4, 10));
    // Once stopped, even a report within the interval answers false.
    EXPECT_FALSE(sink->ReportCount("Executing batch job...", "", 5, 10));
}

TEST_F(ProgressWindowTest, WithoutAWindowReportsAnswerOnlyTheTermination) {
    auto owner_of_window = std::make_unique<QWidget>();
    ProgressInterfaceInWindow sink(owner_of_window.get());
    owner_of_window.reset();  // takes the window with it
    EXPECT_EQ(sink.Window(), nullptr);
    for (int kind = 0; kind < 5; ++kind) EXPECT_TRUE(ReportOfKind(sink, kind)) << kind;
    platform::SetApplicationTerminated(true);
    for (int kind = 0; kind < 5; ++kind) EXPECT_FALSE(ReportOfKind(sink, kind)) << kind;
}

TEST_F(ProgressWindowTest, UnknownProgressHidesBarAndButtonUntilRestart) {
    auto sink = MakeSink();
    TProgressWindow* w = sink->Window();
    EXPECT_TRUE(sink->ReportUnknown("Loading 512 x 512 x 16 bpp DICOM file", "b.dcm"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->InterruptButton->isVisible());
    EXPECT_FALSE(w->ProgressBar->isVisible());
    EXPECT_EQ(w->ProgressInfo->text(), "no progress indication possible, please wait...");
    EXPECT_EQ(w->Infoline2->text(), "b.dcm");
    milliseconds += 1000;
    EXPECT_TRUE(sink->ReportPixels("Filtering", "", 1, 4));
    EXPECT_FALSE(w->ProgressBar->isVisible());
    sink->Restart();
    EXPECT_TRUE(w->InterruptButton->isVisible());
    EXPECT_TRUE(w->ProgressBar->isVisible());
    // The close box still stops an operation without a button.
    EXPECT_TRUE(sink->ReportUnknown("x", "y"));
    w->close();
    EXPECT_FALSE(sink->ReportUnknown("x", "y"));
}

TEST_F(ProgressWindowTest, WidgetsFollowTheReportsAtMostTwentyTimesASecond) {
    auto sink = MakeSink();
    TProgressWindow* w = sink->Window();
    for (unsigned row = 1; row <= 10000; ++row) {
        ASSERT_TRUE(sink->ReportBytes("Loading", "big.tif", row, 10000));
        if (row == 1) {
            EXPECT_EQ(w->ProgressInfo->text(), "0.0 of 0.01 Mb (0%)");
        }
    }
    // The clock stood still: the window still shows the first row.
    EXPECT_EQ(w->ProgressBar->value(), 0);
    milliseconds += ProgressInterfaceInWindow::kRepaintIntervalMs - 1;
    EXPECT_TRUE(sink->ReportBytes("Loading", "big.tif", 5000, 10000));
    EXPECT_EQ(w->ProgressBar->value(), 0);
    milliseconds += ProgressInterfaceInWindow::kEventIntervalMs;  // past both intervals
    EXPECT_TRUE(sink->ReportBytes("Loading", "big.tif", 5000, 10000));
    EXPECT_EQ(w->ProgressBar->value(), 500);
    EXPECT_EQ(w->ProgressInfo->text(), "0.0 of 0.01 Mb (50%)");
    // The rate estimate does not depend on the pacing.
    seconds += 3;
    milliseconds += 100;
    EXPECT_TRUE(sink->ReportBytes("Loading", "big.tif", 8000, 10000));
    EXPECT_EQ(w->ProgressInfo->text(), "0.0 of 0.01 Mb (80%) at 0.0 Mb/sec");
    EXPECT_FLOAT_EQ(sink->Status().rate(), (8000.0f - 1.0f) / 3);
}

// A window of its owner (transient for it): it opens above the owner's tool
// windows and stays above no other program.
TEST_F(ProgressWindowTest, TheWindowBelongsToItsOwnerAndStaysOnTopOfNothing) {
    owner.show();
    auto sink = MakeSink();
    TProgressWindow* w = sink->Window();
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), &owner);
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(w->isModal()) << "the user may go on looking while it runs";
    EXPECT_TRUE(sink->ReportCount("a", "b", 0, 1));
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->transientParent(), owner.windowHandle());

    // Raised when the user comes to it, wherever the window manager left it.
    EXPECT_EQ(testing_support::RaisesOnActivation(*w), 1);
}

// Its numbers with the user's decimal separator.
TEST_F(ProgressWindowTest, TheStatusShowsTheUsersDecimalSeparator) {
    const char saved = platform::UiDecimalSeparator();
    platform::SetUiDecimalSeparator(',');
    auto sink = MakeSink();
    EXPECT_TRUE(sink->ReportBytes("Loading", "a.tif", 1572864, 10485760));
    EXPECT_EQ(sink->Window()->ProgressInfo->text(), "1,5 of 10,00 Mb (15%)");
    platform::SetUiDecimalSeparator(saved);
}

TEST_F(ProgressWindowTest, TheWindowIsCentredOnItsOwner) {
    owner.setGeometry(100, 50, 600, 400);
    auto sink = MakeSink();
    EXPECT_TRUE(sink->ReportCount("a", "b", 0, 1));
    const QPoint centre = sink->Window()->geometry().center();
    EXPECT_NEAR(centre.x(), owner.frameGeometry().center().x(), 2);
    EXPECT_NEAR(centre.y(), owner.frameGeometry().center().y(), 2);
}
