// SaveImageAs: writes the viewed 16-bit image in one of the formats the
// program saves, each of which its own readers take back.
#pragma once

#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "image_output/display_palette.h"

// The format codes of the save command's format words.
enum ImageFileFormatCode {
    SaveFormatTiff = 1,           // "tiff", "tif": 16-bit grey, uncompressed
    SaveFormatLzwTiff = 2,        // "lzwtiff", "lzwtif": 16-bit grey, LZW
    SaveFormatVff = 3,            // "vff": 16-bit big-endian samples
    SaveFormatDba = 5,            // "dba", "im": 16-bit big-endian samples
    SaveFormatLmg = 7,            // "lmg": depth 16, pixel size byte
    SaveFormatBmpLowByte = 8,     // "bmp_discard_higher_byte"
    SaveFormatBmpHighByte = 9,    // "bmp_discard_lower_byte"
    SaveFormatBmpDisplay = 10,    // "bmp_use_actual_lookup"
};

// display_lut and palette are used by SaveFormatBmpDisplay only (the palette
// defaults to the display's). The file appears under path only once it is
// complete; on failure ubrix::io_error (or ubrix::format_error for an image
// the format cannot hold) and an existing file stays as it was.
void SaveImageAs(const ip::RasterImage<unsigned short>& image, const char* path, int format_code,
                 const ip::Lut<unsigned short, unsigned char>* display_lut = nullptr,
                 const DisplayPalette* palette = nullptr, ubrix::ProgressInterface* progress = nullptr);
