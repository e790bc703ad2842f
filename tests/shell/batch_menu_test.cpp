// Misc > Execute Batch against a recording main window: the order of its
// steps, the remembered folder, and the error boxes that end every failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/registrator.h"
#include "shell/batch_menu.h"
#include "support/test_support.h"

namespace {

using namespace shell;

// Drives ExecuteBatchFromMenu with a fake main window and a settings file in a temporary folder,
// then checks what the call left behind. The fake answers from apply, chosen and fail and appends
// its calls to steps, so one vector comparison proves both which calls came and in what order. The
// remembered folder is read back through the same Registrator, and message boxes land in the
// recording dialogs. The answers must be set before the call, and steps cleared between two calls
// in one test.
struct NotStandard {};

class RecordingMenuHost : public BatchMenuHost {
public:
    bool AskApplyLutFirst() override {
        steps.push_back("ask");
        return apply;
    }
    std::string ChooseBatchFile(const std::string& folder, const std::string& filters) override {
        steps.push_back("choose in '" + folder + "'");
        // EXPECT, since an ASSERT returns without a value and would not compile in a function that
        // returns a string.
        EXPECT_EQ(filters, "Vuma! Batch Jobs (*.vmb;*.txt)|*.vmb;*.txt|All files (*.*)|*.*");
        return chosen;
    }
    void ApplyLutToImage() override { steps.push_back("apply lut"); }
    void MirrorImageProcessing(const std::string& word, const std::string& args) override {
        steps.push_back("mirror " + word + " " + args);
    }
    void ExecuteCommand(const std::string& line) override {
        steps.push_back("run " + line);
        if (fail == 1) throw std::runtime_error("\"clear\" caused: boom");
        // Not derived from std::exception, so only a catch-all can turn it into the box about an
        // unknown error.
        if (fail == 2) throw NotStandard{};
    }
    bool apply = false;
    std::string chosen;
    int fail = 0;
    std::vector<std::string> steps;
};

class BatchMenuTest : public ::testing::Test {
protected:
    ~BatchMenuTest() override { unsetenv("VUMA_SETTINGS_FILE"); }
    std::string Folder() {
        // A failed fetch leaves the output alone, so "unset" tells a missing entry from a stored
        // empty text.
        std::string f = "unset";
        settings.FetchString("batch_jobs_dir", &f);
        return f;
    }

    testing_support::TempDir dir;
    // Before the store below binds to its file.
    const int env_set = setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
    testing_support::RecordingDialogs dialogs;
    Registrator settings{kAppRegistryKeyPath};
    RecordingMenuHost host;
};

TEST_F(BatchMenuTest, RunsTheChosenJobAndRemembersItsFolder) {
    host.apply = true;
    host.chosen = "/jobs/night run/a.vmb";
    ExecuteBatchFromMenu(host, &settings);
    // The question comes first, but its answer is acted on only after the file is chosen. The path
    // holds a blank, hence the quotes in both command lines.
    EXPECT_EQ(host.steps, (std::vector<std::string>{"ask", "choose in ''", "apply lut",
                                                    "mirror execute_batch \"/jobs/night run/a.vmb\"",
                                                    "run execute_batch \"/jobs/night run/a.vmb\""}));
    EXPECT_EQ(Folder(), "/jobs/night run/");
    EXPECT_TRUE(dialogs.boxes.empty());

    host.steps.clear();
    host.apply = false;
    host.chosen.clear();  // cancelled
    ExecuteBatchFromMenu(host, &settings);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"ask", "choose in '/jobs/night run/'"}));
}

TEST_F(BatchMenuTest, FailuresEndInAnErrorBoxAndKeepTheFolder) {
    // The cases pick files under /new/, so a folder stored despite the failure would read back as
    // /new/.
    settings.StoreString("batch_jobs_dir", "/old/");
    struct Case {
        int fail;
        std::string name, box;
    };
    const Case cases[] = {
        {1, "/new/a.vmb", "Failed to execute the batch job due to the following error:\n\n\"clear\" caused: boom"},
        {2, "/new/a.vmb", "Failed to execute the batch job due to some unknown error."},
        {0, "/new/a\".vmb",
         "Failed to execute the batch job due to the following error:\n\nThe file name contains a double quote or a "
         "line break and cannot be used in a command."},
    };
    for (const Case& c : cases) {
        dialogs.boxes.clear();
        // Cleared per case: the check after the loop then sees the steps of the last case alone,
        // the name with the quote.
        host.steps.clear();
        host.fail = c.fail;
        host.chosen = c.name;
        ExecuteBatchFromMenu(host, &settings);
        ASSERT_EQ(dialogs.boxes.size(), 1u) << c.box;
        EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Error);
        EXPECT_EQ(dialogs.boxes[0].text, c.box);
        EXPECT_EQ(Folder(), "/old/");
    }
    // A name the command language cannot hold is neither mirrored nor run.
    EXPECT_EQ(host.steps, (std::vector<std::string>{"ask", "choose in '/old/'"}));
}

}  // namespace
