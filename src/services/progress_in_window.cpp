/*
 * Turns progress reports into updates of a window and answers whether the work may go on. A report
 * passes TooSoon, which drops it if events ran a moment ago, then Report, which stores it as
 * pending and repaints at limited intervals, then Finish, which runs the event loop and reads the
 * interrupted flag. Running events can destroy the window, so each report checks the pointer first
 * and falls back to Idle once it is null.
 */
#include "services/progress_in_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <chrono>

#include "platform/application_state.h"
#include "services/progress_window.h"

namespace {

void ProcessPendingEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A steady clock never steps back, so differences between two readings are valid intervals even
// when the system time is changed.
std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString Text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

ProgressInterfaceInWindow::ProgressInterfaceInWindow(QWidget* owner, ProgressClocks clocks)
    : window(new TProgressWindow(owner)),
      status_(clocks.seconds ? std::move(clocks.seconds) : SystemProgressClock()),
      milliseconds_(clocks.milliseconds ? std::move(clocks.milliseconds) : SteadyMilliseconds) {
    window->interrupted = false;
    Restart();
}

// The pointer is null if the window has already gone with its owner, and deleting null does
// nothing.
ProgressInterfaceInWindow::~ProgressInterfaceInWindow() { delete window.data(); }

// Brings back the button and bar that ReportUnknown hides; the other reports do not. The
// interrupted flag is left as it is.
void ProgressInterfaceInWindow::Restart() {
    status_.Restart();
    if (!window) return;
    if (window->InterruptButton->isHidden()) window->InterruptButton->show();
    if (window->ProgressBar->isHidden()) window->ProgressBar->show();
}

// Needs a live window. Touches only widgets whose value differs from what was last shown: if just
// the first line changed, just that label is set.
void ProgressInterfaceInWindow::Apply() {
    if (pending_.line1 != shown_.line1) window->Infoline1->setText(Text(pending_.line1));
    if (pending_.line2 != shown_.line2) window->Infoline2->setText(Text(pending_.line2));
    if (pending_.status != shown_.status) window->ProgressInfo->setText(Text(pending_.status));
    if (pending_.bar != shown_.bar) window->ProgressBar->setValue(pending_.bar);
    shown_ = pending_;
    last_apply_ms_ = milliseconds_();
    applied_once_ = true;
}

void ProgressInterfaceInWindow::ShowWindow() {
    // Centred once; where the user drags it, it stays when it is shown again.
    if (!centred_) window->CentreOnOwner();
    centred_ = true;
    window->show();
}

// True means the report can be skipped, with the reply in *answer; on false, *answer is not set. A
// hidden window is never too soon, so the next report can show it.
bool ProgressInterfaceInWindow::TooSoon(bool* answer) {
    if (!events_run_ || window->isHidden()) return false;
    if (milliseconds_() - last_events_ms_ >= kEventIntervalMs) return false;
    if (platform::ApplicationTerminated()) window->interrupted = true;
    *answer = !window->interrupted;
    return true;
}

// Ends every report that was not skipped. The window pointer must be tested again after the events
// have run.
bool ProgressInterfaceInWindow::Finish() {
    ProcessPendingEvents();
    last_events_ms_ = milliseconds_();
    events_run_ = true;
    // The events may have taken the window with its owner.
    if (!window) return !platform::ApplicationTerminated();
    // Recorded in the flag, so that later answers stay false too.
    if (platform::ApplicationTerminated()) window->interrupted = true;
    return !window->interrupted;
}

bool ProgressInterfaceInWindow::Idle() {
    ProcessPendingEvents();
    return !platform::ApplicationTerminated();
}

// Expects the caller to have checked the window. Lines that come between two repaints are only
// stored, and the next report overwrites them.
bool ProgressInterfaceInWindow::Report(const char* line1, const char* line2, const ProgressView& view) {
    pending_.line1 = line1 ? line1 : "";
    pending_.line2 = line2 ? line2 : "";
    pending_.status = view.status;
    // The widget shows 0 to 1000; beyond that the bar stays full, as the native control did.
    pending_.bar = static_cast<int>(std::clamp<std::int64_t>(view.bar, 0, 1000));
    const bool showing = window->isHidden();
    // Applied before the window is shown, so that it does not appear with old texts;
    // last_apply_ms_ means nothing until the first Apply.
    if (showing || !applied_once_ || milliseconds_() - last_apply_ms_ >= kRepaintIntervalMs) Apply();
    if (showing) ShowWindow();
    return Finish();
}

bool ProgressInterfaceInWindow::ReportBytes(const char* line1, const char* line2, unsigned done, unsigned total) {
    if (!window) return Idle();
    // Tested before status_ is called, so skipped reports never reach it.
    if (bool answer; TooSoon(&answer)) return answer;
    return Report(line1, line2, status_.Bytes(done, total));
}

bool ProgressInterfaceInWindow::ReportPixels(const char* line1, const char* line2, unsigned done,
                                             unsigned total) {
    if (!window) return Idle();
    if (bool answer; TooSoon(&answer)) return answer;
    return Report(line1, line2, status_.Pixels(done, total));
}

bool ProgressInterfaceInWindow::ReportPercent(const char* line1, const char* line2, float done, float total) {
    if (!window) return Idle();
    if (bool answer; TooSoon(&answer)) return answer;
    return Report(line1, line2, status_.Percent(done, total));
}

bool ProgressInterfaceInWindow::ReportCount(const char* line1, const char* line2, unsigned done, unsigned total) {
    if (!window) return Idle();
    if (bool answer; TooSoon(&answer)) return answer;
    return Report(line1, line2, status_.Count(done, total));
}

// Skips the TooSoon test, so the notice is not dropped.
bool ProgressInterfaceInWindow::ReportUnknown(const char* line1, const char* line2) {
    if (!window) return Idle();
    if (!window->InterruptButton->isHidden()) window->InterruptButton->hide();
    if (!window->ProgressBar->isHidden()) window->ProgressBar->hide();
    pending_.line1 = line1 ? line1 : "";
    pending_.line2 = line2 ? line2 : "";
    pending_.status = "no progress indication possible, please wait...";
    // Keeps the bar's value, so Apply leaves the hidden bar alone.
    pending_.bar = shown_.bar;
    Apply();  // reported once before a long wait: always shown at once
    if (window->isHidden()) ShowWindow();
    return Finish();
}

// Null once the window has been destroyed.
TProgressWindow* ProgressInterfaceInWindow::Window() const { return window.data(); }
