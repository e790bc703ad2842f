// The program for offscreen tests, reached through the objects that own it:
// its whole window set made and wired as the program starts, deleted as it
// ends; and a main window made on its own. Need AppRegistrator and the
// QApplication.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/core/command_road.h"
#include "viewer/main_window/tool_window_set.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/program.h"

namespace testing_support {

// A program made, started or ended within a test (a fixture's base).
class WithProgram {
protected:
    WithProgram();
    ~WithProgram();
    WithProgram(const WithProgram&) = delete;
    WithProgram& operator=(const WithProgram&) = delete;

    // Makes and wires the window set (a program made before is deleted
    // first), no window shown and no argument taken.
    void MakeProgram();
    // Makes it and starts it as the program does with these arguments.
    void StartProgram(const std::vector<std::string>& args);
    // Deletes it, when there is one.
    void EndProgram();
    bool ProgramRunning() const { return program_ != nullptr; }

    // Throws when no program is made.
    TViewerForm& Main() const;
    // Every pointer null while no program is made.
    const ToolWindowSet& Windows() const;
    viewer::CommandRoad& Road() const;

private:
    std::unique_ptr<Program> program_;
};

// The window set made and wired for the object's lifetime.
class ProgramWindows : private WithProgram {
public:
    ProgramWindows() { MakeProgram(); }
    using WithProgram::Main;
    using WithProgram::Road;
    using WithProgram::Windows;
};

// A road of its own whose lines run on the main window given to it (none:
// they run nowhere); nothing is logged or mirrored.
class LoneRoad {
public:
    LoneRoad();
    LoneRoad(const LoneRoad&) = delete;
    LoneRoad& operator=(const LoneRoad&) = delete;

    viewer::CommandRoad& Road() { return road_; }
    void RunOn(TViewerForm* form) { lines_.form = form; }

private:
    class Lines final : public viewer::CommandRoad::Interpreter, public viewer::CommandRoad::Mirror {
    public:
        TViewerForm* form = nullptr;
        bool ExecuteCommand(const std::string& line, std::string* reply) override;
        void LogCommand(const std::string&, const std::string&, bool) override {}
        bool CategoryTicked(MirrorCategory) const override { return false; }
        void ForwardCommand(const std::string&, const std::string&) override {}
    };
    Lines lines_;
    viewer::CommandRoad road_;
};

// A main window made on its own, without tool windows, over a road of its
// own whose lines run on it.
struct LoneMainWindow {
    LoneMainWindow() : form(road.Road()) { road.RunOn(&form); }
    LoneRoad road;
    TViewerForm form;
};

}  // namespace testing_support
