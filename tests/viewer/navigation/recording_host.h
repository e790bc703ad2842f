// A NavigationHost that writes one line per call, with a display, two
// windows and a region list whose state the test sets, and recording tool
// windows that apply their mouse sides to the active region unclamped, so a
// test sees what the navigation passed.
#pragma once

#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "measurement/roi.h"
#include "viewer/navigation/navigation.h"

namespace testing_support {

// Answers the navigation's calls from plain public fields, so a test sets zoom, offsets, windows
// and regions, drives the navigation and then compares the log. Setters change the same fields
// that the getters read, which lets a later step of a gesture see what an earlier one did.
// Geometry calls pass through Tool first and then write to the region at the active index, if
// there is one. A tool call that is made to fail therefore leaves its line in the log and the
// region untouched.
class RecordingNavigationHost final : public viewer::NavigationHost {
public:
    void IssueCommand(viewer::NavMirror mirror, const std::string& word, const std::string& args) override {
        // Indexed by the enumerator's integer value, so the four names must stay in the order of
        // NavMirror.
        static const char* names[] = {"movements", "other", "always", "never"};
        // The separating space is added only when there are arguments: word "zoom" with "2" under
        // mirror value 2 gives "cmd[always] zoom 2", and empty arguments leave no trailing space.
        log.push_back(std::string("cmd[") + names[int(mirror)] + "] " + (args.empty() ? word : word + " " + args));
        // Thrown after the line is logged, so a test can see that the failing command was really
        // issued.
        if (fail_commands) throw std::runtime_error("command failed");
    }
    float Zoom() const override { return zoom; }
    int OffsetX() const override { return offset_x; }
    int OffsetY() const override { return offset_y; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void Repaint() override { log.push_back("repaint"); }
    // Keeps only the latest shape and logs nothing, so cursor changes do not appear between the
    // logged calls.
    void SetCursor(viewer::NavCursor c) override {
        static const char* names[] = {"default", "cross", "sizeall", "drag"};
        cursor = names[int(c)];
    }
    // Only logs: offset_x and offset_y stay as they are, so a test that needs the view to follow a
    // pan must set them itself.
    void PanDirect(int dx, int dy) override { log.push_back("pan " + std::to_string(dx) + " " + std::to_string(dy)); }
    void ShowPixelInfo(int x, int y) override { pixel = std::to_string(x) + "," + std::to_string(y); }
    viewer::CornerWindow OptimizeWindow() const override { return optimize; }
    void SelectOptimizeWindow(int x0, int y0, int x1, int y1) override {
        // Stored before logging, because the log line is built from the stored window.
        optimize = {x0, y0, x1, y1};
        log.push_back("select " + Corners(optimize));
    }
    viewer::CornerWindow CropWindow() const override { return crop; }
    void SetCropWindow(int x0, int y0, int x1, int y1) override {
        crop = {x0, y0, x1, y1};
        log.push_back("crop " + Corners(crop));
    }
    bool ToolWindowVisible(viewer::MouseMode mode) const override { return visible.count(Code(mode)) != 0; }
    void HideToolWindow(viewer::MouseMode mode) override {
        // Erasing a code that is not in the set does nothing, but the call is logged all the same.
        visible.erase(Code(mode));
        log.push_back("hide " + std::to_string(Code(mode)));
    }
    void ShowToolWindow(viewer::MouseMode mode) override {
        visible.insert(Code(mode));
        log.push_back("show " + std::to_string(Code(mode)));
    }
    void RaiseToolWindow(viewer::MouseMode mode) override {
        // A raised window counts as visible from here on, even if it was never shown.
        visible.insert(Code(mode));
        log.push_back("raise " + std::to_string(Code(mode)));
    }
    void PressToolButtons(viewer::MouseMode mode) override { log.push_back("press " + std::to_string(Code(mode))); }
    void FocusMainWindow() override { log.push_back("focus"); }

    int RegionCount() const override { return int(regions.size()); }
    int ActiveRegionIndex() const override { return active; }
    // Gives null for -1 and for an index past the end. The pointer leads into the vector, so
    // adding or removing regions can invalidate it.
    measurement::ROI* Region(int index) override {
        return index >= 0 && index < int(regions.size()) ? &regions[std::size_t(index)] : nullptr;
    }
    // As the list does: a measurement tool keeps its active region; otherwise
    // the region becomes active and the mode follows its kind.
    void ActivateRoi(int index) override {
        // Logged before the checks below, so an activation that changes nothing still shows.
        log.push_back("activate " + std::to_string(index));
        // The range test relies on the tool modes lying together in MouseMode, from Profiler to
        // CircAnotation.
        if (index == active && core && core->mouse_mode >= viewer::MouseMode::Profiler &&
            core->mouse_mode <= viewer::MouseMode::CircAnotation)
            return;
        if (!Region(index)) return;
        active = index;
        if (core) core->mouse_mode = measurement::ToolOfRoiKind(regions[std::size_t(index)].kind);
    }

    void ProfilerSetStartEnd(int x0, int y0, int x1, int y1) override {
        // Must come before the region is touched, since it may throw.
        Tool("profile " + Ints({x0, y0, x1, y1}));
        if (measurement::ROI* r = Region(active)) {
            // Setting the whole geometry also sets the kind; the calls that move one end or one
            // centre leave the kind alone.
            r->kind = measurement::RoiKind::profiling;
            r->profile.start_x = x0, r->profile.start_y = y0, r->profile.end_x = x1, r->profile.end_y = y1;
        }
    }
    void ProfilerMoveStart(int x, int y) override {
        Tool("profile.start " + Ints({x, y}));
        // The comma joins both assignments into one statement, so the if guards y as well as x.
        if (measurement::ROI* r = Region(active)) r->profile.start_x = x, r->profile.start_y = y;
    }
    void ProfilerMoveEnd(int x, int y) override {
        Tool("profile.end " + Ints({x, y}));
        if (measurement::ROI* r = Region(active)) r->profile.end_x = x, r->profile.end_y = y;
    }
    void PenetrameterSetGeometry(int rx, int ry, int mx, int my) override {
        Tool("penetro " + Ints({rx, ry, mx, my}));
        if (measurement::ROI* r = Region(active)) {
            r->kind = measurement::RoiKind::relative_penetrametry;
            r->penetro_data.ref_x = rx, r->penetro_data.ref_y = ry, r->penetro_data.mes_x = mx, r->penetro_data.mes_y = my;
        }
    }
    void PenetrameterMoveReference(int x, int y) override {
        Tool("penetro.ref " + Ints({x, y}));
        if (measurement::ROI* r = Region(active)) r->penetro_data.ref_x = x, r->penetro_data.ref_y = y;
    }
    void PenetrameterMoveMeasurement(int x, int y) override {
        Tool("penetro.mes " + Ints({x, y}));
        if (measurement::ROI* r = Region(active)) r->penetro_data.mes_x = x, r->penetro_data.mes_y = y;
    }
    void StatisticsSetWindow(int x0, int y0, int x1, int y1) override {
        Tool("stats " + Ints({x0, y0, x1, y1}));
        if (measurement::ROI* r = Region(active)) {
            r->kind = measurement::RoiKind::statistics_in_window;
            r->statistics_window = {x0, y0, x1, y1};
        }
    }
    void StatisticsSetWindowStart(int x, int y) override {
        Tool("stats.start " + Ints({x, y}));
        if (measurement::ROI* r = Region(active)) r->statistics_window.start_x = x, r->statistics_window.start_y = y;
    }
    void StatisticsSetWindowEnd(int x, int y) override {
        Tool("stats.end " + Ints({x, y}));
        if (measurement::ROI* r = Region(active)) r->statistics_window.end_x = x, r->statistics_window.end_y = y;
    }
    // Each corner is a code with its position. Code 0 writes the frame's origin and code 3 its
    // diagonal corner; other codes are only logged.
    void SetRectAnotationCorners(int ca, int xa, int ya, int cb, int xb, int yb) override {
        Tool("rect " + Ints({ca, xa, ya, cb, xb, yb}));
        measurement::ROI* r = Region(active);
        if (!r) return;
        r->kind = measurement::RoiKind::rectangular_anotation;
        auto apply = [&](int code, int x, int y) {
            if (code == 0) r->anotation.frame.origin = {float(x), float(y)};
            if (code == 3) r->anotation.frame.diagonal_corner = {float(x), float(y)};
        };
        apply(ca, xa, ya);
        apply(cb, xb, yb);
        // Runs once both corners are in place, because the frame's other two corners are derived
        // from them.
        r->anotation.frame.Update();
    }
    void SetCircAnotation(int x, int y, int radius) override {
        Tool("circ " + Ints({x, y, radius}));
        if (measurement::ROI* r = Region(active)) {
            r->kind = measurement::RoiKind::circular_anotation;
            r->circ_anotation.centre_x = x, r->circ_anotation.centre_y = y, r->circ_anotation.radius = radius;
        }
    }

    static int Code(viewer::MouseMode mode) { return viewer::MouseModeCode(mode); }
    // Joins with single spaces and writes an unset value as U: {3, UndefinedInt, 7} becomes "3 U
    // 7".
    static std::string Ints(std::initializer_list<int> values) {
        std::string out;
        for (int v : values) out += (out.empty() ? "" : " ") + (v == UndefinedInt ? std::string("U") : std::to_string(v));
        return out;
    }
    // A tool window's call: logged, then failing when asked to.
    void Tool(const std::string& line) {
        log.push_back(line);
        if (fail_tools) throw std::runtime_error("tool failed");
    }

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
    // Both switches stay on until the test clears them, so every later call of that sort throws
    // too.
    bool fail_commands = false;
    bool fail_tools = false;
    std::vector<measurement::ROI> regions;
    // With -1 there is no active region, and tool calls only write to the log.
    int active = -1;
    viewer::ViewerCore* core = nullptr;  // the mode an activation switches
};

}  // namespace testing_support
