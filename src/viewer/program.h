// The program between the application object's creation and its loop: the
// command road, the main window, the tool windows and what they share, made
// and wired in the start-up order and deleted in the shutdown order.
#pragma once

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "viewer/main_window/tool_window_set.h"

class RegionXor;
class ToolWindowPolicy;
class TViewerForm;
namespace roi_list {
class RoiListHost;
}
namespace viewer {
class CommandRoad;
}

// Needs AppRegistrator and a QApplication. Construction makes every window
// (none shown) and gives each what it gets of the others; a failure on the
// way deletes what was made and passes on.
class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The rest of the start-up: the image cleared, the menus and caption, the
    // main window shown, the command-line arguments (bytes, after the program
    // name) taken, the start counter, the TWAIN hook. Exceptions pass on.
    void Start(const std::vector<std::string>& args);

    // Exists from construction to destruction.
    TViewerForm& MainWindow() const;
    // Each pointer stays set while the program exists.
    const ToolWindowSet& ToolWindows() const { return windows_; }
    // Lines run through the main window's interpreter, mirror through the
    // remote window's client, failures in the message sink's boxes.
    viewer::CommandRoad& Road() const { return *road_; }

private:
    class Interpreter;
    class Mirror;

    void CreateWindows();
    void WireWindows();
    // Each only when it exists.
    void DeleteWindows();

    // Made first and deleted last: every window's lines take it.
    std::unique_ptr<Interpreter> interpreter_;
    std::unique_ptr<Mirror> mirror_;
    std::unique_ptr<viewer::CommandRoad> road_;
    ToolWindowSet windows_;
    QPointer<TViewerForm> main_;
    // What the main window's moves, full screen and minimise do to the tool
    // windows; made after them and deleted before them.
    std::unique_ptr<ToolWindowPolicy> policy_;
    // The tool windows' exclusive-or drawing on the display, made with the
    // main window and deleted before it.
    std::unique_ptr<RegionXor> region_xor_;
    // The ROI list's host, made before the list and deleted after it.
    std::unique_ptr<roi_list::RoiListHost> region_host_;
};
