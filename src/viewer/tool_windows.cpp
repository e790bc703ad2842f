/*
 * Builds the tool windows for cropping, regions, profiles, densitometry, calibration and meta
 * information, and keeps the crop corners and the region list with its active index. The crop
 * window marks missing corners with UndefinedInt, and the region list marks a missing selection
 * with -1. Resetting, clearing or loading puts these markers back along with the state that
 * depends on them. The profiler and densitometry windows answer command lines through a help-only
 * interpreter.
 */
#include "viewer/tool_windows.h"

#include "shell/help_text.h"
#include "shell/sub_interpreter.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/constants.h"
#include "viewer/viewer_form.h"

// The constructors below do not fill in these pointers; whoever creates a window must set its
// pointer too, and until then ToolWindowLinks treats that window as absent.
TCropForm* CropForm = nullptr;
TRoiListForm* RoiListForm = nullptr;
TProfilerForm* ProfilerForm = nullptr;
TPenetrameterForm* PenetrameterForm = nullptr;
TStatisticsForm* StatisticsForm = nullptr;
TPixelsizeCalibratorForm* PixelsizeCalibratorForm = nullptr;
TMetaInfoForm* MetaInfoForm = nullptr;

// ---- crop ----

TCropForm::TCropForm() : ToolWindow("Crop", 240, 150), crop_window{UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt} {
    auto* layout = new QVBoxLayout(this);
    CropButton = new QPushButton(QStringLiteral("Crop"), this);
    // Starts disabled because all four corners are still UndefinedInt;
    // ToolWindowLinks::CropEnableButton can switch it on.
    CropButton->setEnabled(false);
    layout->addStretch();
    layout->addWidget(CropButton);
}

// The corners and the button change together, so the button is not left enabled over a forgotten
// window.
void TCropForm::ResetWindow() {
    crop_window = {UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt};
    CropButton->setEnabled(false);
}

void TCropForm::UpdateLimits() {}

// Stores the corners in the order given, without sorting or clamping: 50, 40, 10, 5 leaves x0 at
// 50 and x1 at 10. The button's state is not touched.
void TCropForm::SetWindow(int x0, int y0, int x1, int y1) { crop_window = {x0, y0, x1, y1}; }

void TCropForm::SavePlacement(Registrator*) {}

// The close is accepted before the mode switch, so the window still closes if SetMouseMode throws.
// Without a viewer only the close happens.
void TCropForm::closeEvent(QCloseEvent* event) {
    event->accept();
    try {
        if (ViewerForm) ViewerForm->SetMouseMode(2);
    } catch (...) {
        // Mode 2 always exists; nothing may cross the event loop.
    }
}

// ---- ROI list ----

namespace {
QToolButton* AddToolButton(QWidget* parent, QLayout* layout, const char* hint, bool checkable) {
    auto* b = new QToolButton(parent);
    b->setToolTip(QString::fromUtf8(hint));
    b->setCheckable(checkable);
    // Qt groups auto-exclusive buttons by parent, so checking one tool releases the previous one.
    // Plain push buttons such as Add New ROI stay outside that group.
    b->setAutoExclusive(checkable);
    layout->addWidget(b);
    return b;
}
}  // namespace

TRoiListForm::TRoiListForm() : ToolWindow("<no name>", 420, 180) {
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout();
    layout->addLayout(buttons);
    // An exclusive group does not let its checked button simply be released. This hidden member
    // can hold the check instead, so that none of the visible tools appears chosen, as at the
    // start.
    DummyToolButton = AddToolButton(this, buttons, "", true);
    DummyToolButton->setVisible(false);
    DummyToolButton->setChecked(true);
    ProfilerToolButton = AddToolButton(this, buttons, "Profiler (F3)", true);
    DensitometerToolButton = AddToolButton(this, buttons, "Densitometry/Penetrometry based Thickness Measurements (F4)", true);
    StatisticsToolButton = AddToolButton(this, buttons, "Local Image Statictics (F5)", true);
    RectAnotationToolButton = AddToolButton(this, buttons, "Rectangular Anotation (F6)", true);
    CircAnotationToolButton = AddToolButton(this, buttons, "Circular Anotation (F7)", true);
    AddNewRoiToolButton = AddToolButton(this, buttons, "Add New ROI", false);
    DeleteRoiToolButton = AddToolButton(this, buttons, "Delete Current ROI", false);
    buttons->addStretch();
    RoiList = new QTableWidget(1, 2, this);
    RoiList->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Value")});
    RoiList->verticalHeader()->setVisible(false);
    layout->addWidget(RoiList);
}

