// The value LUT of the viewed image: the text file that holds a linearisation
// curve, the pass that bakes it into the pixels, and the rules the LUT's menu
// items follow.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "foundation/image.h"

using ValueLut = ip::Lut<unsigned short, unsigned short>;

// The most entries a value LUT file gives; further lines are ignored.
inline constexpr std::uint32_t kValueLutEntries = 65536;

// Reads the entries of a value LUT text into entries (cleared first). A line
// whose first character is '#' is a comment; every other line gives one entry:
// three numbers their mean rounded half up, one or two numbers the first
// truncated toward zero, stored as its low 16 bits; a line without a number,
// or whose value is NaN, is skipped. Lines are read whole, whatever their
// length, and may end in CR LF. A read error raises ubrix::io_error.
void ReadAsciiLutEntries(std::istream& in, std::vector<std::uint16_t>& entries);

// Loads a value LUT file into lut and returns the number of entries read.
// The table is replaced only once the whole file was read: the rest after the
// last entry takes its value and linear is cleared. A file without entries
// leaves lut as it was. A file that cannot be opened or read raises
// ubrix::io_error and leaves lut as it was.
std::uint32_t LoadAsciiLut(ValueLut* lut, const std::string& path);

// The file a LUT name stands for: an absolute name as it is, otherwise the
// LUT folder followed directly by the name (no separator is added).
std::string LutFilePath(const std::string& lut_directory, const std::string& name);

// destination pixel i := lut[source pixel i], in one pass. A destination other
// than the source takes the source's size, pixel size 0 and no metadata; an
// empty source empties the destination. A null destination does nothing.
void TransformThroughLut(const ip::RasterImage<unsigned short>* source, const ValueLut* lut,
                         ip::RasterImage<unsigned short>* destination);

// The enabled state of the LUT's Image-menu items and tool-bar buttons.
struct LutControlState {
    bool reset_enabled = false;      // "&Reset to Linear LUT" and its button
    bool transform_enabled = false;  // "&Transform through the Current LUT"
};
// After a load, a reset or an application: reset follows the LUT, transform
// needs a LUT in use and an image to apply it to.
LutControlState LutControls(const ValueLut& lut, bool image_empty);
