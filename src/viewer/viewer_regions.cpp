/*
 * Connects the region list's model to the running program through one host object. Its calls look
 * up the global windows each time, so a window made after the host is still reached. Commands take
 * one of two ways through ProgramRoad: issued, or just mirrored and logged.
 */
#include "viewer/viewer_regions.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/dialog_service.h"
#include "shell/clipboard.h"
#include "viewer/core/command_road.h"
#include "viewer/glimmet.h"
#include "viewer/program.h"
#include "viewer/region_xor.h"
#include "viewer/tool_windows.h"
#include "viewer/viewer_form.h"

namespace {

class ApplicationClipboard final : public shell::Clipboard {
public:
    void SetText(const std::string& text) override {
        // The size is passed explicitly, so the conversion from the local 8-bit encoding does not
        // stop at a zero byte.
        if (QClipboard* c = QGuiApplication::clipboard())
            c->setText(QString::fromLocal8Bit(text.data(), qsizetype(text.size())));
    }
};

class ProgramRegionHost final : public roi_list::RoiListHost {
public:
    // Only hands over the index; recalculating is a separate call.
    void BindTools(int index) override {
        if (ProfilerForm) ProfilerForm->SetRoi(index);
        if (PenetrameterForm) PenetrameterForm->SetRoi(index);
        if (StatisticsForm) StatisticsForm->SetRoi(index);
    }
    void RecalculateProfiler() override {
        if (ProfilerForm) ProfilerForm->Recalculate();
    }
    void CalculateStatistics() override {
        if (StatisticsForm) StatisticsForm->Calculate();
    }
    // Without a main window this gives 2, the mode SetMouseMode also falls back to.
    int MouseMode() const override { return ViewerForm ? ViewerForm->mouse_mode : 2; }
    void SetMouseMode(int mode) override {
        if (ViewerForm) ViewerForm->SetMouseMode(mode);
    }
    float PixelSizeMm() const override { return ViewerForm ? ViewerForm->GetPixelSize() : 0; }
    void RepaintDisplay() override {
        if (ViewerForm && ViewerForm->scope) ViewerForm->scope->update();
    }
    void DrawRegionXor(const measurement::ROI& roi) override { DrawRegionXorOnDisplay(roi); }
    platform::DialogService& Dialogs() override { return platform::Dialogs(); }
    shell::Clipboard& Clipboard() override { return clipboard_; }
    void IssueCommand(const std::string& word, const std::string& args) override {
        ProgramRoad().IssueReported(MirrorCategory::OtherCommands, word, args);
    }
    void LogCommand(const std::string& word, const std::string& args) override {
        // Does not go through IssueReported: the line is mirrored first, then logged.
        viewer::CommandRoad& road = ProgramRoad();
        road.MirrorOnly(MirrorCategory::OtherCommands, word, args);
        road.Log(word, args, true);
    }

private:
    // Clipboard() returns a reference to this member, so it must not be kept beyond the host's
    // lifetime.
    ApplicationClipboard clipboard_;
};

}  // namespace

// The caller owns the host.
std::unique_ptr<roi_list::RoiListHost> MakeProgramRegionHost() { return std::make_unique<ProgramRegionHost>(); }
