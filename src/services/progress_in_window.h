// ProgressInterfaceInWindow: the program's progress sink. It shows the reports
// in a TProgressWindow, lets pending events run at every report, and answers
// false once the window was interrupted or closed or the application terminates.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/progress_interface.h"
#include "services/progress_status.h"

class QWidget;
class TProgressWindow;

struct ProgressClocks {
    ProgressClock seconds;                     // rate estimate; default time()
    std::function<std::int64_t()> milliseconds;  // repaint pacing; default a steady clock
};

class ProgressInterfaceInWindow : public ubrix::ProgressInterface {
public:
    // The window is created hidden over owner and shown by the first report.
    explicit ProgressInterfaceInWindow(QWidget* owner, ProgressClocks clocks = {});
    ~ProgressInterfaceInWindow() override;
    ProgressInterfaceInWindow(const ProgressInterfaceInWindow&) = delete;
    ProgressInterfaceInWindow& operator=(const ProgressInterfaceInWindow&) = delete;

    bool ReportBytes(const char* line1, const char* line2, unsigned done, unsigned total) override;
    bool ReportPixels(const char* line1, const char* line2, unsigned done, unsigned total) override;
    bool ReportPercent(const char* line1, const char* line2, float done, float total) override;
    bool ReportCount(const char* line1, const char* line2, unsigned done, unsigned total) override;
    bool ReportUnknown(const char* line1, const char* line2) override;
    void Restart() override;

    // Null once the owner took the window with it.
    TProgressWindow* Window() const;
    const ProgressStatus& Status() const { return status_; }

    // Shortest time between two repaints of the window (about 20 a second).
    static constexpr std::int64_t kRepaintIntervalMs = 50;
    // Reports closer together than this only answer; pending events run at
    // the first report after it. A reader reporting every row of a large
    // image would otherwise spend more time in event processing than reading.
    static constexpr std::int64_t kEventIntervalMs = 2;

private:
    bool Report(const char* line1, const char* line2, const ProgressView& view);
    // A report without a window: events run, the answer is the application's.
    bool Idle();
    void ShowWindow();
    bool Finish();
    // True (with the answer) when the report comes too soon after the last
    // event processing to run events again.
    bool TooSoon(bool* answer);
    // Puts the pending texts into the widgets, touching only what changed.
    void Apply();

    QPointer<TProgressWindow> window;
    ProgressStatus status_;
    std::function<std::int64_t()> milliseconds_;
    std::int64_t last_apply_ms_ = 0;
    std::int64_t last_events_ms_ = 0;
    bool events_run_ = false;
    bool applied_once_ = false;
    bool centred_ = false;

    struct Shown {
        std::string line1, line2, status;
        int bar = 0;
    };
    Shown pending_, shown_;
};
