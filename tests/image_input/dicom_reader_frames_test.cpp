// Compressed files of several frames: the last frame is shown, decoded alone,
// so a load costs one frame's memory however many frames the file holds.
#include "image_input/dicom_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrplol.h>

#include "dicom_fixture.h"
#include "foundation/exceptions.h"
#include "reader_test_util.h"
#include "support/failing_allocation.h"
#include "support/test_support.h"

using dicom_test::DicomWriter;
using reader_test::Pixels;
using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

// Drives both the writer and the expected values. planar is passed on as the planar configuration
// (0 by pixel, 1 by plane) and is not read when samples is 1; a bits value other than 8 is handled
// as 16.
struct Shape {
    std::uint16_t rows, columns, bits, samples;
    int planar;  // colour only
    int frames;
};

std::size_t SamplesPerFrame(const Shape& s) { return std::size_t(s.rows) * s.columns * s.samples; }

// Distinct in every frame and sample, so a wrong frame, plane or byte shows.
std::uint32_t Sample(const Shape& s, int frame, std::size_t i) {
    // Unsigned arithmetic wraps at 32 bits and the sample is cut from the middle of the result.
    // Frame 0, sample 1 gives 0x9E3779B1, so 0xBB (187) at 8 bits and 0x1BBC (7100) at 16.
    const std::uint32_t v = std::uint32_t(frame) * 7919u + std::uint32_t(i) * 2654435761u;
    return s.bits == 8 ? (v >> 13) & 0xFF : (v >> 9) & 0xFFFF;
}

// Smooth rows (one value a row) that RLE keeps small, for many large frames.
std::uint32_t SmoothSample(const Shape& s, int frame, std::size_t i) {
    // Late frames pass 65535 and wrap: frame 499 starts at 65369, its row 55 holds 65534 and its
    // row 56 holds 1.
    return (std::uint32_t(frame) * 131u + std::uint32_t(i / s.columns) * 3u) & 0xFFFF;
}

// Builds the uncompressed dataset from fill(shape, frame, i), frame after frame. The index i
// counts samples as they lie in the file, so for colour it names another channel by pixel than by
// plane.
template <class Fill>
DicomWriter Native(const Shape& s, Fill fill) {
    DicomWriter w;
    if (s.samples == 3)
        w.Rgb(s.rows, s.columns, s.bits, s.planar);
    else
        w.Grey(s.rows, s.columns, s.bits);
    // A single frame is written without this tag, so the one-frame cases also cover a file that
    // lacks it.
    if (s.frames > 1) w.Put(DCM_NumberOfFrames, EVR_IS, std::to_string(s.frames));
    const std::size_t n = SamplesPerFrame(s);
    if (s.bits == 8) {
        std::vector<std::uint8_t> v;
        for (int f = 0; f < s.frames; ++f)
            for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(fill(s, f, i)));
        w.Pixels8(v);
    } else {
        std::vector<std::uint16_t> v;
        for (int f = 0; f < s.frames; ++f)
            for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<std::uint16_t>(fill(s, f, i)));
        w.Pixels16(v);
    }
    return w;
}

// The library's own encoders, fragments cut at fragment_kb (0: one a frame)
// with an offset table.
class Encoders {
public:
    // Codec registration is global to the process, so the object must live through the
    // chooseRepresentation call that compresses.
    explicit Encoders(Uint32 fragment_kb) {
        DcmRLEEncoderRegistration::registerCodecs(OFFalse, fragment_kb, OFTrue);
        DJEncoderRegistration::registerCodecs(ECC_lossyYCbCr, EUC_never, OFFalse, 0, 0, fragment_kb, OFTrue);
    }
    ~Encoders() {
        DcmRLEEncoderRegistration::cleanup();
        DJEncoderRegistration::cleanup();
    }
    // A copy would run the cleanup twice, taking the codecs away while the other object still
    // counts on them.
    Encoders(const Encoders&) = delete;
    Encoders& operator=(const Encoders&) = delete;
};

