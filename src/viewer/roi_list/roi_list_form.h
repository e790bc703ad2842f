// The region list window: the measurement dataset's regions in a grid and
// the tool buttons over them. The records and rules are the model's
// (viewer/roi_list); the window mirrors them and forwards its events.
#pragma once

#include <string>
#include <vector>

#include "viewer/roi_list/roi_list_model.h"
#include "viewer/widgets/tool_window.h"

class Glimmet;
class InternationalIniFile;
class QButtonGroup;
class QMenu;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class QVBoxLayout;
class Registrator;

// Region list window.
class TRoiListForm : public ToolWindow, private roi_list::RoiListView {
public:
    // Over a host of the caller's (the program's links the main window and
    // the measurement windows), which outlives the window.
    explicit TRoiListForm(roi_list::RoiListHost& host, QWidget* main_window = nullptr);
    ~TRoiListForm() override;

    roi_list::RoiListModel& Model() { return model_; }
    const roi_list::RoiListModel& Model() const { return model_; }
    // What the tool windows bind to.
    roi_list::RegionAccess& Regions() { return model_; }

    const std::vector<measurement::RoiRecord>& Rois() const { return model_.Records(); }
    int ActiveIndex() const { return model_.ActiveIndex(); }
    bool DatasetModified() const { return model_.DatasetModified(); }
    bool HoldsDatasetChanges() const override { return DatasetModified(); }
    // The list is the dataset's window: its caption is the dataset's name.
    void DatasetNamed(const std::string& caption) override;
    // Its regions are image operations' subjects: held with them.
    void ImageOperationsAllowed(bool allowed) override { setEnabled(allowed); }
    void ClearDatasetModified() { model_.ClearDatasetModified(); }

    void ClearRois();
    // Replaces the regions by a dataset's; the last one becomes active.
    void LoadRoisFromDataset(InternationalIniFile& ini);
    void AddRoi();
    bool SetActiveRoi(int index);
    void DeleteActiveRoi();
    bool ActivateRoi(int index);
    void RecalculateValues();
    void RefreshStatistics();
    void SetRectAnotationCorners(int corner_a, int xa, int ya, int corner_b, int xb, int yb);
    void SetCircAnotation(int x, int y, int radius);
    // Every region over the display: the active one in red while highlight,
    // in XOR without texts while rubber (a region is dragged).
    void DrawAllRois(Glimmet* display, bool highlight, bool rubber);

    // A new image or geometry empties the list.
    void ImageReplaced() override { ClearRois(); }
    void ImageGeometryChanged() override { ClearRois(); }
    void EnableWindow(bool on) override { setEnabled(on); }

    QTableWidget* RoiList = nullptr;
    QButtonGroup* ToolButtons = nullptr;
    QToolButton* DummyToolButton = nullptr;
    QToolButton* ProfilerToolButton = nullptr;
    QToolButton* DensitometerToolButton = nullptr;
    QToolButton* StatisticsToolButton = nullptr;
    QToolButton* RectAnotationToolButton = nullptr;
    QToolButton* CircAnotationToolButton = nullptr;
    QToolButton* AddNewRoiToolButton = nullptr;
    QToolButton* DeleteRoiToolButton = nullptr;
    QToolButton* CopyToClipboardToolButton = nullptr;
    QMenu* PopupMenu = nullptr;

protected:

private:
    // The window's parts, in their order: the buttons and the grid top to
    // bottom, the grid's menu, then the handlers.
    void Build();
    void BuildToolButtons(QVBoxLayout& layout);
    void BuildGrid(QVBoxLayout& layout);
    void BuildPopupMenu();
    void ConnectHandlers();
    // RoiListView.
    void GridSetRegionCount(std::size_t count) override;
    void GridShowRows(std::size_t first, std::size_t count) override;
    void GridRemoveRow(std::size_t index) override;
    void GridSetCurrentRow(std::size_t index) override;
    void RestoreCaption() override;
    // Runs a handler of the model; a failure is shown, never passed on.
    template <class F>
    void Handle(F&& f);
    void OnCurrentCellChanged(int row);
    void OnCellPressed(int row);
    void OnItemChanged(QTableWidgetItem* item);

    roi_list::RoiListHost& host_;
    roi_list::RoiListModel model_;
    std::string initial_caption_;
    // Set while the program writes the grid: its signals forward nothing then.
    bool writing_grid_ = false;
};
