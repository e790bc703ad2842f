// A NavigationHost that writes one line per call, with a display and two
// windows whose state the test sets.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "viewer/navigation/navigation.h"

namespace testing_support {

class RecordingNavigationHost final : public viewer::NavigationHost {
public:
    void IssueCommand(viewer::NavMirror mirror, const std::string& word, const std::string& args) override {
        static const char* names[] = {"movements", "other", "always", "never"};
        log.push_back(std::string("cmd[") + names[int(mirror)] + "] " + (args.empty() ? word : word + " " + args));
        if (fail_commands) throw std::runtime_error("command failed");
    }
    float Zoom() const override { return zoom; }
    int OffsetX() const override { return offset_x; }
    int OffsetY() const override { return offset_y; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void Repaint() override { log.push_back("repaint"); }
    void SetCursor(viewer::NavCursor c) override {
        static const char* names[] = {"default", "cross", "sizeall", "drag"};
        cursor = names[int(c)];
    }
    void PanDirect(int dx, int dy) override { log.push_back("pan " + std::to_string(dx) + " " + std::to_string(dy)); }
    void ShowPixelInfo(int x, int y) override { pixel = std::to_string(x) + "," + std::to_string(y); }
    viewer::CornerWindow OptimizeWindow() const override { return optimize; }
    void SelectOptimizeWindow(int x0, int y0, int x1, int y1) override {
        optimize = {x0, y0, x1, y1};
        log.push_back("select " + Corners(optimize));
    }
    viewer::CornerWindow CropWindow() const override { return crop; }
    void SetCropWindow(int x0, int y0, int x1, int y1) override {
        crop = {x0, y0, x1, y1};
        log.push_back("crop " + Corners(crop));
    }
    void ShowCropWindow() override { log.push_back("crop.show"); }
    bool ToolWindowVisible(int mode) const override { return visible.count(mode) != 0; }
    void HideToolWindow(int mode) override {
        visible.erase(mode);
        log.push_back("hide " + std::to_string(mode));
    }
    void ShowToolWindow(int mode) override {
        visible.insert(mode);
        log.push_back("show " + std::to_string(mode));
    }
    void PressToolButtons(int mode) override { log.push_back("press " + std::to_string(mode)); }
    void FocusMainWindow() override { log.push_back("focus"); }

    static std::string Corners(const viewer::CornerWindow& w) {
        auto v = [](int c) { return c == UndefinedInt ? std::string("U") : std::to_string(c); };
        return v(w.x0) + " " + v(w.y0) + " " + v(w.x1) + " " + v(w.y1);
    }

    std::vector<std::string> log;
    float zoom = 1.0f;
    int offset_x = 0, offset_y = 0, width = 400, height = 300;
    viewer::CornerWindow optimize, crop;
    std::set<int> visible;
    std::string cursor = "default";
    std::string pixel;
    bool fail_commands = false;
};

}  // namespace testing_support
