// Start-up and shutdown of the window set, between the application object's
// creation and its loop: the windows in their order, their wiring, the reset,
// the command-line arguments, the start counter and the TWAIN hook.
#pragma once

#include <string>
#include <vector>

#include "viewer/main_window/tool_window_set.h"

namespace viewer {
class CommandRoad;
}

// args: the command-line arguments after the program name, as bytes.
// Needs AppRegistrator and a QApplication; exceptions pass on.
void StartProgram(const std::vector<std::string>& args);
// Deletes the windows in the shutdown order (each only when it exists).
void EndProgram();

// The three steps of the window set (StartProgram and EndProgram use them;
// the tests' window fixture too): every window made in the start-up order,
// then what each gets of the others, then all deleted in the shutdown order.
void CreateWindows();
void WireWindows();
void DeleteWindows();

// The tool windows CreateWindows made, each null while it does not exist, for
// what stands outside the window set (the tests, the benchmarks): the main
// window and the windows are handed theirs.
const ToolWindowSet& ProgramToolWindows();

// The program's command road: lines run through the main window's
// interpreter (while it exists), mirror through the remote window's client
// (while it exists), failures in the message sink's boxes.
viewer::CommandRoad& ProgramRoad();
