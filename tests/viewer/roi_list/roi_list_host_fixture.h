// A recording host for the ROI list's model: its grid mirrors the records
// through the host calls alone, issued lines run through the region words as
// the interpreter would, and every other call is recorded.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/text_helpers.h"
#include "shell/clipboard.h"
#include "shell/command_args.h"
#include "shell/region_commands.h"
#include "shell/tool_operations.h"
#include "support/test_support.h"
#include "viewer/roi_list/roi_list_model.h"

namespace roi_list_test {

// Stands in for the window on both sides of the model. A button or edit handler of the model may
// call IssueCommand, which passes the line to Run; Run hands it to a region word, the word changes
// the model, and the model reports back through the Grid, BindTools and SetMouseMode calls. The
// tests then compare what was recorded here with the model's records.
struct Host : roi_list::RoiListHost, roi_list::RoiListView, shell::ToolOperations, shell::StatisticsWindowOperations, shell::Clipboard {
    using Row = std::array<std::string, 3>;

    // Built before the members below it, so the model's constructor may keep these references but
    // must not call through them. The first such call, ClearRois, waits for the body of Host's
    // constructor, when the grid and the counters exist.
    roi_list::RoiListModel model{*this, *this};
    testing_support::RecordingDialogs dialogs;

    int mode = 2;
    float pixel_size = 0;
    std::vector<int> bound;  // every BindTools call
    int profiler_recalculations = 0, statistics_calculations = 0, repaints = 0, xor_draws = 0, captions = 0;
    std::vector<Row> grid;
    // Stays at its last value when no region is active, so it can differ from ActiveIndex.
    int current_row = -1;  // region index
    std::vector<std::string> issued, logged, failures;
    std::string clipboard;
    std::vector<std::array<int, 4>> statistics_windows;

    // RoiListHost and RoiListView.
    void BindTools(int index) override { bound.push_back(index); }
    void RecalculateProfiler() override { ++profiler_recalculations; }
    void CalculateStatistics() override { ++statistics_calculations; }
    // The tool as change_tool's number.
    viewer::MouseMode CurrentMouseMode() const override { return static_cast<viewer::MouseMode>(mode); }
    void SetMouseMode(viewer::MouseMode m) override { mode = viewer::MouseModeCode(m); }
    // An unknown code throws before SetMouseMode, so the tool in use is kept.
    void ChangeTool(int code) override {
        viewer::MouseMode m;
        if (!viewer::MouseModeOf(code, &m)) throw std::invalid_argument("Try to change to unknown mouse mode!");
        SetMouseMode(m);
    }
    float PixelSizeMm() const override { return pixel_size; }
    void RepaintDisplay() override { ++repaints; }
    void DrawRegionXor(const measurement::ROI&) override { ++xor_draws; }
    // Kept rows retain their old cells and new rows start blank; a row the model forgets to show
    // afterwards fails GridMirrorsRecords once its record differs.
    void GridSetRegionCount(std::size_t count) override { grid.resize(count); }
    // Reads the cells back from the model, so the model must have changed its records and sized
    // the grid before it calls this. Either step out of order throws instead of showing a wrong
    // row.
    void GridShowRows(std::size_t first, std::size_t count) override {
        for (std::size_t i = first; i < first + count; ++i) {
            const measurement::RoiRecord* r = model.Record(int(i));
            if (!r || i >= grid.size()) throw std::logic_error("row outside the grid");
            grid[i] = {r->id, r->description, r->value};
        }
    }
    // The rows behind the removed one move up with their cells, without being shown again. The
    // index must lie inside the grid, since erasing at the end is undefined.
    void GridRemoveRow(std::size_t index) override { grid.erase(grid.begin() + std::ptrdiff_t(index)); }
    void GridSetCurrentRow(std::size_t index) override { current_row = int(index); }
    void RestoreCaption() override { ++captions; }
    platform::DialogService& Dialogs() override { return dialogs; }
    shell::Clipboard& Clipboard() override { return *this; }
    // The line is recorded before it runs, so one that throws is still listed. The exception ends
    // in failures and the calling handler carries on. Empty args leave a trailing blank, as in
    // "del_active_roi ".
    void IssueCommand(const std::string& word, const std::string& args) override {
        issued.push_back(word + " " + args);
        try {
            Run(word + " " + args);
        } catch (const std::exception& e) {
            failures.push_back(e.what());
        }
    }
    // Recorded but not run: the caller has already made the change, and running the line would
    // apply it twice.
    void LogCommand(const std::string& word, const std::string& args) override { logged.push_back(word + " " + args); }

    // ToolOperations, StatisticsWindowOperations, Clipboard.
    void ExecuteBatch(const std::string&) override {}
    std::size_t ImageWidth() const override { return 0; }
    std::size_t ImageHeight() const override { return 0; }
    shell::SubInterpreter* ProfilerInterpreter() override { return nullptr; }
    shell::SubInterpreter* PenetrameterInterpreter() override { return nullptr; }
    void ApplyWindowCommand(int x0, int y0, int x1, int y1) override { statistics_windows.push_back({x0, y0, x1, y1}); }
    void SetText(const std::string& text) override { clipboard = text; }

    // One line as the interpreter runs the region words.
    void Run(const std::string& line) {
        std::string args;
        const std::string word = SplitFirstToken(line, &args);
        if (word == "add_roi") shell::AddRoiWord(model, args);
        else if (word == "activate_roi") shell::ActivateRoiWord(model, args);
        else if (word == "del_active_roi") shell::DelActiveRoiWord(model, args);
        else if (word == "statistics_win") shell::StatisticsWinWord(*this, *this, args);
        else if (word == "rect_anotation_win") shell::RectAnotationWinWord(*this, model, args);
        else if (word == "circ_anotation_win") shell::CircAnotationWinWord(*this, model, args);
        else if (word == "change_tool") {
            int code = 0;
            shell::ScanInts(args, {&code, 1});
            ChangeTool(code);
        } else throw std::logic_error("not a region word: " + word);
    }
    // An exception leaves the remaining lines unrun and reaches the test, unlike in IssueCommand.
    void Lines(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) Run(l);
    }

    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& r : model.Records()) ids.push_back(r.id);
        return ids;
    }
    // The grid shows exactly the records' cells.
    bool GridMirrorsRecords() const {
        // Equal sizes are needed before the loop, which indexes the records by grid row.
        if (grid.size() != model.Count()) return false;
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const auto& r = model.Records()[i];
            if (grid[i] != Row{r.id, r.description, r.value}) return false;
        }
        // The current row counts only while a region is active; without one the grid keeps its
        // former row.
        return model.ActiveIndex() < 0 || current_row == model.ActiveIndex();
    }
    // A new window's state: the window clears the list once its tools exist.
    Host() { model.ClearRois(); }
};

}  // namespace roi_list_test
