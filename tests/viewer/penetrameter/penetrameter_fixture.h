// The penetrameter model over a recording host and region list: its lines go
// through the real penetrameter interpreter, its exclusive-or drawings onto a
// recording canvas, and every event is kept in order.
#pragma once

#include <string>
#include <vector>

#include "platform/ui_locale.h"
#include "services/registrator.h"
#include "shell/command_log.h"
#include "shell/penetrameter_commands.h"
#include "support/recording_canvas.h"
#include "viewer/display/overlay_drawing.h"
#include "viewer/penetrameter/penetrameter_model.h"

namespace penetrameter_test {

using measurement::RoiKind;
using penetrameter::Box;
using penetrameter::FloatEdit;

// Wires the real model and interpreter to a host and a region list that record what is asked of
// them. A line issued to the host is mirrored if wanted, then run by the interpreter on the model,
// whose calls back come in as log, exclusive-or, repaint and modified events. Host and region list
// write to one event vector, owned by the host, so their order can be compared. Window makes the
// links between the parts and must do so before the model is used.
struct Regions : roi_list::RegionAccess {
    std::vector<measurement::ROI> rois{1};
    std::vector<std::string> values{""};
    // Borrowed from the host and used without a null check, so it must be set before anything
    // marks the dataset modified.
    std::vector<std::string>* events = nullptr;
    // An index below 0 or past the end gives null instead of a wrong region.
    measurement::ROI* Region(int i) override { return i >= 0 && i < int(rois.size()) ? &rois[std::size_t(i)] : nullptr; }
    int ActiveIndex() const override { return 0; }
    void SetRoiValue(int i, const std::string& t) override {
        if (i >= 0 && i < int(values.size())) values[std::size_t(i)] = t;
    }
    // Numbers and pairs are dropped; a test sees only the text that comes through SetRoiValue.
    void SetRoiValueNumber(int, float, const std::string&) override {}
    void SetRoiValuePair(int, float, const std::string&, float, const std::string&) override {}
    std::string GetRoiValue(int i) const override { return i >= 0 && i < int(values.size()) ? values[std::size_t(i)] : ""; }
    void MarkDatasetModified() override { events->push_back("modified"); }
};

struct Host : penetrameter::PenetrameterHost, shell::CommandLog {
    measurement::Image16 image;
    measurement::ValueLut lut;
    bool use_lut = false;
    bool has_display = true;
    bool mirror = false;
    Registrator* store = nullptr;
    std::vector<std::string> events;  // in order: "log ...", "forward ...", "run ...", "xor", "repaint", "modified"
    std::vector<std::string> messages;
    int recomputes = 0;  // completed recomputations of a densitometry region
    bool estimation_shown = false;
    bool checked[2] = {false, false};
    bool closed = false;
    Regions* regions = nullptr;
    shell::PenetrameterInterpreter* interpreter = nullptr;
    GlimmetModel display;
    platform::RecordingCanvas canvas;

    const measurement::Image16* Image() override { return &image; }
    const measurement::ValueLut* Lut() override { return use_lut ? &lut : nullptr; }
    bool HasDisplay() override { return has_display; }
    void RepaintDisplay() override { events.push_back("repaint"); }
    void DrawRegionXor(int index) override {
        // Recorded even if the index names no region; in that case nothing reaches the canvas.
        events.push_back("xor");
        if (const measurement::ROI* roi = regions->Region(index))
            overlays::DrawRoiOverlay(*roi, &display, platform::PenMode::Xor, overlays::kRegionRed, {}, {});
    }
    void ShowEdits() override {}
    void ShowMode(bool estimation) override { estimation_shown = estimation; }
    // The box serves as the index into checked, which has room for the values 0 and 1.
    void ShowChecked(Box box, bool on) override { checked[int(box)] = on; }
    // The call itself is what is counted; its argument is ignored.
    void EnableRecall(bool) override { ++recomputes; }
    void MirrorCommand(const std::string& w, const std::string& a) override {
        if (mirror) events.push_back("forward " + w + " " + a);
    }
    void LogCommand(const std::string& w, const std::string& a, bool groupable) override {
        // "log!" marks a line that may not be grouped, so tests can tell the two apart by prefix.
        events.push_back(std::string(groupable ? "log " : "log! ") + w + " " + a);
    }
    void AppendText(const std::string&) override {}
    bool RepresentationCommandsShown() const override { return true; }
    // The road's part: mirrored when ticked, then run.
    void IssueCommand(const std::string& w, const std::string& a) override {
        // Mirroring comes first, so a "forward" event stands before the "run" event of the same
        // line.
        MirrorCommand(w, a);
        RunCommand(w + " " + a);
    }
    // The interpreter's road: the line runs through the penetrameter's words.
    virtual void RunCommand(const std::string& line) {
        events.push_back("run " + line);
        // Needs the interpreter pointer that Window sets; the null means no reply text is wanted.
        interpreter->ExecuteCommand(line, nullptr);
    }
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    Registrator* Store() override { return store; }
    void Close() override { closed = true; }
};

// Grey 999 on the left half, 99 on the right half: noise-free squares.
struct Window {
    // The order of the members matters: host, regions and editor models must exist before the
    // model that is given them, and the model before the interpreter.
    Host host;
    Regions regions;
    controls::EditableFloatModel mu, mu_s, rt, rt_s, mt, mt_s;
    controls::EditableIntModel rx, ry, rs, mx, my, ms;
    float default_k = 0, default_k_precision = -1;
    penetrameter::PenetrameterModel model{host, regions, {mu, mu_s, rx, ry, rs, rt, rt_s, mx, my, ms, mt, mt_s},
                                          {default_k, default_k_precision}};
    shell::PenetrameterInterpreter interpreter{model, &host};

    explicit Window(std::uint32_t w = 200, std::uint32_t h = 100) {
        regions.events = &host.events;
        host.regions = &regions;
        host.interpreter = &interpreter;
        host.image.resize(w, h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) host.image.at(x, y) = x < w / 2 ? 999 : 99;
        host.display.image = &host.image;
        host.display.canvas = &host.canvas;
        // Comes last because it is the first call into the model, which by now may reach the
        // events, the image, the display and the interpreter.
        model.SetRoi(0);
    }
    // Goes straight to the interpreter, past the host's RunCommand, so the line itself leaves no
    // "run" event; Runs lists what went through the host.
    bool Run(const std::string& line) { return interpreter.ExecuteCommand(line, nullptr); }
    measurement::ROI& Roi() { return regions.rois[0]; }
    measurement::PenetroData& Data() { return regions.rois[0].penetro_data; }
    const std::string& Value() const { return regions.values[0]; }
    // A user types into an editor and leaves it.
    void Leave(controls::EditableFloatModel& e, FloatEdit which, float v) {
        e.Value = v;
        // Brings the text into step with the value, in the user's decimal separator, before the
        // model hears that the editor was left.
        e.UpdateText(platform::UiDecimalSeparator());
        model.OnEditorExit(which);
    }
    std::vector<std::string> Runs() const {
        std::vector<std::string> out;
        for (const std::string& e : host.events)
            if (e.rfind("run ", 0) == 0) out.push_back(e.substr(4));
        return out;
    }
};

}  // namespace penetrameter_test
