/*
 * Builds the pixel arithmetic dialog and keeps its controls in step with the model. The
 * constructor creates the widgets, lays them out, connects them and only then shows the model for
 * the first time. From then on edits, radio buttons, focus changes of the image name and button
 * clicks go through Forward, which calls Take, a model rule and ShowModel in that order. Enabling
 * and colours are decided by the model and merely applied here.
 */
#include "viewer/dialogs/pixel_arithmetic_form.h"

#include <algorithm>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/field_width.h"
#include "controls/visual_editable_float.h"
#include "shell/pixel_operation_words.h"
#include "viewer/widgets/whole_text.h"

namespace {

// BuildIntro joins the entries with line breaks, so each entry is a line of its own in the memo.
const char* const kIntro[] = {
    "Calculations will be made solely on pixel-per-pixel basis (without any ",
    "spatial relations between pixels).  First operand is always the current ",
    "image (which you see now). Please select an operation and specify ",
    "the second operand. If necessary, use scaling and offset addition ",
    "from the normalization section of this dialog in order to get the result ",
    "fitting in unsigned 16-bit integers (Vuma! internal representation).",
};

// The label's own font is copied and only its weight changed, so family and size still follow the
// parent. The parent owns the label.
QLabel* BoldLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Unlike ShowEdit, this passes on neither limits nor decimals, only the value and the enabling.
void ShowField(VisualEditableFloat& edit, const dialogs::PixelArithmeticModel::Field& field, bool enabled) {
    // The text is the model's (the field's own UpdateText); only a changed
    // value is shown again.
    if (edit.Value != field.number.Value) {
        edit.Value = field.number.Value;
        edit.UpdateText();
    }
    edit.setEnabled(enabled);
}

// Value and text are taken together, because Ok checks the number while the model's text getters
// hand out the string; they must describe the same entry.
void TakeField(dialogs::PixelArithmeticModel::Field& field, const VisualEditableFloat& edit) {
    field.number.Value = edit.Value;
    field.text = edit.text().toStdString();
}

}  // namespace

// The two null arguments switch off the base's placement handling, so this dialog neither restores
// nor stores its position.
TPixelArithmeticForm::TPixelArithmeticForm(dialogs::PixelArithmeticModel& model,
                                           viewer::CommandRoad& road, QWidget* owner)
    : ParameterDialog(road, owner, nullptr, nullptr), model_(model) {
    setWindowTitle(QStringLiteral("Pixel Arithmetics"));
    BuildIntro();
    BuildOperationList();
    BuildSecondOperand();
    BuildNormalization();
    RememberButton = new QPushButton(QStringLiteral("Remember as default"), this);
    // Without this, pressing Enter while the button has the focus would press it; now Enter goes
    // on to the default button, Ok.
    RememberButton->setAutoDefault(false);
    // Has to come before LayOutWindow, which places the Ok and Cancel buttons created here.
    MakeButtons();

    // Every field holds a usual value in full (a grey value with decimals).
    for (VisualEditableFloat* e : {Scalar, Sigma, NormalizationScale, NormalizationOffset})
        e->setFixedWidth(FieldWidthFor(*e, QStringLiteral("-00000.000")));
    LayOutSecondOperand();
    LayOutWindow();
    ConnectHandlers();
    // Must stay last: it calls ShowModel, which dereferences the controls and uses the palette
    // saved by ConnectHandlers.
    Begin();
}

void TPixelArithmeticForm::BuildIntro() {
    IntroMemo = new QPlainTextEdit(this);
    QStringList lines;
    for (const char* l : kIntro) lines << QString::fromUtf8(l);
    IntroMemo->setPlainText(lines.join(QLatin1Char('\n')));
    IntroMemo->setReadOnly(true);
    IntroMemo->setFrameShape(QFrame::NoFrame);
    // Keeps the read-only text out of the tab order, so keyboard focus goes to the real controls.
    IntroMemo->setFocusPolicy(Qt::NoFocus);
    // Called after the text and the frame are set, so that it measures their final state.
    ShowWholeText(*IntroMemo);
}

void TPixelArithmeticForm::BuildOperationList() {
    OperationLabel = BoldLabel("Operation:", this);
    OperationsListBox = new QListWidget(this);
    OperationsListBox->setToolTip(QStringLiteral("select operation to perform"));
    OperationsListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    // Items are added in table order, so a row number is the model's operation index. Sorting the
    // list or inserting a heading would select the wrong operation.
    for (const char* word : PixelOperationWords) OperationsListBox->addItem(QString::fromLatin1(word));
    ShowAllItems(*OperationsListBox);
}

