#include "viewer/metainfo/meta_record_editor_form.h"

#include <algorithm>

#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>

#include "controls/window_placement.h"
#include "services/messaging.h"
#include "viewer/core/failure_boundary.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The designed client size; the value edit widens and the buttons follow the
// right edge when the dialog grows.
constexpr int kClientWidth = 582;
constexpr int kClientHeight = 63;

}  // namespace

TMetaRecordEditorForm::TMetaRecordEditorForm(metainfo::MetaRecordEditor& editor, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      editor_(editor) {
    setWindowTitle(QStringLiteral("Change meta record"));
    setModal(true);
    resize(kClientWidth, kClientHeight);

    KeyTypeComboBox = new QComboBox(this);
    KeyTypeComboBox->setGeometry(8, 8, 87, 21);
    for (int i = 0; i < metainfo::MetaRecordEditor::kKeyTypeCount; ++i)
        KeyTypeComboBox->addItem(QString::fromLatin1(metainfo::MetaRecordEditor::KeyTypeItem(i)));
    KeyTypeComboBox->setMaxVisibleItems(3);
    KeyTypeComboBox->setCurrentIndex(-1);

    KeyComboBox = new QComboBox(this);
    KeyComboBox->setGeometry(101, 8, 155, 21);
    KeyComboBox->setInsertPolicy(QComboBox::NoInsert);

    MetaValueEdit = new QLineEdit(this);
    MetaValueEdit->setGeometry(262, 8, 312, 21);

    KeyLabel = new QLabel(QStringLiteral("Hex tag:"), this);
    // Designed as 42 x 13 at 104, 38 for a small font: with the application's
    // font the label keeps its right edge and grows to the left instead of
    // clipping its text.
    {
        const QSize hint = KeyLabel->sizeHint();
        const int w = std::max(42, hint.width()), h = std::max(13, hint.height());
        KeyLabel->setGeometry(146 - w, 45 - h / 2, w, h);
        KeyLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    KeyEdit = new QLineEdit(this);
    KeyEdit->setGeometry(152, 35, 104, 21);
    KeyEdit->setReadOnly(true);

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setGeometry(418, 35, 75, 21);
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setGeometry(499, 35, 75, 21);
    // Enter in any field presses Ok; Escape cancels (reject()).
    OkButton->setDefault(true);
    CancelButton->setAutoDefault(false);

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
    ShowEditor();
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
    }
    KeyComboBox->setCurrentIndex(editor_.key_index());
    if (editable && KeyComboBox->currentText() != Q(editor_.KeyText())) KeyComboBox->setEditText(Q(editor_.KeyText()));

    // Text set only when it differs, so the cursor stays where the user types.
    if (KeyEdit->text() != Q(editor_.hex_text())) KeyEdit->setText(Q(editor_.hex_text()));
    KeyEdit->setReadOnly(editor_.hex_read_only());
    KeyEdit->setVisible(editor_.hex_visible());
    KeyLabel->setVisible(editor_.hex_visible());
    if (MetaValueEdit->text() != Q(editor_.value_text())) MetaValueEdit->setText(Q(editor_.value_text()));
}

void TMetaRecordEditorForm::reject() {
    editor_.OnCancelButtonClick();
    QDialog::reject();
}

void TMetaRecordEditorForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = width(), h = height();
    MetaValueEdit->setGeometry(262, 8, std::max(0, w - 262 - (kClientWidth - 574)), 21);
    CancelButton->move(w - (kClientWidth - 418), h - (kClientHeight - 35));
    OkButton->move(w - (kClientWidth - 499), h - (kClientHeight - 35));
}

void RunMetaRecordDialogAtCursor(TMetaRecordEditorForm& dialog) {
    PlaceDialogAtCursor(&dialog, QCursor::pos());
    dialog.exec();
}
