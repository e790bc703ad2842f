// Every road that reads an image (load, load_image, the mask, the pixel
// arithmetic operand, a calibration reference, the command line) given a
// DICOM file nested far beyond what the reader lets its library parse, or
// 50 MB of zeros: an error (for the deep file the reader's own reason), the
// program alive, the viewed image unchanged where the road is not a load. A
// file nested to the limit loads on each road that takes a 3 x 1 image.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../../image_input/dicom_bytes.h"
#include "foundation/image.h"
#include "image_input/dicom_parse.h"
#include "support/program_case.h"
#include "support/test_support.h"
#include "viewer/main_window/viewer_form.h"

namespace {

class DicomRoadsTest : public testing_support::ProgramCase {
protected:
    DicomRoadsTest() : ProgramCase(Begin::made) {
        Main().resize(800, 600);
        Main().show();
    }
    // A 3 x 1 image of 10, 20, 30 viewed.
    void View() {
        ip::RasterImage<unsigned short> image;
        image.resize(3, 1);
        image.data[0] = 10;
        image.data[1] = 20;
        image.data[2] = 30;
        Main().image = image;
        Main().OnImageReplaced();
    }
};

// The line for a file; a calibration configuration naming it as its
// reference is written where the line needs one.
struct Reading {
    const char* line;
    bool loads_the_view;
};
const Reading kRoads[] = {
    {"load \"%\"", true},
    {"load_image \"%\"", true},
    {"load_mask \"%\"", false},
    {"pixel_arithmetics add image \"%\"", false},
    {"adjust_pixels \"@\"", false},
};

std::string LineFor(const Reading& road, const std::string& file, const std::string& config) {
    std::string line = road.line;
    if (const auto at = line.find('%'); at != std::string::npos) line.replace(at, 1, file);
    if (const auto at = line.find('@'); at != std::string::npos) {
        testing_support::WriteFile(config, file + " 0\n");
        line.replace(at, 1, config);
    }
    return line;
}

TEST_F(DicomRoadsTest, EveryRoadRefusesADeepFileAndZerosAtOnce) {
    using namespace dicom_bytes;
    const std::string deep = dir.file("deep.dcm"), zeros = dir.file("zeros.dcm");
    testing_support::WriteFile(deep, Part10(kExplicitLittle, NestedImage({true, false}, 100000, false)));
    const int fd = ::open(zeros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 50 << 20), 0);
    ::close(fd);
    for (const Reading& road : kRoads) {
        for (const std::string& file : {deep, zeros}) {
            const std::string line = LineFor(road, file, dir.file("config.txt"));
            SCOPED_TRACE(line);
            View();
            const std::string error = ErrorOf(line);
            if (file == deep) {
                EXPECT_NE(error.find(image_input::TooDeepText()), std::string::npos) << error;
            } else if (line.rfind("adjust_pixels", 0) == 0) {
                // The calibration got as far as the reference, which no reader takes.
                EXPECT_EQ(error, "Unsupported image format.");
            } else {
                EXPECT_NE(error, "");
            }
            if (!road.loads_the_view) {
                ASSERT_EQ(Main().image.width, 3u);
                EXPECT_EQ(Main().image.data[1], 20);
            }
        }
    }
}

TEST_F(DicomRoadsTest, TheCommandLineRefusesADeepFile) {
    using namespace dicom_bytes;
    const std::string deep = dir.file("deep.dcm");
    testing_support::WriteFile(deep, Part10(kExplicitBig, NestedImage({true, true}, 100000, false)));
    EndProgram();
    StartProgram({deep});
    EXPECT_TRUE(Main().ImageEmpty());
    EXPECT_FALSE(dialogs.boxes.empty());
}

TEST_F(DicomRoadsTest, AFileNestedToTheLimitLoadsOnEveryRoadThatTakesIt) {
    using namespace dicom_bytes;
    const std::string file = dir.file("limit.dcm");
    testing_support::WriteFile(
        file, Part10(kImplicitLittle, NestedImage({false, false}, image_input::kMaxDicomNesting / 2, true)));
    for (const Reading& road : kRoads) {
        if (std::string(road.line).rfind("adjust_pixels", 0) == 0) continue;  // needs a calibration's images
        const std::string line = LineFor(road, file, dir.file("config.txt"));
        SCOPED_TRACE(line);
        View();
        EXPECT_EQ(ErrorOf(line), "");
        EXPECT_EQ(Main().image.width, 3u);
    }
    EndProgram();
    StartProgram({file});
    EXPECT_EQ(Main().image.width, 3u);
    EXPECT_EQ(Main().image.data[2], 3);
}

}  // namespace
