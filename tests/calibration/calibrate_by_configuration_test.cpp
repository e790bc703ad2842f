/*
 * Runs whole calibrations from a configuration text and checks the image, the messages, the saved
 * bad pixel map and the progress reports they leave. The fixture writes small synthetic images and
 * set.txt into one temporary folder, then calls CalibrateByConfiguration mostly with the same
 * image as source and destination. Flat images make the results exact: 1100 over a dark frame of
 * 100 must give 1000. A second fixture adds noisy references, so that a run passes through the
 * estimating, detecting, adjusting and replacing stages and can be stopped at each.
 */
#include "calibration/calibrate_by_configuration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "../processing/progress_recorder.h"
#include "calibration_fixtures.h"
#include "foundation/exceptions.h"
#include "image_input/load_image.h"
#include "image_output/tiff_writer.h"
#include "processing/bad_pixels.h"
#include "support/test_support.h"

using namespace calibration_test;

namespace {

// The sides differ, so a mix-up of width and height would show; together they give 768 pixels, the
// base of the shares below.
constexpr std::uint32_t kW = 32, kH = 24;

// A copy in a plain vector, so that EXPECT_EQ compares whole images at once and the values outlive
// a later change of the image.
std::vector<unsigned short> Pixels(const Image& image) { return {image.data.begin(), image.data.end()}; }

// Serves both the 16-bit images and the 8-bit bad pixel maps; the pixel type of the file follows
// from T.
template <class T>
void WriteImage(const std::string& path, const ip::RasterImage<T>& image) {
    const int rect[4] = {0, 0, int(image.width), int(image.height)};
    SaveTIFF<T>(image, path.c_str(), 0, 1, rect, nullptr, nullptr);
}

// One in nine pixels, spread so that no 9 x 9 window has many of them.
bool Defect(std::uint32_t x, std::uint32_t y) { return (x * 7 + y * 3) % 9 == 0; }

// A flat exposure of 1100 over a dark frame of 100, its defects at 2000.
Image DefectExposure() {
    // After the dark frame of 100 is taken off, good pixels stand at 1000 and defects at 1900, so
    // a defect left unreplaced cannot be mistaken for a good pixel.
    Image im = Filled(kW, kH, 1100);
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x)
            if (Defect(x, y)) im.at(x, y) = 2000;
    return im;
}

// Each row has one residue of x modulo 9 that is a defect, which gives 4, 3 and 4 defects in rows
// 0, 1 and 2 and repeats every three rows: 11 * 8 = 88 of 768 pixels, or 11.46 %.
std::uint64_t DefectCount() {
    std::uint64_t n = 0;
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x) n += Defect(x, y);
    return n;
}

