/*
 * Tests the parser of the calibration configuration text, the reader that loads such a text from a
 * path, and the two functions that derive a folder and a reference path from names. One table
 * pairs each text with the changes it makes to a default CalibrationConfig and the messages it
 * raises. RunParseTable walks that table, and two tests call it, one of them under a locale with a
 * decimal comma. The reader and name tests use real files in a temporary directory, because their
 * results depend on what exists on disk.
 */
#include "calibration/calibration_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "calibration_fixtures.h"
#include "foundation/exceptions.h"
#include "support/test_support.h"

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of CalibrationConfig; inside the anonymous namespace below it would not be found and failures
// would lose this readable form.
void PrintTo(const CalibrationConfig& c, std::ostream* os) {
    *os << "{refs";
    // The quotes make empty names and stray blanks or carriage returns visible in a failure text.
    for (std::size_t i = 0; i < c.reference_files.size(); ++i) *os << " '" << c.reference_files[i] << "'";
    *os << " targets";
    for (float t : c.target_grey_values) *os << " " << t;
    *os << " refresh '" << c.refresh_file << "' map '" << c.bad_pixel_map_file << "' gain " << c.gain_analysis << " "
        << c.gain_sigma_factor << " " << c.local_sigma_factor << " detections";
    for (const std::string& d : c.detection_files) *os << " '" << d << "'";
    *os << " threshold " << c.detection_threshold << " save '" << c.save_map_file << "' leakage " << c.map_leakage
        << " share " << c.warning_share << " black " << c.adjust_black << " 2d " << c.use_2d_order << "}";
}

