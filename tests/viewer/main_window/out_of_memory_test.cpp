// A load that runs out of memory, made to by failing allocations, is named
// as such at every edge that reports it: the interpreter's reply and log
// line, the remote reply, and the box of File > Open. Never the exception's
// own name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/exceptions.h"
#include "support/failing_allocation.h"
#include "support/program_case.h"
#include "support/test_support.h"
#include "viewer/console/text_console_form.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/remote/remote_lines.h"

namespace {

class OutOfMemoryTest : public testing_support::ProgramCase {
protected:
    OutOfMemoryTest() : ProgramCase(Begin::made) {
        Main().ClearImage();
        // An image description, padded past the size of the reads' buffers.
        testing_support::WriteFile(image, "<DICOM_DATASET>\n<!--" + std::string(100000, ' ') +
                                              "-->\n<DICOM_ATTRIBUTE TAG=\"0028:0010\">1</DICOM_ATTRIBUTE>\n"
                                              "<DICOM_ATTRIBUTE TAG=\"0028:0011\">2</DICOM_ATTRIBUTE>\n"
                                              "<DICOM_ATTRIBUTE TAG=\"0028:0100\">8</DICOM_ATTRIBUTE>\n"
                                              "</DICOM_DATASET>\n");
        testing_support::WriteFile(dir.file("weld.raw"), "\x05\x06");
    }
    ~OutOfMemoryTest() override { testing_support::StopFailingAllocations(); }
    // Every allocation of 64 KiB or more fails: the reads' buffers do.
    static void FailLargeAllocations() { testing_support::FailAllocations(64 * 1024, 0, 1000000); }

    const std::string image = dir.file("weld.xml");
    const std::string text = ubrix::memory_allocation_fault_message;
};

TEST_F(OutOfMemoryTest, CommandRepliesAndLogLinesNameIt) {
    for (const char* word : {"load", "load_image", "load_mask"}) {
        SCOPED_TRACE(word);
        const std::string line = std::string(word) + " \"" + image + "\"";
        std::string reply, remote;
        FailLargeAllocations();
        EXPECT_THROW(Main().ExecuteCommand(line, &reply), std::bad_alloc);
        remote = remote::ReplyTo(line, [&](const std::string& l, std::string* r) { Main().ExecuteCommand(l, r); });
        const std::size_t failed = testing_support::FailedAllocations();
        testing_support::StopFailingAllocations();
        EXPECT_GT(failed, 0u);
        EXPECT_EQ(reply, text);
        EXPECT_EQ(Windows().console->model.Lines().back(), "# --> Error: " + text);
        EXPECT_EQ(remote, "Error: " + text + "\n\r");
    }
    // Without the failures the same lines load.
    EXPECT_TRUE(Main().ExecuteCommand("load_image \"" + image + "\""));
    EXPECT_EQ(Main().image.width, 2u);
}

TEST_F(OutOfMemoryTest, OpenBoxNamesIt) {
    dialogs.file_answers = {{image}};
    FailLargeAllocations();
    Main().OnOpenCommand();
    testing_support::StopFailingAllocations();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Failed to load:\n\n\"" + image + "\"\n\ndue to the following error:\n\n" + text);
    EXPECT_TRUE(Main().image.empty());
}

}  // namespace
