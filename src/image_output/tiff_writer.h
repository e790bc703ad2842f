// SaveTIFF: writes a rectangle of a grey image as an 8- or 16-bit TIFF file
// with its pixel size and its TIFF-tag metadata records. The 8-bit instance
// writes bad-pixel maps; the 16-bit one the viewer's TIFF saves.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/image.h"
#include "foundation/image_rect.h"
#include "foundation/progress_interface.h"

// bits: 0 (automatic: the pixel type's own depth), 8, or anything else for 16.
// A 16-bit image is always written with 16-bit samples. compression: a TIFF
// compression code (1 none, 5 LZW, ...). Records that do not become tags are
// appended to *unwritten when it is given. The file appears under path only
// when it is complete; a failure or a stop through progress leaves whatever
// was there before.
template <class T>
void SaveTIFF(const ip::RasterImage<T>& image, const char* path, std::uint8_t bits, int compression,
              const int* rect, std::vector<ip::MetaPiece>* unwritten, ubrix::ProgressInterface* progress);

extern template void SaveTIFF<unsigned char>(const ip::RasterImage<unsigned char>&, const char*, std::uint8_t, int,
                                             const int*, std::vector<ip::MetaPiece>*, ubrix::ProgressInterface*);
extern template void SaveTIFF<unsigned short>(const ip::RasterImage<unsigned short>&, const char*, std::uint8_t,
                                              int, const int*, std::vector<ip::MetaPiece>*,
                                              ubrix::ProgressInterface*);

// The records as a file SaveTIFF wrote reads back: the Software tag is always
// the program's version text, so every Software record becomes one record with
// that text (added when there was none). Kept in step with the file, a dataset
// saved after the image does not bring the replaced text back as a second record.
void RecordWrittenSoftware(std::vector<ip::MetaPiece>* records);
