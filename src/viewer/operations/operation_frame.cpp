/*
 * Drives one image operation from refusal to cleanup, with the variations read from its table row.
 * Refusals come before any busy state exists, so they propagate with nothing to undo. After that,
 * Busy records what has been set up and announced, and both the normal ending and the catch block
 * go through its methods, so neither repeats a step the other already took.
 */
#include "viewer/operations/operation_frame.h"

#include <optional>

#include "foundation/exceptions.h"
#include "foundation/image_guard.h"
#include "foundation/image_operation_hold.h"

namespace operations {

namespace {

// The state of one run that the failure path needs.
struct Busy {
    OperationHost& host;
    const OperationRow& row;
    std::unique_ptr<ubrix::ProgressInterface> sink;
    bool hourglass = false;
    bool cursor_saved = false;
    std::optional<ubrix::ImageOperationHold<OperationHost>> hold{};
    bool shown = false;
    bool notified = false;

    void Hourglass() {
        if (hourglass) return;
        host.ShowHourglass();
        hourglass = true;
    }
    void SaveCursor() {
        host.SaveCursor();
        cursor_saved = true;
    }
    // One restore covers both a shown hourglass and a saved cursor; with neither, the host is not
    // called, so a second call does nothing.
    void Cursor() {
        if (!hourglass && !cursor_saved) return;
        hourglass = cursor_saved = false;
        host.RestoreCursor();
    }
    void Unlock() { hold.reset(); }
    // The flag is set before the call: if ShowImage throws, the failure path does not try the
    // display again.
    void Display() {
        shown = true;
        host.ShowImage();
    }
    void Notice() {
        notified = true;
        host.Notify(row.notice);
    }
};

}  // namespace

void RunOperation(OperationHost& host, OperationRowId id, const OperationSteps& steps) {
    const OperationRow& row = Row(id);
    ubrix::RequireImageOperations(host.ImageOperationsAllowed());
    if (host.Image().empty() && !row.runs_on_empty) return;
    if (steps.check) steps.check(host);

    Busy busy{host, row, nullptr};
    bool writing = false;
    try {
        if (row.hourglass == HourglassRule::SavedCursor) busy.SaveCursor();
        if (row.kind == OperationKind::Long) {
            busy.hold.emplace(host);
            if (row.progress != ProgressUse::None) busy.sink = host.CreateProgress();
        }
        const bool large = ubrix::NeedsHourglass(host.Image());
        // Also true when the row wants a window but CreateProgress returned null, so the hourglass
        // stands in for it.
        const bool windowless = busy.sink == nullptr;
        switch (row.hourglass) {
            case HourglassRule::Large: if (large) busy.Hourglass(); break;
            case HourglassRule::Always: busy.Hourglass(); break;
            case HourglassRule::LargeAfter:
            case HourglassRule::LargeWithoutProgress: if (large && windowless) busy.Hourglass(); break;
            case HourglassRule::AlwaysWithoutProgress: if (windowless) busy.Hourglass(); break;
            case HourglassRule::Never:
            case HourglassRule::SavedCursor: break;
        }

        OperationRun run(host, busy.sink.get());
        try {
            steps.compute(run);
        } catch (...) {
            // The run is gone once the exception leaves this block, so its flag is copied out for
            // the outer handler.
            writing = run.Writing();
            throw;
        }
        // From here a failure counts as a changed image, even if the computation never called
        // StartWriting.
        writing = true;
        busy.sink.reset();
        // The size is measured again because the computation may have changed or replaced the
        // image.
        if (row.hourglass == HourglassRule::LargeAfter && ubrix::NeedsHourglass(host.Image())) busy.Hourglass();
        if (steps.finish) steps.finish(host);
        busy.Display();
        busy.Notice();
        busy.Unlock();
        busy.Cursor();
    } catch (...) {
        // If the computation throws before StartWriting, writing is false and only sink, lock and
        // cursor are released.
        for (const CatchStep step : row.catch_steps) {
            switch (step) {
                case CatchStep::DeleteSink: busy.sink.reset(); break;
                case CatchStep::Display: if (writing && !busy.shown) busy.Display(); break;
                case CatchStep::Notice: if (writing && !busy.notified) busy.Notice(); break;
                case CatchStep::Unlock: busy.Unlock(); break;
                case CatchStep::Cursor: busy.Cursor(); break;
            }
        }
        throw;
    }
}

}  // namespace operations
