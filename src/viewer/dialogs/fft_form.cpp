/*
 * Lays out the FFT filter's parameters as Qt widgets and keeps them in step with a
 * dialogs::FftModel, which holds the state and the rules. The constructor builds the controls,
 * connects their handlers and calls Begin last. Take carries the edit fields into the model and
 * ShowModel carries the model back to the widgets, while the radio buttons' handlers write their
 * choice straight to the model. The widgets belong to their Qt parents, so nothing is deleted
 * here.
 */
#include "viewer/dialogs/fft_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/field_width.h"
#include "controls/visual_editable_float.h"

TFftForm::TFftForm(dialogs::FftModel& model, viewer::CommandRoad& road, QWidget* owner, Registrator* settings)
    : ParameterDialog(road, owner, settings, "fft_panel_"), model_(model) {
    setWindowTitle(QStringLiteral("Bessel FFT filter"));
    auto* layout = new QVBoxLayout(this);
    BuildDimensionAndSize(*layout);
    BuildTypePanel(*layout);
    // The four fields exist only after both build steps above. The sample text gives them a common
    // measure: a sign, five digits and two decimals.
    for (VisualEditableFloat* e : {Filtersize, Scale, Offset, Boost})
        e->setMinimumWidth(FieldWidthFor(*e, QStringLiteral("-00000.00")));
    BuildButtonRow(*layout);
    // Handlers and Begin follow the building, since Take and ShowModel dereference the widget
    // pointers, which are null until then.
    ConnectHandlers();
    Begin();
}

// One or two dimensions, then the window's size.
void TFftForm::BuildDimensionAndSize(QVBoxLayout& layout) {
    // Radio buttons exclude each other among the children of one parent, so a box of its own keeps
    // this choice independent of the filter type.
    auto* dimension_panel = new QGroupBox(this);
    auto* dimensions = new QHBoxLayout(dimension_panel);
    OneDimFilterRadioButton = new QRadioButton(QStringLiteral("1D (horizontal)"), dimension_panel);
    TwoDimFilterRadioButton = new QRadioButton(QStringLiteral("2D"), dimension_panel);
    dimensions->addWidget(OneDimFilterRadioButton);
    dimensions->addWidget(TwoDimFilterRadioButton);
    layout.addWidget(dimension_panel);

    auto* size_row = new QHBoxLayout;
    FilterSizeLabel = new QLabel(QStringLiteral("bessel window size :"), this);
    Filtersize = new VisualEditableFloat(this);
    size_row->addWidget(FilterSizeLabel);
    size_row->addWidget(Filtersize);
    layout.addLayout(size_row);
}

// The filter's type; the high pass scales and offsets its result.
void TFftForm::BuildTypePanel(QVBoxLayout& layout) {
    // All three type buttons need this box as their parent to form one exclusive group, although
    // other fields sit between them in the grid.
    auto* type_panel = new QGroupBox(this);
    auto* grid = new QGridLayout(type_panel);
    LowPassRadioButton = new QRadioButton(QStringLiteral("low pass"), type_panel);
    HighPassRadioButton = new QRadioButton(QStringLiteral("high pass"), type_panel);
    ScaleLabel = new QLabel(QStringLiteral("scale result :"), type_panel);
    Scale = new VisualEditableFloat(type_panel);
    OffsetLabel = new QLabel(QStringLiteral("offset result :"), type_panel);
    Offset = new VisualEditableFloat(type_panel);
    HighBoostRadioButton = new QRadioButton(QStringLiteral("high boost : "), type_panel);
    Boost = new VisualEditableFloat(type_panel);
    grid->addWidget(LowPassRadioButton, 0, 0, 1, 2);
    grid->addWidget(HighPassRadioButton, 1, 0, 1, 2);
    // The indent, in pixels, sets scale and offset under the high pass button as its details.
    ScaleLabel->setIndent(16);
    OffsetLabel->setIndent(16);
    grid->addWidget(ScaleLabel, 2, 0);
    grid->addWidget(Scale, 2, 1);
    grid->addWidget(OffsetLabel, 3, 0);
    grid->addWidget(Offset, 3, 1);
    grid->addWidget(HighBoostRadioButton, 4, 0);
    grid->addWidget(Boost, 4, 1);
    layout.addWidget(type_panel);
}

void TFftForm::BuildButtonRow(QVBoxLayout& layout) {
    // Comes first because the row below needs CancelButton and OkButton to exist.
    MakeButtons();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CancelButton);
    buttons->addWidget(OkButton);
    layout.addLayout(buttons);
}

void TFftForm::ConnectHandlers() {
    for (VisualEditableFloat* e : {Filtersize, Scale, Offset, Boost}) {
        e->Loaded();
        // Leaving a field makes no choice of its own, so the action handed to Forward is empty.
        e->OnExit = [this] { Forward([] {}); };
    }
    OnChecked(OneDimFilterRadioButton, [this] { model_.two_dim = false; });
    OnChecked(TwoDimFilterRadioButton, [this] { model_.two_dim = true; });
    using Type = dialogs::FftModel::Type;
    OnChecked(LowPassRadioButton, [this] { model_.OnFilterTypeRadioButtonChange(Type::LowPass); });
    OnChecked(HighPassRadioButton, [this] { model_.OnFilterTypeRadioButtonChange(Type::HighPass); });
    OnChecked(HighBoostRadioButton, [this] { model_.OnFilterTypeRadioButtonChange(Type::HighBoost); });
}

// Reads the edit fields only; dimension and type are already in the model through the radio
// buttons' handlers.
void TFftForm::Take() {
    TakeEdit(model_.Filtersize, *Filtersize);
    TakeEdit(model_.Scale, *Scale);
    TakeEdit(model_.Offset, *Offset);
    TakeEdit(model_.Boost, *Boost);
}

// Checking one button of each group is enough, as Qt unchecks its siblings.
void TFftForm::ShowModel() {
    (model_.two_dim ? TwoDimFilterRadioButton : OneDimFilterRadioButton)->setChecked(true);
    using Type = dialogs::FftModel::Type;
    (model_.type == Type::LowPass    ? LowPassRadioButton
     : model_.type == Type::HighPass ? HighPassRadioButton
                                     : HighBoostRadioButton)
        ->setChecked(true);
    ShowEdit(*Filtersize, model_.Filtersize);
    // Asked once so that labels and fields agree. High pass gives true here and false for boost,
    // high boost the reverse, and low pass gives false for both.
    const bool scale_offset = model_.ScaleOffsetEnabled();
    ScaleLabel->setEnabled(scale_offset);
    OffsetLabel->setEnabled(scale_offset);
    ShowEdit(*Scale, model_.Scale, scale_offset);
    ShowEdit(*Offset, model_.Offset, scale_offset);
    ShowEdit(*Boost, model_.Boost, model_.BoostEnabled());
}
