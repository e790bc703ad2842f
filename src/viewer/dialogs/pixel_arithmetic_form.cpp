#include "viewer/dialogs/pixel_arithmetic_form.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "controls/visual_editable_float.h"
#include "shell/pixel_operation_words.h"

namespace {

const char* const kIntro[] = {
    "Calculations will be made solely on pixel-per-pixel basis (without any ",
    "spatial relations between pixels).  First operand is always the current ",
    "image (which you see now). Please select an operation and specify ",
    "the second operand. If necessary, use scaling and offset addition ",
    "from the normalization section of this dialog in order to get the result ",
    "fitting in unsigned 16-bit integers (Vuma! internal representation).",
};

QLabel* BoldLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

void ShowField(VisualEditableFloat& edit, const dialogs::PixelArithmeticModel::Field& field, bool enabled) {
    // The text is the model's (the field's own UpdateText); only a changed
    // value is shown again.
    if (edit.Value != field.number.Value) {
        edit.Value = field.number.Value;
        edit.UpdateText();
    }
    edit.setEnabled(enabled);
}

void TakeField(dialogs::PixelArithmeticModel::Field& field, const VisualEditableFloat& edit) {
    field.number.Value = edit.Value;
    field.text = edit.text().toStdString();
}

}  // namespace

TPixelArithmeticForm::TPixelArithmeticForm(dialogs::PixelArithmeticModel& model,
                                           viewer::CommandRoad& road, QWidget* owner)
    : ParameterDialog(road, owner, nullptr, nullptr), model_(model) {
    setWindowTitle(QStringLiteral("Pixel Arithmetics"));
    setFixedSize(364, 343);

    IntroMemo = new QPlainTextEdit(this);
    IntroMemo->setGeometry(14, 16, 342, 89);
    QStringList lines;
    for (const char* l : kIntro) lines << QString::fromUtf8(l);
    IntroMemo->setPlainText(lines.join(QLatin1Char('\n')));
    IntroMemo->setReadOnly(true);
    IntroMemo->setEnabled(false);
    IntroMemo->setFrameShape(QFrame::NoFrame);
    IntroMemo->setFocusPolicy(Qt::NoFocus);

    OperationLabel = BoldLabel("Operation:", this);
    OperationLabel->setGeometry(14, 111, 80, 17);
    OperationsListBox = new QListWidget(this);
    OperationsListBox->setGeometry(14, 136, 77, 108);
    OperationsListBox->setToolTip(QStringLiteral("select operation to perform"));
    OperationsListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const char* word : PixelOperationWords) OperationsListBox->addItem(QString::fromLatin1(word));

    SecondOperandLabel = BoldLabel("2nd operand:", this);
    SecondOperandLabel->setGeometry(114, 111, 100, 17);
    SecondOperandPanel = new QWidget(this);
    SecondOperandPanel->setGeometry(114, 130, 236, 126);
    ScalarRadioButton = new QRadioButton(QStringLiteral("Scalar:"), SecondOperandPanel);
    ScalarRadioButton->setGeometry(0, 8, 57, 17);
    ScalarRadioButton->setChecked(true);
    Scalar = new VisualEditableFloat(SecondOperandPanel);
    Scalar->setGeometry(57, 6, 60, 21);
    Scalar->setToolTip(QStringLiteral("scalar value"));
    ImageRadioButton =
        new QRadioButton(QStringLiteral("Image (same dimensions as the current one):"), SecondOperandPanel);
    ImageRadioButton->setGeometry(0, 33, 235, 17);
    ImageName = new QLineEdit(SecondOperandPanel);
    ImageName->setGeometry(18, 53, 188, 21);
    ImageName->setToolTip(QStringLiteral("Hint: this image can use floating point precision"));
    BrowseButton = new QPushButton(QStringLiteral("..."), SecondOperandPanel);
    BrowseButton->setGeometry(208, 53, 28, 21);
    BrowseButton->setToolTip(QStringLiteral("Browse for the image"));
    BrowseButton->setAutoDefault(false);
    RndRadioButton = new QRadioButton(QStringLiteral("Zero-mean normally distributed random"), SecondOperandPanel);
    RndRadioButton->setGeometry(0, 80, 236, 17);
    RndLabel = new QLabel(QStringLiteral("value with standard deviation"), SecondOperandPanel);
    RndLabel->setGeometry(18, 103, 156, 16);
    Sigma = new VisualEditableFloat(SecondOperandPanel);
    Sigma->setGeometry(176, 99, 60, 21);
    Sigma->setToolTip(QStringLiteral("additive component of the standard deviation"));

    NormalizationLabel = BoldLabel("Normalization:", this);
    NormalizationLabel->setGeometry(34, 272, 96, 17);
    ScaleLabel = new QLabel(QStringLiteral("Scale"), this);
    ScaleLabel->setGeometry(132, 272, 37, 17);
    NormalizationScale = new VisualEditableFloat(this);
    NormalizationScale->setGeometry(171, 269, 60, 21);
    OffsetLabel = new QLabel(QStringLiteral("Offset"), this);
    OffsetLabel->setGeometry(245, 272, 43, 17);
    NormalizationOffset = new VisualEditableFloat(this);
    NormalizationOffset->setGeometry(290, 269, 60, 21);

    RememberButton = new QPushButton(QStringLiteral("Remember as default"), this);
    RememberButton->setGeometry(14, 310, 140, 21);
    RememberButton->setAutoDefault(false);
    MakeButtons();
    CancelButton->setGeometry(194, 310, 75, 21);
    OkButton->setGeometry(275, 310, 75, 21);

    for (VisualEditableFloat* e : {Scalar, Sigma, NormalizationScale, NormalizationOffset}) {
        e->Loaded();
        e->OnExit = [this] { Forward([] {}); };
    }
    image_name_palette_ = ImageName->palette();
    ImageName->installEventFilter(this);
    connect(ImageName, &QLineEdit::textEdited, this, [this] { Forward([] {}); });
    connect(OperationsListBox, &QListWidget::currentRowChanged, this, [this] { Forward([] {}); });
    using Operand = dialogs::PixelArithmeticModel::Operand;
    OnChecked(ScalarRadioButton, [this] { model_.Choose(Operand::Scalar); });
    OnChecked(ImageRadioButton, [this] { model_.Choose(Operand::Image); });
    OnChecked(RndRadioButton, [this] { model_.Choose(Operand::Random); });
    connect(BrowseButton, &QPushButton::clicked, this, [this] { Forward([this] { model_.OnBrowseButtonClick(); }); });
    connect(RememberButton, &QPushButton::clicked, this,
            [this] { Forward([this] { model_.OnRememberButtonClick(); }); });
    Begin();
}

