/*
 * Shows a list of measurement regions as a three-column table with tool buttons, and passes the
 * user's actions to a model. Clicks, edits and row changes go through Handle to model_, which
 * writes its results back through the Grid methods. Those writes raise the same Qt signals as the
 * user does, so writing_grid_ is set around them and the cell handlers return early while it is.
 * Table rows count from 0, while the model's cell handlers are given rows from 1. The tool in
 * force is kept by the host, and the buttons are set from it after each click.
 */
#include "viewer/roi_list/roi_list_form.h"

#include <QAction>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/core/failure_boundary.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/overlay_drawing.h"

namespace {

constexpr const char* kCaption = "ROI list";

// The model's strings are in the system's local 8-bit encoding. FromQt is the way back; characters
// that encoding lacks are lost there.
QString ToQt(const std::string& text) { return QString::fromLocal8Bit(text.data(), qsizetype(text.size())); }
std::string FromQt(const QString& text) { return text.toLocal8Bit().toStdString(); }

QToolButton* AddToolButton(QWidget* parent, QLayout* layout, const char* hint, bool checkable) {
    auto* b = new QToolButton(parent);
    b->setToolTip(QString::fromUtf8(hint));
    b->setCheckable(checkable);
    layout->addWidget(b);
    return b;
}

}  // namespace

// model_ is given this form while it is still being constructed, and the widgets exist only after
// Build. Build itself needs model_ for the first region count.
TRoiListForm::TRoiListForm(roi_list::RoiListHost& host, QWidget* main_window)
    : ToolWindow(kCaption, 420, 180, main_window),
      host_(host),
      model_(host_, *this),
      initial_caption_(kCaption) {
    KeepPlacement({.prefix = "roi_panel", .size = true});
    Build();
}

TRoiListForm::~TRoiListForm() = default;

// Replaces the title until RestoreCaption puts the initial one back.
void TRoiListForm::DatasetNamed(const std::string& caption) {
    setWindowTitle(QString::fromLocal8Bit(caption.data(), qsizetype(caption.size())));
}

void TRoiListForm::Build() {
    // The order matters: ConnectHandlers uses the buttons, the table and the menu, so all three
    // must exist by then. The table is filled last, with the handlers connected, and writing_grid_
    // keeps them quiet.
    auto* layout = new QVBoxLayout(this);
    BuildToolButtons(*layout);
    BuildGrid(*layout);
    BuildPopupMenu();
    ConnectHandlers();

    // The model's one empty region.
    GridSetRegionCount(model_.Count());
    GridShowRows(0, model_.Count());
}

