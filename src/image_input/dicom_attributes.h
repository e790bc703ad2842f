// The image attributes of a DICOM data set as the reader takes them: one
// reading of a 16-bit attribute and one count of the bytes an image needs,
// shared by the parse (what a deflated data set may inflate) and the reader.
#pragma once

#include <cstdint>

class DcmDataset;
class DcmTagKey;

namespace image_input {

// The value of a 16-bit attribute of the data set itself (not of its items);
// false, and 0, when it is absent or holds none.
bool FindUint16(DcmDataset* ds, const DcmTagKey& tag, std::uint16_t* value);

// What the reader reads at all: Bits Allocated 8, 16 or 32; Samples per
// Pixel 1 or 3.
inline bool ReadableBitsAllocated(std::uint16_t bits) { return bits == 8 || bits == 16 || bits == 32; }
inline bool ReadableSamples(std::uint16_t samples) { return samples == 1 || samples == 3; }

// The index of the frame the reader shows: the last of Number of Frames
// (decimal, leading blanks and a sign allowed, the rest ignored), 0 when that
// is absent or not above 1.
std::uint64_t LastFrameIndex(DcmDataset* ds);

// The bytes of one frame: Rows x Columns x Samples per Pixel x bytes a sample.
std::uint64_t FrameBytes(std::uint16_t rows, std::uint16_t columns, std::uint16_t samples,
                         std::uint16_t bits_allocated);

// The bytes of Pixel Data up to the end of frame `frame` (the frames before
// it are stored first); UINT64_MAX when that does not fit 64 bits.
std::uint64_t BytesThroughFrame(std::uint64_t frame, std::uint64_t frame_bytes);

// The bytes of Pixel Data the reader takes from this data set to show its
// frame; 0 when the reader refuses its size, samples or bits allocated.
std::uint64_t PixelDataNeed(DcmDataset* ds);

}  // namespace image_input
