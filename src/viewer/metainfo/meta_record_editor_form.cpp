#include "viewer/metainfo/meta_record_editor_form.h"

#include <algorithm>

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "controls/field_width.h"
#include "placement/window_placement.h"
#include "platform/qt_dialog_service.h"
#include "services/messaging.h"
#include "viewer/core/failure_boundary.h"
#include "viewer/widgets/whole_text.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The value field shows about this many characters before the dialog is widened.
constexpr int kValueChars = 40;
// The key list holds at least this many widest characters, more for a longer
// key it opens with: a free-text key (ASCII) has no entries to size it by.
constexpr int kKeyChars = 20;
constexpr int kMostKeyChars = 64;

}  // namespace

TMetaRecordEditorForm::TMetaRecordEditorForm(metainfo::MetaRecordEditor& editor, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      editor_(editor) {
    setWindowTitle(QStringLiteral("Change meta record"));
    setModal(true);
    platform::KeepAboveToolWindows(*this);
    BuildFields();
    BuildButtons();
    LayOutControls();
    ConnectHandlers();
    ShowEditor();
}

void TMetaRecordEditorForm::BuildFields() {
    KeyTypeComboBox = new QComboBox(this);
    for (int i = 0; i < metainfo::MetaRecordEditor::kKeyTypeCount; ++i)
        KeyTypeComboBox->addItem(QString::fromLatin1(metainfo::MetaRecordEditor::KeyTypeItem(i)));
    KeyTypeComboBox->setMaxVisibleItems(3);
    KeyTypeComboBox->setCurrentIndex(-1);
    KeyTypeComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    // The key list changes with the key type: it widens for the longest key.
    KeyComboBox = new QComboBox(this);
    KeyComboBox->setInsertPolicy(QComboBox::NoInsert);
    KeyComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const auto key_chars = static_cast<int>(std::min<qsizetype>(Q(editor_.KeyText()).size(), kMostKeyChars));
    KeyComboBox->setMinimumContentsLength(std::max(kKeyChars, key_chars));

    MetaValueEdit = new QLineEdit(this);
    MetaValueEdit->setMinimumWidth(FieldWidthFor(*MetaValueEdit, QString(kValueChars, QLatin1Char('x'))));

    ValueNoteLabel = new QLabel(this);
    ValueNoteLabel->setWordWrap(true);
    ValueNoteLabel->setVisible(false);

    KeyLabel = new QLabel(QStringLiteral("Hex tag:"), this);
    KeyLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    KeyEdit = new QLineEdit(this);
    KeyEdit->setReadOnly(true);
    KeyEdit->setMinimumWidth(FieldWidthFor(*KeyEdit, QStringLiteral("0x0000:0x0000")));
}

void TMetaRecordEditorForm::BuildButtons() {
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    // Enter in any field presses Ok; Escape cancels (reject()).
    OkButton->setDefault(true);
    CancelButton->setAutoDefault(false);
}

void TMetaRecordEditorForm::LayOutControls() {
    // The key's type, the key and its value in a row; under the key its hex
    // tag, the buttons at the right. The value widens with the dialog.
    auto* grid = new QGridLayout(this);
    grid->addWidget(KeyTypeComboBox, 0, 0);
    grid->addWidget(KeyComboBox, 0, 1, 1, 2);
    grid->addWidget(MetaValueEdit, 0, 3, 1, 3);
    grid->addWidget(KeyLabel, 1, 1);
    grid->addWidget(KeyEdit, 1, 2);
    grid->addWidget(CancelButton, 1, 4);
    grid->addWidget(OkButton, 1, 5);
    grid->addWidget(ValueNoteLabel, 2, 0, 1, 6);
    grid->setColumnStretch(3, 1);
    setMinimumWidth(CaptionWidth(*this));
}

void TMetaRecordEditorForm::ConnectHandlers() {
    // A selection made by code runs no handler: only the user's choices count.
    connect(KeyTypeComboBox, &QComboBox::activated, this, [this](int i) { Forward([&] { editor_.ChooseKeyType(i); }); });
    connect(KeyComboBox, &QComboBox::activated, this, [this](int i) { Forward([&] { editor_.ChooseKey(i); }); });
    connect(KeyComboBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
        Forward([&] {
            if (editor_.key_list_editable()) editor_.SetKeyText(text.toStdString());
        });
    });
    connect(KeyEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { Forward([&] { editor_.SetHexText(text.toStdString()); }); });
    connect(MetaValueEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { Forward([&] { editor_.SetValueText(text.toStdString()); }); });
    connect(OkButton, &QPushButton::clicked, this, [this] {
        editor_.OnOkButtonClick();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

void TMetaRecordEditorForm::Forward(const std::function<void()>& action) {
    // The editor's rules raise nothing of their own; a failure of memory is
    // reported and does not cross the event loop.
    viewer::RunReported(*AppMessaging, nullptr, [&] {
        action();
        ShowEditor();
    });
}

void TMetaRecordEditorForm::ShowEditor() {
    const QSignalBlocker block_type(KeyTypeComboBox);
    const QSignalBlocker block_key(KeyComboBox);
    const QSignalBlocker block_hex(KeyEdit);
    const QSignalBlocker block_value(MetaValueEdit);

    KeyTypeComboBox->setCurrentIndex(editor_.key_type());
    const bool editable = editor_.key_list_editable();
    if (KeyComboBox->isEditable() != editable) KeyComboBox->setEditable(editable);
    if (shown_keys_revision_ != editor_.keys_revision()) {
        KeyComboBox->clear();
        QStringList names;
        names.reserve(static_cast<qsizetype>(editor_.keys().size()));
        for (const std::string& k : editor_.keys()) names.push_back(Q(k));
        KeyComboBox->addItems(names);
        shown_keys_revision_ = editor_.keys_revision();
        // Another key list may need a wider dialog.
        resize(size().expandedTo(sizeHint()));
    }
    KeyComboBox->setCurrentIndex(editor_.key_index());
    if (editable && KeyComboBox->currentText() != Q(editor_.KeyText())) KeyComboBox->setEditText(Q(editor_.KeyText()));

    // Text set only when it differs, so the cursor stays where the user types.
    if (KeyEdit->text() != Q(editor_.hex_text())) KeyEdit->setText(Q(editor_.hex_text()));
    KeyEdit->setReadOnly(editor_.hex_read_only());
    KeyEdit->setVisible(editor_.hex_visible());
    KeyLabel->setVisible(editor_.hex_visible());
    if (MetaValueEdit->text() != Q(editor_.value_text())) MetaValueEdit->setText(Q(editor_.value_text()));
    MetaValueEdit->setReadOnly(editor_.value_read_only());
    const QString note = Q(editor_.value_note());
    if (ValueNoteLabel->text() != note) ValueNoteLabel->setText(note);
    ValueNoteLabel->setVisible(!note.isEmpty());
}

void TMetaRecordEditorForm::reject() {
    editor_.OnCancelButtonClick();
    QDialog::reject();
}

void RunMetaRecordDialogAtCursor(TMetaRecordEditorForm& dialog) {
    PlaceDialogAtCursor(&dialog, QCursor::pos());
    dialog.exec();
}