// The tools (one down at a time, the hidden one when none is) and the list's buttons.
void TRoiListForm::BuildToolButtons(QVBoxLayout& layout) {
    auto* buttons = new QHBoxLayout();
    layout.addLayout(buttons);
    ToolButtons = new QButtonGroup(this);
    ToolButtons->setExclusive(true);
    // An exclusive group does not let its checked button be unchecked without checking another.
    // This hidden one takes the check when no tool is active.
    DummyToolButton = AddToolButton(this, buttons, "", true);
    DummyToolButton->setVisible(false);
    ProfilerToolButton = AddToolButton(this, buttons, "Profiler (F3)", true);
    DensitometerToolButton = AddToolButton(this, buttons, "Densitometry/Penetrometry based Thickness Measurements (F4)", true);
    StatisticsToolButton = AddToolButton(this, buttons, "Local Image Statictics (F5)", true);
    RectAnotationToolButton = AddToolButton(this, buttons, "Rectangular Anotation (F6)", true);
    CircAnotationToolButton = AddToolButton(this, buttons, "Circular Anotation (F7)", true);
    // The ids must equal what viewer::MouseModeCode returns: ConnectHandlers passes the clicked id
    // to the model as the mode, and looks up the button to press by the host's mode code.
    ToolButtons->addButton(DummyToolButton, 2);
    ToolButtons->addButton(ProfilerToolButton, 3);
    ToolButtons->addButton(DensitometerToolButton, 4);
    ToolButtons->addButton(StatisticsToolButton, 5);
    ToolButtons->addButton(RectAnotationToolButton, 6);
    ToolButtons->addButton(CircAnotationToolButton, 7);
    DummyToolButton->setChecked(true);
    AddNewRoiToolButton = AddToolButton(this, buttons, "Add New ROI", false);
    DeleteRoiToolButton = AddToolButton(this, buttons, "Delete Current (Selected) ROI", false);
    CopyToClipboardToolButton = AddToolButton(this, buttons, "Copy ROI List to Clipboard", false);
    const QStyle* s = style();
    // The style's standard icon is the fallback where the desktop's icon theme lacks the named
    // one.
    ProfilerToolButton->setIcon(QIcon::fromTheme(QStringLiteral("office-chart-line"), s->standardIcon(QStyle::SP_FileDialogDetailedView)));
    DensitometerToolButton->setIcon(QIcon::fromTheme(QStringLiteral("measure"), s->standardIcon(QStyle::SP_DriveHDIcon)));
    StatisticsToolButton->setIcon(QIcon::fromTheme(QStringLiteral("office-chart-bar"), s->standardIcon(QStyle::SP_FileDialogInfoView)));
    RectAnotationToolButton->setIcon(QIcon::fromTheme(QStringLiteral("draw-rectangle"), s->standardIcon(QStyle::SP_TitleBarShadeButton)));
    CircAnotationToolButton->setIcon(QIcon::fromTheme(QStringLiteral("draw-circle"), s->standardIcon(QStyle::SP_DialogHelpButton)));
    AddNewRoiToolButton->setIcon(QIcon::fromTheme(QStringLiteral("list-add"), s->standardIcon(QStyle::SP_FileDialogNewFolder)));
    DeleteRoiToolButton->setIcon(QIcon::fromTheme(QStringLiteral("list-remove"), s->standardIcon(QStyle::SP_TrashIcon)));
    CopyToClipboardToolButton->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy"), s->standardIcon(QStyle::SP_DialogSaveButton)));
    buttons->addStretch();
}

void TRoiListForm::BuildGrid(QVBoxLayout& layout) {
    RoiList = new QTableWidget(1, 3, this);
    RoiList->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Description"), QStringLiteral("Value")});
    RoiList->verticalHeader()->setVisible(false);
    // Rows and columns from the grid's font: a column holds its usual
    // values ("Roi12", a description of some 28 characters, "16.52 +/- 0.41 mm")
    // with the cell's margins, and the window shows the three side by side.
    const QFontMetrics metrics = RoiList->fontMetrics();
    // A font 15 pixels high gives rows of 21.
    RoiList->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    // The style's text margin plus one pixel on both sides, and two to spare: a margin of 2 gives
    // 2 * (2 + 1) + 2 = 8.
    const int cell_margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, RoiList) + 1) + 2;
    const int widths[3] = {metrics.horizontalAdvance(QStringLiteral("Roi000")) + cell_margins,
                           28 * metrics.averageCharWidth() + cell_margins,
                           metrics.horizontalAdvance(QStringLiteral("16.52 +/- 0.41 mm")) + cell_margins};
    for (int c = 0; c < 3; ++c) RoiList->setColumnWidth(c, widths[c]);
    // Room for the three columns, the frame on both sides and a vertical scroll bar, so that no
    // horizontal scrolling is needed at the starting widths. The height holds the header and four
    // rows.
    RoiList->setMinimumSize(widths[0] + widths[1] + widths[2] + 2 * RoiList->frameWidth() +
                                style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, RoiList) + 2,
                            RoiList->horizontalHeader()->sizeHint().height() + 4 * (metrics.height() + 6));
    RoiList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Makes the table emit customContextMenuRequested, which ConnectHandlers answers with
    // PopupMenu.
    RoiList->setContextMenuPolicy(Qt::CustomContextMenu);
    layout.addWidget(RoiList);
}

