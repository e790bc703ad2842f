// Reading of uncompressed sample rows (header + samples formats): the file's
// byte order, the machine's, and ReadRawSamples<S>, which swaps and converts.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/image.h"
#include "foundation/progress_interface.h"

enum class ByteOrder : std::uint8_t { Unknown = 0, BigEndian = 1, LittleEndian = 2, Pdp = 3 };

// The running machine's byte order.
ByteOrder HostByteOrder();

// Reads image->height rows of image->width samples of type S from file (which
// stands at the first sample) into the image, already resized by the caller.
// Multi-byte integer samples are swapped when file_order is not the host's
// (Unknown counts as different); with scale != 1 or offset != 0 each value
// becomes offset + scale * v. Integer pixels keep the low bits of the
// truncated value. progress (may be null) gets ReportBytes(line1, line2, ...)
// after every row; a false answer ends the read normally. A short read throws
// ubrix::io_error. Rows not read, on a stop or a short read, are set to 0.
// An image without pixels reads nothing. Returns false when the sink stopped
// the read (the file then stands right after the last row read), else true.
// S: unsigned char, unsigned short, std::uint32_t, float, double.
template <class S, class T>
bool ReadRawSamples(std::FILE* file, ByteOrder file_order, float scale, float offset, ip::RasterImage<T>* image,
                    ubrix::ProgressInterface* progress, const char* line1, const char* line2);

#define VUMA_RAW_SAMPLES_FOR_T(EXT, S)                                                                      \
    EXT template bool ReadRawSamples<S, unsigned short>(std::FILE*, ByteOrder, float, float,                \
                                                        ip::RasterImage<unsigned short>*,                   \
                                                        ubrix::ProgressInterface*, const char*, const char*); \
    EXT template bool ReadRawSamples<S, unsigned char>(std::FILE*, ByteOrder, float, float,                 \
                                                       ip::RasterImage<unsigned char>*,                     \
                                                       ubrix::ProgressInterface*, const char*, const char*);  \
    EXT template bool ReadRawSamples<S, float>(std::FILE*, ByteOrder, float, float, ip::RasterImage<float>*,  \
                                               ubrix::ProgressInterface*, const char*, const char*);

#define VUMA_RAW_SAMPLES_ALL(EXT)                  \
    VUMA_RAW_SAMPLES_FOR_T(EXT, unsigned char)     \
    VUMA_RAW_SAMPLES_FOR_T(EXT, unsigned short)    \
    VUMA_RAW_SAMPLES_FOR_T(EXT, std::uint32_t)     \
    VUMA_RAW_SAMPLES_FOR_T(EXT, float)             \
    VUMA_RAW_SAMPLES_FOR_T(EXT, double)

VUMA_RAW_SAMPLES_ALL(extern)
