// The tool windows of the measurement, crop and meta information tools as far
// as the main window calls them: each window exists, can be shown, enabled and
// placed, and takes the main window's state; its tool itself comes later.
#pragma once

#include <string>
#include <vector>

#include "foundation/image.h"
#include "measurement/roi_dataset.h"
#include "viewer/tool_window.h"

class Glimmet;
class Registrator;
class QToolButton;
class QPushButton;
class QCheckBox;
class QTableWidget;

class InternationalIniFile;

// Crop window (mouse mode 8).
class TCropForm : public ToolWindow {
public:
    TCropForm();
    void ResetWindow();
    void UpdateLimits();
    void SetWindow(int x0, int y0, int x1, int y1);
    void SavePlacement(Registrator* store);

    ip::RasterImage<unsigned short>* image = nullptr;
    Glimmet* scope = nullptr;
    struct Window {
        int x0, y0, x1, y1;
    } crop_window;
    QPushButton* CropButton = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};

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

// Profiler window (mouse mode 3).
class TProfilerForm : public ToolWindow {
public:
    TProfilerForm();
    void Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut, Glimmet* scope,
                measurement::ROI* roi);
    void Recalculate();
    bool IsOsdShown() const;
    bool ExecuteCommand(const std::string& line, std::string* reply);
    void SavePlacement(Registrator* store);
};

// Densitometry (penetrameter) window (mouse mode 4).
class TPenetrameterForm : public ToolWindow {
public:
    TPenetrameterForm();
    void Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut, Glimmet* scope,
                measurement::ROI* roi);
    void Recalculate();
    bool ExecuteCommand(const std::string& line, std::string* reply);
    void SavePlacement(Registrator* store);

    float default_attenuation_k = 0;
    float default_attenuation_k_precision = -1;
};

// Window statistics (mouse mode 5).
class TStatisticsForm : public ToolWindow {
public:
    TStatisticsForm();
    void Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut, Glimmet* scope,
                const std::string* image_file_name, measurement::ROI* roi);
    void Calculate();
    void SavePlacement(Registrator* store);
};

// Pixel-size calibrator; keeps no placement and does not follow the main window.
class TPixelsizeCalibratorForm : public ToolWindow {
public:
    TPixelsizeCalibratorForm();
};

// Meta information window over the viewed image's metadata records.
class TMetaInfoForm : public ToolWindow {
public:
    TMetaInfoForm();
    void FillGrid();
    void SavePlacement(Registrator* store);

    std::vector<ip::MetaPiece>* metadata = nullptr;
    bool metadata_modified = false;
};

extern TCropForm* CropForm;
extern TRoiListForm* RoiListForm;
extern TProfilerForm* ProfilerForm;
extern TPenetrameterForm* PenetrameterForm;
extern TStatisticsForm* StatisticsForm;
extern TPixelsizeCalibratorForm* PixelsizeCalibratorForm;
extern TMetaInfoForm* MetaInfoForm;