// The grid's context menu; its items are reached only here, so their
// handlers are connected with them.
void TRoiListForm::BuildPopupMenu() {
    PopupMenu = new QMenu(this);
    QAction* add = PopupMenu->addAction(QStringLiteral("Add New Roi"));
    QAction* del = PopupMenu->addAction(QStringLiteral("Delete Current Roi"));
    QAction* copy = PopupMenu->addAction(QStringLiteral("Copy ROI List to Clipboard"));
    // Runs the same model call as the tool button of that purpose, so the two ways cannot drift
    // apart.
    connect(add, &QAction::triggered, this, [this] { Handle([&] { model_.OnAddNewRoiButton(); }); });
    connect(del, &QAction::triggered, this, [this] { Handle([&] { model_.OnDeleteButton(); }); });
    connect(copy, &QAction::triggered, this, [this] { Handle([&] { model_.OnCopyToClipboard(); }); });
}

// Every handler catches what it runs: nothing reaches the event loop.
void TRoiListForm::ConnectHandlers() {
    // idClicked comes from clicks and not from setChecked, so putting a button down again below
    // does not run this handler once more. That step stands outside Handle's callback, so it also
    // follows a model call that failed.
    connect(ToolButtons, &QButtonGroup::idClicked, this, [this](int mode) {
        Handle([&] { model_.OnToolButton(mode); });
        // A refused change leaves the tool as it was: its button goes down again.
        // The buttons' ids are the tools' numbers.
        if (QAbstractButton* b = ToolButtons->button(viewer::MouseModeCode(host_.CurrentMouseMode())))
            b->setChecked(true);
        else DummyToolButton->setChecked(true);
    });
    connect(AddNewRoiToolButton, &QToolButton::clicked, this, [this] { Handle([&] { model_.OnAddNewRoiButton(); }); });
    connect(DeleteRoiToolButton, &QToolButton::clicked, this, [this] { Handle([&] { model_.OnDeleteButton(); }); });
    connect(CopyToClipboardToolButton, &QToolButton::clicked, this,
            [this] { Handle([&] { model_.OnCopyToClipboard(); }); });
    // For a scroll area such as this table, Qt gives the point in the viewport's coordinates, so
    // it is mapped from the viewport and not from the table.
    connect(RoiList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu->popup(RoiList->viewport()->mapToGlobal(p)); });
    // Serves moves by keyboard. Presses need cellPressed as well, because pressing the row that is
    // already current changes no cell and emits nothing here.
    connect(RoiList, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { OnCurrentCellChanged(row); });
    connect(RoiList, &QTableWidget::cellPressed, this, [this](int row, int) { OnCellPressed(row); });
    connect(RoiList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { OnItemChanged(item); });
}

// A template defined in this source file, so only code in it can use it. AppMessaging must be set
// before any handler runs.
template <class F>
void TRoiListForm::Handle(F&& f) {
    viewer::RunReported(*AppMessaging, nullptr, std::forward<F>(f));
}

// ---- commands and the main window's calls ----

void TRoiListForm::ClearRois() { model_.ClearRois(); }
// This and the plain calls around it pass straight to the model without Handle, so an exception
// reaches the caller, who has to deal with it.
void TRoiListForm::LoadRoisFromDataset(InternationalIniFile& ini) { model_.LoadRoisFromDataset(ini); }
void TRoiListForm::AddRoi() { model_.AddRoi(); }
bool TRoiListForm::SetActiveRoi(int index) { return model_.SetActiveRoi(index); }
void TRoiListForm::DeleteActiveRoi() { model_.DeleteActiveRoi(); }
bool TRoiListForm::ActivateRoi(int index) { return model_.ActivateRoi(index); }
void TRoiListForm::RecalculateValues() { model_.RecalculateValues(); }
void TRoiListForm::RefreshStatistics() { model_.RefreshStatistics(); }
void TRoiListForm::SetRectAnotationCorners(int corner_a, int xa, int ya, int corner_b, int xb, int yb) {
    model_.SetRectAnotationCorners(corner_a, xa, ya, corner_b, xb, yb);
}
void TRoiListForm::SetCircAnotation(int x, int y, int radius) { model_.SetCircAnotation(x, y, radius); }