// The number of fragments, the offset table included.
unsigned long Fragments(DicomWriter& w) {
    // Looks under the dataset's current transfer syntax, so call it after compressing. A failed
    // step gives 0, which no compressed value with an offset table can give; five frames of one
    // fragment each give 6.
    DcmElement* e = nullptr;
    DcmPixelSequence* items = nullptr;
    if (w.dataset()->findAndGetElement(DCM_PixelData, e).bad()) return 0;
    auto* pixels = dynamic_cast<DcmPixelData*>(e);
    if (!pixels || pixels->getEncapsulatedRepresentation(w.dataset()->getCurrentXfer(), nullptr, items).bad() ||
        !items)
        return 0;
    return items->card();
}

// w compressed into xfer and saved; its fragment count (offset table included) in *fragments.
std::string Compress(DicomWriter& w, E_TransferSyntax xfer, Uint32 fragment_kb, const std::string& path,
                     unsigned long* fragments) {
    const Encoders encoders(fragment_kb);
    DJ_RPLossless lossless;
    const DcmRepresentationParameter* parameter = xfer == EXS_RLELossless ? nullptr : &lossless;
    // Changes w itself: its current representation is the compressed one from here on. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(w.dataset()->chooseRepresentation(xfer, parameter).good());
    *fragments = Fragments(w);
    EXPECT_TRUE(w.Save(path, xfer));
    return path;
}

template <class T>
class DicomFrames : public ::testing::Test {};
TYPED_TEST_SUITE(DicomFrames, reader_test::PixelTypes);

// Saves each shape plain and compressed, loads both and demands equal pixels. The plain file is
// the reference for colour too, where three samples become one value.
TYPED_TEST(DicomFrames, TheLastFrameDecodesAsItsUncompressedCopy) {
    struct Case {
        const char* name;
        Shape shape;
        Uint32 fragment_kb;
        bool several_fragments_a_frame;
        // The library's JPEG encoder cuts no frame into fragments and garbles
        // colour planes of several frames.
        bool jpeg;
    };
    // The 40 x 40 shapes hold 3200 bytes a frame with hardly any runs, so RLE cannot get a frame
    // under 1 KB and has to split it. A shape such as 5 x 7 has an odd number of bytes, whose
    // padding to an even fragment must not reach the pixels.
    const Case cases[] = {
        {"16-bit grey", {7, 9, 16, 1, 0, 5}, 0, false, true},
        {"8-bit grey of an odd size", {5, 7, 8, 1, 0, 3}, 0, false, true},
        {"8-bit RGB by pixel", {5, 6, 8, 3, 0, 4}, 0, false, true},
        {"8-bit RGB by plane", {5, 6, 8, 3, 1, 4}, 0, false, false},
        {"16-bit RGB by pixel", {5, 6, 16, 3, 0, 3}, 0, false, true},
        {"one frame", {4, 6, 16, 1, 0, 1}, 0, false, true},
        {"frames of 1 KB fragments, found by the offset table", {40, 40, 16, 1, 0, 4}, 1, true, false},
        {"one frame of 1 KB fragments", {40, 40, 16, 1, 0, 1}, 1, true, false},
    };
    const E_TransferSyntax syntaxes[] = {EXS_RLELossless, EXS_JPEGProcess14SV1};
    TempDir dir;
    RecordingDialogs dialogs;
    int n = 0;
    for (const Case& c : cases) {
        for (const E_TransferSyntax xfer : syntaxes) {
            if (xfer != EXS_RLELossless && !c.jpeg) continue;
            SCOPED_TRACE(std::string(c.name) + (xfer == EXS_RLELossless ? ", RLE" : ", JPEG lossless"));
            DicomWriter native = Native(c.shape, Sample);
            const std::string plain = dir.file("plain" + std::to_string(n) + ".dcm");
            // Has to come before Compress, which turns native itself into the compressed form.
            ASSERT_TRUE(native.Save(plain));
            unsigned long fragments = 0;
            const std::string packed =
                Compress(native, xfer, c.fragment_kb, dir.file("packed" + std::to_string(n++) + ".dcm"), &fragments);
            // Unsplit frames give exactly frames + 1 items, 5 for 4 frames, so a larger count
            // proves that the file really has the split frames its case is about.
            EXPECT_EQ(fragments > unsigned(c.shape.frames) + 1, c.several_fragments_a_frame) << fragments;

            ip::RasterImage<TypeParam> expected, decoded;
            LoadDICOM<TypeParam>(plain.c_str(), &expected, nullptr);
            // Taken after the plain load, whose own warning would otherwise be added to that of
            // the packed file.
            const std::size_t boxes = dialogs.boxes.size();
            LoadDICOM<TypeParam>(packed.c_str(), &decoded, nullptr);
            // The warning about several frames, as for an uncompressed file.
            EXPECT_EQ(dialogs.boxes.size() - boxes, c.shape.frames > 1 ? 1u : 0u);
            ASSERT_EQ(decoded.width, c.shape.columns);
            ASSERT_EQ(decoded.height, c.shape.rows);
            EXPECT_EQ(Pixels(decoded), Pixels(expected));
            // Grey has an answer that needs no loader, which catches both files giving the same
            // wrong frame. The cast keeps the low bits: 7100 is expected as 188 in an 8-bit image.
            if (c.shape.samples == 1) {
                std::vector<double> last;
                for (std::size_t i = 0; i < SamplesPerFrame(c.shape); ++i)
                    last.push_back(double(TypeParam(Sample(c.shape, c.shape.frames - 1, i))));
                EXPECT_EQ(Pixels(decoded), last);
            }
        }
    }
}

