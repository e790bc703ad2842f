// The argument rules of the file, image, LUT, calibration and pixel-arithmetic
// commands, apart from the operations they call: every check raises its
// std::invalid_argument before anything is called.
#pragma once

#include <string>

namespace file_commands {

// The format code of a save_image_as format word (case-sensitive), 0 when it
// is none.
int ImageFormatCode(const std::string& word);

struct SaveImageArgs {
    std::string name;    // "" asks for the file through the save dialog
    int format_code = 0;
};
// Name and format word. An empty name is returned as such (the word is then
// ignored); a missing word fails with "Image format must be explicitly
// specified!", an unknown one with "Invalid image format specifier.".
SaveImageArgs ParseSaveImageAs(const std::string& args);

// The name a load uses and records: absolute, so that a recent-list entry
// still names the file from another working directory. "" stays "".
std::string AbsoluteFileName(const std::string& name);

// "%f" from a float that starts at 0. The value must be finite and within the
// editor's range (0 to 999 mm, 0 to 255 mm).
float ParsePixelSize(const std::string& args);
float ParseBasicSpatialResolution(const std::string& args);

struct PixelArithmeticsArgs {
    int operation = -1;  // -1: no known word; the operation rejects it
    int kind = 0;
    float value = 0;
    std::string image;
    float scale = 1;
    float offset = 0;
};
// operation kind operand [scale [offset]].
PixelArithmeticsArgs ParsePixelArithmetics(const std::string& args);

}  // namespace file_commands
