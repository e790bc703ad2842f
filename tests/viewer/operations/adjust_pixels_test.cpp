// adjust_pixels in the image operation frame over a recording host: the raw
// image is replaced only by a completed calibration.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../processing/progress_recorder.h"
#include "calibration/calibrate_by_configuration.h"
#include "foundation/exceptions.h"
#include "image_output/tiff_writer.h"
#include "recording_operation_host.h"
#include "support/test_support.h"
#include "viewer/operations/image_operations.h"

using operations::ImageOperations;
using operations_test::Image;
using operations_test::RecordingHost;

namespace {

// Runs AdjustPixels on a small image against calibration files written to a temporary directory,
// and reads the outcome from two places: the host's event log, compared as one string, and the
// host's pixels. The fixture writes the reference images before each test; a test then writes its
// configuration, usually gives the host a copy of the raw image, and runs the operation. Where a
// true result or the order of progress reports is needed, CalibrateByConfiguration is called
// directly with the same configuration.
constexpr std::uint32_t kW = 32, kH = 24;

// Values run from base - spread to base + spread, both ends included: Noisy(100, 3, rng) gives 97
// to 103. The cast to 16 bits wraps, so that range must stay within 0 to 65535.
Image Noisy(int base, int spread, std::mt19937& rng) {
    Image im;
    im.resize(kW, kH);
    std::uniform_int_distribution<int> noise(-spread, spread);
    for (auto& v : im.data) v = static_cast<unsigned short>(base + noise(rng));
    return im;
}

std::vector<unsigned short> Pixels(const Image& image) { return {image.data.begin(), image.data.end()}; }

class AdjustPixels : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    Image raw;

    void SetUp() override {
        // The fixed seed gives each test the same images. They share one generator, so adding,
        // removing or reordering a Noisy call changes the pixels of those after it.
        std::mt19937 rng(5);
        Write("dark.tif", Noisy(100, 3, rng));
        Write("white.tif", Noisy(10000, 30, rng));
        Write("r.tif", Noisy(110, 3, rng));
        Image det = Noisy(5000, 20, rng);
        // One pixel far outside the 4980 to 5020 of the rest, so that the image is not merely
        // noise to the bad pixel detection.
        det.at(7, 7) = 60000;
        Write("det.tif", det);
        raw = Noisy(4000, 20, rng);
        raw.at(9, 9) = 0;
        raw.pixel_size_x = raw.pixel_size_y = 50;
        raw.metadata.emplace_back(0, "key", 1, "value");
    }
    void Write(const std::string& name, const Image& image) const {
        const int rect[4] = {0, 0, int(image.width), int(image.height)};
        SaveTIFF<unsigned short>(image, dir.file(name).c_str(), 0, 1, rect, nullptr, nullptr);
    }
    std::string Config(const std::string& text) const {
        // Each call overwrites the same set.txt, so the returned path stands for the last text
        // written. A test cannot hold two configurations at once.
        testing_support::WriteFile(dir.file("set.txt"), text);
        return dir.file("set.txt");
    }
    std::string FullConfig() const {
        return Config(
            "dark.tif\nwhite.tif\n$dark_frame_refresh r.tif\n$detect_bad_pixels 3 1\n$detect_bad_pixels det.tif\n"
            "$bad_pixels_high_sens_warn 100\n");
    }
};

TEST_F(AdjustPixels, EmptyPathDoesNothingNotEvenTheGuard) {
    RecordingHost host;
    // The lock is on, yet no exception is expected: the empty path has to return before the guard
    // is asked.
    host.allowed = false;
    ImageOperations(host).AdjustPixels("");
    EXPECT_EQ(host.Events(), "");
}

TEST_F(AdjustPixels, RefusedWhileImageOperationsAreLocked) {
    RecordingHost host;
    host.image = raw;
    host.allowed = false;
    try {
        ImageOperations(host).AdjustPixels(FullConfig());
        ADD_FAILURE() << "not refused";
    } catch (const ubrix::invalid_operation& e) {
        EXPECT_STREQ(e.what(), "Image operations are not allowed at the moment");
    }
    EXPECT_EQ(host.Events(), "");
}

TEST_F(AdjustPixels, EmptyImageOpensNoFileAndShowsAndTells) {
    RecordingHost host;
    // The host still has its empty image. The path names a file that does not exist, so an attempt
    // to read it would throw, as it does in the failure test with an image loaded.
    ImageOperations(host).AdjustPixels(dir.file("no such file.txt"));
    EXPECT_EQ(host.Events(), "lock, progress, sink deleted, display, notice values, unlock");
}

TEST_F(AdjustPixels, CalibratesThePixelsAndKeepsSizesAndRecords) {
    // No bad pixels: the replacement's noise would make each run differ.
    const std::string config = Config("dark.tif\nwhite.tif\n$dark_frame_refresh r.tif\n");
    // Calibrated in place: the same image serves as source and destination.
    Image expected = raw;
    CalibrateByConfiguration(expected, config.c_str(), &expected, nullptr, nullptr);
    RecordingHost host;
    host.image = raw;
    // An entry that raw lacks. The two entries counted at the end show that the run keeps the
    // records of the host's own image.
    host.image.metadata.emplace_back(0, "edited", 1, "meanwhile");
    ImageOperations(host).AdjustPixels(config);
    EXPECT_EQ(host.Events(), "lock, progress, sink deleted, display, notice values, unlock");
    EXPECT_EQ(Pixels(host.image), Pixels(expected));
    // Without this, the comparison above would also pass for a calibration that changed nothing.
    EXPECT_NE(Pixels(host.image), Pixels(raw));
    EXPECT_EQ(host.image.pixel_size_x, 50);
    EXPECT_EQ(host.image.metadata.size(), 2u);
}

