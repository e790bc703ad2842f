#include "viewer/metainfo/meta_info_form.h"

#include <algorithm>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/constants.h"
#include "metainfo/meta_keys.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/core/failure_boundary.h"

namespace {

// The columns in the grid's font: Type holds its longest word, Tag a name of
// some 27 characters, Value a long text (the grid scrolls to it).
void SizeColumns(QTableWidget& grid) {
    const QFontMetrics metrics = grid.fontMetrics();
    const int cell_margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 2;
    grid.verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    // Measured as the style lays a cell out (its text layout rounds up where the
    // font's advances are fractional); a drawn grid line takes a pixel of the column.
    QStyleOptionViewItem cell;
    cell.initFrom(&grid);
    cell.font = grid.font();
    cell.fontMetrics = metrics;
    cell.features = QStyleOptionViewItem::HasDisplay;
    int type = 0;
    for (const char* word : {metainfo::kAsciiWord, metainfo::kDicondeWord, metainfo::kDicomWord, metainfo::kTiffWord}) {
        cell.text = QString::fromUtf8(word);
        type = std::max(type, grid.style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), &grid).width());
    }
    grid.setColumnWidth(0, type + (grid.showGrid() ? 1 : 0) + 1);
    grid.setColumnWidth(1, 27 * metrics.averageCharWidth() + cell_margins);
    grid.setColumnWidth(2, 168 * metrics.averageCharWidth());
}

}  // namespace

TMetaInfoForm::TMetaInfoForm(MetaRecordDialogRunner dialog_runner, QWidget* main_window)
    : ToolWindow("Meta Information", 450, 722, main_window),
      model([this](metainfo::MetaRecordEditor& editor) { RunEditor(editor); }),
      dialog_runner_(std::move(dialog_runner)) {
    KeepPlacement({.prefix = "meta_panel", .size = true});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MetaPiecesGrid = new QTableWidget(0, 3, this);
    layout->addWidget(MetaPiecesGrid);
    MetaPiecesGrid->verticalHeader()->setVisible(false);
    MetaPiecesGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    MetaPiecesGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    MetaPiecesGrid->horizontalHeader()->setHighlightSections(false);
    // The Value column runs far to the right: its caption stands at its start, in view.
    MetaPiecesGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SizeColumns(*MetaPiecesGrid);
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
    connect(MetaPiecesGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        MetaPiecesGridPopupMenu->popup(MetaPiecesGrid->viewport()->mapToGlobal(at));
    });
    connect(MetaPiecesGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnMetaPiecesGridDblClick(); });

    ClearGrid();
}

TMetaInfoForm::~TMetaInfoForm() = default;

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

template <class Command>
void TMetaInfoForm::RunCommand(Command command) {
    // The commands raise nothing of their own; whatever else fails (memory)
    // is reported here, and the rows are shown as they are now.
    const bool done = viewer::RunReported(*AppMessaging, nullptr, [&] {
        const int current = MetaPiecesGrid->currentRow();
        model.selected_row = current < 0 ? -1 : current + 1;
        command();
        ShowRows();
    });
    // The rows as they are now; should that fail too, it is shown as well.
    if (!done) viewer::RunReported(*AppMessaging, nullptr, [&] { ShowRows(); });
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

void TMetaInfoForm::RunEditor(metainfo::MetaRecordEditor& editor) {
    // An add shows its new row before the editor opens.
    ShowRows();
    // The main window's, as every modal window is: a window of a tool window
    // would stay away when the tool window is hidden with a minimise.
    TMetaRecordEditorForm dialog(editor, MainWindow() ? MainWindow() : this);
    if (dialog_runner_) dialog_runner_(dialog);
}

