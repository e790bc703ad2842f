// Runs in its own process with DCMDICTPATH naming a missing file: the library
// loads its dictionary once per process, so this is the only way to see the
// reader without one.
#include <gtest/gtest.h>

#include <string>

#include "dicom_fixture.h"
#include "foundation/exceptions.h"
#include "image_input/dicom_reader.h"
#include "support/test_support.h"

namespace {

const char* const kNoDictionary = "No data dictionary loaded, check environment variable: DCMDICTPATH";

TEST(DicomReaderWithoutDictionary, WarnsAndReadsOn) {
    testing_support::TempDir dir;
    dicom_test::DicomWriter w;
    w.Grey(1, 3, 16).Pixels16({1, 2, 0xFFFF});
    const std::string path = dir.file("grey.dcm");
    ASSERT_TRUE(w.Save(path));

    testing_support::RecordingDialogs dialogs;
    ip::RasterImage<unsigned short> image;
    LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(dialogs.boxes[0].text, kNoDictionary);
    ASSERT_EQ(image.width, 3u);
    EXPECT_EQ(image.at(2, 0), 0xFFFF);
}

TEST(DicomReaderWithoutDictionary, WarnsBeforeDecliningAForeignFile) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir.file("text.txt"), "not an image at all\n");
    testing_support::RecordingDialogs dialogs;
    ip::RasterImage<float> image;
    EXPECT_THROW(LoadDICOM<float>(dir.file("text.txt").c_str(), &image, nullptr), ubrix::format_mismatch);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, kNoDictionary);
    // A null image reads nothing, so it does not warn either.
    LoadDICOM<float>(dir.file("text.txt").c_str(), nullptr, nullptr);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

}  // namespace
