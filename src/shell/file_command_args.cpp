/*
 * Turns the argument text of the file commands into typed values before any operation is called.
 * The parsers peel words off the front of the text and pass what remains to the next step. Words
 * are looked up in tables, and numbers are scanned over a preset that stays when no number is
 * there. The functions share no state, so each can be called alone and in any order.
 */
#include "shell/file_command_args.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <stdexcept>

#include "foundation/text_helpers.h"
#include "platform/c_locale.h"
#include "shell/pixel_operation_words.h"

// The position of a word in PixelOperationWords is its code, so reordering that list changes what
// the commands ask for. Only the typed word is lowered, so an entry with a capital letter would
// never match.
int PixelOperationCode(const std::string& word) {
    for (std::size_t i = 0; i < PixelOperationWords.size(); ++i) {
        const std::string candidate = PixelOperationWords[i];
        if (candidate.size() != word.size()) continue;
        bool equal = true;
        for (std::size_t k = 0; k < word.size() && equal; ++k)
            equal = std::tolower(static_cast<unsigned char>(word[k])) == candidate[k];
        if (equal) return static_cast<int>(i);
    }
    return -1;
}

namespace file_commands {

namespace {

// The scan writes v only when it finds a number, so "abc" or an empty text returns the preset.
float ReadFloat(const std::string& text, float preset) {
    float v = preset;
    ubrix::ScanC(text.c_str(), "%f", &v);
    return v;
}

// A NaN, an infinity or a negative value would leave no usable calibration;
// values beyond the editor's range would be shown as invalid and read as 0.
float CheckedCalibration(const std::string& args, float limit, const char* message) {
    const float v = ReadFloat(args, 0.0f);
    // Written as a negated range test because each comparison with NaN is false; v < 0 || v >
    // limit would let NaN through. Missing text reads as 0 and passes.
    if (!(v >= 0 && v <= limit)) throw std::invalid_argument(message);
    return v;
}

}  // namespace

int ImageFormatCode(const std::string& word) {
    static const struct {
        const char* word;
        int code;
    } table[] = {{"tiff", 1},
                 {"tif", 1},
                 {"lzwtiff", 2},
                 {"lzwtif", 2},
                 {"vff", 3},
                 {"dba", 5},
                 {"im", 5},
                 {"lmg", 7},
                 {"bmp_discard_higher_byte", 8},
                 {"bmp_discard_lower_byte", 9},
                 {"bmp_use_actual_lookup", 10}};
    // Exact comparison: "tif" gives 1, "TIF" gives 0, which the caller takes as unknown.
    for (const auto& row : table)
        if (word == row.word) return row.code;
    return 0;
}

SaveImageArgs ParseSaveImageAs(const std::string& args) {
    SaveImageArgs result;
    std::string rest;
    result.name = SplitFirstToken(args, &rest);
    if (result.name.empty()) return result;
    const std::string word = SplitFirstToken(rest, nullptr);
    if (word.empty()) throw std::invalid_argument("Image format must be explicitly specified!");
    result.format_code = ImageFormatCode(word);
    if (result.format_code == 0) throw std::invalid_argument("Invalid image format specifier.");
    return result;
}

std::string AbsoluteFileName(const std::string& name) {
    if (name.empty()) return name;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    // Normalising works on the text alone: "/a/b/../c.tif" becomes "/a/c.tif". If the path can't
    // be made absolute, the name goes on as typed.
    return error ? name : absolute.lexically_normal().string();
}

float ParsePixelSize(const std::string& args) {
    return CheckedCalibration(args, 999.0f, "Invalid pixelsize specified.");
}

float ParseBasicSpatialResolution(const std::string& args) {
    return CheckedCalibration(args, 255.0f, "Invalid basic spatial resolution specified.");
}

PixelArithmeticsArgs ParsePixelArithmetics(const std::string& args) {
    PixelArithmeticsArgs result;
    std::string rest;
    result.operation = PixelOperationCode(SplitFirstToken(args, &rest));
    const std::string kind = SplitFirstToken(rest, &rest);
    std::string operand = SplitFirstToken(rest, &rest);
    if (kind == "scalar") {
        result.kind = PixelOperandScalar;
        result.value = ReadFloat(operand, 0.0f);
    } else if (kind == "image") {
        result.kind = PixelOperandImage;
        result.image = operand;
    } else if (kind == "random" || kind == "rnd") {
        result.kind = PixelOperandRandom;
        result.value = ReadFloat(operand, 0.0f);
    } else {
        throw std::invalid_argument("Unknown/missing type of the second operand.");
    }
    // Scale and offset keep their presets 1 and 0 where the text ends early: "2" sets scale 2 and
    // leaves offset 0.
    ubrix::ScanC(rest.c_str(), "%f %f", &result.scale, &result.offset);
    return result;
}

}  // namespace file_commands
