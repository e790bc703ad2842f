// The image operation frame over a recording host: guard, empty image, the
// busy indication, notice and failure path of every row of the table.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <stdexcept>

#include "foundation/exceptions.h"
#include "foundation/image_guard.h"
#include "recording_operation_host.h"
#include "viewer/operations/operation_frame.h"

using namespace operations;
using operations_test::Image;
using operations_test::RecordingHost;

namespace {

// Drives RunOperation through the rows of the operation table with computations that record
// themselves, and compares the host's whole event log with the expected string. What a row logs
// depends on three things that the tests vary: whether the image is above the hourglass size,
// whether a progress window can be made, and how the computation ends. Further tests cover the
// order of guard, empty image and check, the size limit itself, interruption, and an image
// replaced during the run. Sized gives uniform images, since the frame is not concerned with the
// pixels.
Image Sized(std::uint32_t w, std::uint32_t h) {
    Image image;
    image.resize(w, h);
    image.data.fill(7);
    return image;
}

// One image above the hourglass size, lent to each host in turn (the frame
// only reads its size).
Image& Large() {
    // Allocated at the first call and kept for the whole program. It has 8193 x 4096 = 33,558,528
    // pixels, 4096 more than the limit of 2 to the 25th, 33,554,432.
    static Image image = Sized(8193, 4096);
    return image;
}

// Swaps the large image into the host's and back on destruction, so no pixels are copied.
// Meanwhile Large() holds the host's former image, so two loans must not overlap: the second would
// receive the small one. The loan has to end before the image it refers to is destroyed.
struct LentLarge {
    explicit LentLarge(Image& to) : to_(to) { to_.swap(Large()); }
    ~LentLarge() { to_.swap(Large()); }
    Image& to_;
};

// The two failures differ in whether StartWriting was called before the exception. That call
// decides if the failure path displays the image and gives the notice.
enum class Outcome { Success, FailsWriting, FailsUntouched };

// Runs a computation that records itself and ends as asked.
std::string RunRecorded(RecordingHost& host, OperationRowId row, Outcome outcome) {
    OperationSteps steps;
    steps.compute = [&host, outcome](OperationRun& run) {
        // Progress() is null when no window could be made or the row uses none, so the log also
        // shows whether the computation was given a sink.
        host.events.push_back(run.Progress() ? "compute with sink" : "compute");
        if (outcome == Outcome::FailsWriting) {
            // Must come before the throw: it marks the image as changed, which an untouched
            // failure does not do.
            run.StartWriting();
            throw std::runtime_error("half done");
        }
        if (outcome == Outcome::FailsUntouched) throw std::invalid_argument("refused");
    };
    try {
        RunOperation(host, row, steps);
        // Reached only if nothing was thrown, so a frame that swallowed a failure is caught here.
        EXPECT_EQ(outcome, Outcome::Success);
    } catch (const std::exception& e) {
        EXPECT_NE(outcome, Outcome::Success);
        // The exception has to arrive with its own text, not replaced by the frame.
        EXPECT_STREQ(e.what(), outcome == Outcome::FailsWriting ? "half done" : "refused");
    }
    // Checked after success and failure alike, and for rows that take no lock too.
    EXPECT_TRUE(host.allowed) << "the lock outlived the run";
    return host.Events();
}

// Each string is the complete log of one scenario, so an additional, missing or misplaced event
// fails the comparison.
struct RowCase {
    OperationRowId row;
    const char* small;           // success on a small image, a progress window available
    const char* large;           // success above the hourglass size
    const char* large_windowless;  // ... when no progress window can be made
    const char* fails_writing;   // failure after the image was written, large, no progress window
    const char* fails_untouched; // failure before anything was written, large, with a progress window
};

// Kept in the order of the operation table, which a test below compares index by index. The rows
// differ mostly in when the hourglass appears and in the order of the failure path. After a
// failure while writing, Convolve puts back the cursor and unlocks before it displays, whereas
// RunningMedian displays while still locked and puts the cursor back last.
const RowCase kCases[] = {
    {OperationRowId::Geometry, "compute, display, notice geometry",
     "hourglass, compute, display, notice geometry, cursor", "hourglass, compute, display, notice geometry, cursor",
     "hourglass, compute, display, notice geometry, cursor", "hourglass, compute, cursor"},
    {OperationRowId::Crop, "compute, display, notice replaced", "hourglass, compute, display, notice replaced, cursor",
     "hourglass, compute, display, notice replaced, cursor", "hourglass, compute, display, notice replaced, cursor",
     "hourglass, compute, cursor"},
    {OperationRowId::Resize, "compute, display, notice replaced",
     "hourglass, compute, display, notice replaced, cursor", "hourglass, compute, display, notice replaced, cursor",
     "hourglass, compute, display, notice replaced, cursor", "hourglass, compute, cursor"},
    {OperationRowId::Morphology, "compute, display, notice values", "hourglass, compute, display, notice values, cursor",
     "hourglass, compute, display, notice values, cursor", "hourglass, compute, display, notice values, cursor",
     "hourglass, compute, cursor"},
    {OperationRowId::PseudoPlast, "compute, display, notice values",
     "hourglass, compute, display, notice values, cursor", "hourglass, compute, display, notice values, cursor",
     "hourglass, compute, display, notice values, cursor", "hourglass, compute, cursor"},
    // The running mean always shows the hourglass.
    {OperationRowId::RunningMean, "hourglass, compute, display, notice values, cursor",
     "hourglass, compute, display, notice values, cursor", "hourglass, compute, display, notice values, cursor",
     "hourglass, compute, display, notice values, cursor", "hourglass, compute, cursor"},
    // The hourglass after the computation; the failure path neither shows nor tells.
    {OperationRowId::Convolve, "lock, progress, compute with sink, sink deleted, display, notice values, unlock",
     "lock, progress, compute with sink, sink deleted, hourglass, display, notice values, unlock, cursor",
     "lock, hourglass, compute, display, notice values, unlock, cursor",
     "lock, hourglass, compute, cursor, unlock, display, notice values",
     "lock, progress, compute with sink, sink deleted, unlock"},
    {OperationRowId::RunningMedian, "lock, progress, compute with sink, sink deleted, display, notice values, unlock",
     "lock, progress, compute with sink, sink deleted, display, notice values, unlock",
     "lock, hourglass, compute, display, notice values, unlock, cursor",
     "lock, hourglass, compute, display, notice values, unlock, cursor",
     "lock, progress, compute with sink, sink deleted, unlock"},
    {OperationRowId::FftFilter, "lock, progress, compute with sink, sink deleted, display, notice values, unlock",
     "lock, progress, compute with sink, sink deleted, hourglass, display, notice values, unlock, cursor",
     "lock, hourglass, compute, display, notice values, unlock, cursor",
     "lock, hourglass, compute, display, notice values, unlock, cursor",
     "lock, progress, compute with sink, sink deleted, unlock"},
    // Frozen: the cursor is never touched, the window made and passed on.
    {OperationRowId::LosRemoval, "lock, progress, compute with sink, sink deleted, display, notice values, unlock",
     "lock, progress, compute with sink, sink deleted, display, notice values, unlock",
     "lock, compute, display, notice values, unlock", "lock, compute, display, notice values, unlock",
     "lock, progress, compute with sink, sink deleted, unlock"},
    {OperationRowId::SpotRemoval, "lock, progress, compute with sink, sink deleted, display, notice values, unlock",
     "lock, progress, compute with sink, sink deleted, display, notice values, unlock",
     "lock, hourglass, compute, display, notice values, unlock, cursor",
     "lock, hourglass, compute, display, notice values, unlock, cursor",
     "lock, progress, compute with sink, sink deleted, unlock"},
    // As the convolution.
    {OperationRowId::AdjustPixels, "lock, progress, compute with sink, sink deleted, display, notice values, unlock",
     "lock, progress, compute with sink, sink deleted, hourglass, display, notice values, unlock, cursor",
     "lock, hourglass, compute, display, notice values, unlock, cursor",
     "lock, hourglass, compute, cursor, unlock, display, notice values",
     "lock, progress, compute with sink, sink deleted, unlock"},
    // No hourglass: the cursor is noted before the lock and put back last.
    {OperationRowId::PixelArithmetic,
     "save cursor, lock, progress, compute with sink, sink deleted, display, notice values, unlock, cursor",
     "save cursor, lock, progress, compute with sink, sink deleted, display, notice values, unlock, cursor",
     "save cursor, lock, compute, display, notice values, unlock, cursor",
     "save cursor, lock, compute, display, notice values, unlock, cursor",
     "save cursor, lock, progress, compute with sink, sink deleted, unlock, cursor"},
};

// Found by GoogleTest through the argument's type; failures then show the row's words and not the
// bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* os) { *os << Row(c.row).words; }

class FrameRow : public testing::TestWithParam<RowCase> {};

TEST_P(FrameRow, BusyIndicationNoticeAndFailurePathInOrder) {
    const RowCase& c = GetParam();
    // Pairs the three settings with the matching string of the row.
    struct Scenario {
        const char* name;
        bool large;
        bool windows;
        Outcome outcome;
        const char* expected;
    };
    // The failure after writing runs without a progress window and the one before writing with
    // one, as the fields of RowCase say; both use the large image.
    const Scenario scenarios[] = {
        {"small", false, true, Outcome::Success, c.small},
        {"large", true, true, Outcome::Success, c.large},
        {"large without a progress window", true, false, Outcome::Success, c.large_windowless},
        {"fails after writing", true, false, Outcome::FailsWriting, c.fails_writing},
        {"fails before writing", true, true, Outcome::FailsUntouched, c.fails_untouched},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        RecordingHost host;
        host.image = Sized(20, 10);
        // Filled for the large scenarios alone. Being declared after host, it is destroyed first
        // and takes the large image back while the host still exists.
        std::optional<LentLarge> large;
        if (s.large) large.emplace(host.image);
        host.windows = s.windows;
        EXPECT_EQ(RunRecorded(host, c.row, s.outcome), s.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, FrameRow, testing::ValuesIn(kCases), [](const auto& info) {
    std::string words = Row(info.param.row).words;
    // The test's suffix is the first of the row's words. GoogleTest allows no spaces in it and
    // needs it to be unique, so two rows must not begin with the same word. Without a space, find
    // returns npos and the whole string is used.
    return words.substr(0, words.find(' '));
});

TEST(Frame, EveryRowOfTheTableIsTested) {
    // An assertion and not an expectation: with a longer table the loop would read past the end of
    // kCases.
    ASSERT_EQ(RowCount(), std::size(kCases));
    for (std::size_t i = 0; i < RowCount(); ++i) EXPECT_EQ(RowAt(i).id, kCases[i].row);
}

// The frame runs a row's failure path and nothing after it, so a step left
// out of a row would leave a lock, an hourglass or an unshown image behind.
TEST(Frame, EveryRowsFailurePathTakesEveryStepOnce) {
    for (std::size_t i = 0; i < RowCount(); ++i) {
        const OperationRow& row = RowAt(i);
        SCOPED_TRACE(row.words);
        // The braces set all counters to zero.
        std::array<int, kCatchStepCount> taken{};
        for (const CatchStep step : row.catch_steps) {
            // Checked before the step is used as an index into the counters.
            ASSERT_LT(std::size_t(step), kCatchStepCount);
            ++taken[std::size_t(step)];
        }
        // A step left out counts 0 and a repeated one 2; both fail.
        for (std::size_t step = 0; step < kCatchStepCount; ++step) EXPECT_EQ(taken[step], 1) << "step " << step;
        EXPECT_EQ(row.catch_steps.front(), CatchStep::DeleteSink) << "the progress window closes first";
    }
}

TEST(Frame, TheGuardComesBeforeTheEmptyImageAndTheChecks) {
    // Geometry takes no lock of its own, as its log above shows, but must still respect one held
    // by another operation.
    for (const OperationRowId row : {OperationRowId::Geometry, OperationRowId::Convolve, OperationRowId::SpotRemoval}) {
        for (const bool empty : {true, false}) {
            RecordingHost host;
            host.allowed = false;
            if (!empty) host.image = Sized(4, 4);
            bool checked = false;
            OperationSteps steps;
            // Set if the check runs, which must not happen before the guard has let the operation
            // through.
            steps.check = [&](OperationHost&) { checked = true; };
            steps.compute = [](OperationRun&) {};
            try {
                RunOperation(host, row, steps);
                ADD_FAILURE() << "not refused";
            } catch (const ubrix::invalid_operation& e) {
                EXPECT_STREQ(e.what(), "Image operations are not allowed at the moment");
            }
            EXPECT_FALSE(checked);
            EXPECT_EQ(host.Events(), "");
            // The lock belongs to someone else, so the refused operation must not release it on
            // its way out.
            EXPECT_FALSE(host.allowed);
        }
    }
}

TEST(Frame, AnEmptyImageDoesNothing) {
    RecordingHost host;
    bool checked = false, computed = false;
    // The braces fill the steps in order: first the check, then the computation. Neither may run,
    // and since the log stays empty, no lock is taken either.
    RunOperation(host, OperationRowId::Convolve,
                 {[&](OperationHost&) { checked = true; }, [&](OperationRun&) { computed = true; }, {}});
    EXPECT_FALSE(checked);
    EXPECT_FALSE(computed);
    EXPECT_EQ(host.Events(), "");
}

TEST(Frame, TheCalibrationRunsForAnEmptyImage) {
    RecordingHost host;
    bool computed = false;
    // The exception to the rule of the test above: this row computes even with no pixels, then
    // displays and notifies as usual. The check is left empty, which the frame accepts.
    RunOperation(host, OperationRowId::AdjustPixels, {{}, [&](OperationRun&) { computed = true; }, {}});
    EXPECT_TRUE(computed);
    EXPECT_EQ(host.Events(), "lock, progress, sink deleted, display, notice values, unlock");
}

TEST(Frame, ARefusedCheckTouchesNothing) {
    RecordingHost host;
    // With the large image and a row that locks, an indication begun before the check would appear
    // in the log.
    LentLarge large(host.image);
    OperationSteps steps;
    steps.check = [](OperationHost&) { throw std::invalid_argument("bad window"); };
    // Fails the test if the computation is reached in spite of the refusal.
    steps.compute = [](OperationRun&) { ADD_FAILURE(); };
    EXPECT_THROW(RunOperation(host, OperationRowId::RunningMedian, steps), std::invalid_argument);
    EXPECT_EQ(host.Events(), "");
}

TEST(Frame, TheHourglassRuleCountsPixelsAboveTwoToTheTwentyFifth) {
    struct Case {
        std::uint32_t w, h;
        const char* expected;
    };
    // 8192 x 4096 is exactly 2 to the 25th and still counts as small; one more column, or one more
    // row of the turned image, brings the hourglass.
    for (const Case c : {Case{8192, 4096, "compute, display, notice geometry"},
                         Case{8193, 4096, "hourglass, compute, display, notice geometry, cursor"},
                         Case{4096, 8193, "hourglass, compute, display, notice geometry, cursor"}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        RecordingHost host;
        host.image = Sized(c.w, c.h);
        EXPECT_EQ(RunRecorded(host, OperationRowId::Geometry, Outcome::Success), c.expected);
    }
    // The 32-bit product of 65536 x 65536 is 0; counted in 64 bits it is large.
    Image wide;
    // Sets the sizes without allocating pixels, which would take 8 GB at two bytes each. This
    // works because the rule looks at width and height alone.
    wide.width = 65536;
    wide.height = 65536;
    EXPECT_TRUE(ubrix::NeedsHourglass(wide));
}

TEST(Frame, AnInterruptedComputationCompletesLikeASuccess) {
    RecordingHost host;
    host.image = Sized(30, 30);
    // Refuses at the first report, so the computation returns after one of its 30 rows.
    host.on_report = [](int) { return false; };
    OperationSteps steps;
    // Returns normally when told to stop and throws nothing, so the frame goes on to display and
    // notify as after a full run.
    steps.compute = [](OperationRun& run) {
        for (int row = 0; row < 30; ++row)
            if (!run.Progress()->ReportPixels("", "", row, 30)) return;
    };
    RunOperation(host, OperationRowId::RunningMedian, steps);
    // More than one report would mean that the computation went on after it was told to stop.
    EXPECT_EQ(host.reports, 1);
    EXPECT_EQ(host.Events(), "lock, progress, sink deleted, display, notice values, unlock");
}

TEST(Frame, TheImageIsAskedForAfreshAfterTheComputation) {
    // A computation that replaced the image by a large one gets the
    // hourglass of the convolution's row after it.
    RecordingHost host;
    // Small at the start, so an hourglass in the log can come only from the size measured after
    // the computation.
    host.image = Sized(4, 4);
    OperationSteps steps;
    // Lives outside the computation because the loan must last until the frame has looked at the
    // image again.
    std::optional<LentLarge> large;
    steps.compute = [&](OperationRun&) { large.emplace(host.image); };
    RunOperation(host, OperationRowId::Convolve, steps);
    // Returns the large image once the run is over, leaving it in place for later borrowers.
    large.reset();
    EXPECT_EQ(host.Events(), "lock, progress, sink deleted, hourglass, display, notice values, unlock, cursor");
}

}  // namespace
