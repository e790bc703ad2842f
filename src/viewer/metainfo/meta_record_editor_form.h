// TMetaRecordEditorForm: the modal dialog "Change meta record" over one
// metainfo::MetaRecordEditor. The editor holds the state and the rules; the
// dialog mirrors it and forwards what the user does.
#pragma once

#include <functional>

#include <QDialog>

#include "metainfo/meta_record_editor.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TMetaRecordEditorForm : public QDialog {
public:
    TMetaRecordEditorForm(metainfo::MetaRecordEditor& editor, QWidget* owner);

    // Shows the editor's state in the controls (their change signals blocked).
    void ShowEditor();

    // Cancel, Escape and the window's close all leave the editor unaccepted.
    void reject() override;

    QComboBox* KeyTypeComboBox = nullptr;
    QComboBox* KeyComboBox = nullptr;
    QLineEdit* MetaValueEdit = nullptr;
    // Under the fields: why the value cannot be edited, for a value shown cut.
    QLabel* ValueNoteLabel = nullptr;
    QLabel* KeyLabel = nullptr;
    QLineEdit* KeyEdit = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* OkButton = nullptr;

private:
    // The constructor's parts, in their order: the fields, the buttons,
    // their grid, then their handlers.
    void BuildFields();
    void BuildButtons();
    void LayOutControls();
    void ConnectHandlers();
    // Runs a handler of the editor and shows the result; nothing escapes.
    void Forward(const std::function<void()>& action);

    metainfo::MetaRecordEditor& editor_;
    unsigned shown_keys_revision_ = ~0u;
};

// Shows the dialog modally; the meta information window's default places it
// at the mouse pointer inside the work area and runs exec(). Tests answer it
// without a window.
using MetaRecordDialogRunner = std::function<void(TMetaRecordEditorForm& dialog)>;
void RunMetaRecordDialogAtCursor(TMetaRecordEditorForm& dialog);
