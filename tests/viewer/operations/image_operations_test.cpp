// The viewer's image operations over a recording host: what each refusal
// leaves, the pixel size after crop and resize, the interrupted median's
// combination, and the guard met by an operation during a long one.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>

#include "foundation/exceptions.h"
#include "processing/convolution.h"
#include "processing/filter_combination.h"
#include "processing/running_median.h"
#include "recording_operation_host.h"
#include "viewer/operations/image_operations.h"
#include "image_input/kernel_file.h"

using namespace operations;
using operations_test::Image;
using operations_test::RecordingHost;

namespace {

// Calls the viewer's operations on small images and checks what they leave behind: the log of host
// events, the pixels, the size, the pixel size and the metadata. Random supplies repeatable images
// with unequal pixel sizes and one metadata entry, so that a test can tell attributes that were
// kept from those that were dropped. Expected pixels are either written out by hand or made by
// calling the processing function directly on the same source, without a host.
Image Random(std::uint32_t w, std::uint32_t h, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 60000);
    Image im;
    im.resize(w, h);
    for (auto& v : im.data) v = static_cast<unsigned short>(d(rng));
    im.pixel_size_x = 12.5f;
    im.pixel_size_y = 25.0f;
    im.metadata.push_back(ip::MetaPiece(ip::MetaPiece::plain_key, "Key", ip::MetaPiece::text_value, "Value"));
    return im;
}

// Row after row, widened to int so that the result compares directly with the vectors of int
// literals in the tables.
std::vector<int> Pixels(const Image& im) { return std::vector<int>(im.data.begin(), im.data.end()); }

std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = testing::TempDir() + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed to a reader.
    std::ofstream(path) << text;
    return path;
}

// The operations are built from the host, and members are initialised in the order of declaration,
// so host has to stay above ops.
struct Viewer {
    RecordingHost host;
    ImageOperations ops{host};
};

// One row of the refusal table: run is called on a fresh viewer holding a copy of image and must
// throw an exception whose text is exactly this one. An empty events string means that the refusal
// came before the lock or a progress window.
struct RefusalCase {
    const char* name;
    Image image;
    std::function<void(ImageOperations&)> run;
    const char* text;
    const char* events;  // what the host saw
};