namespace {

using calibration_test::RecordingMessages;
using Message = RecordingMessages::Message;

// Compared character by character together with the quoted line that follows it, so the spelling
// and the double blank must match the parser's text exactly.
const std::string kUnknownKey =
    "Unknown key is found in the configuration file (and will be ignored).\nPlease check propper spelling.  The string "
    "caused this warning is:\n\n";
const char* const kDetectArguments = "Failed to read arguments of the \"detect_bad_pixels\" command.";

// One row of the table. An empty message list is a check too: the text must then raise no message
// at all.
struct ParseCase {
    std::string text;
    std::function<void(CalibrationConfig&)> expect;  // applied to the defaults
    std::vector<Message> messages;
};

// The rows are built anew on each call. The lambda of the long line captures its string by copy,
// since it runs after this function has returned.
std::vector<ParseCase> ParseCases() {
    const std::string long_name(300, 'n');
    // The first argument decides how a detection line is read: 3 1.5 sets the two sigma factors,
    // while 0 1 names a file "0" with a threshold of 1 percent, 0.01.
    return {
        // Reference lines: a token and an optional number, -1 when there is none.
        {"dark.tif\n", [](auto& c) { c.reference_files = {"dark.tif"}; c.target_grey_values = {-1}; }, {}},
        {"dark.tif 0\nwhite.tif 30000.5\n",
         [](auto& c) { c.reference_files = {"dark.tif", "white.tif"}; c.target_grey_values = {0, 30000.5f}; }, {}},
        {"a.tif -5\nb.tif 70000\nc.tif x12\nd.tif\t12",
         [](auto& c) {
             // Numbers are taken without a range check, so -5 and 70000 stay. The token x12 is no
             // number and gives -1, and a tab separates like a blank.
             c.reference_files = {"a.tif", "b.tif", "c.tif", "d.tif"};
             c.target_grey_values = {-5, 70000, -1, 12};
         },
         {}},
        // Classified by the first character only: a blank before '#' makes a reference named '#'.
        {"  #\n# comment\n\n   \n", [](auto& c) { c.reference_files = {"#"}; c.target_grey_values = {-1}; }, {}},
        // Keys are prefixes; their arguments follow the key directly.
        {"$adjust_blackness\n", [](auto& c) { c.adjust_black = true; }, {}},
        {"$dark_frame_refreshr.tif\n$bad_pixels_map  m.tif extra\n",
         [](auto& c) { c.refresh_file = "r.tif"; c.bad_pixel_map_file = "m.tif"; }, {}},
        {"$dark_frame_refresh a.tif\n$dark_frame_refresh b.tif\n$dark_frame_refresh\n",
         [](auto& c) { c.refresh_file = "b.tif"; }, {}},
        {"$save_bad_pixels_map out.tif\n$ignore_pixel_leakage now\n$use_2d_order please\n",
         [](auto& c) { c.save_map_file = "out.tif"; c.map_leakage = false; c.use_2d_order = true; }, {}},
        // Unknown keys quote the whole line with its '$'.
        {"$ adjust_black\n$Adjust_black\n$\n", [](auto&) {},
         {{'W', kUnknownKey + "$ adjust_black\n"}, {'W', kUnknownKey + "$Adjust_black\n"}, {'W', kUnknownKey + "$\n"}}},
        // The four forms of a detection line.
        {"$detect_bad_pixels 3 1.5\n",
         [](auto& c) { c.gain_analysis = true; c.gain_sigma_factor = 3; c.local_sigma_factor = 1.5f; }, {}},
        {"$detect_bad_pixels 0 1\n", [](auto& c) { c.detection_files = {"0"}; c.detection_threshold = 0.01f; }, {}},
        {"$detect_bad_pixels 5\n", [](auto& c) { c.detection_files = {"5"}; }, {}},
        {"$detect_bad_pixels\n$detect_bad_pixels   \n", [](auto&) {}, {{'E', kDetectArguments}, {'E', kDetectArguments}}},
        {"$detect_bad_pixels det1.tif 2\n$detect_bad_pixels det2.tif\n$detect_bad_pixels det3.tif -4\n",
         [](auto& c) {
             // Files add up over the lines, but the threshold changes only with a usable number:
             // det1 sets 2 percent, and neither the missing number of det2 nor the -4 of det3
             // replaces it.
             c.detection_files = {"det1.tif", "det2.tif", "det3.tif"};
             c.detection_threshold = float(2 * 0.01);
         },
         {}},
        // A ',' is no decimal separator in the file, whatever the locale.
        {"$detect_bad_pixels 1,5 2\n",
         [](auto& c) { c.detection_files = {"1,5"}; c.detection_threshold = float(2 * 0.01); }, {}},
        // The warning share: only a number above 0 counts.
        {"$bad_pixels_high_sens_warn 0\n$bad_pixels_high_sens_warn -2\n$bad_pixels_high_sens_warn x\n", [](auto&) {},
         {}},
        {"$bad_pixels_high_sens_warn 2.5\n", [](auto& c) { c.warning_share = float(2.5 * 0.01); }, {}},
        // Whole lines: a long line is one reference; CR LF ends a line like LF.
        {long_name + " 7\n", [=](auto& c) { c.reference_files = {long_name}; c.target_grey_values = {7}; }, {}},
        {"dark.tif 100\r\nwhite.tif\r\n$unknown\r\n$use_2d_order\r\n",
         [](auto& c) {
             // The carriage return must not end up in a name or in the quoted text of the warning,
             // nor keep the last key from being recognised.
             c.reference_files = {"dark.tif", "white.tif"};
             c.target_grey_values = {100, -1};
             c.use_2d_order = true;
         },
         {{'W', kUnknownKey + "$unknown\n"}}},
    };
}

void RunParseTable() {
    for (const ParseCase& pc : ParseCases()) {
        // Puts the text of the row into each failure, as the rows have no names.
        SCOPED_TRACE(pc.text);
        // A fresh recorder per row keeps the messages of one text out of the next comparison.
        RecordingMessages messages;
        const CalibrationConfig got = ParseCalibrationConfig(pc.text, &messages);
        // Starting from the defaults means that fields the row does not mention are compared as
        // well.
        CalibrationConfig want;
        pc.expect(want);
        EXPECT_EQ(got, want);
        EXPECT_EQ(messages.messages, pc.messages);
    }
}

TEST(CalibrationConfigReader, ReadsTheLinesOfTheTable) { RunParseTable(); }

// A conversion that followed the locale would stop at the point in 30000.5 and would read 1,5 as a
// number, turning the file name of that row into a sigma factor.
TEST(CalibrationConfigReader, ReadsNumbersInTheCLocaleUnderACommaLocale) {
    testing_support::LocaleCase comma(',');
    if (!comma.have_locale()) GTEST_SKIP() << "de_DE locale missing";
    RunParseTable();
}

TEST(CalibrationConfigReader, FileThatCannotBeReadIsAnIoError) {
    testing_support::TempDir dir;
    // The second path is a directory. On Linux it can be opened for reading and fails only at the
    // read, so both steps have to be checked for errors.
    for (const std::string& path : {dir.file("missing.txt"), dir.path().string()}) {
        try {
            ReadCalibrationConfig(path.c_str(), nullptr);
            ADD_FAILURE() << path;
        } catch (const ubrix::io_error& e) {
            EXPECT_STREQ(e.what(), ubrix::io_error_message);
        }
    }
    testing_support::WriteFile(dir.file("set.txt"), "dark.tif 12\n$use_2d_order");
    const CalibrationConfig c = ReadCalibrationConfig(dir.file("set.txt").c_str(), nullptr);
    EXPECT_EQ(c.reference_files, std::vector<std::string>{"dark.tif"});
    EXPECT_TRUE(c.use_2d_order);  // the last line needs no line end
}

TEST(CalibrationConfigNames, FolderAndNameRules) {
    // The last separator of either kind ends the folder and stays part of it; a path without one
    // gives an empty folder.
    const struct {
        const char* path;
        const char* folder;
    } folders[] = {
        {"/cal/set.txt", "/cal/"},   {"C:\\cal\\set.txt", "C:\\cal\\"}, {"set.txt", ""},
        {"/a\\b/c.txt", "/a\\b/"},   {"/a/b\\c.txt", "/a/b\\"},        {"\\set.txt", "\\"},
    };
    for (const auto& f : folders) EXPECT_EQ(ConfigurationFolder(f.path), f.folder) << f.path;

    testing_support::TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    testing_support::WriteFile(dir.file("sub/dark.tif"), "x");
    // On a POSIX file system the backslash is an ordinary character, so this creates one file
    // directly in the directory.
    testing_support::WriteFile(dir.file("odd\\name.tif"), "x");
    // The folder carries its closing slash, in the form ConfigurationFolder returns.
    const std::string folder = dir.path().string() + "/";
    // Backslashes become slashes unless the name exists as written. A drive letter does not make a
    // name absolute here: it is still appended to the folder.
    const struct {
        std::string folder, name, found;
    } names[] = {
        {"/cal/", "dark.tif", "/cal/dark.tif"},
        {"", "dark.tif", "dark.tif"},
        {"/cal/", "/data/dark.tif", "/data/dark.tif"},  // absolute: as it stands
        {folder, "sub\\dark.tif", folder + "sub/dark.tif"},
        {folder, "odd\\name.tif", folder + "odd\\name.tif"},  // found as written
        {"/cal/", "C:\\other\\dark.tif", "/cal/C:/other/dark.tif"},
    };
    for (const auto& n : names) EXPECT_EQ(ConfigurationFileName(n.folder, n.name), n.found) << n.name;
}

}  // namespace
