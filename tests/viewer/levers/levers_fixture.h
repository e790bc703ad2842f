// A levers model over a headless display: the host records what the model
// asks of the windows and runs its command lines through the display group's
// handler, so nested runs re-enter the model as in the program.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/constants.h"
#include "shell/display_commands.h"
#include "viewer/display/glimmet_model.h"
#include "viewer/levers/levers_model.h"

namespace levers_test {

// The six edits the window would own.
struct Edits {
    controls::EditableIntModel black, white;
    controls::EditableFloatModel gamma, keep_area;
    controls::EditableIntModel histogram_start, histogram_end;
    // The order is positional, and several edits share a type, so a swap of black and white here
    // could compile unnoticed.
    levers::LeversEdits Bound() { return {black, white, gamma, keep_area, histogram_start, histogram_end}; }
};

// Plays both ends of the command road. The model issues a command, ExecuteCommand passes it to
// RunCommandRow with this object as the display operations, and the overrides further down call
// the model again.
struct Host : levers::LeversHost, shell::DisplayOperations {
    GlimmetModel display;
    ip::RasterImage<unsigned short> image;
    ValueLut lut;
    // When false, Display, Image and Lut all return null, and IssueCommand can still forward a
    // command but does not run it.
    bool has_viewer = true;
    bool mirror = true;
    bool ctrl = false;
    int plot_width = 494;
    // Not owned. The operations below use it without a null check, so it must be set before a
    // command reaches them; Levers does this in its constructor.
    levers::LeversModel* model = nullptr;

    // Each list keeps the order of the calls.
    std::vector<std::string> executed, forwarded, logged, frames;
    std::vector<int> markers;
    // Holds only the last value stored under each name, with booleans as 1 or 0.
    std::map<std::string, float> stored;
    // waits counts every start, while open_waits is the balance and returns to zero once each
    // start has its end.
    int waits = 0, open_waits = 0, display_invalidations = 0;
    bool main_latitude = false, main_negative = false;
    bool start_enabled = false, end_enabled = false;
    levers::MarkerTexts texts;

    Host() { display.Resize(800, 600); }

    // levers::LeversHost
    GlimmetModel* Display() override { return has_viewer ? &display : nullptr; }
    const ip::RasterImage<unsigned short>* Image() override { return has_viewer ? &image : nullptr; }
    const ValueLut* Lut() override { return has_viewer ? &lut : nullptr; }
    void ShowMainLatitudeWarning(bool on) override { main_latitude = on; }
    void ShowMainNegative(bool on) override { main_negative = on; }
    void InvalidateDisplay() override { ++display_invalidations; }
    void DrawWindowFrame(const levers::OptimizeWindowCorners& w) override {
        frames.push_back(std::to_string(w.x0) + " " + std::to_string(w.y0) + " " + std::to_string(w.x1) + " " +
                         std::to_string(w.y1));
    }
    void BeginWait() override {
        ++waits;
        ++open_waits;
    }
    void EndWait() override { --open_waits; }
    bool MirrorBlackWhite() override { return mirror; }
    void ForwardCommand(const std::string& word, const std::string& args) override {
        // Leaves no trailing blank when there are no arguments.
        forwarded.push_back(args.empty() ? word : word + " " + args);
    }
    void ExecuteCommand(const std::string& line) override {
        // Recorded before it runs, so a command that issues others stands ahead of them in the
        // list.
        executed.push_back(line);
        // Splits at the first blank only: "a 1 2" gives the word "a" and the arguments "1 2".
        // Without a blank the whole line is the word and the arguments are empty.
        const auto blank = line.find(' ');
        shell::RunCommandRow(line.substr(0, blank),
                                     blank == std::string::npos ? std::string() : line.substr(blank + 1), {.display = this});
    }
    // The road's part: mirrored when ticked, then run when there is a display.
    void IssueCommand(const std::string& word, const std::string& args) override {
        if (mirror) ForwardCommand(word, args);
        if (Display()) ExecuteCommand(args.empty() ? word : word + " " + args);
    }
    void LogCommand(const std::string& word, const std::string& args, bool groupable) override {
        // The blank is written even for empty arguments, unlike in ForwardCommand, so an expected
        // text must include it.
        logged.push_back(word + " " + args + (groupable ? " (G)" : ""));
    }
    void StoreBool(const char* name, bool value) override { stored[name] = value ? 1.0f : 0.0f; }
    void StoreFloat(const char* name, float value) override { stored[name] = value; }
    void ShowEdits() override {}
    void ShowTrackBar(levers::Bar) override {}
    void ShowChecked(levers::Box) override {}
    void ShowRangeSelection(int, int) override {}
    void EnableSetLimitButtons(bool start, bool end) override {
        start_enabled = start;
        end_enabled = end;
    }
    void ShowMarkerTexts(const levers::MarkerTexts& t) override { texts = t; }
    int PlotWidth() override { return plot_width; }
    void InvalidatePlot() override {}
    void DrawInfoMarker(int x) override {
        // Negative positions are dropped, while 0 is kept as a real one.
        if (x >= 0) markers.push_back(x);
    }
    bool CtrlHeld() override { return ctrl; }

