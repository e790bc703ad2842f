/*
 * Connects the region list to the rest of the program: tool windows, display, mouse mode,
 * clipboard and command road. MakeProgramRegionHost builds the host from the main window's parts,
 * and LinkRegionBoundWindows fills in the measurement windows afterwards. Until then, and again
 * once a window is destroyed, calls meant for it do nothing.
 */
#include "viewer/main_window/viewer_regions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <utility>

#include "platform/dialog_service.h"
#include "shell/clipboard.h"
#include "viewer/core/command_road.h"
#include "foundation/mouse_mode.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/region_xor.h"
#include "viewer/penetrameter/penetrameter_form.h"
#include "viewer/profiler/profiler_form.h"
#include "viewer/statistics/statistics_form.h"
#include "viewer/widgets/main_window_parts.h"

namespace {

class ApplicationClipboard final : public shell::Clipboard {
public:
    void SetText(const std::string& text) override {
        // The text is read as bytes in the system's local encoding, with its length given, so
        // embedded zero bytes do not cut it short. Without a clipboard the text is dropped.
        if (QClipboard* c = QGuiApplication::clipboard())
            c->setText(QString::fromLocal8Bit(text.data(), qsizetype(text.size())));
    }
};

class ProgramRegionHost final : public roi_list::RoiListHost {
public:
    // The road is taken from main_, since the parameter has been moved from; main_ must therefore
    // stay declared before road_.
    explicit ProgramRegionHost(MainWindowParts main) : main_(std::move(main)), road_(*main_.road) {}

    // QPointer turns null when its window is deleted, which is what makes the checks below enough.
    QPointer<TProfilerForm> profiler;
    QPointer<TPenetrameterForm> penetrameter;
    QPointer<TStatisticsForm> statistics;

    void BindTools(int index) override {
        if (profiler) profiler->SetRoi(index);
        if (penetrameter) penetrameter->SetRoi(index);
        if (statistics) statistics->SetRoi(index);
    }
    void RecalculateProfiler() override {
        if (profiler) profiler->Recalculate();
    }
    void CalculateStatistics() override {
        if (statistics) statistics->Calculate();
    }
    viewer::MouseMode CurrentMouseMode() const override {
        return main_.mouse_mode ? main_.mouse_mode() : viewer::MouseMode::HistogramOptimization;
    }
    void SetMouseMode(viewer::MouseMode mode) override {
        if (main_.set_mouse_mode) main_.set_mouse_mode(mode);
    }
    // Zero stands for an unknown pixel size, so check it before dividing.
    float PixelSizeMm() const override { return main_.pixel_size_mm ? main_.pixel_size_mm() : 0; }
    void RepaintDisplay() override {
        if (main_.display) main_.display->update();
    }
    void DrawRegionXor(const measurement::ROI& roi) override {
        if (main_.region_xor) main_.region_xor->DrawRegion(roi);
    }
    platform::DialogService& Dialogs() override { return platform::Dialogs(); }
    shell::Clipboard& Clipboard() override { return clipboard_; }
    void IssueCommand(const std::string& word, const std::string& args) override {
        road_.IssueReported(MirrorCategory::OtherCommands, word, args);
    }
    // Unlike IssueCommand, this goes to the mirror and the log without IssueReported.
    void LogCommand(const std::string& word, const std::string& args) override {
        road_.MirrorOnly(MirrorCategory::OtherCommands, word, args);
        road_.Log(word, args, true);
    }

private:
    MainWindowParts main_;
    viewer::CommandRoad& road_;
    ApplicationClipboard clipboard_;
};

}  // namespace

std::unique_ptr<roi_list::RoiListHost> MakeProgramRegionHost(const MainWindowParts& main) {
    return std::make_unique<ProgramRegionHost>(main);
}

// All three links are overwritten on each call, so passing null for a window unlinks it.
void LinkRegionBoundWindows(roi_list::RoiListHost& host, TProfilerForm* profiler, TPenetrameterForm* penetrameter,
                            TStatisticsForm* statistics) {
    auto* program = dynamic_cast<ProgramRegionHost*>(&host);
    if (!program) return;
    program->profiler = profiler;
    program->penetrameter = penetrameter;
    program->statistics = statistics;
}
