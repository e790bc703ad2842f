// The region list window: the measurement dataset's regions and the tool buttons over them.
#pragma once

#include <string>
#include <vector>

#include "measurement/roi_dataset.h"
#include "viewer/tool_window.h"

class Glimmet;
class InternationalIniFile;
class QTableWidget;
class QToolButton;
class Registrator;

// Region list window.
class TRoiListForm : public ToolWindow {
public:
    TRoiListForm();
    void ClearRois();
    // Replaces the regions by a dataset's; an active region is chosen afterwards.
    void LoadRoisFromDataset(InternationalIniFile& ini);
    void AddRoi();
    bool SetActiveRoi(int index);
    void DeleteActiveRoi();
    bool ActivateRoi(int index);
    // The active region, or null.
    measurement::ROI* ActiveRoi();
    void DrawAllRois(Glimmet* scope, bool highlight, bool rubber);
    void SavePlacement(Registrator* store);
    // A new image or geometry empties the list.
    void ImageReplaced() override { ClearRois(); }
    void ImageGeometryChanged() override { ClearRois(); }
    void EnableWindow(bool on) override { setEnabled(on); }

    std::vector<measurement::RoiRecord> rois;
    int active_roi = -1;
    bool dataset_modified = false;
    QTableWidget* RoiList = nullptr;
    QToolButton* DummyToolButton = nullptr;
    QToolButton* ProfilerToolButton = nullptr;
    QToolButton* DensitometerToolButton = nullptr;
    QToolButton* StatisticsToolButton = nullptr;
    QToolButton* RectAnotationToolButton = nullptr;
    QToolButton* CircAnotationToolButton = nullptr;
    QToolButton* AddNewRoiToolButton = nullptr;
    QToolButton* DeleteRoiToolButton = nullptr;
};

extern TRoiListForm* RoiListForm;