// 500 frames of 128 KB, 64 MB decoded: no allocation reaches two frames.
const Shape kManyFrames{256, 256, 16, 1, 0, 500};

// Made once for every pixel type.
const std::string& ManyFramesFile() {
    // Static, so the directory outlives the first test that asks for the file. It is declared
    // before path, whose initialiser writes into it.
    static const TempDir dir;
    static const std::string path = [] {
        DicomWriter native = Native(kManyFrames, SmoothSample);
        unsigned long fragments = 0;
        const std::string p = Compress(native, EXS_RLELossless, 0, dir.file("frames.dcm"), &fragments);
        EXPECT_EQ(fragments, 501u);
        return p;
    }();
    return path;
}

TYPED_TEST(DicomFrames, ManyFramesCostOneFramesMemory) {
    const Shape& shape = kManyFrames;
    const std::size_t frame_bytes = SamplesPerFrame(shape) * 2;
    RecordingDialogs dialogs;
    // Fetched before the limit is set, since building the native frames needs one block for all
    // 500 of them.
    const std::string& packed = ManyFramesFile();

    ip::RasterImage<TypeParam> image;
    {
        // A frame is 65536 samples of 2 bytes, 131072 bytes, so the limit passed here is 262144.
        const testing_support::FailingAllocations fail(2 * frame_bytes, 0, SIZE_MAX);
        LoadDICOM<TypeParam>(packed.c_str(), &image, nullptr);
        // Read while the guard is in scope. Zero also rules out that the loader met a refused
        // allocation and got by in another way.
        EXPECT_EQ(testing_support::FailedAllocations(), 0u);
    }
    ASSERT_EQ(image.width, 256u);
    ASSERT_EQ(image.height, 256u);
    std::vector<double> last;
    for (std::size_t i = 0; i < SamplesPerFrame(shape); ++i)
        last.push_back(double(TypeParam(SmoothSample(shape, shape.frames - 1, i))));
    EXPECT_EQ(Pixels(image), last);
}

