// Acquisition with no usable source manager at the configured place. Its own
// process: the availability answer is kept for the rest of the run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "image_input/twain/acquire.h"
#include "image_input/twain/twain_test_util.h"
#include "support/test_support.h"

using testing_support::RecordingDialogs;

namespace {

// Set before any test runs, whatever the environment the runner passes.
const char* const missing_manager = "/nonexistent/libvuma_twain_dsm.so";
// Runs during static initialisation, before main starts the tests. The path it reads is a constant
// and is ready by then. The result is kept so that each test relying on it can stop early if the
// variable could not be set.
const bool manager_configured = setenv("VUMA_TWAIN_DSM", missing_manager, 1) == 0;

std::vector<std::string> Texts(const RecordingDialogs& dialogs) {
    std::vector<std::string> texts;
    for (const auto& box : dialogs.boxes) texts.push_back(box.text);
    return texts;
}

// The first attempt shows two boxes, the cause and the consequence. The second shows just the
// consequence, because the session does not try to load again.
TEST(TwainWithoutManager, FirstAcquisitionNamesTheLoadFailureLaterOnesOnlyUnavailable) {
    ASSERT_TRUE(manager_configured);
    RecordingDialogs dialogs;
    AcquireImageViaTwain session;
    ip::RasterImage<unsigned short> image = twain_test::Untouched();
    session.Acquire(&image, nullptr);
    EXPECT_EQ(Texts(dialogs), (std::vector<std::string>{"TWAIN error: loadLibrary failed", "TWAIN unavailable!"}));
    // Cleared so that the second attempt is judged by its own box. The loop over the kinds below
    // therefore sees that one box.
    dialogs.boxes.clear();
    session.Acquire(&image, nullptr);
    EXPECT_EQ(Texts(dialogs), (std::vector<std::string>{"TWAIN unavailable!"}));
    EXPECT_EQ(twain_test::Pixels(image), twain_test::Pixels(twain_test::Untouched()));
    EXPECT_EQ(session.GetState(), TTwain::PRE_SESSION);
    for (const auto& box : dialogs.boxes) EXPECT_EQ(box.kind, platform::MessageKind::Plain);
}

// Choosing a source tries to load the manager again instead of relying on the kept answer, so the
// load failure appears whether or not the test above ran first.
TEST(TwainWithoutManager, SelectSourceCannotOpenTheManager) {
    ASSERT_TRUE(manager_configured);
    RecordingDialogs dialogs;
    AcquireImageViaTwain session;
    EXPECT_FALSE(session.SelectSource());
    EXPECT_EQ(Texts(dialogs), (std::vector<std::string>{"TWAIN error: loadLibrary failed",
                                                        "Unable to load & open TWAIN Source Manager"}));
    EXPECT_EQ(session.GetState(), TTwain::PRE_SESSION);
}

TEST(TwainWithoutManager, OnlyAnAbsolutePathToALibraryWithTheEntryPointLoads) {
    struct Case {
        const char* path;
        const char* text;
    } cases[] = {
        {VUMA_LIBRARY_WITHOUT_ENTRY, "TWAIN error: GetProcAddress() failed"},
        // A bare or relative name would make the loader search its own paths.
        {"libvuma_twain_dsm.so", "TWAIN error: loadLibrary failed"},
        {"./libvuma_twain_dsm.so", "TWAIN error: loadLibrary failed"},
        {VUMA_TWAIN_DSM_DIR, "TWAIN error: loadLibrary failed"},  // a directory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // LoadSourceManager reads the variable at the time of the call, so changing it between
        // cases takes effect although an earlier load has failed.
        setenv("VUMA_TWAIN_DSM", c.path, 1);
        RecordingDialogs dialogs;
        AcquireImageViaTwain session;
        EXPECT_FALSE(session.LoadSourceManager());
        EXPECT_EQ(Texts(dialogs), std::vector<std::string>{c.text});
        EXPECT_EQ(session.GetState(), TTwain::PRE_SESSION);
    }
    // Puts back the value from static initialisation, which is not run again, for tests that
    // follow in this process.
    setenv("VUMA_TWAIN_DSM", missing_manager, 1);
}

}  // namespace