bool TPixelArithmeticForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImageName) {
        if (event->type() == QEvent::FocusIn) Forward([this] { model_.OnImageNameEditEnter(); });
        if (event->type() == QEvent::FocusOut) Forward([this] { model_.OnImageNameEditExit(); });
    }
    return ParameterDialog::eventFilter(watched, event);
}

void TPixelArithmeticForm::Take() {
    const QList<QListWidgetItem*> selected = OperationsListBox->selectedItems();
    model_.operation = selected.isEmpty() ? -1 : OperationsListBox->row(selected.first());
    TakeField(model_.Scalar, *Scalar);
    TakeField(model_.Sigma, *Sigma);
    TakeField(model_.NormalizationScale, *NormalizationScale);
    TakeField(model_.NormalizationOffset, *NormalizationOffset);
    model_.ImageName = ImageName->text().toStdString();
}

void TPixelArithmeticForm::ShowModel() {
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
    if (ImageName->text() != name) ImageName->setText(name);
    ImageName->setEnabled(model_.ImageNameEnabled());
    BrowseButton->setEnabled(model_.BrowseEnabled());
    QPalette p = image_name_palette_;
    if (model_.image_name_colours == dialogs::NameColours::Editing) p.setColor(QPalette::Text, Qt::red);
    if (model_.image_name_colours == dialogs::NameColours::Invalid) {
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Base, Qt::red);
    }
    if (ImageName->palette() != p) ImageName->setPalette(p);
}
