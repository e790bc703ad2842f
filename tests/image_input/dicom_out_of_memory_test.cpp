// Running out of memory while a DICOM file is read is reported as out of
// memory: never as an unreadable file (which the program drops from its
// recent list) nor as a file of another format (which the chain hands on).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "dicom_fixture.h"
#include "foundation/exceptions.h"
#include "image_input/dicom_reader.h"
#include "support/failing_allocation.h"
#include "support/test_support.h"

using dicom_test::DicomWriter;
using testing_support::AllocationForms;
using testing_support::AllocationThreads;
using testing_support::FailingAllocations;
using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

// 50 x 40 samples of 7: a value short enough for the library to read with
// the dataset, long enough to stand apart from every other allocation.
constexpr std::size_t kPixelBytes = 2000;

std::string WriteFixture(const TempDir& dir) {
    DicomWriter w;
    w.Grey(40, 50, 8).Pixels8(std::vector<std::uint8_t>(kPixelBytes, 7));
    const std::string path = dir.file("a.dcm");
    EXPECT_TRUE(w.Save(path));
    return path;
}

// The same samples RLE-compressed (replicate runs of up to 128), decoded
// into a buffer of the same size.
std::string WriteRleFixture(const TempDir& dir) {
    std::vector<std::uint8_t> fragment(64, 0);
    fragment[0] = 1;   // one segment
    fragment[4] = 64;  // right after the header
    for (std::size_t left = kPixelBytes; left > 0;) {
        const std::size_t n = std::min<std::size_t>(128, left);
        fragment.push_back(static_cast<std::uint8_t>(257 - n));
        fragment.push_back(7);
        left -= n;
    }
    DicomWriter w;
    w.Grey(40, 50, 8).Encapsulated(EXS_RLELossless, {fragment});
    const std::string path = dir.file("rle.dcm");
    EXPECT_TRUE(w.Save(path, EXS_RLELossless));
    return path;
}

enum class Outcome { Loaded, OutOfMemory, BadAlloc, Other };

// Loads path; other outcomes are described in *text.
Outcome Load(const std::string& path, std::string* text) {
    ip::RasterImage<unsigned short> image;
    try {
        LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
    } catch (const ubrix::memory_allocation_fault& e) {
        *text = e.what();
        return *text == ubrix::memory_allocation_fault_message ? Outcome::OutOfMemory : Outcome::Other;
    } catch (const std::bad_alloc&) {
        return Outcome::BadAlloc;
    } catch (const std::exception& e) {
        *text = e.what();
        return Outcome::Other;
    }
    const bool whole = image.width == 50 && image.height == 40 && image.data.size() == kPixelBytes &&
                       image.data[0] == 7 && image.data[kPixelBytes - 1] == 7;
    *text = "loaded";
    return whole ? Outcome::Loaded : Outcome::Other;
}

// The library allocates its value buffers without exceptions and tells of a
// failed one only by the read's status.
TEST(DicomOutOfMemory, AValueBufferTheLibraryCannotHaveIsOutOfMemory) {
    TempDir dir;
    RecordingDialogs dialogs;
    const std::string path = WriteFixture(dir);
    std::string text;
    ASSERT_EQ(Load(path, &text), Outcome::Loaded);  // the dictionary is loaded before any failure
    {
        const FailingAllocations failing(kPixelBytes, 0, std::numeric_limits<std::size_t>::max(),
                                         AllocationForms::NothrowOnly, AllocationThreads::Any);
        EXPECT_EQ(Load(path, &text), Outcome::OutOfMemory) << text;
        EXPECT_GE(testing_support::FailedAllocations(), 1u);
    }
}

// The decoders, too, allocate the decoded frame without exceptions.
TEST(DicomOutOfMemory, ADecodedFrameTheDecodersCannotHaveIsOutOfMemory) {
    TempDir dir;
    RecordingDialogs dialogs;
    const std::string path = WriteRleFixture(dir);
    std::string text;
    ASSERT_EQ(Load(path, &text), Outcome::Loaded) << text;
    {
        const FailingAllocations failing(kPixelBytes, 0, std::numeric_limits<std::size_t>::max(),
                                         AllocationForms::Both, AllocationThreads::Calling);
        EXPECT_EQ(Load(path, &text), Outcome::OutOfMemory) << text;
        EXPECT_GE(testing_support::FailedAllocations(), 1u);
    }
}

// Each allocation of a whole load failed in turn, with an exception: a
// failure the reader gets past (the decoders' registration only warns) or out
// of memory, as memory_allocation_fault from the parse or as std::bad_alloc
// after it, as from every reader.
void SweepThrowingAllocations(const std::string& path) {
    std::string text;
    ASSERT_EQ(Load(path, &text), Outcome::Loaded);
    int out_of_memory = 0;
    for (std::size_t n = 0;; ++n) {
        SCOPED_TRACE(n);
        Outcome outcome;
        {
            const FailingAllocations failing(0, n, 1, AllocationForms::ThrowingOnly, AllocationThreads::Any);
            outcome = Load(path, &text);
            if (testing_support::FailedAllocations() == 0) {  // past the last allocation
                EXPECT_EQ(outcome, Outcome::Loaded) << text;
                break;
            }
        }
        EXPECT_NE(outcome, Outcome::Other) << text;
        if (outcome == Outcome::OutOfMemory) ++out_of_memory;
        ASSERT_LT(n, 100000u);
    }
    EXPECT_GT(out_of_memory, 0);  // the parse itself was reached
}

TEST(DicomOutOfMemory, EveryThrowingAllocationOfALoadFailsAsOutOfMemory) {
    TempDir dir;
    RecordingDialogs dialogs;
    for (const std::string& path : {WriteFixture(dir), WriteRleFixture(dir)}) {
        SCOPED_TRACE(path);
        SweepThrowingAllocations(path);
    }
}

}  // namespace
