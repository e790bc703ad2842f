// The window statistics window (mouse mode 5); the logic is viewer/statistics'.
#pragma once

#include <memory>
#include <string>

#include "controls/range_edit_grid.h"
#include "foundation/image.h"
#include "shell/region_operations.h"
#include "viewer/statistics/statistics_model.h"
#include "viewer/widgets/tool_window.h"

class Glimmet;
class RegionXor;
class Registrator;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class VisualEditableFloat;
class VisualEditableInt;
class VisualFloat;
struct MainWindowParts;
namespace roi_list {
class RegionAccess;
}
namespace viewer {
class CommandRoad;
}

// Window statistics (mouse mode 5). The bound region is an index into the
// region list, resolved through regions at every access.
class TStatisticsForm : public ToolWindow, public shell::StatisticsWindowOperations {
public:
    // Its lines take the main window's road.
    TStatisticsForm(roi_list::RegionAccess& regions, const MainWindowParts& main);
    ~TStatisticsForm() override;
    // The main window's image, value LUT, display and image file name, for the program's life.
    void Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut, Glimmet* display,
                const std::string* image_file_name);
    // The pixel size window's basic spatial resolution editor, which this
    // window's BasicSR follows and hands typed values to (null: none).
    void LinkBasicSR(VisualEditableFloat* pixel_size_basic_sr) { pixel_size_basic_sr_ = pixel_size_basic_sr; }
    // Binds region index (-1: none), then calculates.
    void SetRoi(int index);
    void Calculate();
    void PixelValuesChanged() override { Calculate(); }
    void EnableWindow(bool on) override { setEnabled(on); }
    // The export session ends here, where its failure can be shown.
    void MainWindowCloses() override;

    // The shell side of statistics_win: stores the corners as given.
    void ApplyWindowCommand(int x0, int y0, int x1, int y1) override;
    // The image mouse, in image pixels: the window, or one of its corners.
    void SetWindow(int x0, int y0, int x1, int y1);
    void SetWindowStart(int x, int y);
    void SetWindowEnd(int x, int y);

    statistics::StatisticsModel& Model() { return *model_; }
    controls::RangeEditWidgets RangeEdits() const { return {xStart, xSize, xEnd, yStart, ySize, yEnd}; }

    VisualEditableInt* xStart = nullptr;
    VisualEditableInt* xSize = nullptr;
    VisualEditableInt* xEnd = nullptr;
    VisualEditableInt* yStart = nullptr;
    VisualEditableInt* ySize = nullptr;
    VisualEditableInt* yEnd = nullptr;
    QLabel* SamplesCount = nullptr;
    VisualFloat* Min = nullptr;
    VisualFloat* Median = nullptr;
    VisualFloat* Max = nullptr;
    VisualFloat* Mean = nullptr;
    VisualFloat* Std = nullptr;
    VisualFloat* MeanToStd = nullptr;
    VisualFloat* MedianLineMean = nullptr;
    VisualFloat* MedianLineStd = nullptr;
    VisualFloat* UnnormSNR = nullptr;
    VisualFloat* SNR = nullptr;
    VisualEditableFloat* BasicSR = nullptr;
    QLineEdit* ExportfileName = nullptr;
    QPushButton* SelectFileButton = nullptr;
    QPushButton* RecordButton = nullptr;
    QPushButton* MemButton = nullptr;
    QPushButton* RecallButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Host;
    friend class Host;
    // The constructor's parts, in their order: the controls top to bottom,
    // the model over them, then their handlers.
    void BuildRangeEdits(QVBoxLayout& layout);
    void BuildResults(QVBoxLayout& layout);
    void BuildFileRows(QVBoxLayout& layout);
    void MakeModel();
    void ConnectHandlers();
    void FollowBasicSR();
    void OnBasicSRChange();
    // Runs a handler with its failure shown through the road.
    template <class F>
    void Guarded(F&& f);

    roi_list::RegionAccess& regions_;
    viewer::CommandRoad& road_;
    const RegionXor* region_xor_;
    ip::RasterImage<unsigned short>* image_ = nullptr;
    ip::Lut<unsigned short, unsigned short>* lut_ = nullptr;
    Glimmet* display_ = nullptr;
    const std::string* image_file_name_ = nullptr;
    VisualEditableFloat* pixel_size_basic_sr_ = nullptr;
    std::unique_ptr<Host> host_;
    std::unique_ptr<statistics::StatisticsModel> model_;
};