void TPixelArithmeticForm::BuildSecondOperand() {
    SecondOperandLabel = BoldLabel("2nd operand:", this);
    // The three radio buttons share this parent, which is what makes Qt treat them as one
    // exclusive group.
    SecondOperandPanel = new QWidget(this);
    ScalarRadioButton = new QRadioButton(QStringLiteral("Scalar:"), SecondOperandPanel);
    // Matches the model's default operand. No handler is connected yet, so this check does not
    // reach the model.
    ScalarRadioButton->setChecked(true);
    Scalar = new VisualEditableFloat(SecondOperandPanel);
    Scalar->setToolTip(QStringLiteral("scalar value"));
    ImageRadioButton =
        new QRadioButton(QStringLiteral("Image (same dimensions as the current one):"), SecondOperandPanel);
    ImageName = new QLineEdit(SecondOperandPanel);
    ImageName->setToolTip(QStringLiteral("Hint: this image can use floating point precision"));
    BrowseButton = new QPushButton(QStringLiteral("..."), SecondOperandPanel);
    BrowseButton->setToolTip(QStringLiteral("Browse for the image"));
    BrowseButton->setAutoDefault(false);
    RndRadioButton = new QRadioButton(QStringLiteral("Zero-mean normally distributed random"), SecondOperandPanel);
    // Continues the random button's caption on a second line. It is a separate label, so a click
    // on it does not check the button.
    RndLabel = new QLabel(QStringLiteral("value with standard deviation"), SecondOperandPanel);
    Sigma = new VisualEditableFloat(SecondOperandPanel);
    Sigma->setToolTip(QStringLiteral("additive component of the standard deviation"));
}

void TPixelArithmeticForm::BuildNormalization() {
    NormalizationLabel = BoldLabel("Normalization:", this);
    ScaleLabel = new QLabel(QStringLiteral("Scale"), this);
    NormalizationScale = new VisualEditableFloat(this);
    OffsetLabel = new QLabel(QStringLiteral("Offset"), this);
    NormalizationOffset = new VisualEditableFloat(this);
}

void TPixelArithmeticForm::LayOutSecondOperand() {
    // The name and the random line stand under their radio buttons' captions.
    const int indent = ScalarRadioButton->sizeHint().width() - ScalarRadioButton->fontMetrics().horizontalAdvance(
                                                                     ScalarRadioButton->text());

    // Column 0 is the indent, column 1 takes the spare width, and columns 2 and 3 hold the
    // right-hand controls. Rows that start a choice span all four columns; the name and the random
    // line begin in column 1.
    auto* operand = new QGridLayout(SecondOperandPanel);
    operand->setContentsMargins(0, 0, 0, 0);
    // A negative difference is raised to 0, so the column never gets a negative minimum.
    operand->setColumnMinimumWidth(0, std::max(0, indent));
    auto* scalar_row = new QHBoxLayout;
    scalar_row->addWidget(ScalarRadioButton);
    scalar_row->addWidget(Scalar);
    scalar_row->addStretch();
    operand->addLayout(scalar_row, 0, 0, 1, 4);
    operand->addWidget(ImageRadioButton, 1, 0, 1, 4);
    operand->addWidget(ImageName, 2, 1, 1, 2);
    operand->addWidget(BrowseButton, 2, 3);
    operand->addWidget(RndRadioButton, 3, 0, 1, 4);
    operand->addWidget(RndLabel, 4, 1);
    operand->addWidget(Sigma, 4, 2, 1, 2, Qt::AlignRight);
    operand->setColumnStretch(1, 1);
    // Row 5 is empty and takes the spare height, which keeps the rows above it together at the
    // top.
    operand->setRowStretch(5, 1);
    BrowseButton->setFixedWidth(SnugButtonWidth(*BrowseButton));
}

