/*
 * Builds the dialog that chooses a neighbourhood, either a rectangle or a mask file, and the
 * filter applied over it, and connects both to a RunningWinModel. User actions go through Forward
 * with the model rule they trigger, and ShowModel then derives checked buttons, enabled fields and
 * name colours from the model. The constructor builds the panels first, connects the handlers next
 * and calls Begin last, because the later steps use the controls made by the earlier ones.
 */
#include "viewer/dialogs/running_win_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/field_width.h"
#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"

namespace {

void ShowNameColours(QLineEdit& edit, const QPalette& designed, dialogs::NameColours colours) {
    // Starting from the designed palette each time keeps colours from piling up: going from
    // Invalid to Editing also restores the background, and Normal needs no branch of its own.
    QPalette p = designed;
    if (colours == dialogs::NameColours::Editing) p.setColor(QPalette::Text, Qt::red);
    if (colours == dialogs::NameColours::Invalid) {
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Base, Qt::red);
    }
    // An unchanged palette is not set again, which spares the widget needless change events and
    // repaints.
    if (edit.palette() != p) edit.setPalette(p);
}

}  // namespace

TRunningWinForm::TRunningWinForm(dialogs::RunningWinModel& model,
                                 viewer::CommandRoad& road, QWidget* owner, Registrator* settings)
    : ParameterDialog(road, owner, settings, nullptr), model_(model) {
    // The caption is read once, so the caller must set it in the model before constructing the
    // dialog.
    setWindowTitle(QString::fromStdString(model_.caption));
    auto* layout = new QVBoxLayout(this);
    BuildMaskPanel(*layout);
    BuildOperationPanel(*layout);
    // This has to follow BuildOperationPanel, which creates HiBoost. The sample leaves room for a
    // sign, five digits and two decimals, more than the upper limit of 1000 needs.
    HiBoost->setFixedWidth(FieldWidthFor(*HiBoost, QStringLiteral("-00000.00")));
    BuildButtonRow(*layout);
    ConnectHandlers();
    Begin();
}

// The window: a rectangle of a size, or a mask from a file.
void TRunningWinForm::BuildMaskPanel(QVBoxLayout& layout) {
    auto* mask_panel = new QGroupBox(this);
    auto* mask_grid = new QGridLayout(mask_panel);
    RectangularWinRadioButton = new QRadioButton(QStringLiteral("rectangular window (X x Y) :"), mask_panel);
    XSize = new VisualEditableInt(mask_panel);
    // Three characters hold typed sizes to 999 at most, below the model's own limit.
    XSize->setMaxLength(3);
    xLabel = new QLabel(QStringLiteral("x"), mask_panel);
    YSize = new VisualEditableInt(mask_panel);
    YSize->setMaxLength(3);
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(XSize);
    sizes->addWidget(xLabel);
    sizes->addWidget(YSize);
    mask_grid->addWidget(RectangularWinRadioButton, 0, 0);
    mask_grid->addLayout(sizes, 0, 1);
    MaskRadioButton = new QRadioButton(QStringLiteral("arbitrary mask :"), mask_panel);
    mask_grid->addWidget(MaskRadioButton, 1, 0, 1, 2);
    MaskNameEdit = new QLineEdit(mask_panel);
    BroseButton = new QPushButton(QStringLiteral("..."), mask_panel);
    // Qt makes push buttons in a dialog auto-default, so without this Enter could open the file
    // browser instead of acting on the default button.
    BroseButton->setAutoDefault(false);
    auto* name_row = new QHBoxLayout;
    name_row->addWidget(MaskNameEdit);
    name_row->addWidget(BroseButton);
    mask_grid->addLayout(name_row, 2, 0, 1, 2);
    layout.addWidget(mask_panel);
}

void TRunningWinForm::BuildOperationPanel(QVBoxLayout& layout) {
    auto* operation_panel = new QGroupBox(this);
    auto* op_grid = new QGridLayout(operation_panel);
    // The three kinds share this panel as parent and so exclude each other, independently of the
    // rectangle and mask buttons in the other panel.
    LowPassRadioButton = new QRadioButton(QStringLiteral("low-pass"), operation_panel);
    HiPassRadioButton = new QRadioButton(QStringLiteral("hight-pass with gv-offset :"), operation_panel);
    Offset = new VisualEditableInt(operation_panel);
    // Five characters fit the largest offset, 65535.
    Offset->setMaxLength(5);
    HiBoostRadioButton = new QRadioButton(QStringLiteral("hight-boost :"), operation_panel);
    HiBoost = new VisualEditableFloat(operation_panel);
    op_grid->addWidget(LowPassRadioButton, 0, 0);
    op_grid->addWidget(HiPassRadioButton, 1, 0);
    op_grid->addWidget(Offset, 1, 1);
    op_grid->addWidget(HiBoostRadioButton, 2, 0);
    op_grid->addWidget(HiBoost, 2, 1);
    layout.addWidget(operation_panel);
}

