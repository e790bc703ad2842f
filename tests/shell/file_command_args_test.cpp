// The argument rules of the file, image, LUT, calibration and pixel-arithmetic
// commands: format words, calibration values, operand kinds.
#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

#include "shell/file_command_args.h"
#include "shell/pixel_operation_words.h"

using namespace file_commands;

namespace {

// Returns the text of the std::invalid_argument that f throws, or an empty string when f returns
// normally, so a missing refusal shows up as a text mismatch. Other exception types pass through
// and fail the calling test.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(FileCommandArgs, SaveFormatWords) {
    // Code 0 stands for a word that is not known. Words are matched exactly, so TIFF is refused
    // although tiff is taken, and bmp needs one of its three longer forms.
    const struct {
        const char* word;
        int code;
    } table[] = {{"tiff", 1}, {"tif", 1}, {"lzwtiff", 2}, {"lzwtif", 2}, {"vff", 3}, {"dba", 5}, {"im", 5},
                 {"lmg", 7}, {"bmp_discard_higher_byte", 8}, {"bmp_discard_lower_byte", 9},
                 {"bmp_use_actual_lookup", 10}, {"TIFF", 0}, {"bmp", 0}, {"jpg", 0}};
    for (const auto& row : table) EXPECT_EQ(ImageFormatCode(row.word), row.code) << row.word;

    // The quotes let the name contain a blank and are removed from the result; the format is the
    // next word after them.
    const SaveImageArgs args = ParseSaveImageAs("\"/x y/o.im\" im");
    EXPECT_EQ(args.name, "/x y/o.im");
    EXPECT_EQ(args.format_code, 5);
    EXPECT_EQ(ParseSaveImageAs("").name, "");  // the save dialog, whatever follows
    // The file extension does not choose the format: o.tif alone is still incomplete.
    EXPECT_EQ(ErrorOf([] { ParseSaveImageAs("o.tif"); }), "Image format must be explicitly specified!");
    EXPECT_EQ(ErrorOf([] { ParseSaveImageAs("o.tif TIFF"); }), "Invalid image format specifier.");
}

TEST(FileCommandArgs, CalibrationValuesUnderCommaLocale) {
    // When the locale is not installed, setlocale changes nothing and the same cases run under the
    // current one, so there is nothing to restore at the end either.
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    struct Case {
        // Text that is no number counts as 0, which is accepted, while a number out of range is
        // refused. "0,5" must give 0 even under the comma locale, because reading ends at the
        // comma. 1e40 does not fit a float and is refused like inf.
        const char* args;
        float value;  // < 0: refused
    } cases[] = {{"0.123456", 0.123456f}, {"", 0}, {"word", 0}, {"0", 0}, {"999", 999}, {"1500", -1},
                 {"-0.1", -1}, {"nan", -1}, {"inf", -1}, {"1e40", -1}, {"0,5", 0}};
    for (const Case& c : cases) {
        if (c.value < 0) {
            EXPECT_EQ(ErrorOf([&] { ParsePixelSize(c.args); }), "Invalid pixelsize specified.") << c.args;
        } else {
            EXPECT_FLOAT_EQ(ParsePixelSize(c.args), c.value) << c.args;
        }
    }
    EXPECT_FLOAT_EQ(ParseBasicSpatialResolution("0.08"), 0.08f);
    // The upper bound 255 is itself allowed; 255.5 below is the first value tried beyond it.
    EXPECT_FLOAT_EQ(ParseBasicSpatialResolution("255"), 255);
    for (const char* bad : {"255.5", "-1", "nan"})
        EXPECT_EQ(ErrorOf([&] { ParseBasicSpatialResolution(bad); }), "Invalid basic spatial resolution specified.")
            << bad;
    if (comma) std::setlocale(LC_ALL, "C");
}

TEST(FileCommandArgs, PixelArithmetics) {
    // Operation words ignore case, unlike the format words, and an unknown or empty one gives -1
    // without an exception.
    EXPECT_EQ(PixelOperationCode("ADD"), 1);
    EXPECT_EQ(PixelOperationCode("Difference"), 7);
    EXPECT_EQ(PixelOperationCode("plus"), -1);
    EXPECT_EQ(PixelOperationCode(""), -1);

    PixelArithmeticsArgs a = ParsePixelArithmetics("add scalar 100.5 2.0 -3");
    EXPECT_EQ(a.operation, 1);
    EXPECT_EQ(a.kind, PixelOperandScalar);
    EXPECT_FLOAT_EQ(a.value, 100.5f);
    EXPECT_FLOAT_EQ(a.scale, 2.0f);
    EXPECT_FLOAT_EQ(a.offset, -3.0f);

    // Numbers left out become value 0, scale 1 and offset 0.
    a = ParsePixelArithmetics("add scalar");
    EXPECT_EQ(a.value, 0.0f);
    EXPECT_EQ(a.scale, 1.0f);
    EXPECT_EQ(a.offset, 0.0f);

    // With an image the file name takes the place of the value, so the first number after it is
    // already the scale and the value stays 0. The comma and blanks in the quoted name are kept.
    a = ParsePixelArithmetics("multiply image \"/d i r/b,1.tif\" 0.5 0.0");
    EXPECT_EQ(a.kind, PixelOperandImage);
    EXPECT_EQ(a.image, "/d i r/b,1.tif");
    EXPECT_EQ(a.value, 0.0f);
    EXPECT_FLOAT_EQ(a.scale, 0.5f);

    a = ParsePixelArithmetics("plus rnd 3");
    EXPECT_EQ(a.operation, -1);  // the operation itself rejects it
    EXPECT_EQ(a.kind, PixelOperandRandom);
    EXPECT_FLOAT_EQ(a.value, 3.0f);
    EXPECT_EQ(ParsePixelArithmetics("min random 2").kind, PixelOperandRandom);

    // The operand kind is matched with its case, so Scalar is unknown; a missing kind gives the
    // same message.
    for (const char* bad : {"add Scalar 1", "add", "add number 2"})
        EXPECT_EQ(ErrorOf([&] { ParsePixelArithmetics(bad); }), "Unknown/missing type of the second operand.")
            << bad;
}