// GoogleTest builds the fixture anew for each test, so folder and messages start fresh there.
// Within one test they are shared: a loop over cases has to clear or overwrite what the case
// before it left.
class CalibrateByConfigurationTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    RecordingMessages messages;

    std::string Path(const std::string& name) const { return dir.file(name); }
    // Every configuration goes to the same set.txt, replacing the last one. The bare file names in
    // it are looked up in its folder, where Path puts the images.
    void Config(const std::string& text) const { testing_support::WriteFile(Path("set.txt"), text); }
    // Whether the run went to its end.
    bool Run(const Image& source, Image* destination, ubrix::ProgressInterface* progress = nullptr) {
        return CalibrateByConfiguration(source, Path("set.txt").c_str(), destination, progress, &messages);
    }
    // The message of the exception a run throws ("" when none).
    std::string Refusal(const Image& source, Image* destination) {
        // The run's own result is dropped here: a run that was stopped and one that ended both
        // give "", and only an exception gives a text to compare.
        try {
            Run(source, destination);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(CalibrateByConfigurationTest, ImageWithoutPixelsOpensNothing) {
    Image empty;
    // Filled with pixels, a pixel size and metadata beforehand, so the checks below show that the
    // run resets all of them and does not merely leave an empty destination empty.
    Image destination = Filled(3, 2, 7);
    destination.pixel_size_x = 5;
    destination.metadata.emplace_back(0, "k", 1, "v");
    // No configuration file exists at all.
    EXPECT_TRUE(Run(empty, &destination));
    EXPECT_TRUE(destination.empty());
    EXPECT_EQ(destination.pixel_size_x, 0);
    EXPECT_TRUE(destination.metadata.empty());
    EXPECT_FALSE(CalibrateByConfiguration(Filled(2, 2, 1), nullptr, &destination, nullptr, nullptr));  // null path: nothing
}

TEST_F(CalibrateByConfigurationTest, OffsetCorrectionFromTheFolderOfTheFile) {
    WriteImage(Path("dark.tif"), Filled(kW, kH, 100));
    Config("dark.tif 0\n");
    Image image = Filled(kW, kH, 1100);
    // Darker than the dark frame: 50 - 100 must stop at 0, where unsigned 16-bit arithmetic would
    // wrap round to 65486.
    image.at(3, 4) = 50;
    image.pixel_size_x = 12;
    Run(image, &image);
    EXPECT_EQ(image.at(0, 0), 1000);
    EXPECT_EQ(image.at(3, 4), 0);
    EXPECT_EQ(image.pixel_size_x, 12);  // in place: the pixel sizes stay
    EXPECT_TRUE(messages.messages.empty());
}

// Detection by calibration images finds the defects; the map is saved before
// leakage mapping, the share warning names the configured share, and the
// replacement leaves a flat image.
TEST_F(CalibrateByConfigurationTest, DetectedMapIsSavedWarnedOfAndReplaced) {
    WriteImage(Path("dark.tif"), Filled(kW, kH, 100));
    WriteImage(Path("det.tif"), DefectExposure());
    // The share of defects is 88 / 768 = 11.46 %. It exceeds the 10.0 that holds when no line sets
    // a threshold, and the 2.5 of the second case, but not the 12 of the third.
    const struct {
        const char* share_line;
        const char* warning;  // "" for none
    } cases[] = {
        {"", "10.0"},
        {"$bad_pixels_high_sens_warn 2.5\n", "2.5"},
        {"$bad_pixels_high_sens_warn 12\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share_line);
        // The recorder lives as long as the test, and the message list is compared as a whole
        // below, so the previous case's warning must go first.
        messages.messages.clear();
        // Without this a run that saved nothing would pass on the map left by the case before.
        std::filesystem::remove(Path("map.tif"));
        Config(std::string("dark.tif 0\n$detect_bad_pixels det.tif\n$save_bad_pixels_map map.tif\n") + c.share_line);
        Image image = DefectExposure();
        Run(image, &image);

        BadPixelMap saved;
        LoadImage<unsigned char>(Path("map.tif").c_str(), &saved, nullptr);
        ASSERT_EQ(saved.width, kW);
        ASSERT_EQ(saved.height, kH);
        std::uint64_t marked = 0;
        for (std::uint32_t y = 0; y < kH; ++y)
            for (std::uint32_t x = 0; x < kW; ++x) {
                // Detection by a calibration image marks with 2. Good pixels must be 0, so a false
                // find fails as surely as a missed defect.
                EXPECT_EQ(saved.at(x, y), Defect(x, y) ? 2 : 0) << x << "," << y;
                marked += saved.at(x, y) != 0;
            }
        EXPECT_EQ(marked, DefectCount());
        // Guards the cases above: if the size or the defect pattern changes, the share must still
        // lie between the thresholds of 10 and 12.
        EXPECT_GT(double(marked) / (kW * kH), 0.11);

        // Good pixels come to 1100 - 100 = 1000, and the defects, at 1900 before replacement, must
        // match them. ASSERT ends the test at the first wrong pixel and so avoids hundreds of
        // failure lines.
        for (const unsigned short v : image.data) ASSERT_EQ(v, 1000);
        std::vector<RecordingMessages::Message> want;
        // An empty warning text leaves the wanted list empty, so the third case also fails on any
        // message at all.
        if (*c.warning)
            want.push_back({'W', std::string("The percentage of bad pixels detected in the image exceeds ") +
                                     c.warning +
                                     "%.\nYou may want to reduce the sensetivity of bad pixels detectors or change the "
                                     "warning threshold in the calibration configuration file."});
        EXPECT_EQ(messages.messages, want);
    }
}

TEST_F(CalibrateByConfigurationTest, SharesWarningInTheCLocaleUnderACommaLocale) {
    // With a decimal comma, number reading that follows the locale would stop at the point and
    // take 2.5 for 2, and printing that follows it would write a comma. The text looked for below
    // catches both.
    testing_support::LocaleCase comma(',');
    if (!comma.have_locale()) GTEST_SKIP() << "de_DE locale missing";
    WriteImage(Path("dark.tif"), Filled(kW, kH, 100));
    WriteImage(Path("det.tif"), DefectExposure());
    Config("dark.tif 0\n$detect_bad_pixels det.tif 0.5\n$bad_pixels_high_sens_warn 2.5\n");
    Image image = DefectExposure();
    Run(image, &image);
    // Must hold before the first message is read by index.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].text.find("exceeds 2.5%."), std::string::npos) << messages.messages[0].text;
}

// A given map is used as it is: the detection lines would fail (a missing
// image), and nothing is saved or warned of although 11 % are marked.
TEST_F(CalibrateByConfigurationTest, GivenMapTakesThePlaceOfDetection) {
    WriteImage(Path("dark.tif"), Filled(kW, kH, 100));
    BadPixelMap map;
    map.resize(kW, kH);
    // Marked with 3, where detection writes 2; the defects are the same pixels as in the exposure,
    // so replacing them from this map alone gives a flat image.
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x) map.at(x, y) = Defect(x, y) ? 3 : 0;
    WriteImage(Path("given.tif"), map);
    Config(
        "dark.tif 0\n$bad_pixels_map given.tif\n$detect_bad_pixels missing.tif\n$detect_bad_pixels 3 1\n"
        "$save_bad_pixels_map out.tif\n");
    Image image = DefectExposure();
    Run(image, &image);
    EXPECT_FALSE(std::filesystem::exists(Path("out.tif")));
    EXPECT_TRUE(messages.messages.empty());
    for (const unsigned short v : image.data) ASSERT_EQ(v, 1000);
}

TEST_F(CalibrateByConfigurationTest, GivenMapOfAnotherSizeSkipsLeakageAndReplacement) {
    WriteImage(Path("dark.tif"), Filled(kW, kH, 100));
    BadPixelMap map;
    map.resize(kW + 1, kH);
    // Every pixel is marked, in a map one column too wide.
    for (auto& c : map.data) c = 2;
    WriteImage(Path("given.tif"), map);
    Config("dark.tif 0\n$bad_pixels_map given.tif\n");
    Image image = Filled(kW, kH, 1100);
    EXPECT_TRUE(Run(image, &image));  // a skipped step is no stop
    EXPECT_EQ(image.at(5, 5), 1000);  // calibrated all the same
    // Leakage mapping and replacement each check the size for themselves and report on their own,
    // in the order they run.
    const std::vector<RecordingMessages::Message> want = {
        {'E', "Dimentions of the bad pixel map do not match image size.  Bad pixel leakage mapping is skipped."},
        {'E', "Dimentions of the bad pixel map do not match image size.  Bad pixels correction is skipped."}};
    EXPECT_EQ(messages.messages, want);
}

TEST_F(CalibrateByConfigurationTest, ArgumentErrorAndUnknownKeyLetTheRunGoOn) {
    WriteImage(Path("dark.tif"), Filled(kW, kH, 100));
    // The first bad line lacks its arguments and gives an error, the second has an unknown key and
    // gives a warning. Neither throws, and 400 - 100 = 300 shows that the correction still ran.
    Config("dark.tif 0\n$detect_bad_pixels\n$bogus 1\n");
    Image image = Filled(kW, kH, 400);
    Run(image, &image);
    EXPECT_EQ(image.at(0, 0), 300);
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].kind, 'E');
    EXPECT_EQ(messages.messages[1].kind, 'W');
}