// The active index must go back to -1 with the list, as any old index would point past the end of
// the empty one. An emptied list counts as unmodified.
void TRoiListForm::ClearRois() {
    rois.clear();
    active_roi = -1;
    dataset_modified = false;
}

// An index from before the load could name a different region afterwards, so none is active until
// SetActiveRoi succeeds. The flag is cleared last, which makes the loaded regions the unmodified
// state; if loading throws, neither the index nor the flag changes.
void TRoiListForm::LoadRoisFromDataset(InternationalIniFile& ini) {
    measurement::LoadRoiDataset(ini, &rois);
    active_roi = -1;
    dataset_modified = false;
}

void TRoiListForm::AddRoi() {}

// With three regions, 0 to 2 are accepted, while -1 and 3 return false and leave the previous
// choice in place. Deselecting is therefore not possible here; ClearRois and LoadRoisFromDataset
// do that.
bool TRoiListForm::SetActiveRoi(int index) {
    if (index < 0 || std::size_t(index) >= rois.size()) return false;
    active_roi = index;
    return true;
}

void TRoiListForm::DeleteActiveRoi() {}

bool TRoiListForm::ActivateRoi(int) { return false; }

measurement::ROI* TRoiListForm::ActiveRoi() { return nullptr; }

void TRoiListForm::DrawAllRois(Glimmet*, bool, bool) {}

void TRoiListForm::SavePlacement(Registrator*) {}

// ---- profiler, penetrameter, statistics ----

TProfilerForm::TProfilerForm() : ToolWindow("Profiler", 480, 260) {}
void TProfilerForm::Attach(ip::RasterImage<unsigned short>*, ip::Lut<unsigned short, unsigned short>*, Glimmet*,
                           measurement::ROI*) {}
void TProfilerForm::Recalculate() {}
bool TProfilerForm::IsOsdShown() const { return false; }
bool TProfilerForm::ExecuteCommand(const std::string& line, std::string* reply) {
    // Until the profiler takes its words: only its help section, so help is complete.
    return shell::HelpOnlyInterpreter(shell::ProfilerHelpSection()).ExecuteCommand(line, reply);
}
void TProfilerForm::SavePlacement(Registrator*) {}

TPenetrameterForm::TPenetrameterForm() : ToolWindow("Densitometry", 420, 240) {}
void TPenetrameterForm::Attach(ip::RasterImage<unsigned short>*, ip::Lut<unsigned short, unsigned short>*, Glimmet*,
                               measurement::ROI*) {}
void TPenetrameterForm::Recalculate() {}
// Works like the profiler's version with its own help section: a temporary interpreter handles
// this one line, and its result is returned unchanged.
bool TPenetrameterForm::ExecuteCommand(const std::string& line, std::string* reply) {
    return shell::HelpOnlyInterpreter(shell::PenetrameterHelpSection()).ExecuteCommand(line, reply);
}
void TPenetrameterForm::SavePlacement(Registrator*) {}

TStatisticsForm::TStatisticsForm() : ToolWindow("Local Statistics", 360, 240) {}
void TStatisticsForm::Attach(ip::RasterImage<unsigned short>*, ip::Lut<unsigned short, unsigned short>*, Glimmet*,
                             const std::string*, measurement::ROI*) {}
void TStatisticsForm::Calculate() {}
void TStatisticsForm::SavePlacement(Registrator*) {}

// ---- pixel-size calibrator, meta information ----

TPixelsizeCalibratorForm::TPixelsizeCalibratorForm() : ToolWindow("Pixelsize Calibrator", 320, 200) {}

TMetaInfoForm::TMetaInfoForm() : ToolWindow("Meta Information", 480, 320) {}
void TMetaInfoForm::FillGrid() {}
void TMetaInfoForm::SavePlacement(Registrator*) {}