// The slow twin: the library decodes every frame at once, and the last
// frame's grey values are taken from that (High Bit, Bits Stored, inversion).
std::vector<double> LastFrameDecodedWhole(const std::string& path) {
    // An empty result means that the file did not load, did not decode or has no pixel array. One
    // sample a pixel is assumed, so this serves grey files.
    DcmFileFormat file;
    if (file.loadFile(path.c_str()).bad()) return {};
    DcmDataset* ds = file.getDataset();
    DJDecoderRegistration::registerCodecs();
    DcmRLEDecoderRegistration::registerCodecs();
    const bool decoded = ds->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).good();
    // Cleaned up before the result is looked at, so the early return leaves no decoder registered.
    DcmRLEDecoderRegistration::cleanup();
    DJDecoderRegistration::cleanup();
    if (!decoded) return {};
    Uint16 rows = 0, columns = 0, allocated = 0, stored = 0, high = 0;
    ds->findAndGetUint16(DCM_Rows, rows);
    ds->findAndGetUint16(DCM_Columns, columns);
    ds->findAndGetUint16(DCM_BitsAllocated, allocated);
    ds->findAndGetUint16(DCM_BitsStored, stored);
    ds->findAndGetUint16(DCM_HighBit, high);
    Sint32 frames = 1;
    // A missing, unreadable or non-positive count becomes one frame, which keeps the offset of the
    // last frame from going below zero.
    if (ds->findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1) frames = 1;
    OFString photometric;
    ds->findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    const std::size_t n = std::size_t(rows) * columns;
    // Brings the stored bits down to bit 0. Bits Stored 12 with High Bit 15 gives shift 4 and mask
    // 4095, so 0xABC0 becomes 2748, or 4095 - 2748 = 1347 for MONOCHROME1.
    const unsigned shift = high + 1u - stored;
    const std::uint32_t mask = (std::uint32_t(1) << stored) - 1;
    const Uint8* bytes = nullptr;
    const Uint16* words = nullptr;
    if (allocated == 8 ? ds->findAndGetUint8Array(DCM_PixelData, bytes).bad()
                       : ds->findAndGetUint16Array(DCM_PixelData, words).bad())
        return {};
    std::vector<double> values;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = (std::size_t(frames) - 1) * n + i;
        const std::uint32_t v = ((allocated == 8 ? bytes[at] : words[at]) >> shift) & mask;
        values.push_back(photometric == "MONOCHROME1" ? mask - v : v);
    }
    return values;
}

TEST(DicomFramesRealData, CompressedFilesDecodeAsTheLibraryDecodesThemWhole) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata";
    RecordingDialogs dialogs;
    for (const char* name : {"MR_small_RLE.dcm", "emri_small_RLE.dcm", "D_CLUNIE_CT1_RLE_FRAGS.dcm", "JPEG-LL.dcm",
                             "JPGExtended.dcm", "JPEG-lossy.dcm", "JPGLosslessP14SV1_1s_1f_8b.dcm",
                             "HasFragmentSequence.dcm", "CR-ModalitySequenceLUT.dcm", "GH184.dcm",
                             "IM-0001-0001-0001.dcm"}) {
        SCOPED_TRACE(name);
        const std::string path = root + "/dicom/" + name;
        const std::vector<double> expected = LastFrameDecodedWhole(path);
        // Stops here because an empty reference would say nothing about the reader.
        ASSERT_FALSE(expected.empty());
        ip::RasterImage<unsigned short> image;
        LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
        EXPECT_EQ(Pixels(image), expected);
    }
}

// Frames claimed that the fragments do not hold: refused, the image emptied.
TEST(DicomFramesRefused, FramesTheFragmentsDoNotHold) {
    TempDir dir;
    RecordingDialogs dialogs;
    DicomWriter native = Native({4, 4, 16, 1, 0, 2}, Sample);
    unsigned long fragments = 0;
    const std::string path = dir.file("short.dcm");
    DcmDataset* ds = native.dataset();
    {
        const Encoders encoders(0);
        ASSERT_TRUE(ds->chooseRepresentation(EXS_RLELossless, nullptr).good());
    }
    fragments = Fragments(native);
    ASSERT_EQ(fragments, 3u);
    // Changed after encoding, so the encoder saw the true two frames. The file now holds an offset
    // table and two fragments for three claimed frames.
    native.Put(DCM_NumberOfFrames, EVR_IS, "3");
    ASSERT_TRUE(native.Save(path, EXS_RLELossless));
    ip::RasterImage<unsigned short> image;
    // Given a size first, so that width 0 at the end shows an image that was emptied and not one
    // that was never filled.
    image.resize(2, 2);
    try {
        LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
        ADD_FAILURE() << "loaded";
    } catch (const ubrix::format_error& e) {
        EXPECT_STREQ(e.what(), "Compressed DICOM pixel data could not be decoded.");
    }
    EXPECT_EQ(image.width, 0u);
}

}  // namespace
