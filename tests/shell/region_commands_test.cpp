// The region and measurement-window words through the interpreter's own
// table: what each line asks of the region, statistics and tools roles, the
// defaults of missing numbers, the tool switched before the window words, the
// log categories, and a missing role refused before anything runs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/constants.h"
#include "foundation/text_helpers.h"
#include "shell/command_interpreter.h"
#include "shell/log_console_model.h"
#include "shell/region_operations.h"
#include "shell/tool_operations.h"

using namespace shell;

namespace {

// Writes UndefinedInt as U, so an expected text such as "window 1 2 U U" tells a number left
// undefined from a typed one; a default of -1 still shows as -1.
std::string U(int v) { return v == UndefinedInt ? "U" : std::to_string(v); }

// One object plays all three roles and writes to one list, so the order of calls across roles can
// be checked, such as "mode 5" before "window".
struct Recorder : RegionOperations, StatisticsWindowOperations, ToolOperations {
    std::vector<std::string> calls;
    // When set, AddRoi throws before it records anything, so a refused add leaves no entry in
    // calls.
    bool full = false;

    void AddRoi() override {
        if (full) throw std::invalid_argument("The ROI list is full (65535 regions).");
        calls.push_back("add");
    }
    // Returns false for -1, the index passed when the number is missing; the table below still
    // expects ExecuteCommand to return true for such a line.
    bool SetActiveRoi(int index) override {
        calls.push_back("activate " + U(index));
        return index >= 0;
    }
    void DeleteActiveRoi() override { calls.push_back("delete"); }
    void ApplyRectAnotationCommand(int a, int xa, int ya, int b, int xb, int yb) override {
        calls.push_back("rect " + U(a) + " " + U(xa) + " " + U(ya) + " " + U(b) + " " + U(xb) + " " + U(yb));
    }
    void ApplyCircAnotationCommand(int x, int y, int r) override {
        calls.push_back("circ " + U(x) + " " + U(y) + " " + U(r));
    }
    void ApplyWindowCommand(int x0, int y0, int x1, int y1) override {
        calls.push_back("window " + U(x0) + " " + U(y0) + " " + U(x1) + " " + U(y1));
    }
    // Records the same "mode N" text as ChangeTool, so the expectations hold whichever of the two
    // switches the tool.
    void SetMouseMode(viewer::MouseMode mode) override {
        calls.push_back("mode " + std::to_string(viewer::MouseModeCode(mode)));
    }
    void ChangeTool(int code) override { calls.push_back("mode " + std::to_string(code)); }
    void ExecuteBatch(const std::string&) override {}
    std::size_t ImageWidth() const override { return 0; }
    std::size_t ImageHeight() const override { return 0; }
    SubInterpreter* ProfilerInterpreter() override { return nullptr; }
    SubInterpreter* PenetrameterInterpreter() override { return nullptr; }
};

}  // namespace

TEST(RegionWords, EachLineAsksItsRoleWithTheDefaultsOfMissingNumbers) {
    // A word that is not a number counts as missing: "activate_roi x" asks for -1, as
    // "activate_roi" does. Command words match in any case, and 0x10 is read as hexadecimal 16. In
    // rect_anotation_win a missing first or fourth number becomes -1, a missing coordinate
    // UndefinedInt.
    const struct {
        const char* line;
        std::vector<std::string> calls;
    } cases[] = {
        {"add_roi", {"add"}},
        {"add_roi ignored words", {"add"}},
        {"activate_roi 3", {"activate 3"}},
        {"activate_roi", {"activate -1"}},
        {"activate_roi x", {"activate -1"}},
        {"ACTIVATE_ROI 0x10", {"activate 16"}},
        {"del_active_roi", {"delete"}},
        {"statistics_win -5 -5 5000 5000", {"mode 5", "window -5 -5 5000 5000"}},
        {"statistics_win 1 2", {"mode 5", "window 1 2 U U"}},
        {"rect_anotation_win 0 5 5 3 20 40", {"mode 6", "rect 0 5 5 3 20 40"}},
        {"rect_anotation_win 3 30 50", {"mode 6", "rect 3 30 50 -1 U U"}},
        {"rect_anotation_win", {"mode 6", "rect -1 U U -1 U U"}},
        {"circ_anotation_win 100 100 10", {"mode 7", "circ 100 100 10"}},
        {"circ_anotation_win 100", {"mode 7", "circ 100 U U"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new recorder and interpreter for each line, so calls holds what this line alone asked
        // for.
        Recorder r;
        CommandRoles roles{nullptr, nullptr, &r};
        roles.regions = &r;
        roles.statistics = &r;
        EXPECT_TRUE(CommandInterpreter(roles, nullptr).ExecuteCommand(c.line, nullptr));
        EXPECT_EQ(r.calls, c.calls);
    }
}

TEST(RegionWords, LoggedByTheirCategoriesAndFailuresPassOn) {
    Recorder r;
    CommandRoles roles{nullptr, nullptr, &r};
    roles.regions = &r;
    roles.statistics = &r;
    LogConsoleModel log(nullptr);
    CommandInterpreter interpreter(roles, &log);
    // Each word comes twice in a row to show which repeats the log merges: activate_roi and
    // circ_anotation_win keep their last line only, while add_roi and del_active_roi keep both, so
    // eight lines leave six entries.
    for (const char* line : {"add_roi", "add_roi", "activate_roi 1", "activate_roi 2", "circ_anotation_win 1 2 3",
                             "circ_anotation_win 1 2 4", "del_active_roi", "del_active_roi"})
        interpreter.ExecuteCommand(line, nullptr);
    // A word without arguments is logged with a trailing space, which the expected texts must
    // keep.
    EXPECT_EQ(std::vector<std::string>(log.Lines().begin(), log.Lines().end()),
              (std::vector<std::string>{"add_roi ", "add_roi ", "activate_roi 2", "circ_anotation_win 1 2 4",
                                        "del_active_roi ", "del_active_roi "}));
    // Set only now, as the two add_roi lines above must succeed.
    r.full = true;
    std::string reply;
    // The exception reaches the caller, yet the reply and the log have received its text by then.
    EXPECT_THROW(interpreter.ExecuteCommand("add_roi", &reply), std::invalid_argument);
    EXPECT_EQ(reply, "The ROI list is full (65535 regions).");
    EXPECT_EQ(log.Lines().back(), "# --> Error: The ROI list is full (65535 regions).");
}

TEST(RegionWords, AMissingRoleIsRefusedBeforeTheToolChanges) {
    Recorder r;
    // The tool role is present, so a window word that switched the tool before checking its own
    // role would leave a "mode" entry.
    const CommandRoles roles{nullptr, nullptr, &r};  // no list, no statistics window
    for (const char* line : {"add_roi", "activate_roi 1", "del_active_roi", "statistics_win 1 2 3 4",
                             "rect_anotation_win 0 1 1 3 2 2", "circ_anotation_win 1 1 1"}) {
        SCOPED_TRACE(line);
        try {
            CommandInterpreter(roles, nullptr).ExecuteCommand(line, nullptr);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Command not available yet.");
        }
    }
    // The recorder is shared by all six lines, so this one check covers each of them.
    EXPECT_TRUE(r.calls.empty());
}
