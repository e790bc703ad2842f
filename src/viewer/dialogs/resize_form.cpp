/*
 * Lays out the two factor fields, the proportional box and two pairs of method buttons, and
 * connects them to a ResizeModel. Leaving a factor or toggling the box runs the matching model
 * rule through Forward, since one factor may then change the other. ShowModel writes the model's
 * state into the controls and Take reads it back, except for the box, whose state travels through
 * its own handler.
 */
#include "viewer/dialogs/resize_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/visual_editable_float.h"

TResizeForm::TResizeForm(dialogs::ResizeModel& model, viewer::CommandRoad& road, QWidget* owner, Registrator* settings)
    : ParameterDialog(road, owner, settings, "resize_panel_"), model_(model) {
    setWindowTitle(QStringLiteral("Resize image"));
    auto* layout = new QVBoxLayout(this);

    auto* factors = new QHBoxLayout;
    factors->addWidget(new QLabel(QStringLiteral("Factors (X x Y):"), this));
    XFactor = new VisualEditableFloat(this);
    // Five characters are enough for both ends of the model's range, 0.001 and 1000.
    XFactor->setMaxLength(5);
    factors->addWidget(XFactor);
    factors->addWidget(new QLabel(QStringLiteral("x"), this));
    YFactor = new VisualEditableFloat(this);
    YFactor->setMaxLength(5);
    factors->addWidget(YFactor);
    factors->addStretch();
    layout->addLayout(factors);
    ProportionalCheckBox = new QCheckBox(QStringLiteral("proportional"), this);
    layout->addWidget(ProportionalCheckBox);

    // The button pointers are passed by reference so that the lambda fills the members themselves.
    // Each pair gets its own box as parent, and Qt makes radio buttons exclusive among siblings,
    // so choosing a reduce method leaves the enlarge method alone.
    auto group = [&](const char* title, QRadioButton*& first, const char* first_caption, QRadioButton*& second,
                     const char* second_caption) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* column = new QVBoxLayout(box);
        first = new QRadioButton(QString::fromUtf8(first_caption), box);
        second = new QRadioButton(QString::fromUtf8(second_caption), box);
        column->addWidget(first);
        column->addWidget(second);
        layout->addWidget(box);
    };
    group("Reduce method:", AveragingRadioButton, "averaging", NearestNeighbourRadioButton, "nearest neighbour");
    group("Enlarge method:", InterpolationRadioButton, "1st order interpolation", ReplicationRadioButton,
          "pixel replication");

    MakeButtons();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    XFactor->Loaded();
    YFactor->Loaded();
    XFactor->OnExit = [this] { Forward([this] { model_.OnXFactorChange(); }); };
    YFactor->OnExit = [this] { Forward([this] { model_.OnYFactorChange(); }); };
    // The toggled signal also fires when ShowModel's setChecked changes the box, but not when the
    // state is already the same.
    connect(ProportionalCheckBox, &QCheckBox::toggled, this,
            [this](bool ticked) { Forward([this, ticked] { model_.OnProportionalCheckBoxClick(ticked); }); });
    // The methods affect no other control, so their rule is empty; Take reads the buttons.
    for (QRadioButton* b : {AveragingRadioButton, NearestNeighbourRadioButton, InterpolationRadioButton,
                            ReplicationRadioButton})
        OnChecked(b, [] {});
    Begin();
}

void TResizeForm::Take() {
    TakeEdit(model_.XFactor, *XFactor);
    TakeEdit(model_.YFactor, *YFactor);
    // One button of each pair is enough, as the other is its opposite. Proportional is not read
    // here because the toggled handler passes it to the model.
    model_.Averaging = AveragingRadioButton->isChecked();
    model_.Interpolation = InterpolationRadioButton->isChecked();
}

void TResizeForm::ShowModel() {
    ShowEdit(*XFactor, model_.XFactor);
    ShowEdit(*YFactor, model_.YFactor);
    ProportionalCheckBox->setChecked(model_.Proportional);
    (model_.Averaging ? AveragingRadioButton : NearestNeighbourRadioButton)->setChecked(true);
    (model_.Interpolation ? InterpolationRadioButton : ReplicationRadioButton)->setChecked(true);
}
