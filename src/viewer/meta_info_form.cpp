/*
 * Shows metadata records in a three-column grid and lets the user add, change or delete them. The
 * model holds the rows and the selection, and ShowRows copies them into the grid. A menu command
 * goes through RunCommand, which hands the grid's selection to the model, runs the model's command
 * and shows the rows again; the model calls back into RunEditor to have a record edited. Showing
 * and hiding the window also sets the menu item's tick and loads or saves the placement, which is
 * kept relative to the main window's bottom right corner.
 */
#include "viewer/meta_info_form.h"

#include <algorithm>
#include <climits>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/window_placement.h"
#include "foundation/constants.h"
#include "services/registrator.h"

TMetaInfoForm* MetaInfoForm = nullptr;

namespace {

// Pixels; together 1234, with the last column taking most of it.
constexpr int kColumnWidths[3] = {64, 164, 1006};
constexpr int kRowHeight = 19;

}  // namespace

// The model gets a callback into this window, so the window must stay at the same address for as
// long as the model lives. The main window and the menu item are borrowed and may be null.
TMetaInfoForm::TMetaInfoForm(QWidget* main_window, QAction* menu_item, MetaRecordDialogRunner dialog_runner)
    : ToolWindow("Meta Information", 450, 722),
      model([this](metainfo::MetaRecordEditor& editor) { RunEditor(editor); }),
      main_window_(main_window),
      menu_item_(menu_item),
      dialog_runner_(std::move(dialog_runner)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MetaPiecesGrid = new QTableWidget(0, 3, this);
    layout->addWidget(MetaPiecesGrid);
    MetaPiecesGrid->verticalHeader()->setVisible(false);
    MetaPiecesGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    MetaPiecesGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    MetaPiecesGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    MetaPiecesGrid->horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < 3; ++c) MetaPiecesGrid->setColumnWidth(c, kColumnWidths[c]);
    MetaPiecesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MetaPiecesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    MetaPiecesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MetaPiecesGrid->setWordWrap(false);

    MetaPiecesGridPopupMenu = new QMenu(this);
    AddNewMetaMenuItem = MetaPiecesGridPopupMenu->addAction(QStringLiteral("Add new record"));
    ChangeSelectedMetaMenuItem = MetaPiecesGridPopupMenu->addAction(QStringLiteral("Change selected record"));
    DeleteSelectedMetaMenuItem = MetaPiecesGridPopupMenu->addAction(QStringLiteral("Delete selected record"));
    connect(AddNewMetaMenuItem, &QAction::triggered, this, [this] { OnAddNewMetaCommand(); });
    connect(ChangeSelectedMetaMenuItem, &QAction::triggered, this, [this] { OnChangeSelectedMetaCommand(); });
    connect(DeleteSelectedMetaMenuItem, &QAction::triggered, this, [this] { OnDeleteSelectedMetaCommand(); });
    MetaPiecesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid is a scroll area, so Qt reports the point in viewport coordinates; mapping it from
    // the grid itself would shift the menu by the header's height.
    connect(MetaPiecesGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        MetaPiecesGridPopupMenu->popup(MetaPiecesGrid->viewport()->mapToGlobal(at));
    });
    connect(MetaPiecesGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnMetaPiecesGridDblClick(); });

    // Comes last because ShowRows writes into the grid created above; it also sets the column
    // captions.
    ClearGrid();
}

TMetaInfoForm::~TMetaInfoForm() = default;

// Model row 0 holds the captions, so model row r + 1 appears as grid row r. Existing cells are
// reused and rewritten just where the text differs.
void TMetaInfoForm::ShowRows() {
    const int rows = model.RowCount() - 1;
    MetaPiecesGrid->setRowCount(rows);
    const metainfo::GridRow& header = model.Row(0);
    MetaPiecesGrid->setHorizontalHeaderLabels({QString::fromStdString(header[0]), QString::fromStdString(header[1]),
                                               QString::fromStdString(header[2])});
    for (int r = 0; r < rows; ++r) {
        const metainfo::GridRow& row = model.Row(r + 1);
        for (int c = 0; c < 3; ++c) {
            const QString text = QString::fromStdString(row[static_cast<std::size_t>(c)]);
            QTableWidgetItem* item = MetaPiecesGrid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem(text);
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                MetaPiecesGrid->setItem(r, c, item);
            } else if (item->text() != text) {
                item->setText(text);
            }
        }
    }
    // The model counts rows from 1 and the grid from 0. With 3 rows, a selection of -1 becomes
    // grid row 0 and a selection of 5 becomes grid row 2. The model must keep at least one row
    // below the captions, since std::clamp needs its lower bound to be no greater than its upper
    // one.
    const int selected = std::clamp(model.selected_row, 1, rows) - 1;
    if (MetaPiecesGrid->currentRow() != selected) MetaPiecesGrid->setCurrentCell(selected, 0);
    MetaPiecesGrid->selectRow(selected);
}

