/*
 * Turns a text file of numbers into a 16-bit lookup table and sends image pixels through it.
 * Loading gathers the entries in a separate vector before it touches the table, so an exception
 * while reading leaves the old curve in use. A successful load clears the linear flag, which the
 * in-place transform and the menu states then consult.
 */
#include "viewer/loading/value_lut.h"

#include <cmath>

#include "foundation/exceptions.h"
#include "foundation/regular_file.h"
#include "foundation/numeric_convert.h"
#include "platform/c_locale.h"

namespace {

// The entry of one line, or false when the line gives none.
bool EntryOfLine(const std::string& line, std::uint16_t& entry) {
    if (!line.empty() && line[0] == '#') return false;
    float a = 0, b = 0, c = 0;
    const int n = ubrix::ScanC(line.c_str(), "%f %f %f", &a, &b, &c);
    double value;
    if (n >= 3) {
        // Example: "10 11 11" has the mean 10.67, so f is 10, the remainder 0.67 reaches 0.5 and
        // the entry is 11.
        const double mean = (double(a) + double(b) + double(c)) * (1.0 / 3.0);
        const double f = std::floor(mean);
        value = mean - f >= 0.5 ? f + 1.0 : f;
    } else if (n >= 1) {
        value = std::trunc(double(a));
    } else {
        return false;
    }
    // A NaN has no integer to saturate to, so it must go before the conversion below.
    if (std::isnan(value)) return false;
    // Saturate first so a huge value cannot reach an undefined conversion,
    // then keep the low 16 bits: -1 is 65535.
    entry = static_cast<std::uint16_t>(static_cast<std::uint64_t>(ubrix::SaturateCast<std::int64_t>(value)));
    return true;
}

}  // namespace

void ReadAsciiLutEntries(std::istream& in, std::vector<std::uint16_t>& entries) {
    entries.clear();
    std::string line;
    while (entries.size() < kValueLutEntries && ubrix::ReadTextLine(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::uint16_t entry;
        if (EntryOfLine(line, entry)) entries.push_back(entry);
    }
    // The loop ends alike at the end of the input and on a read error; without this test a cut-off
    // file would pass as a complete one.
    if (in.bad()) throw ubrix::io_error(ubrix::io_error_message);
}

std::uint32_t LoadAsciiLut(ValueLut* lut, const std::string& path) {
    const ubrix::RegularFile file = ubrix::OpenRegularFile(path);
    ubrix::RegularFileStream in(file);
    std::vector<std::uint16_t> entries;
    entries.reserve(kValueLutEntries);
    ReadAsciiLutEntries(in, entries);
    // Also guards entries.back() below, which needs at least one entry.
    if (entries.empty()) return 0;
    std::uint16_t* table = lut->table.data();
    const std::uint32_t n = static_cast<std::uint32_t>(entries.size());
    for (std::uint32_t i = 0; i < n; ++i) table[i] = entries[i];
    // Example: the entries 0, 10, 20 fill cells 0 to 2, and every later cell gets 20, so a pixel
    // of 500 becomes 20.
    for (std::uint32_t i = n; i < lut->table.size(); ++i) table[i] = entries.back();
    lut->linear = false;
    return n;
}

std::string LutFilePath(const std::string& lut_directory, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return lut_directory + name;
}

void TransformThroughLut(const ip::RasterImage<unsigned short>* source, const ValueLut* lut,
                         ip::RasterImage<unsigned short>* destination) {
    if (destination == nullptr) return;
    if (source->width == 0 || source->height == 0) {
        destination->clear();
        return;
    }
    // In place, a linear table is taken to change nothing and the pass is skipped; a separate
    // destination still has to be filled.
    if (destination != source) {
        destination->resize(source->width, source->height);
    } else if (lut->linear) {
        return;
    }
    // The pointers are taken after the resize, which may move the destination's pixels.
    const unsigned short* in = source->data.data();
    unsigned short* out = destination->data.data();
    const unsigned short* table = lut->table.data();
    const std::uint32_t n = source->data.size();
    // Source and destination may be the same buffer: each pixel is read before it is overwritten
    // and is not needed again.
    for (std::uint32_t i = 0; i < n; ++i) out[i] = table[in[i]];
}

LutControlState LutControls(const ValueLut& lut, bool image_empty) {
    LutControlState state;
    state.reset_enabled = !lut.linear;
    state.transform_enabled = !lut.linear && !image_empty;
    return state;
}