    // shell::DisplayOperations, as the main window answers them.
    float DisplayZoom() const override { return display.zoom; }
    int DisplayWidth() const override { return display.ControlWidth(); }
    int DisplayHeight() const override { return display.ControlHeight(); }
    int DisplayOffsetX() const override { return display.offset_x; }
    int DisplayOffsetY() const override { return display.offset_y; }
    long long ViewedImageWidth() const override { return image.width; }
    long long ViewedImageHeight() const override { return image.height; }
    // The two integers are ignored; only the zoom factor reaches the display.
    void SetZoom(float z, int, int) override { display.SetZoom(z); }
    void Pan(int dx, int dy) override { display.Pan(dx, dy); }
    void Pan3D(int dx, int dy, float f) override { display.Pan3D(dx, dy, f); }
    void ResetLevers() override { model->ResetLevers(); }
    void OptimizeFull() override { model->OptimizeFull(); }
    void OptimizeView() override { model->OptimizeView(); }
    void OptimizeWindow(int a, int b, int c, int d) override { model->OptimizeWindow(a, b, c, d); }
    void SetBlackWhiteGamma(int b, int w, float g) override { model->SetBlackWhiteGamma(b, w, g); }
    void SetBlackPoint(int v) override { model->SetBlackPoint(v); }
    void SetWhitePoint(int v) override { model->SetWhitePoint(v); }
    void SetGamma(float v) override { model->SetGamma(v); }
    void SetBlackWhite(int b, int w) override { model->SetBlackWhite(b, w); }
    bool GetBlackWhite(int* b, int* w) const override {
        // Both edits must be valid; otherwise the outputs stay untouched and the caller has to
        // look at the result.
        if (!model->black.HasValidValue() || !model->white.HasValidValue()) return false;
        *b = model->black.Value;
        *w = model->white.Value;
        return true;
    }
    void SetNegativeRepresentation(bool on) override { model->SetNegativeRepresentation(on); }
    void SetLatitudeWarning(bool on) override { model->SetLatitudeWarning(on); }

    // Goes straight to ExecuteCommand, so it neither forwards the line nor asks whether there is a
    // viewer.
    void Run(const std::string& line) { ExecuteCommand(line); }
    // Empties the lists only. The counters, flags, marker texts and stored values carry on, so a
    // test must compare those with their earlier state.
    void ClearRecords() {
        executed.clear();
        forwarded.clear();
        logged.clear();
        frames.clear();
        markers.clear();
    }
};

// The host, its model constructed and initialised as the window does it, and
// an image whose values are given by fn(x, y).
struct Levers {
    // The declaration order matters, as the model is built from the host and the edits and must be
    // destroyed before them. The host also holds pointers into this object, so a copy would still
    // point at the original.
    Host host;
    Edits edits;
    levers::LeversModel model{host, edits.Bound()};
    Levers() {
        host.model = &model;
        // Initialise runs with no viewer, so it finds a null display and issued commands are not
        // executed. The viewer is switched on afterwards and given the still unfilled image.
        host.has_viewer = false;
        model.Initialise(true, false, false, 99.0f);
        host.has_viewer = true;
        host.display.SetImageAndZoom(&host.image, 1.0f);
    }
    // Sizes and fills the image before the display and then the model hear of it, so the model
    // sees finished pixels. Each call puts the zoom back to 1. Values are narrowed to 16 bits:
    // 65536 becomes 0.
    template <class Fn>
    void SetImage(std::uint32_t w, std::uint32_t h, Fn fn) {
        host.image.resize(w, h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) host.image.at(x, y) = static_cast<unsigned short>(fn(x, y));
        host.display.SetImageAndZoom(&host.image, 1.0f);
        model.ImageChanged();
    }
};

}  // namespace levers_test