void TPixelArithmeticForm::LayOutWindow() {
    auto* operation_column = new QVBoxLayout;
    operation_column->addWidget(OperationLabel);
    operation_column->addWidget(OperationsListBox);
    operation_column->addStretch();
    auto* operand_column = new QVBoxLayout;
    operand_column->addWidget(SecondOperandLabel);
    // The stretch factor lets the panel take the spare height, while in the operation column a
    // trailing stretch takes it.
    operand_column->addWidget(SecondOperandPanel, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(operation_column);
    middle->addSpacing(16);
    middle->addLayout(operand_column, 1);

    auto* normalization = new QHBoxLayout;
    normalization->addWidget(NormalizationLabel);
    normalization->addSpacing(8);
    normalization->addWidget(ScaleLabel);
    normalization->addWidget(NormalizationScale);
    normalization->addSpacing(12);
    normalization->addWidget(OffsetLabel);
    normalization->addWidget(NormalizationOffset);
    normalization->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RememberButton);
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    buttons->addWidget(OkButton);

    // Passing the dialog makes this its main layout. The inner layouts have no parent until they
    // are added, and adding hands over their ownership.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(IntroMemo);
    layout->addLayout(middle);
    layout->addSpacing(8);
    layout->addLayout(normalization);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

// Runs before Begin. Signals raised by that first ShowModel do reach these handlers, but Forward
// drops them while the model is being shown.
void TPixelArithmeticForm::ConnectHandlers() {
    for (VisualEditableFloat* e : {Scalar, Sigma, NormalizationScale, NormalizationOffset}) {
        e->Loaded();
        // The empty action is enough: Forward still copies the entries into the model and shows it
        // again.
        e->OnExit = [this] { Forward([] {}); };
    }
    // Saved before ShowModel can recolour the edit, as it is the only record of the normal
    // colours.
    image_name_palette_ = ImageName->palette();
    // QLineEdit has no signal for gaining focus, so the focus events are watched through a filter.
    ImageName->installEventFilter(this);
    // textEdited reports only the user's typing, so the setText in ShowModel does not come back
    // here.
    connect(ImageName, &QLineEdit::textEdited, this, [this] { Forward([] {}); });
    connect(OperationsListBox, &QListWidget::currentRowChanged, this, [this] { Forward([] {}); });
    using Operand = dialogs::PixelArithmeticModel::Operand;
    // Forward takes the entries before Choose runs, so text typed in the field that is about to be
    // disabled is kept.
    OnChecked(ScalarRadioButton, [this] { model_.Choose(Operand::Scalar); });
    OnChecked(ImageRadioButton, [this] { model_.Choose(Operand::Image); });
    OnChecked(RndRadioButton, [this] { model_.Choose(Operand::Random); });
    connect(BrowseButton, &QPushButton::clicked, this, [this] { Forward([this] { model_.OnBrowseButtonClick(); }); });
    connect(RememberButton, &QPushButton::clicked, this,
            [this] { Forward([this] { model_.OnRememberButtonClick(); }); });
}

// The focus events are observed, not consumed: the base's result is returned so that the edit
// still handles them. On entry the model chooses the image operand, and ShowModel then checks its
// radio button. On leaving, the name is taken first, so the model judges the current text.
bool TPixelArithmeticForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImageName) {
        if (event->type() == QEvent::FocusIn) Forward([this] { model_.OnImageNameEditEnter(); });
        if (event->type() == QEvent::FocusOut) Forward([this] { model_.OnImageNameEditExit(); });
    }
    return ParameterDialog::eventFilter(watched, event);
}

void TPixelArithmeticForm::Take() {
    const QList<QListWidgetItem*> selected = OperationsListBox->selectedItems();
    // Reads the selection and not the current row, because a row can be current without being
    // selected; no selection becomes -1.
    model_.operation = selected.isEmpty() ? -1 : OperationsListBox->row(selected.first());
    TakeField(model_.Scalar, *Scalar);
    TakeField(model_.Sigma, *Sigma);
    TakeField(model_.NormalizationScale, *NormalizationScale);
    TakeField(model_.NormalizationOffset, *NormalizationOffset);
    // toStdString yields UTF-8, and ShowModel converts back with fromStdString, so names outside
    // ASCII survive the round trip.
    model_.ImageName = ImageName->text().toStdString();
}

void TPixelArithmeticForm::ShowModel() {
    // Both the selection and the current row are cleared for "none", since either can remain
    // without the other. In the other branch the row is compared first; currentItem() is used only
    // when the current row is already the wanted one and therefore exists.
    if (model_.operation < 0) {
        OperationsListBox->clearSelection();
        OperationsListBox->setCurrentRow(-1);
    } else if (OperationsListBox->currentRow() != model_.operation || !OperationsListBox->currentItem()->isSelected()) {
        OperationsListBox->setCurrentRow(model_.operation, QItemSelectionModel::ClearAndSelect);
    }
    using Operand = dialogs::PixelArithmeticModel::Operand;
    (model_.operand == Operand::Image    ? ImageRadioButton
     : model_.operand == Operand::Random ? RndRadioButton
                                         : ScalarRadioButton)
        ->setChecked(true);
    ShowField(*Scalar, model_.Scalar, model_.ScalarEnabled());
    ShowField(*Sigma, model_.Sigma, model_.SigmaEnabled());
    ShowField(*NormalizationScale, model_.NormalizationScale, true);
    ShowField(*NormalizationOffset, model_.NormalizationOffset, true);
    const QString name = QString::fromStdString(model_.ImageName);
    // This runs after each keystroke. Setting the same text again would move the cursor to the end
    // and disturb typing in the middle of a name.
    if (ImageName->text() != name) ImageName->setText(name);
    ImageName->setEnabled(model_.ImageNameEnabled());
    BrowseButton->setEnabled(model_.BrowseEnabled());
    // Starts from the saved colours each time, so Normal needs no branch and undoes an earlier
    // marking. Editing gives red text, Invalid white text on red.
    QPalette p = image_name_palette_;
    if (model_.image_name_colours == dialogs::NameColours::Editing) p.setColor(QPalette::Text, Qt::red);
    if (model_.image_name_colours == dialogs::NameColours::Invalid) {
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Base, Qt::red);
    }
    // An unchanged palette is not set again, which spares the edit a needless change event and
    // repaint.
    if (ImageName->palette() != p) ImageName->setPalette(p);
}
