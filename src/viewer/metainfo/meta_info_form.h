// TMetaInfoForm: the tool window that lists the viewed image's metadata
// records and lets the user add, change and delete them. The rows, the
// reservations, the flag and the commands are metainfo::MetaGridModel's; this
// window shows the rows, forwards its menu and double click, and runs the
// record editor dialog.
#pragma once

#include <vector>

#include "foundation/image.h"
#include "metainfo/meta_grid_model.h"
#include "viewer/metainfo/meta_record_editor_form.h"
#include "viewer/widgets/tool_window.h"

class QAction;
class QHideEvent;
class QMenu;
class QShowEvent;
class QTableWidget;
class Registrator;

class TMetaInfoForm : public ToolWindow {
public:
    // The dialog runner shows the record editor; the default places it at
    // the cursor.
    explicit TMetaInfoForm(MetaRecordDialogRunner dialog_runner = RunMetaRecordDialogAtCursor,
                           QWidget* main_window = nullptr);
    ~TMetaInfoForm() override;

    metainfo::MetaGridModel model;
    std::vector<ip::MetaPiece>*& meta_pieces = model.meta_pieces;
    bool& metadata_modified = model.metadata_modified;
    bool HoldsImageDataChanges() const override { return metadata_modified; }

    void ClearGrid();
    void FillGrid();
    // A new image's records are shown.
    void ImageReplaced() override { FillGrid(); }

    void OnAddNewMetaCommand();
    void OnChangeSelectedMetaCommand();
    void OnDeleteSelectedMetaCommand();
    void OnMetaPiecesGridDblClick() { OnChangeSelectedMetaCommand(); }

    QTableWidget* MetaPiecesGrid = nullptr;
    QMenu* MetaPiecesGridPopupMenu = nullptr;
    QAction* AddNewMetaMenuItem = nullptr;
    QAction* ChangeSelectedMetaMenuItem = nullptr;
    QAction* DeleteSelectedMetaMenuItem = nullptr;

protected:

private:
    void RunEditor(metainfo::MetaRecordEditor& editor);
    // Runs a command on the selected row and shows the rows it leaves.
    template <class Command>
    void RunCommand(Command command);
    void ShowRows();

    MetaRecordDialogRunner dialog_runner_;
};