void TMetaInfoForm::ClearGrid() {
    model.ClearGrid();
    ShowRows();
}

void TMetaInfoForm::FillGrid() {
    model.FillGrid();
    ShowRows();
}

// The selection is copied to the model before the command, which works from it, and ShowRows then
// takes the model's selection back into the grid.
template <class Command>
void TMetaInfoForm::RunCommand(Command command) {
    try {
        const int current = MetaPiecesGrid->currentRow();
        // Grid row 0 is model row 1; no current row is passed as -1.
        model.selected_row = current < 0 ? -1 : current + 1;
        command();
        ShowRows();
    } catch (...) {
        // The commands raise nothing of their own; whatever else fails (memory)
        // is reported here and does not cross the event loop.
        ReportMetaWindowFailure();
        // The command may have changed the model before it failed, so the grid is brought level
        // with it; a second failure is swallowed because the first has been reported.
        try {
            ShowRows();
        } catch (...) {
        }
    }
}

void TMetaInfoForm::OnAddNewMetaCommand() {
    RunCommand([this] { model.OnAddNewMetaCommand(); });
}

void TMetaInfoForm::OnChangeSelectedMetaCommand() {
    RunCommand([this] { model.OnChangeSelectedMetaCommand(); });
}

void TMetaInfoForm::OnDeleteSelectedMetaCommand() {
    RunCommand([this] { model.OnDeleteSelectedMetaCommand(); });
}

// Called by the model while one of its commands is running. The dialog lives on the stack, so the
// runner must be done with it before returning; with no runner set, the record is left unedited.
void TMetaInfoForm::RunEditor(metainfo::MetaRecordEditor& editor) {
    // An add shows its new row before the editor opens.
    ShowRows();
    TMetaRecordEditorForm dialog(editor, this);
    if (dialog_runner_) dialog_runner_(dialog);
}

// Placement is loaded on every show, so a position saved by the last hide is what the user gets
// back.
void TMetaInfoForm::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    try {
        if (menu_item_) menu_item_->setChecked(true);
        LoadPlacement(AppRegistrator);
    } catch (...) {
        ReportMetaWindowFailure();
    }
}

// Runs after the window is hidden; its position and size can still be read then.
void TMetaInfoForm::hideEvent(QHideEvent* event) {
    ToolWindow::hideEvent(event);
    try {
        if (menu_item_) menu_item_->setChecked(false);
        SavePlacement(AppRegistrator);
    } catch (...) {
        ReportMetaWindowFailure();
    }
}

namespace {

void MainCorner(const QWidget* main_window, int* right, int* bottom) {
    *right = main_window ? main_window->x() + main_window->width() : 0;
    *bottom = main_window ? main_window->y() + main_window->height() : 0;
}

// Adds in 64 bits and clamps to half the int range, so an extreme stored value cannot overflow
// here and leaves room for later additions of the window's size.
int Offset(long long base, long long value) {
    return static_cast<int>(std::clamp<long long>(base + value, INT_MIN / 2, INT_MAX / 2));
}

}  // namespace

// Stores the distance from the main window's corner, so the panel follows when the main window
// moves. With the main window at x 100 and 1200 wide, a panel at x 1310 is stored as left 10.
void TMetaInfoForm::SavePlacement(Registrator* store) {
    if (!store) return;
    int right = 0, bottom = 0;
    MainCorner(main_window_, &right, &bottom);
    store->StoreInt("meta_panel_top", y() - bottom);
    store->StoreInt("meta_panel_left", x() - right);
    store->StoreInt("meta_panel_height", height());
    store->StoreInt("meta_panel_width", width());
}

void TMetaInfoForm::LoadPlacement(Registrator* store) {
    if (!store) return;
    int right = 0, bottom = 0;
    MainCorner(main_window_, &right, &bottom);
    // A value still undefined after the fetch leaves that coordinate or dimension as it is now;
    // the four are judged separately.
    int top = UndefinedInt, left = UndefinedInt, h = UndefinedInt, w = UndefinedInt;
    store->FetchInt("meta_panel_top", &top);
    store->FetchInt("meta_panel_left", &left);
    store->FetchInt("meta_panel_height", &h);
    store->FetchInt("meta_panel_width", &w);
    // Position by the frame (as x() and y() read it), size by the client area
    // (as width() and height() read it), so a show after a hide lands where
    // the window was.
    resize(w != UndefinedInt && w > 0 ? w : width(), h != UndefinedInt && h > 0 ? h : height());
    move(left != UndefinedInt ? Offset(right, left) : x(), top != UndefinedInt ? Offset(bottom, top) : y());
    // Comes after both the resize and the move, since the check depends on the final size and
    // position.
    KeepFormInWorkArea(this);
}