void TRoiListForm::DrawAllRois(Glimmet* display, bool highlight, bool rubber) {
    // The callback hands out pointers into these records, so the list must not change until the
    // drawing call returns.
    const std::vector<measurement::RoiRecord>& records = Rois();
    overlays::DrawAllRois(display, int(records.size()), ActiveIndex(), highlight, rubber, [&](int i) {
        const measurement::RoiRecord& r = records[std::size_t(i)];
        return overlays::RegionCells{&r.roi, &r.id, &r.value};
    });
}

// ---- the grid ----

void TRoiListForm::GridSetRegionCount(std::size_t count) {
    // The old value is put back instead of false, so a grid write made inside another one does not
    // switch the handlers on too early. The other Grid methods do the same.
    const bool was = writing_grid_;
    writing_grid_ = true;
    // Removing rows can move the current cell, which without the flag would reach the model as a
    // selection by the user.
    RoiList->setRowCount(int(count));
    writing_grid_ = was;
}

void TRoiListForm::GridShowRows(std::size_t first, std::size_t count) {
    const bool was = writing_grid_;
    writing_grid_ = true;
    // Stops at the first index without a record: with 4 regions, first 2 and count 3 write rows 2
    // and 3. The rows must already exist, so GridSetRegionCount comes first when the list grows.
    for (std::size_t i = first; i < first + count; ++i) {
        const measurement::RoiRecord* r = model_.Record(int(i));
        if (!r) break;
        const std::string* cells[] = {&r->id, &r->description, &r->value};
        for (int c = 0; c < 3; ++c) {
            const QString text = ToQt(*cells[c]);
            if (QTableWidgetItem* item = RoiList->item(int(i), c)) {
                if (item->text() != text) item->setText(text);
            } else {
                // The table takes ownership of the new item.
                RoiList->setItem(int(i), c, new QTableWidgetItem(text));
            }
        }
    }
    writing_grid_ = was;
}

void TRoiListForm::GridRemoveRow(std::size_t index) {
    const bool was = writing_grid_;
    writing_grid_ = true;
    RoiList->removeRow(int(index));
    writing_grid_ = was;
}

void TRoiListForm::GridSetCurrentRow(std::size_t index) {
    const bool was = writing_grid_;
    writing_grid_ = true;
    // Keeps the user's column when the row changes. currentColumn is -1 when no cell is current,
    // and column 0 is used then.
    const int column = RoiList->currentColumn() < 0 ? 0 : RoiList->currentColumn();
    RoiList->setCurrentCell(int(index), column);
    writing_grid_ = was;
}

void TRoiListForm::RestoreCaption() { setWindowTitle(ToQt(initial_caption_)); }

void TRoiListForm::OnCurrentCellChanged(int row) {
    // A mouse press on a row is answered by OnCellPressed.
    if (writing_grid_ || row < 0 || QGuiApplication::mouseButtons() != Qt::NoButton) return;
    // Table row 0 goes to the model as 1.
    Handle([&] { model_.OnSelectCell(row + 1); });
}

void TRoiListForm::OnCellPressed(int row) {
    // Runs for a press of any mouse button, so a right click selects its row as well.
    if (writing_grid_ || row < 0) return;
    Handle([&] { model_.OnSelectCell(row + 1); });
}

void TRoiListForm::OnItemChanged(QTableWidgetItem* item) {
    if (writing_grid_ || !item) return;
    const int column = item->column();
    // The number is cast to roi_list::Column below, so only the table's three columns, 0 to 2, may
    // pass.
    if (column < 0 || column > 2) return;
    // Text and row are read before the model is called, as the model may rewrite cells through the
    // Grid methods during the edit.
    const std::string text = FromQt(item->text());
    const int row = item->row();
    // An edit of the Value cell in the first table row arrives as column 2, row 1.
    Handle([&] { model_.OnEditText(static_cast<roi_list::Column>(column), row + 1, text); });
}

// ---- placement ----