void TRunningWinForm::BuildButtonRow(QVBoxLayout& layout) {
    MakeButtons();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout.addLayout(buttons);
}

void TRunningWinForm::ConnectHandlers() {
    // The list's type is spelled out because the integer and float fields have different pointer
    // types, from which a plain braced list could not deduce a common one.
    for (VisualNumericEdit* e : std::initializer_list<VisualNumericEdit*>{XSize, YSize, Offset, HiBoost}) {
        e->Loaded();
        e->OnExit = [this] { Forward([] {}); };
    }
    // The palette must be saved before ShowModel first recolours the field, or a warning colour
    // could be kept as the designed one.
    name_palette_ = MaskNameEdit->palette();
    // QLineEdit has no signal for gaining focus, so entering and leaving the name are caught in
    // eventFilter.
    MaskNameEdit->installEventFilter(this);
    // textEdited reports only the user's edits, not setText, so ShowModel filling the field does
    // not trigger this handler.
    connect(MaskNameEdit, &QLineEdit::textEdited, this, [this] { Forward([] {}); });
    OnChecked(RectangularWinRadioButton, [this] { model_.RectangularWinRadioButtonClick(); });
    OnChecked(MaskRadioButton, [this] { model_.OnArbitraryMaskRadioButtonClick(); });
    using Type = dialogs::RunningWinModel::Type;
    OnChecked(LowPassRadioButton, [this] { model_.ChooseType(Type::LowPass); });
    OnChecked(HiPassRadioButton, [this] { model_.ChooseType(Type::HighPass); });
    OnChecked(HiBoostRadioButton, [this] { model_.ChooseType(Type::HighBoost); });
    connect(BroseButton, &QPushButton::clicked, this, [this] { Forward([this] { model_.OnBroseButtonClick(); }); });
}

bool TRunningWinForm::eventFilter(QObject* watched, QEvent* event) {
    // Gaining focus marks the name as being edited; losing it checks that the file exists. The
    // event is only observed and goes on to the base class, so the field still handles its focus
    // normally.
    if (watched == MaskNameEdit) {
        if (event->type() == QEvent::FocusIn) Forward([this] { model_.OnMaskNameEditEnter(); });
        if (event->type() == QEvent::FocusOut) Forward([this] { model_.OnMaskNameEditExit(); });
    }
    return ParameterDialog::eventFilter(watched, event);
}

// The radio buttons are not read here: mask_chosen and type change through the handlers set up in
// ConnectHandlers.
void TRunningWinForm::Take() {
    TakeEdit(model_.XSize, *XSize);
    TakeEdit(model_.YSize, *YSize);
    TakeEdit(model_.Offset, *Offset);
    TakeEdit(model_.HiBoost, *HiBoost);
    model_.MaskName = MaskNameEdit->text().toStdString();
}

void TRunningWinForm::ShowModel() {
    (model_.mask_chosen ? MaskRadioButton : RectangularWinRadioButton)->setChecked(true);
    // Both sizes and the label between them follow one flag, so the rectangle's controls are
    // enabled exactly when the mask's are disabled.
    ShowEdit(*XSize, model_.XSize, model_.SizesEnabled());
    ShowEdit(*YSize, model_.YSize, model_.SizesEnabled());
    xLabel->setEnabled(model_.SizesEnabled());
    const QString name = QString::fromStdString(model_.MaskName);
    // Setting the same text again would move the cursor to the end and clear the undo history
    // while the user is typing.
    if (MaskNameEdit->text() != name) MaskNameEdit->setText(name);
    MaskNameEdit->setEnabled(model_.MaskEnabled());
    BroseButton->setEnabled(model_.MaskEnabled());
    ShowNameColours(*MaskNameEdit, name_palette_, model_.mask_name_colours);
    using Type = dialogs::RunningWinModel::Type;
    (model_.type == Type::LowPass    ? LowPassRadioButton
     : model_.type == Type::HighPass ? HiPassRadioButton
                                     : HiBoostRadioButton)
        ->setChecked(true);
    // The offset is enabled only for high-pass and the factor only for high-boost; low-pass
    // disables both.
    ShowEdit(*Offset, model_.Offset, model_.OffsetEnabled());
    ShowEdit(*HiBoost, model_.HiBoost, model_.HiBoostEnabled());
}