// A refused or failed operation that left the image as it was shows, tells
// and marks nothing: the overlay mask, the ROI list and the crop window stay.
TEST(ImageOperations, ARefusalLeavesTheImageAndTouchesNothingElse) {
    // Ten by ten, so that the windows, masks and kernels of eleven below miss the limit by one.
    const Image ten = Random(10, 10, 1);
    // The first line of the file gives the width and then the height: this mask is eleven columns
    // by one row.
    const std::string wide_mask = WriteFile("wide_mask.txt", "11 1\n1 1 1 1 1 1 1 1 1 1 1\n");
    // One column by eleven rows, so despite its name it exceeds the image in height, not in width.
    const std::string wide_kernel = WriteFile("wide_kernel.txt", "1 11\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n");
    const std::string missing = testing::TempDir() + "no_such_file.txt";
    // Some lambdas capture the file paths by reference, so the table must not outlive the strings
    // above it. Most of the cases are refused with an empty log; the Fourier filter has already
    // taken the lock, so its log shows that a late failure gives it back.
    const RefusalCase cases[] = {
        {"crop beyond the width", ten, [](ImageOperations& o) { o.CropImage(0, 0, 11, 5); },
         "Invalid cropping window provided.", ""},
        {"crop before the first column", ten, [](ImageOperations& o) { o.CropImage(-1, 0, 4, 4); },
         "Invalid cropping window provided.", ""},
        {"resize both ways", ten, [](ImageOperations& o) { o.ResizeImage(2, 0.5f, 0, 1); },
         "Sorry, an antidirectional resizing is not supported yet.", ""},
        {"resize by interpolation", ten, [](ImageOperations& o) { o.ResizeImage(2, 2, 0, 0); },
         "Sorry, the '1st-order Interpolation' method is not implemented yet.", ""},
        {"median without window or mask", ten, [](ImageOperations& o) { o.RunningMedian(0, 0, std::string(), 0, 0); },
         "Wrong combination of input parameters for median filter.", ""},
        {"median of an unknown type", ten, [](ImageOperations& o) { o.RunningMedian(3, 3, std::string(), 3, 0); },
         "Wrong combination of input parameters for median filter.", ""},
        {"median window too wide", ten, [](ImageOperations& o) { o.RunningMedian(11, 3, 0, 0); },
         "Median window is larger as the image itself.", ""},
        {"median mask too wide", ten, [&](ImageOperations& o) { o.RunningMaskMedian(wide_mask, 1, 100); },
         "Median mask is biger than the image.", ""},
        {"mean window too tall", ten, [](ImageOperations& o) { o.RunningMean(1, 11, 2, 1); },
         "Averaging window is biger than the image.", ""},
        {"mean mask too wide", ten, [&](ImageOperations& o) { o.RunningMaskMean(wide_mask, 0, 0); },
         "Averaging mask is biger than the image.", ""},
        {"mean mask file missing", ten, [&](ImageOperations& o) { o.RunningMaskMean(missing, 0, 0); },
         ubrix::io_error_message, ""},
        {"kernel file missing", ten, [&](ImageOperations& o) { o.ConvolveImage(missing); }, ubrix::io_error_message,
         ""},
        {"kernel too tall", ten, [&](ImageOperations& o) { o.ConvolveImage(wide_kernel); },
         "Convolution kernel is biger than the image.", ""},
        {"three dimensions", ten, [](ImageOperations& o) { o.BesselFft(3, 0, 10, 1, 0); },
         "FFT dimensions argument is invalid (neither 1 nor 2).", ""},
        // Found only by the filter itself, which leaves the image as it was.
        {"too small for a Fourier filter", Random(1, 10, 2), [](ImageOperations& o) { o.ExtractDetails(); },
         "Image is too small for this filter.", "lock, progress, sink deleted, unlock"},
        {"objects larger than the image", ten, [](ImageOperations& o) { o.LosRemoval(0, -1, 3, 9, 50, false, 2); },
         "Image size insufficient for the requested object size.", ""},
        {"restoration basis as wide as the image", Random(40, 10, 3),
         [](ImageOperations& o) { o.LosRemoval(0, -1, 1, 2, 50, false, 10); },
         "Requested border size is bigger then the image.", ""},
        {"spots on a narrow image", Random(8, 100, 4), [](ImageOperations& o) { o.SpotRemoval(); },
         "Averaging window is biger than the image.", ""},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer s;
        s.host.image = c.image;
        try {
            c.run(s.ops);
            // Reached when nothing was thrown; without it an operation that wrongly succeeded
            // could pass the text check unnoticed.
            ADD_FAILURE() << "not refused";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(s.host.Events(), c.events);
        EXPECT_EQ(Pixels(s.host.image), Pixels(c.image));
        EXPECT_EQ(s.host.image.pixel_size_x, c.image.pixel_size_x);
        // Random adds exactly one entry, so any other count means that the metadata was touched.
        EXPECT_EQ(s.host.image.metadata.size(), 1u);
        // Holds for the case that took the lock as well: it must have been released on the way
        // out.
        EXPECT_TRUE(s.host.allowed);
    }
}

TEST(ImageOperations, EachTurnAndMirrorRaisesTheGeometryNoticeAndKeepsTheAttributes) {
    // The operation is a member function pointer; w, h and pixels describe the result, with the
    // pixels row after row.
    struct Case {
        const char* name;
        void (ImageOperations::*op)();
        std::uint32_t w, h;
        std::vector<int> pixels;
    };
    // The source is 3 wide and 2 high, with rows 1 2 3 and 4 5 6. Turned clockwise, its first
    // column read from the bottom, 4 1, becomes the first row, then 5 2 and 6 3.
    const Case cases[] = {
        {"rotate_90cw", &ImageOperations::Rotate90CW, 2, 3, {4, 1, 5, 2, 6, 3}},
        {"rotate_90ccw", &ImageOperations::Rotate90CCW, 2, 3, {3, 6, 2, 5, 1, 4}},
        {"rotate_180", &ImageOperations::Rotate180, 3, 2, {6, 5, 4, 3, 2, 1}},
        {"flip_horizontal", &ImageOperations::FlipHorizontal, 3, 2, {3, 2, 1, 6, 5, 4}},
        {"flip_vertical", &ImageOperations::FlipVertical, 3, 2, {4, 5, 6, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer s;
        s.host.image = Random(3, 2, 5);
        // Replaces just the pixels; the pixel sizes and the metadata entry from Random stay for
        // the checks below.
        for (int i = 0; i < 6; ++i) s.host.image.data[i] = static_cast<unsigned short>(i + 1);
        (s.ops.*c.op)();
        EXPECT_EQ(s.host.Events(), "display, notice geometry");
        EXPECT_EQ(s.host.image.width, c.w);
        EXPECT_EQ(s.host.image.height, c.h);
        EXPECT_EQ(Pixels(s.host.image), c.pixels);
        // Expected after the quarter turns too: width and height change places, but the x pixel
        // size stays 12.5 and does not take over the 25 of y.
        EXPECT_EQ(s.host.image.pixel_size_x, 12.5f);
        EXPECT_EQ(s.host.image.metadata.size(), 1u);
    }
}

TEST(ImageOperations, CropAppliesTheSystemPixelSizeAgainBeforeTheNotice) {
    Viewer s;
    s.host.image = Random(10, 10, 6);
    const Image before = s.host.image;
    // Differs from what the image itself carries, so the size found after the crop shows which of
    // the two was applied.
    s.host.pixel_size = 0.1;
    // A pair in the wrong order is turned round with its ends kept: x 5 to 2
    // is the window from 3 up to 6.
    s.ops.CropImage(5, 3, 2, 4);
    EXPECT_EQ(s.host.Events(), "pixel size 0.100000, display, notice replaced");
    // A failed size check ends the test here, before the loop reads columns that might not exist.
    // The y pair 3 to 4 is in order and gives one row.
    ASSERT_EQ(s.host.image.width, 3u);
    ASSERT_EQ(s.host.image.height, 1u);
    // Column 0 of the result is column 3 of the source, and the single row is its row 3.
    for (std::uint32_t x = 0; x < 3; ++x) EXPECT_EQ(s.host.image.row(0)[x], before.row(3)[x + 3]);
    // The host's 0.1 becomes 100 in the image, a factor of 1000.
    EXPECT_FLOAT_EQ(s.host.image.pixel_size_x, 100.0f);
    EXPECT_TRUE(s.host.image.metadata.empty());
}

TEST(ImageOperations, ResizeWarnsOfAnUnequalResizeAndSetsThePixelSizeAfter) {
    // Ends with a comma and a space because it is put in front of the remaining events, which the
    // log joins in that way.
    const std::string warning =
        "warning You are about to resize your image non-proportionaly.\nThis renders the previous pixelsize-value "
        "unusable.\nPlease recalibrate., ";
    struct Case {
        double pixel_size;
        float fx, fy;
        std::string events;
        double after;
        std::uint32_t w, h;
    };
    // Doubling both ways halves the pixel size, 0.1 / 2 = 0.05, and makes 10 x 8 into 20 x 16.
    // Doubling the width alone leaves no single valid size, so it is set to 0 with a warning. The
    // last case starts at 0: there is no value to lose and so no warning.
    const Case cases[] = {
        {0.1, 2, 2, "pixel size 0.050000, display, notice replaced", 0.05, 20, 16},
        {0.1, 2, 1, warning + "pixel size 0.000000, display, notice replaced", 0, 20, 8},
        {0, 2, 1, "pixel size 0.000000, display, notice replaced", 0, 20, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixel_size << " by " << c.fx << ", " << c.fy);
        Viewer s;
        s.host.image = Random(10, 8, 7);
        s.host.pixel_size = c.pixel_size;
        s.ops.ResizeImage(c.fx, c.fy, 0, 1);
        EXPECT_EQ(s.host.Events(), c.events);
        EXPECT_DOUBLE_EQ(s.host.pixel_size, c.after);
        EXPECT_EQ(s.host.image.width, c.w);
        EXPECT_EQ(s.host.image.height, c.h);
        EXPECT_TRUE(s.host.image.metadata.empty());
    }
}

// An interrupted median finished two rows: high pass combines only those,
// the others keep their values (not offset + I - I).
TEST(ImageOperations, AnInterruptedMedianCombinesOnlyWhatItFinished) {
    const Image src = Random(40, 30, 8);
    Image median = src;
    // The complete median, run without a progress sink, so it cannot be interrupted. Its
    // combination with the source gives the values expected in the finished rows.
    RunningMedianFilter(src, 5, 5, kMedianAuto, &median, nullptr);
    Image expected = src;
    CombineWithFiltered(&expected, median, kHighPass, 100.0f);
    Viewer s;
    s.host.image = src;
    // Report 1 is the preparation, 2 is row 0 and 3 is row 1, so the stop comes with rows 0 and 1
    // done. This matches the y < 2 below.
    s.host.on_report = [](int n) { return n != 3; };  // the first is the preparation's, then one per row
    s.ops.RunningMedian(5, 5, kHighPass, 100.0f);
    // An interruption is no failure: the log is that of a completed run, with display and notice.
    EXPECT_EQ(s.host.Events(), "lock, progress, sink deleted, display, notice values, unlock");
    for (std::uint32_t y = 0; y < 30; ++y)
        for (std::uint32_t x = 0; x < 40; ++x)
            ASSERT_EQ(s.host.image.row(y)[x], y < 2 ? expected.row(y)[x] : src.row(y)[x]) << x << ", " << y;
    EXPECT_EQ(s.host.image.pixel_size_x, 12.5f);
}

TEST(ImageOperations, AnImageOperationDuringAConvolutionIsRefusedAndTheConvolutionGoesOn) {
    // The single weight sits in the last column, so pixels are taken from a neighbour and an image
    // left unprocessed would not match.
    const std::string kernel_file = WriteFile("shift_kernel.txt", "3 1 1 0\n0 0 1\n");
    const Image src = Random(30, 20, 9);
    const KernelFile kernel = ReadKernelFile(kernel_file);
    Image expected;
    ConvolveRaster(src, kernel.kernel, kernel.divisor, kernel.offset, &expected, nullptr);

    Viewer s;
    s.host.image = src;
    std::string refusal;
    s.host.on_report = [&](int n) {
        // One attempt at the first report is enough. The handler returns true each time, so the
        // convolution is never asked to stop.
        if (n == 1) {
            try {
                s.ops.Rotate180();  // as a remote line would, through the progress window's events
            } catch (const ubrix::invalid_operation& e) {
                refusal = e.what();
            }
        }
        return true;
    };
    s.ops.ConvolveImage(kernel_file);
    EXPECT_EQ(refusal, "Image operations are not allowed at the moment");
    EXPECT_EQ(s.host.Events(), "lock, progress, sink deleted, display, notice values, unlock");
    // Had the rotation slipped through, or had its refusal ended the convolution, the pixels would
    // differ from the direct call's.
    EXPECT_EQ(Pixels(s.host.image), Pixels(expected));
    EXPECT_TRUE(s.host.allowed);
}

TEST(ImageOperations, LineOrSpotRemovalRunsFrozen) {
    Viewer s;
    s.host.image.resize(64, 64);
    s.host.image.data.fill(100);
    // One bright pixel on an even ground of 100, the only place where the detection has something
    // to mark.
    s.host.image.row(30)[30] = 5000;
    s.ops.LosRemoval(0, 1, 1, 5, 1000, true, 0);
    EXPECT_EQ(s.host.Events(), "lock, progress, sink deleted, display, notice values, unlock");
    // The progress window was made and deleted, as the log shows, yet the removal sent no report
    // through it.
    EXPECT_EQ(s.host.reports, 0);
    EXPECT_EQ(s.host.image.row(30)[30], 4);  // detect only: the map's code
    // The ground reads 0 and no longer 100, so the map has replaced the whole image and not just
    // the marked pixel.
    EXPECT_EQ(s.host.image.row(0)[0], 0);
}

}  // namespace
