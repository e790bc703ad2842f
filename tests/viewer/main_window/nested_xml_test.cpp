// An image description nested up to the reader's limit reads as the same
// description nested three levels deep, through every road that reads an
// image (load, load_image, the overlay mask, the pixel arithmetic operand, a
// calibration reference, the command line); one nested beyond the limit, or
// 50000 levels deep, reads as a file that is no image at all, at once: the
// reader's scan stops at the first element past the limit. Before the limit
// was measured, 50000 levels ended the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/program_case.h"
#include "image_input/xml_outline.h"
#include "support/test_support.h"
#include "viewer/main_window/viewer_form.h"

namespace {

using testing_support::WriteFile;

// How far each scan of a description went.
std::vector<image_input::XmlOutline> g_scans;

}  // namespace

void image_input::XmlOutlineHookForTesting(const XmlOutline& outline) { g_scans.push_back(outline); }

namespace {

// A 6 x 5 description with an extra attribute whose value is nested `levels`
// elements deep; the data set and that attribute are the first two levels.
// A line a level, as a batch job could be.
std::string Description(unsigned levels) {
    std::string value;
    for (unsigned i = 0; i < levels; ++i) value += "<v>\n";
    value += "1";
    for (unsigned i = 0; i < levels; ++i) value += "</v>\n";
    return "<?xml version=\"1.0\"?>\n<DICOM_DATASET>\n"
           "<DICOM_ATTRIBUTE TAG=\"0028:0010\">5</DICOM_ATTRIBUTE>\n"
           "<DICOM_ATTRIBUTE TAG=\"0028:0011\">6</DICOM_ATTRIBUTE>\n"
           "<DICOM_ATTRIBUTE TAG=\"0028:0100\">8</DICOM_ATTRIBUTE>\n"
           "<DICOM_ATTRIBUTE TAG=\"0040:A730\" VR=\"SQ\">" +
           value + "</DICOM_ATTRIBUTE>\n</DICOM_DATASET>\n";
}

class NestedXmlTest : public testing_support::ProgramCase {
protected:
    NestedXmlTest() : ProgramCase(Begin::made) {
        std::string samples;
        for (int i = 0; i < 30; ++i) samples.push_back(static_cast<char>(i + 1));
        const std::vector<std::pair<const char*, std::string>> files = {
            {"flat", Description(1)},        {"at", Description(254)},
            {"beyond", Description(255)},    {"deep", Description(50000)},
            {"other", "<other>1</other>\n"},
        };
        for (const auto& [name, xml] : files) {
            WriteFile(dir.file(std::string(name) + ".xml"), xml);
            WriteFile(dir.file(std::string(name) + ".raw"), samples);
        }
    }
    void View() {
        Main().image.resize(6, 5);
        for (std::size_t i = 0; i < Main().image.data.size(); ++i)
            Main().image.data[i] = static_cast<unsigned short>(100 + 7 * i);
        Main().OnImageReplaced();
        Main().MarkUnmodified();
    }
    // The failure text (the file's name as "NAME"), and the viewed pixels.
    std::string Outcome(const std::string& line, const std::string& path) {
        std::string error = ErrorOf(line);
        for (std::size_t at; (at = error.find(path)) != std::string::npos;) error.replace(at, path.size(), "NAME");
        std::string pixels;
        for (const unsigned short p : Main().image.data) pixels += std::to_string(p) + " ";
        return error + " | " + std::to_string(Main().image.width) + " x " + std::to_string(Main().image.height) +
               ": " + pixels;
    }
};

TEST_F(NestedXmlTest, EveryRoadReadsUpToTheLimitAndDeclinesBeyondIt) {
    const std::string config = dir.file("calibration.txt");
    const char* const lines[] = {
        "load \"%\"", "load_image \"%\"", "load_mask \"%\"", "pixel_arithmetics add image \"%\"", "adjust_pixels \"@\"",
    };
    for (const char* pattern : lines) {
        std::vector<std::string> outcomes;
        // The levels each scan reaches: beyond the limit it stops at the
        // first element past it, whatever follows.
        const std::pair<const char*, unsigned> files[] = {
            {"flat", 3}, {"at", 256}, {"beyond", 257}, {"deep", 257}, {"other", 1},
        };
        for (const auto& [name, deepest] : files) {
            const std::string path = dir.file(std::string(name) + ".xml");
            std::string line = pattern;
            if (const auto at = line.find('%'); at != std::string::npos) line.replace(at, 1, path);
            if (const auto at = line.find('@'); at != std::string::npos) {
                WriteFile(config, path + " 0\n");
                line.replace(at, 1, config);
            }
            SCOPED_TRACE(line);
            View();
            g_scans.clear();
            outcomes.push_back(Outcome(line, path));
            EXPECT_FALSE(g_scans.empty());
            for (const image_input::XmlOutline& scan : g_scans) EXPECT_EQ(scan.deepest, deepest);
        }
        SCOPED_TRACE(pattern);
        EXPECT_EQ(outcomes[1], outcomes[0]);
        EXPECT_NE(outcomes[2], outcomes[0]);
        EXPECT_EQ(outcomes[2], outcomes[4]);
        EXPECT_EQ(outcomes[3], outcomes[4]);
    }
}

// Named on the command line, the description opens or is refused as the
// same ways: the image, or the box for a file that is no image.
TEST_F(NestedXmlTest, CommandLineReadsUpToTheLimitAndDeclinesBeyondIt) {
    std::vector<std::string> outcomes;
    for (const char* name : {"flat", "at", "beyond", "deep", "other"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(std::string(name) + ".xml");
        EndProgram();
        dialogs.boxes.clear();
        StartProgram({path});
        std::string seen = std::to_string(Main().image.width) + " x " + std::to_string(Main().image.height);
        for (const auto& box : dialogs.boxes) {
            std::string text = box.text;
            for (std::size_t at; (at = text.find(path)) != std::string::npos;) text.replace(at, path.size(), "NAME");
            seen += " | " + text;
        }
        outcomes.push_back(seen);
    }
    EXPECT_EQ(outcomes[0], "6 x 5");
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_EQ(outcomes[2], outcomes[4]);
    EXPECT_EQ(outcomes[3], outcomes[4]);
    EXPECT_NE(outcomes[4], outcomes[0]);
}

}  // namespace
