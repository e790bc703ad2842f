/*
 * Works out how many bytes of Pixel Data are needed to reach the shown frame. PixelDataNeed checks
 * the attributes before multiplying them, so 0 stands for a refused image and UINT64_MAX for a
 * count too large to hold.
 */
#include "image_input/dicom_attributes.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include "platform/c_locale.h"

namespace image_input {

bool FindUint16(DcmDataset* ds, const DcmTagKey& tag, std::uint16_t* value) {
    Uint16 v = 0;
    const bool found = ds->findAndGetUint16(tag, v, 0, OFFalse).good();
    *value = found ? v : 0;
    return found;
}

std::uint64_t LastFrameIndex(DcmDataset* ds) {
    const char* text = nullptr;
    if (ds->findAndGetString(DCM_NumberOfFrames, text, OFFalse).bad() || !text) return 0;
    char* end = nullptr;
    const long long n = ubrix::StrToLongLongC(text, &end, 10);
    // No digits, zero and negative counts all give frame 0; "5" gives index 4.
    if (end == text || n <= 1) return 0;
    return static_cast<std::uint64_t>(n) - 1;
}

std::uint64_t FrameBytes(std::uint16_t rows, std::uint16_t columns, std::uint16_t samples,
                         std::uint16_t bits_allocated) {
    // Below 2^61 for any 16-bit attributes.
    return std::uint64_t(rows) * columns * samples * (bits_allocated / 8u);
}

std::uint64_t BytesThroughFrame(std::uint64_t frame, std::uint64_t frame_bytes) {
    std::uint64_t bytes = 0;
    // The first test is needed because frame + 1 would wrap to 0 and yield a need of 0 bytes.
    // Frame 9 at 524288 bytes a frame needs 10 x 524288 = 5242880.
    if (frame == UINT64_MAX || __builtin_mul_overflow(frame + 1, frame_bytes, &bytes)) return UINT64_MAX;
    return bytes;
}

std::uint64_t PixelDataNeed(DcmDataset* ds) {
    std::uint16_t rows = 0, columns = 0, samples = 0, bits = 0;
    if (!FindUint16(ds, DCM_Rows, &rows) || !FindUint16(ds, DCM_Columns, &columns) || rows == 0 || columns == 0)
        return 0;
    // Checked before FrameBytes, whose division by 8 would count 12 bits as one byte.
    if (!FindUint16(ds, DCM_BitsAllocated, &bits) || !ReadableBitsAllocated(bits)) return 0;
    if (!FindUint16(ds, DCM_SamplesPerPixel, &samples) || !ReadableSamples(samples)) return 0;
    return BytesThroughFrame(LastFrameIndex(ds), FrameBytes(rows, columns, samples, bits));
}

}  // namespace image_input
