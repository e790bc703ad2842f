// TLeversForm: the data-to-screen mapping window (black and white points,
// gamma, negative view, latitude warning, the optimisations and the histogram
// plot). The state and logic are levers::LeversModel's; this window shows
// them and hands the user's actions over.
#pragma once

#include <functional>
#include <memory>

#include <QImage>

#include "viewer/levers/levers_model.h"
#include "viewer/widgets/tool_window.h"

class GlimmetModel;
class QAction;
class Registrator;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;
class VisualEditableFloat;
class VisualEditableInt;
class LeversPlotBox;
class LeversRangeBar;
namespace viewer {
class CommandRoad;
}

class TLeversForm : public ToolWindow, private levers::LeversHost {
public:
    // Its lines and failures take the road.
    explicit TLeversForm(viewer::CommandRoad& road, QWidget* main_window = nullptr);
    ~TLeversForm() override;

    // What the window reaches of the main window; the program attaches it.
    struct MainParts {
        GlimmetModel* display = nullptr;
        const ip::RasterImage<unsigned short>* image = nullptr;
        const ValueLut* lut = nullptr;
        // The main window's own ticks of the two switches (menu item, tool button).
        QAction* latitude_warning[2] = {};
        QAction* negative[2] = {};
    };
    // Lines run only while a display is attached.
    void Attach(const MainParts& parts) { main_ = parts; }
    const MainParts& Attached() const { return main_; }

    // Made once the edits it binds exist.
    levers::LeversModel& Model() { return *model_; }
    const levers::LeversModel& Model() const { return *model_; }

    void ImageChanged() { model_->ImageChanged(); }
    void OptimizeFull() { model_->OptimizeFull(); }
    void OptimizeView() { model_->OptimizeView(); }
    void OptimizeWindow(int x0, int y0, int x1, int y1) { model_->OptimizeWindow(x0, y0, x1, y1); }
    void SelectOptimizeWindow(int x0, int y0, int x1, int y1) { model_->SelectOptimizeWindow(x0, y0, x1, y1); }
    void ResetLevers() { model_->ResetLevers(); }
    void SetBlackWhiteGamma(int black, int white, float gamma) { model_->SetBlackWhiteGamma(black, white, gamma); }
    void SetBlackPoint(int value) { model_->SetBlackPoint(value); }
    void SetWhitePoint(int value) { model_->SetWhitePoint(value); }
    void SetGamma(float value) { model_->SetGamma(value); }
    void SetBlackWhite(int black, int white) { model_->SetBlackWhite(black, white); }
    // The black and white edits' values; false when either is not valid.
    bool GetBlackWhite(int* black, int* white) const;
    void SetNegativeRepresentation(bool on) { model_->SetNegativeRepresentation(on); }
    void SetLatitudeWarning(bool on) { model_->SetLatitudeWarning(on); }

    // The change notices: a new image is optimised in full; changed values
    // re-optimise the view unless a window is remembered; a new geometry
    // forgets the window. Mode 2 draws the remembered window.
    void ImageReplaced() override;
    void PixelValuesChanged() override;
    void ImageGeometryChanged() override;
    void EnableWindow(bool on) override { setEnabled(on); }
    bool DrawOverlay(viewer::MouseMode mode, viewer::OverlayCanvas& canvas) override;

    // Tests replace the keyboard query (the global Ctrl state cannot be set reliably).
    std::function<bool()> ctrl_query;

    QCheckBox* NegativeCheckBox = nullptr;
    QCheckBox* LatitudeWarningCheckBox = nullptr;
    QCheckBox* LogYScaleCheckBox = nullptr;
    QSlider* BlackPointTrackBar = nullptr;
    QSlider* WhitePointTrackBar = nullptr;
    QSlider* GammaTrackBar = nullptr;
    LeversRangeBar* RangeTrackBar = nullptr;
    VisualEditableInt* BlackPoint = nullptr;
    VisualEditableInt* WhitePoint = nullptr;
    VisualEditableFloat* Gamma = nullptr;
    VisualEditableFloat* KeepArea = nullptr;
    VisualEditableInt* HistogramStart = nullptr;
    VisualEditableInt* HistogramEnd = nullptr;
    QPushButton* SetHistogramStartButton = nullptr;
    QPushButton* SetHistogramEndButton = nullptr;
    QPushButton* ResetButton = nullptr;
    QPushButton* OptimizeFullButton = nullptr;
    QPushButton* OptimizeViewButton = nullptr;
    QPushButton* G1Button = nullptr;
    QLabel* InputGv = nullptr;
    QLabel* Occurences = nullptr;
    QLabel* OutputGv = nullptr;
    LeversPlotBox* paint_box = nullptr;

    // The plot as painted, with the info marker XOR-drawn on it.
    const QImage& PlotImage() const { return plot_image_; }

protected:

private:
    friend class LeversPlotBox;

    // levers::LeversHost
    GlimmetModel* Display() override;
    const ip::RasterImage<unsigned short>* Image() override;
    const ValueLut* Lut() override;
    void ShowMainLatitudeWarning(bool on) override;
    void ShowMainNegative(bool on) override;
    void InvalidateDisplay() override;
    void DrawWindowFrame(const levers::OptimizeWindowCorners& window) override;
    void BeginWait() override;
    void EndWait() override;
    bool MirrorBlackWhite() override;
    void ForwardCommand(const std::string& word, const std::string& args) override;
    void ExecuteCommand(const std::string& line) override;
    void IssueCommand(const std::string& word, const std::string& args) override;
    void LogCommand(const std::string& word, const std::string& args, bool groupable) override;
    void StoreBool(const char* name, bool value) override;
    void StoreFloat(const char* name, float value) override;
    void ShowEdits() override;
    void ShowTrackBar(levers::Bar bar) override;
    void ShowChecked(levers::Box box) override;
    void ShowRangeSelection(int first, int last) override;
    void EnableSetLimitButtons(bool start, bool end) override;
    void ShowMarkerTexts(const levers::MarkerTexts& texts) override;
    int PlotWidth() override;
    void InvalidatePlot() override;
    void DrawInfoMarker(int x) override;
    bool CtrlHeld() override;

    // The controls, top to bottom; each part gives its layout to BuildControls.
    void BuildControls();
    QHBoxLayout* BuildRangeRow();
    QVBoxLayout* BuildPlotColumn();
    QVBoxLayout* BuildGammaColumn();
    QGridLayout* BuildBottomGrid();
    void Connect();
    void PaintPlot();
    QSlider* BarSlider(levers::Bar bar) const;
    QCheckBox* BoxCheck(levers::Box box) const;

    std::unique_ptr<levers::LeversModel> model_;
    viewer::CommandRoad& road_;
    MainParts main_;
    QImage plot_image_;
    bool plot_stale_ = true;
    int wait_depth_ = 0;
};