// Missing references and images of another size are refused as soon as the
// images are loaded, before a detector could meet them.
TEST_F(CalibrateByConfigurationTest, ReferenceSetIsCheckedBeforeAnyDetector) {
    WriteImage(Path("dark.tif"), Filled(kW, kH, 100));
    WriteImage(Path("small.tif"), Filled(16, 16, 100));
    // The first case also names a detection image that does not exist: if it were opened before
    // the references are checked, the refusal would be a file error instead of this text.
    const struct {
        const char* config;
        const char* refusal;
    } cases[] = {
        {"$detect_bad_pixels 3 1\n$detect_bad_pixels missing.tif\n",
         "No sufficient reference images provided\n(at least dark frame image is necessary)"},
        {"small.tif\n$detect_bad_pixels 3 1\n",
         "At least one of reference images has dimensions different than the source image"},
        {"dark.tif\n$dark_frame_refresh small.tif\n$detect_bad_pixels dark.tif\n",
         "Dark frame refresh image has dimensions different than the source image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        Config(c.config);
        const Image raw = Filled(kW, kH, 1100);
        // The run works in place, so a separate raw copy is needed to show that a refusal leaves
        // the pixels alone.
        Image image = raw;
        EXPECT_EQ(Refusal(image, &image), c.refusal);
        EXPECT_EQ(Pixels(image), Pixels(raw));
    }
}

TEST_F(CalibrateByConfigurationTest, MapIsNeverSavedOverAnInput) {
    WriteImage(Path("dark.tif"), Filled(kW, kH, 100));
    WriteImage(Path("r.tif"), Filled(kW, kH, 100));
    WriteImage(Path("det.tif"), DefectExposure());
    // The folder has to exist for sub/../dark.tif to lead anywhere on a POSIX file system.
    std::filesystem::create_directory(Path("sub"));
    std::filesystem::create_symlink(Path("r.tif"), Path("link.tif"));
    // The same file is reached by its plain name, by a detour through a folder and by a symbolic
    // link, so comparing names as text would not find them all. The refusal names the input as the
    // configuration leads to it, not the name given for saving.
    const struct {
        const char* save;
        std::string input;
    } cases[] = {
        {"set.txt", Path("set.txt")},
        {"sub/../dark.tif", Path("dark.tif")},
        {"link.tif", Path("r.tif")},
        {"det.tif", Path("det.tif")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save);
        // The missing reference shows that nothing was loaded before the refusal.
        const std::string text = std::string("dark.tif 0\nmissing.tif\n$dark_frame_refresh r.tif\n") +
                                 "$detect_bad_pixels det.tif\n$save_bad_pixels_map " + c.save + "\n";
        Config(text);
        Image image = Filled(kW, kH, 1100);
        EXPECT_EQ(Refusal(image, &image),
                  "The bad pixel map would overwrite " + c.input + ", an input file of this calibration.");
        // The first case aims the map at the configuration itself, so its text is compared to the
        // last character.
        EXPECT_EQ(testing_support::ReadFile(Path("set.txt")), text);
        EXPECT_EQ(image.at(0, 0), 1100);
    }
}

TEST_F(CalibrateByConfigurationTest, FailuresOfFilesPassOnWithTheImageUnchanged) {
    WriteImage(Path("dark.tif"), Filled(kW, kH, 100));
    WriteImage(Path("det.tif"), DefectExposure());
    testing_support::WriteFile(Path("junk.tif"), "not an image at all, just some text");
    // One image goes through all the failing runs below, so the single comparison at the end
    // covers every one of them.
    Image image = Filled(kW, kH, 1100);

    // Nothing has written set.txt yet in this test; remove then just returns false, and the run
    // meets a missing configuration.
    std::filesystem::remove(Path("set.txt"));
    EXPECT_THROW(Run(image, &image), ubrix::io_error);
    Config("dark.tif\njunk.tif\n");
    EXPECT_EQ(Refusal(image, &image), "Unsupported image format.");
    Config("dark.tif\n$dark_frame_refresh gone.tif\n");
    EXPECT_THROW(Run(image, &image), ubrix::io_error);
    // Here references and detection succeed and only the saving fails. The image is still
    // unchanged afterwards, so the map has to be written before the corrected pixels reach the
    // destination.
    Config("dark.tif 0\n$detect_bad_pixels det.tif\n$save_bad_pixels_map nofolder/map.tif\n");
    EXPECT_THROW(Run(image, &image), ubrix::io_error);
    EXPECT_EQ(Pixels(image), Pixels(Filled(kW, kH, 1100)));
}

// A file that cannot be read is named after the standard text: the
// configuration itself or whichever file it names.
TEST_F(CalibrateByConfigurationTest, AMissingFileIsNamedInTheMessage) {
    WriteImage(Path("dark.tif"), Filled(kW, kH, 100));
    const struct {
        const char* name;
        const char* config;  // none: the configuration itself is missing
        const char* missing;
    } cases[] = {
        {"the configuration", nullptr, "set.txt"},
        {"a reference", "dark.tif 0\ngone.tif 1000\n", "gone.tif"},
        {"the first reference", "gone.tif 0\ndark.tif 1000\n", "gone.tif"},
        {"the refresh image", "dark.tif\n$dark_frame_refresh gone.tif\n", "gone.tif"},
        {"the bad pixel map", "dark.tif 0\n$bad_pixels_map gone.tif\n", "gone.tif"},
        {"a detection image", "dark.tif 0\n$detect_bad_pixels gone.tif\n", "gone.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.config) {
            Config(c.config);
        } else {
            std::filesystem::remove(Path("set.txt"));
        }
        Image image = Filled(kW, kH, 1100);
        try {
            Run(image, &image);
            // Reached only when the run returns without throwing; an exception of another type
            // passes the catch and fails the test by itself.
            ADD_FAILURE() << "no failure";
        } catch (const ubrix::io_error& e) {
            // The message carries the full path, though the configuration gives only the bare
            // name.
            EXPECT_EQ(e.what(), std::string(ubrix::io_error_message) + ": \"" + Path(c.missing) + "\"");
        }
        EXPECT_EQ(Pixels(image), Pixels(Filled(kW, kH, 1100)));
    }
}

// The key of a report: its second line, or its first when that is empty.
std::string Stage(const ProgressRecorder::Event& e) { return e.line2.empty() ? e.line1 : e.line2; }

// Prepares a configuration that sets every stage in motion, for tests of the order of the reports
// and of stops between them.
class CalibrateByConfigurationStages : public CalibrateByConfigurationTest {
protected:
    Image source;
    void SetUp() override {
        // A fixed seed makes the images the same in each run. They all draw from this one
        // generator in turn, so adding or moving a Noisy call changes the images after it.
        std::mt19937 rng(11);
        WriteImage(Path("dark.tif"), Noisy(kW, kH, 100, 3, rng));
        WriteImage(Path("white.tif"), Noisy(kW, kH, 10000, 30, rng));
        WriteImage(Path("r.tif"), Noisy(kW, kH, 110, 3, rng));
        Image det = Noisy(kW, kH, 5000, 20, rng);
        // One far too bright pixel gives the detection image something to find.
        det.at(7, 7) = 60000;
        WriteImage(Path("det.tif"), det);
        source = Noisy(kW, kH, 4000, 20, rng);
        source.at(9, 9) = 0;
        // The reference lines carry no grey values, so the run begins by estimating them. The two
        // detection lines take the two kinds of detector, one with numbers and one with an image.
        Config("dark.tif\nwhite.tif\n$dark_frame_refresh r.tif\n$detect_bad_pixels 3 1\n$detect_bad_pixels det.tif\n");
    }
};

TEST_F(CalibrateByConfigurationStages, StepsReportInTheirOrder) {
    ProgressRecorder progress;
    Image image = source;
    EXPECT_TRUE(Run(image, &image, &progress));
    std::vector<std::string> stages;
    // Restarts are skipped and neighbouring reports of one stage fold into a single entry, so A A
    // B B becomes A B. A stage that came back later would be listed again and fail the comparison.
    for (const auto& e : progress.events)
        if (e.kind != ProgressRecorder::Kind::restart && (stages.empty() || stages.back() != Stage(e)))
            stages.push_back(Stage(e));
    const std::vector<std::string> want = {
        "Estimating reference grey values",       "(detecting bad pixels per gain analysis)",
        "(detecting bad pixels per calibration)", "(adjusting grey values)",
        "(detecting pixel leakage risks)",        "(correcting bad pixels)"};
    EXPECT_EQ(stages, want);
    EXPECT_NE(Pixels(image), Pixels(source));
}

// What a stop at the first report of each step leaves in the destination.
TEST_F(CalibrateByConfigurationStages, InterruptionAtEachStep) {
    // An uninterrupted run records where each stage first reports; the stopped runs below rely on
    // the same source and files giving the same reports up to that point.
    ProgressRecorder full;
    Image calibrated = source;
    Run(calibrated, &calibrated, &full);
    enum Leaves { Empty, Unchanged, Calibrated };
    // A stop while estimating or adjusting empties the destination, a stop while detecting leaves
    // it as it was, and once the grey values are adjusted the calibrated image stays.
    const struct {
        const char* stage;
        Leaves leaves;
    } cases[] = {
        {"Estimating reference grey values", Empty},
        {"(detecting bad pixels per gain analysis)", Unchanged},
        {"(detecting bad pixels per calibration)", Unchanged},
        {"(adjusting grey values)", Empty},
        {"(detecting pixel leakage risks)", Calibrated},
        {"(correcting bad pixels)", Calibrated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        // index walks over all events, while reports counts only those that are not restarts. With
        // three reports before the stage, reports ends at 3, which names the fourth report since
        // the count starts at 0.
        std::size_t index = 0, reports = 0;
        for (; index < full.events.size(); ++index) {
            if (full.events[index].kind == ProgressRecorder::Kind::restart) continue;
            if (Stage(full.events[index]) == c.stage) break;
            ++reports;
        }
        // A stage that was never reported leaves index at the end of the list; going on would stop
        // the run at no report.
        ASSERT_LT(index, full.events.size());
        ProgressRecorder progress;
        progress.stop_at_report = reports;
        // A fresh copy for each case, because the run overwrites or empties it in place.
        Image image = source;
        EXPECT_FALSE(Run(image, &image, &progress)) << "a stop is told, also where the steps run on";
        // Nothing reports after the stop but the steps that still run.
        switch (c.leaves) {
            case Empty: EXPECT_TRUE(image.empty()); break;
            case Unchanged: EXPECT_EQ(Pixels(image), Pixels(source)); break;
            case Calibrated:
                ASSERT_EQ(image.width, kW);
                EXPECT_NE(Pixels(image), Pixels(source));
                break;
        }
    }
}

TEST_F(CalibrateByConfigurationTest, StoppedOffsetCorrectionKeepsItsRows) {
    WriteImage(Path("dark.tif"), Filled(kW, kH, 100));
    Config("dark.tif 0\n");
    ProgressRecorder progress;
    // The count starts at 0 and each row reports once, so the stop comes at row 2: rows 0 to 2 are
    // already corrected to 1000 and rows 3 to 23 keep 1100. Unlike a stop while adjusting grey
    // values, this one keeps the partly corrected image.
    progress.stop_at_report = 2;
    Image image = Filled(kW, kH, 1100);
    EXPECT_FALSE(Run(image, &image, &progress));
    for (std::uint32_t y = 0; y < kH; ++y) EXPECT_EQ(image.at(0, y), y <= 2 ? 1000 : 1100) << y;
}

}  // namespace