// A missing file, a refusal of a detector, an unwritable map: the failure
// passes on, the image stays raw and nothing is shown or told.
TEST_F(AdjustPixels, FailuresLeaveTheImageAndUnlock) {
    // The second case gives the white image a target of 50, below the 100 of the dark frame, which
    // the detection refuses. The third puts the map in a folder that the fixture does not make.
    const struct {
        std::string config;  // "" for a missing file
        const char* message;
    } cases[] = {
        {"", ubrix::io_error_message},
        {"dark.tif 100\nwhite.tif 50\n$detect_bad_pixels 3 1\n",
         "The target grey value of the last reference image must be higher than that of the dark frame for the bad "
         "pixel detection."},
        {"dark.tif\n$detect_bad_pixels det.tif\n$save_bad_pixels_map no/map.tif\n", ubrix::io_error_message},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        RecordingHost host;
        host.image = raw;
        const std::string path = c.config.empty() ? dir.file("missing.txt") : Config(c.config);
        try {
            ImageOperations(host).AdjustPixels(path);
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& e) {
            // A configuration that cannot be read is named in the message.
            const std::string expected =
                c.config.empty() ? std::string(c.message) + ": \"" + path + "\"" : std::string(c.message);
            EXPECT_EQ(e.what(), expected);
        }
        // Neither display nor notice appears, but the progress sink is deleted and the lock
        // released before the exception reaches the caller.
        EXPECT_EQ(host.Events(), "lock, progress, sink deleted, unlock");
        EXPECT_EQ(Pixels(host.image), Pixels(raw));
    }
}

// Whatever step is stopped, the raw image stays; the image is shown and the
// notice runs all the same.
TEST_F(AdjustPixels, InterruptionAtAnyStepLeavesTheRawImage) {
    // A null config stands for FullConfig. The last stage needs a configuration of its own, with a
    // single reference image.
    const struct {
        const char* config;
        const char* stage;
    } cases[] = {
        {nullptr, "Estimating reference grey values"},
        {nullptr, "(detecting bad pixels per gain analysis)"},
        {nullptr, "(detecting bad pixels per calibration)"},
        {nullptr, "(adjusting grey values)"},
        {nullptr, "(detecting pixel leakage risks)"},
        {nullptr, "(correcting bad pixels)"},
        {"dark.tif\n$detect_bad_pixels det.tif\n", "with a single reference image (offset correction)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        const std::string config = c.config ? Config(c.config) : FullConfig();
        // The number of reports before the stage, from an uninterrupted run.
        ProgressRecorder full;
        Image calibrated = raw;
        CalibrateByConfiguration(calibrated, config.c_str(), &calibrated, &full, nullptr);
        int before = 0;
        bool found = false;
        for (const auto& e : full.events) {
            // Restarts are left out because the count is later compared with the host's report
            // number.
            if (e.kind == ProgressRecorder::Kind::restart) continue;
            if ((e.line2.empty() ? e.line1 : e.line2) == c.stage) {
                found = true;
                break;
            }
            ++before;
        }
        // If a stage text changed, the count would cover the whole run and nothing would be
        // interrupted; stopping here makes that visible.
        ASSERT_TRUE(found);

        RecordingHost host;
        host.image = raw;
        // Reports are numbered from 1. If the stage first shows in the fifth report, before is 4:
        // reports 1 to 4 go on and the fifth and later ones ask to stop.
        host.on_report = [before](int n) { return n <= before; };  // the stop persists
        ImageOperations(host).AdjustPixels(config);
        EXPECT_EQ(Pixels(host.image), Pixels(raw));
        EXPECT_EQ(host.Events(), "lock, progress, sink deleted, display, notice values, unlock");
    }
}

TEST_F(AdjustPixels, RemoteImageOperationDuringAReportIsRefused) {
    RecordingHost host;
    host.image = raw;
    int refused = 0;
    host.on_report = [&](int) {
        try {
            // A second ImageOperations on the same host must be refused too, so the lock has to be
            // kept by the host and not by the object that took it.
            ImageOperations(host).Rotate180();
        } catch (const ubrix::invalid_operation&) {
            ++refused;
        }
        return true;
    };
    ImageOperations(host).AdjustPixels(FullConfig());
    // One refusal for each report: the lock holds throughout the computation, not just at its
    // start.
    EXPECT_EQ(refused, host.reports);
    EXPECT_GT(refused, 0);
    EXPECT_NE(Pixels(host.image), Pixels(raw));
}

TEST_F(AdjustPixels, MessagesOfTheRunReachTheHost) {
    RecordingHost host;
    host.image = raw;
    // An unknown key and a command without arguments are told to the host while the sink exists,
    // and the run still completes with display and notice.
    ImageOperations(host).AdjustPixels(Config("dark.tif\n$bogus\n$detect_bad_pixels\n"));
    EXPECT_EQ(host.Events(),
              "lock, progress, warning Unknown key is found in the configuration file (and will be ignored).\nPlease "
              "check propper spelling.  The string caused this warning is:\n\n$bogus\n, error Failed to read "
              "arguments of the \"detect_bad_pixels\" command., sink deleted, display, notice values, unlock");
}

}  // namespace
