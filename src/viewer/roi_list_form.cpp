/*
 * Builds a window with a row of tool buttons over a two-column table, and keeps a list of
 * measurement regions behind it. Clearing and loading the list both reset the active index and the
 * modified flag, so neither outlives the regions it referred to. An index becomes active only
 * through SetActiveRoi, after a range check.
 */
#include "viewer/roi_list_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

TRoiListForm* RoiListForm = nullptr;

namespace {
// A checkable button is also auto-exclusive: Qt groups such buttons by their shared parent, so
// checking one releases the others. The add and delete buttons pass false and stay plain push
// buttons outside that group.
QToolButton* AddToolButton(QWidget* parent, QLayout* layout, const char* hint, bool checkable) {
    auto* b = new QToolButton(parent);
    b->setToolTip(QString::fromUtf8(hint));
    b->setCheckable(checkable);
    b->setAutoExclusive(checkable);
    layout->addWidget(b);
    return b;
}
}  // namespace

TRoiListForm::TRoiListForm() : ToolWindow("<no name>", 420, 180) {
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout();
    layout->addLayout(buttons);
    // An exclusive group keeps one button checked once any is. This hidden member takes that
    // place, so all the visible tools can appear released.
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

void TRoiListForm::ClearRois() {
    rois.clear();
    active_roi = -1;
    dataset_modified = false;
}

void TRoiListForm::LoadRoisFromDataset(InternationalIniFile& ini) {
    measurement::LoadRoiDataset(ini, &rois);
    active_roi = -1;
    dataset_modified = false;
}

void TRoiListForm::AddRoi() {}

bool TRoiListForm::SetActiveRoi(int index) {
    // The sign is tested before the cast, which would turn -1 into a huge unsigned number. A
    // refused index leaves the former active region in force.
    if (index < 0 || std::size_t(index) >= rois.size()) return false;
    active_roi = index;
    return true;
}

void TRoiListForm::DeleteActiveRoi() {}

bool TRoiListForm::ActivateRoi(int) { return false; }

measurement::ROI* TRoiListForm::ActiveRoi() { return nullptr; }

void TRoiListForm::DrawAllRois(Glimmet*, bool, bool) {}

void TRoiListForm::SavePlacement(Registrator*) {}
