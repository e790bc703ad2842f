// Writes a one-sample 32-bit float TIFF, one strip a row, for the pixel
// arithmetic tests' operand files.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pixel_arithmetic_test {

// The values are in raster order and must number at least width x height, which is not checked.
// Throws if the file cannot be opened.
inline void WriteFloatTiff(const std::string& path, std::uint32_t width, std::uint32_t height,
                           const std::vector<float>& values) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) throw std::runtime_error("cannot write " + path);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
    // Without this tag, readers take the samples as unsigned integers, the TIFF default.
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    std::vector<float> row(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Widened before multiplying so that large images do not wrap at 32 bits. For width 4, x 3
        // in row 2 reads values[11].
        for (std::uint32_t x = 0; x < width; ++x) row[x] = values[std::size_t(y) * width + x];
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

}  // namespace pixel_arithmetic_test
