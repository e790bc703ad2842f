// pixel_arithmetics in the operation frame over a recording host: the guard,
// the empty image, the numbers refused before the set-up, the closing order
// after success, interruption and failure, the operand file read before an
// unknown operation is refused, and an image operation met during a report.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "pixel_arithmetic/float_tiff_file.h"
#include "foundation/exceptions.h"
#include "recording_operation_host.h"
#include "support/test_support.h"
#include "viewer/operations/image_operations.h"

using namespace operations;
using operations_test::Image;
using operations_test::RecordingHost;

namespace {

// Tests build a Viewer around a small image filled with 100 and drive PixelArithmetics through it,
// directly or with the error text caught. They then read three records back from the recording
// host: the joined event string, the number of progress reports and the pixels. The event string
// is compared whole, so a missing, added or reordered call fails as surely as a wrong pixel.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The events of a run that got past the set-up, whether it then succeeded, was interrupted or
// threw. The sink is deleted before the display is refreshed, and the notice goes out while the
// lock still holds.
constexpr const char* kClosing =
    "save cursor, lock, progress, sink deleted, display, notice values, unlock, cursor";

struct Viewer {
    explicit Viewer(std::uint32_t w = 4, std::uint32_t h = 3) {
        host.image.resize(w, h);
        host.image.data.fill(100);
    }
    void Run(int op, int kind, float value, const std::string& path = "", float scale = 1, float offset = 0) {
        ops.PixelArithmetics(op, kind, value, path, scale, offset);
    }
    // Gives an empty string when nothing is thrown, so comparing with the expected text also
    // catches a call that wrongly succeeded.
    std::string Error(int op, int kind, float value, const std::string& path = "", float scale = 1,
                      float offset = 0) {
        try {
            Run(op, kind, value, path, scale, offset);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    // Compares with the constructor's fill value, so a test that changed a pixel itself must put
    // 100 back first. An empty image counts as unchanged.
    bool Unchanged() const {
        for (const std::uint16_t p : host.image.data)
            if (p != 100) return false;
        return true;
    }
    // Declared before ops, which is built from it: members are constructed in declaration order
    // and destroyed in reverse.
    RecordingHost host;
    ImageOperations ops{host};
};

TEST(PixelArithmeticOperation, SucceedsAndClosesInOrder) {
    Viewer v;
    v.Run(1, 0, 5);
    EXPECT_EQ(v.host.Events(), kClosing);
    EXPECT_EQ(v.host.reports, 3) << "one report a row";
    for (const std::uint16_t p : v.host.image.data) EXPECT_EQ(p, 105);
    EXPECT_TRUE(v.host.allowed);
}

TEST(PixelArithmeticOperation, AnInterruptionKeepsTheRowsDoneAndClosesAsASuccess) {
    Viewer v(4, 3);
    // Report 1 lets the run go on and report 2 stops it. A row is written before it is reported,
    // so two rows of four, pixels 0 to 7, hold 105 and pixels 8 to 11 keep 100.
    v.host.on_report = [](int n) { return n < 2; };
    v.Run(1, 0, 5);
    EXPECT_EQ(v.host.Events(), kClosing);
    for (std::uint32_t i = 0; i < 12; ++i) EXPECT_EQ(v.host.image.data[i], i < 8 ? 105 : 100) << i;
}

TEST(PixelArithmeticOperation, GuardAndEmptyImageTouchNothing) {
    Viewer held;
    held.host.allowed = false;
    try {
        // The unknown operation and the NaN would be refused too; getting the guard's message
        // shows that the guard is asked first.
        held.Run(-1, 0, kNan);
        ADD_FAILURE() << "not refused";
    } catch (const ubrix::invalid_operation& e) {
        EXPECT_STREQ(e.what(), "Image operations are not allowed at the moment");
    }
    EXPECT_EQ(held.host.Events(), "");
    EXPECT_TRUE(held.Unchanged());

    // On an empty image nothing is read, refused or reported.
    Viewer empty(0, 0);
    // On an image with pixels these three calls would fail for the unknown operation, the NaN and
    // the missing file. Here they must return quietly, since an exception would fail the test.
    empty.Run(-1, 0, 1);
    empty.Run(1, 0, kNan);
    empty.Run(-1, 1, 0, "/no/such/file.tif");
    EXPECT_EQ(empty.host.Events(), "");
}

TEST(PixelArithmeticOperation, NumbersRefusedBeforeTheSetUpLeaveTheImageUnmarked) {
    struct Case {
        int op, kind;
        float value, scale, offset;
        const char* error;
    };
    // The third case pairs an unknown operation and an empty path with a NaN offset, and the
    // offset is what gets reported. In the last, 1e36 times the image's 100 is 1e38 and still fits
    // a float, while times 65535 it is about 6.6e40 and does not.
    for (const Case c : {Case{1, 0, kNan, 1, 0, "The second operand is not a finite number."},
                         Case{1, 2, INFINITY, 1, 0, "The second operand is not a finite number."},
                         Case{-1, 1, 0, 1, kNan, "The normalization is not a finite number."},
                         Case{3, 2, 1e36f, 1, 0, "floating point overflow"}}) {
        Viewer v;
        EXPECT_EQ(v.Error(c.op, c.kind, c.value, "", c.scale, c.offset), c.error);
        // No event at all means the refusal came before the cursor was saved and the lock taken.
        EXPECT_EQ(v.host.Events(), "") << c.error;
        EXPECT_TRUE(v.Unchanged());
    }
}

TEST(PixelArithmeticOperation, FailuresPastTheSetUpShowAndMarkTheUnchangedImage) {
    testing_support::TempDir dir;
    const std::string right = dir.file("right.tif"), wide = dir.file("wide.tif");
    pixel_arithmetic_test::WriteFloatTiff(right, 4, 3, std::vector<float>(12, 2));
    // Differs from the image in width alone, 5 against 4. Its three reports below show that the
    // file is read to the end before the sizes are compared.
    pixel_arithmetic_test::WriteFloatTiff(wide, 5, 3, std::vector<float>(15, 2));
    std::vector<float> bad(12, 2);
    // The NaN sits in the last pixel, so all three rows are read and reported before the operand
    // is refused.
    bad[11] = kNan;
    const std::string holding_nan = dir.file("nan.tif");
    pixel_arithmetic_test::WriteFloatTiff(holding_nan, 4, 3, bad);
    testing_support::WriteFile(dir.file("text.tif"), "no image at all");

    struct Case {
        const char* name;
        int op, kind;
        float value;
        std::string path;
        const char* error;
        int reports;  // the reader's rows; an unknown operation never shows the window
    };
    const Case cases[] = {
        {"foo scalar 1", -1, 0, 1, "", "Unknown/unsupported pixel operation requested.", 0},
        {"foo random 1", -1, 2, 1, "", "Unknown/unsupported pixel operation requested.", 0},
        {"foo image, read first", -1, 1, 0, right, "Unknown/unsupported pixel operation requested.", 3},
        {"another size", 1, 1, 0, wide,
         "Image in the second operand must have the same\ndimentions as the current one (but it haven't)", 3},
        {"a NaN in the operand", 1, 1, 0, holding_nan,
         "The image in the second operand holds values that are not finite numbers.", 3},
        {"no image", 1, 1, 0, dir.file("text.tif"), "Unsupported image format.", 0},
        {"multiply scalar 1e38 with 65535", 3, 0, 1e38f, "", "floating point overflow", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer v;
        // The largest 16-bit value, set in every case. For the last case it is not needed to
        // overflow: 1e38 times 100 is 1e40, already beyond a float's 3.4e38.
        v.host.image.data[5] = 65535;
        EXPECT_EQ(v.Error(c.op, c.kind, c.value, c.path), c.error);
        EXPECT_EQ(v.host.Events(), kClosing);
        EXPECT_EQ(v.host.reports, c.reports);
        // Back to the fill value, because Unchanged expects 100 everywhere.
        v.host.image.data[5] = 100;
        EXPECT_TRUE(v.Unchanged());
    }
}

TEST(PixelArithmeticOperation, AnInterruptedOperandReadCombinesNothing) {
    testing_support::TempDir dir;
    const std::string path = dir.file("operand.tif");
    pixel_arithmetic_test::WriteFloatTiff(path, 4, 3, std::vector<float>(12, 2));
    Viewer v;
    v.host.on_report = [](int n) { return n < 2; };  // the reader's second row
    v.Run(1, 1, 0, path);
    EXPECT_EQ(v.host.Events(), kClosing);
    // Two reports and no more: after the interrupted read the combining step does not start, or it
    // would report its own rows.
    EXPECT_EQ(v.host.reports, 2);
    EXPECT_TRUE(v.Unchanged());
    // Read to its end, the same file is combined.
    Viewer whole;
    whole.Run(1, 1, 0, path);
    for (const std::uint16_t p : whole.host.image.data) EXPECT_EQ(p, 102);
}

TEST(PixelArithmeticOperation, AnImageOperationDuringAReportIsRefused) {
    Viewer v(4, 3);
    v.host.image.data[0] = 1;
    int refused = 0;
    // Runs inside PixelArithmetics while the host is locked. The exception is caught here, so it
    // does not unwind the operation under way.
    v.host.on_report = [&](int) {
        try {
            v.ops.Rotate180();
        } catch (const ubrix::invalid_operation& e) {
            EXPECT_STREQ(e.what(), "Image operations are not allowed at the moment");
            ++refused;
        }
        return true;
    };
    v.Run(1, 0, 5);
    EXPECT_EQ(refused, 3);
    // Pixel 0 started as 1 and became 1 + 5. Had the image been turned, that value would have
    // moved to the last pixel.
    EXPECT_EQ(v.host.image.data[0], 6) << "not rotated";
    // The three refused calls leave no events. A refused operation that unlocked on its way out
    // would lift the outer operation's lock.
    EXPECT_EQ(v.host.Events(), kClosing);
}

}  // namespace
