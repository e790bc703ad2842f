// The densitometry (penetrameter) window (mouse mode 4); the logic is viewer/penetrameter's.
#pragma once

#include <memory>
#include <string>

#include "foundation/image.h"
#include "viewer/penetrameter/penetrameter_model.h"
#include "viewer/widgets/tool_window.h"

class Glimmet;
class RegionXor;
class Registrator;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class VisualEditableFloat;
class VisualEditableInt;
struct MainWindowParts;
namespace roi_list {
class RegionAccess;
}
namespace viewer {
class CommandRoad;
}

// Densitometry (penetrameter) window (mouse mode 4). The bound region is an
// index into the region list, resolved through regions at every access.
class TPenetrameterForm : public ToolWindow {
public:
    // Its lines take the main window's road.
    TPenetrameterForm(roi_list::RegionAccess& regions, const MainWindowParts& main);
    ~TPenetrameterForm() override;
    // The main window's image, value LUT and display, for the program's life.
    void Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut, Glimmet* display);
    // Binds region index (-1: none), then recalculates.
    void SetRoi(int index);
    void Recalculate();
    bool ExecuteCommand(const std::string& line, std::string* reply);
    void PixelValuesChanged() override { Recalculate(); }
    void EnableWindow(bool on) override { setEnabled(on); }

    // The image mouse, in image pixels: both square centres, or one of them.
    void SetGeometry(int ref_x, int ref_y, int mes_x, int mes_y);
    void MoveReference(int x, int y);
    void MoveMeasurement(int x, int y);

    penetrameter::PenetrameterModel& Model() { return *model_; }

    // The values that fill an unset µ and σµ (the dataset reads and writes them).
    float default_attenuation_k = 0;
    float default_attenuation_k_precision = -1;

    QWidget* KnownAbsorbsionCoefficientPanel = nullptr;
    QLabel* AttenuationCoefficientLabel = nullptr;
    VisualEditableFloat* AttenuationCoefficient = nullptr;
    QLabel* PlusMinusLabel1 = nullptr;
    VisualEditableFloat* AttenuationCoefficientPrecision = nullptr;
    QCheckBox* AttenuationCalcCheckBox = nullptr;
    QPushButton* SetDefaultAttenuationKButton = nullptr;
    QWidget* KnownBaseWallthicknessPanel = nullptr;
    QLabel* ReferenceAreaPositioningLabel = nullptr;
    VisualEditableInt* RefX = nullptr;
    VisualEditableInt* RefY = nullptr;
    VisualEditableInt* RefSize = nullptr;
    QLabel* ReferenceThicknessLabel = nullptr;
    VisualEditableFloat* RefThickness = nullptr;
    QLabel* PlusMinusLabel2 = nullptr;
    VisualEditableFloat* RefThicknessPrecision = nullptr;
    QWidget* PittPanel = nullptr;
    QLabel* MeasurementAreaPositioningLabel = nullptr;
    VisualEditableInt* MesX = nullptr;
    VisualEditableInt* MesY = nullptr;
    VisualEditableInt* MesSize = nullptr;
    QLabel* EstimatedThicknessLabel = nullptr;
    VisualEditableFloat* MesThickness = nullptr;
    QLabel* PlusMinusLabel3 = nullptr;
    VisualEditableFloat* MesThicknessPrecision = nullptr;
    QPushButton* MemButton = nullptr;
    QPushButton* RecallButton = nullptr;
    QCheckBox* OSDCheckBox = nullptr;
    QPushButton* CloseButton = nullptr;

protected:

private:
    class Host;
    friend class Host;
    // The constructor's parts, in their order: the controls top to bottom,
    // the model over them, then their handlers.
    void BuildAttenuationPanel(QVBoxLayout& layout);
    void BuildAreaPanels(QVBoxLayout& layout);
    void BuildBottomRow(QVBoxLayout& layout);
    void MakeModel();
    void ConnectHandlers();
    void LoadUnboundPlacement(Registrator* store);
    // Runs a handler with its failure shown through the road.
    template <class F>
    void Guarded(F&& f);

    roi_list::RegionAccess& regions_;
    viewer::CommandRoad& road_;
    const RegionXor* region_xor_;
    ip::RasterImage<unsigned short>* image_ = nullptr;
    ip::Lut<unsigned short, unsigned short>* lut_ = nullptr;
    Glimmet* display_ = nullptr;
    std::unique_ptr<Host> host_;
    std::unique_ptr<penetrameter::PenetrameterModel> model_;
};
