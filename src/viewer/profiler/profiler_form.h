// The profiler window (mouse mode 3): the grey values along the bound
// region's line with their readouts, switches and markers. The rules are the
// profiler model's (viewer/profiler); the window shows its state and forwards
// its events, every handler catching what it raises.
#pragma once

#include <memory>
#include <string>

#include <QPointer>

#include "foundation/image.h"
#include "viewer/profiler/profiler_model.h"
#include "viewer/widgets/tool_window.h"

class Glimmet;
class ProfilerPlotBox;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Registrator;
class TPixelSizeForm;
class TPixelsizeCalibratorForm;
class TTextConsoleForm;
struct MainWindowParts;
class VisualEditableFloat;
class VisualEditableInt;
class VisualFloat;
namespace roi_list {
class RegionAccess;
}

// Profiler window (mouse mode 3). The bound region is an index into the
// region list, resolved through regions at every access.
class TProfilerForm : public ToolWindow, private profiler::ProfilerView {
public:
    // Over the program's host: the region list, the main window's display,
    // pixel size and command road (the road must be set); LinkWindows adds
    // the calibrator and the pixel size window.
    TProfilerForm(roi_list::RegionAccess& regions, const MainWindowParts& main);
    // Over a host of the caller's, which outlives the window.
    explicit TProfilerForm(profiler::ProfilerHost& host);
    ~TProfilerForm() override;
    // The windows it works with, given by the program once all are made: the
    // pixel size window and the calibrator (for the program's host only) and
    // the log console its lines are logged to.
    void LinkWindows(TPixelSizeForm* pixel_size, TPixelsizeCalibratorForm* calibrator, TTextConsoleForm* console);

    profiler::ProfilerModel& Model() { return *model_; }

    // The main window's image, value LUT and display, for the program's life.
    void Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut, Glimmet* display);
    // Binds region index (-1: none), then recalculates.
    void SetRoi(int index);
    void Recalculate();
    bool ExecuteCommand(const std::string& line, std::string* reply);
    void PixelValuesChanged() override { Recalculate(); }
    // A long image operation leaves the profiler enabled; only the region list is locked.

    // The plot mouse: markers as sample positions.
    void SetMarkers(float a, float b);
    // The image mouse, in image pixels: the line, or one of its ends.
    void SetStartEnd(int x0, int y0, int x1, int y1);
    void MoveStart(int x, int y);
    void MoveEnd(int x, int y);
    // While true the main window draws the active region in XOR without texts.
    bool IsDraggingOsdMarkers() const;
    Glimmet* display() const { return display_; }

    VisualEditableInt* StartX = nullptr;
    VisualEditableInt* StartY = nullptr;
    VisualEditableInt* EndX = nullptr;
    VisualEditableInt* EndY = nullptr;
    VisualEditableInt* ProfileWidth = nullptr;
    VisualEditableInt* ProfileSmooth = nullptr;
    VisualEditableFloat* PlotYMin = nullptr;
    VisualEditableFloat* PlotYMax = nullptr;
    QCheckBox* SubTrendCheckBox = nullptr;
    QCheckBox* DerivativeCheckBox = nullptr;
    QCheckBox* IntegrationCheckBox = nullptr;
    QCheckBox* FTCheckBox = nullptr;
    QCheckBox* LogYCheckBox = nullptr;
    QCheckBox* OSDCheckBox = nullptr;
    QComboBox* RepresentationComboBox = nullptr;
    QComboBox* AutomationComboBox = nullptr;
    QPushButton* MemorizeGeometryButton = nullptr;
    QPushButton* RecallAndApplyGeometryButton = nullptr;
    QPushButton* CalibratePixelSizeButton = nullptr;
    QPushButton* PrintProfileButton = nullptr;
    QPushButton* SaveProfileButton = nullptr;
    QWidget* ProfilePlotPanel = nullptr;
    ProfilerPlotBox* ProfilePlotPaintBox = nullptr;
    VisualFloat* Min = nullptr;
    VisualFloat* Max = nullptr;
    VisualFloat* Median = nullptr;
    VisualFloat* Mean = nullptr;
    VisualFloat* Std = nullptr;
    VisualFloat* CursorX = nullptr;
    VisualFloat* CursorY = nullptr;
    VisualFloat* LMarkX = nullptr;
    VisualFloat* LMarkY = nullptr;
    VisualFloat* RMarkX = nullptr;
    VisualFloat* RMarkY = nullptr;
    VisualFloat* DeltaX = nullptr;
    VisualFloat* DeltaY = nullptr;
    QLabel* Percentage = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    TProfilerForm(std::unique_ptr<profiler::ProfilerHost> own, profiler::ProfilerHost* host,
                  QWidget* main_window = nullptr);
    // The controls, top to bottom, then their handlers.
    void Build();
    void BuildGeometryRow(QVBoxLayout& layout);
    void BuildSwitchesRow(QVBoxLayout& layout);
    void BuildChoicesRow(QVBoxLayout& layout);
    QGridLayout& BuildPlotPanel(QVBoxLayout& layout);  // the plot's grid, which the readouts join
    void BuildReadouts(QGridLayout& panel);
    void ConnectHandlers();
    // Runs a handler of the model; a failure is shown, never passed on.
    template <class F>
    void Handle(F&& f);
    VisualFloat* ReadoutLabel(profiler::Readout r) const;
    // ProfilerView.
    void UpdateText(profiler::ProfilerEdit edit) override;
    void ShowChecked(profiler::ProfilerBox box, bool on) override;
    void ShowAutomation(int index) override;
    void ShowRepresentation(int index) override;
    void ShowReadouts() override;
    void InvalidatePlot() override;
    void EnableCalibrateButton(bool on) override;

    class ProgramHost;
    std::unique_ptr<profiler::ProfilerHost> own_host_;
    ProgramHost* program_host_ = nullptr;  // own_host_ when it is the program's
    profiler::ProfilerHost& host_;
    std::unique_ptr<profiler::ProfilerModel> model_;
    Glimmet* display_ = nullptr;
    QPointer<TTextConsoleForm> console_;
};
