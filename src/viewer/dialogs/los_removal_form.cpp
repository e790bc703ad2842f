/*
 * Presents a dialogs::LosRemovalModel as a Qt dialog with an introduction, two groups of choices,
 * four whole-number fields and a button row. The constructor builds these from top to bottom,
 * connects the handlers and calls Begin last. Radio buttons and the check box change the model
 * through their handlers, Take brings in the number fields, and ShowModel sets every control from
 * the model. The rule for when restoration applies stays in the model; the form only asks for it.
 */
#include "viewer/dialogs/los_removal_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/visual_editable_int.h"
#include "viewer/widgets/whole_text.h"

namespace {

// BuildIntro joins the entries with newlines, so each one starts a new line in the memo and a
// further entry needs no other change.
const char* const kIntro[] = {
    "This filter is ment for removal of  high-contrast lines, stripes or spots of ",
    "limited, i.e. small, width.  Be carefull and review the result before you ",
    "proceed, since the algorithm could in circumstances produce unexpected ",
    "resuts.",
};

}  // namespace

TLosRemovalForm::TLosRemovalForm(dialogs::LosRemovalModel& model,
                                 viewer::CommandRoad& road, QWidget* owner, Registrator* settings)
    : ParameterDialog(road, owner, settings, "los_removal_panel_"), model_(model) {
    setWindowTitle(QStringLiteral("Line or Spot Removal"));
    auto* layout = new QVBoxLayout(this);
    // The build steps append to the same layout, so their order is the order on screen. They must
    // all precede ConnectHandlers, which dereferences the widgets they create.
    BuildIntro(*layout);
    BuildChoices(*layout);
    BuildParameters(*layout);
    BuildButtonRow(*layout);
    ConnectHandlers();
    Begin();
}

void TLosRemovalForm::BuildIntro(QVBoxLayout& layout) {
    IntroMemo = new QPlainTextEdit(this);
    QStringList lines;
    for (const char* l : kIntro) lines << QString::fromUtf8(l);
    IntroMemo->setPlainText(lines.join(QLatin1Char('\n')));
    IntroMemo->setReadOnly(true);
    IntroMemo->setFrameShape(QFrame::NoFrame);
    // Without a frame and without focus the memo looks like plain text, and the Tab key passes
    // over it.
    IntroMemo->setFocusPolicy(Qt::NoFocus);
    ShowWholeText(*IntroMemo);
    layout.addWidget(IntroMemo);
}

// What is removed beside what it is searched for.
void TLosRemovalForm::BuildChoices(QVBoxLayout& layout) {
    auto* choices = new QHBoxLayout;
    // Each group box is the parent of its own radio buttons. Qt makes buttons with one parent
    // exclusive, so the target and the polarity can be chosen independently.
    auto* type_panel = new QGroupBox(QStringLiteral("Remove:"), this);
    auto* types = new QVBoxLayout(type_panel);
    SearchSpotsRadioButton = new QRadioButton(QStringLiteral("Spots"), type_panel);
    SearchLinesRadioButton = new QRadioButton(QStringLiteral("Lines / Stripes"), type_panel);
    types->addWidget(SearchSpotsRadioButton);
    types->addWidget(SearchLinesRadioButton);
    choices->addWidget(type_panel);
    auto* polarity_panel = new QGroupBox(QStringLiteral("Search for:"), this);
    auto* polarities = new QVBoxLayout(polarity_panel);
    DarkObjectsRadioButton = new QRadioButton(QStringLiteral("Dark objects"), polarity_panel);
    LightObjectsRadioButton = new QRadioButton(QStringLiteral("Light objects"), polarity_panel);
    DarkAndLightObjectsRadioButton = new QRadioButton(QStringLiteral("Both kinds"), polarity_panel);
    polarities->addWidget(DarkObjectsRadioButton);
    polarities->addWidget(LightObjectsRadioButton);
    polarities->addWidget(DarkAndLightObjectsRadioButton);
    choices->addWidget(polarity_panel);
    layout.addLayout(choices);
}

void TLosRemovalForm::BuildParameters(QVBoxLayout& layout) {
    // The fields are created in the order of their rows, with the form as parent; the grid only
    // places them.
    auto* grid = new QGridLayout;
    SpotSize = new VisualEditableInt(this);
    BackgroundWidth = new VisualEditableInt(this);
    Threshold = new VisualEditableInt(this);
    RestorationBasis = new VisualEditableInt(this);
    DetectOnlyCheckBox = new QCheckBox(QStringLiteral("Detect only (no restoration)"), this);
    RestorationLabel = new QLabel(QStringLiteral("Max restoration basis:"), this);
    // The labels made in place never change, so no pointer to them is kept. RestorationLabel is a
    // member because ShowModel enables and disables it.
    grid->addWidget(new QLabel(QStringLiteral("Min spot/line width:"), this), 0, 0);
    grid->addWidget(SpotSize, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Background width:"), this), 1, 0);
    grid->addWidget(BackgroundWidth, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Threshold (gv):"), this), 2, 0);
    grid->addWidget(Threshold, 2, 1);
    // Spans both columns, as the box carries its own text. It stands directly above the
    // restoration row that it governs.
    grid->addWidget(DetectOnlyCheckBox, 3, 0, 1, 2);
    grid->addWidget(RestorationLabel, 4, 0);
    grid->addWidget(RestorationBasis, 4, 1);
    layout.addLayout(grid);
}

void TLosRemovalForm::BuildButtonRow(QVBoxLayout& layout) {
    // Comes before the layout, which needs OkButton and CancelButton to exist.
    MakeButtons();
    auto* buttons = new QHBoxLayout;
    // The stretch takes up the free width on the left and so keeps both buttons at the right.
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout.addLayout(buttons);
}

void TLosRemovalForm::ConnectHandlers() {
    for (VisualEditableInt* e : {SpotSize, BackgroundWidth, Threshold, RestorationBasis}) {
        e->Loaded();
        // Leaving a number field makes no choice of its own, so the action handed to Forward is
        // empty.
        e->OnExit = [this] { Forward([] {}); };
    }
    using Target = dialogs::LosRemovalModel::Target;
    using Polarity = dialogs::LosRemovalModel::Polarity;
    // Each button's handler assigns one fixed value, so the model never has to look at the widgets
    // to learn the choice.
    OnChecked(SearchSpotsRadioButton, [this] { model_.target = Target::Spots; });
    OnChecked(SearchLinesRadioButton, [this] { model_.target = Target::Lines; });
    OnChecked(DarkObjectsRadioButton, [this] { model_.polarity = Polarity::Dark; });
    OnChecked(LightObjectsRadioButton, [this] { model_.polarity = Polarity::Light; });
    OnChecked(DarkAndLightObjectsRadioButton, [this] { model_.polarity = Polarity::Both; });
    // Qt emits toggled for a setChecked from code too, but only when the state really changes.
    // ShowModel setting the box to the state it already has therefore does not come back here.
    connect(DetectOnlyCheckBox, &QCheckBox::toggled, this,
            [this](bool checked) { Forward([this, checked] { model_.OnDetectOnlyCheckBoxClick(checked); }); });
}

// Reads the number fields only; target, polarity and the detect-only choice have already reached
// the model through their handlers.
void TLosRemovalForm::Take() {
    TakeEdit(model_.SpotSize, *SpotSize);
    TakeEdit(model_.BackgroundWidth, *BackgroundWidth);
    TakeEdit(model_.Threshold, *Threshold);
    TakeEdit(model_.RestorationBasis, *RestorationBasis);
}

// Only the button to be checked is set in each group, as Qt unchecks the others. Lines and Spots
// are told apart by one test, and a polarity that is neither Dark nor Light shows as both kinds.
void TLosRemovalForm::ShowModel() {
    using Target = dialogs::LosRemovalModel::Target;
    using Polarity = dialogs::LosRemovalModel::Polarity;
    (model_.target == Target::Lines ? SearchLinesRadioButton : SearchSpotsRadioButton)->setChecked(true);
    (model_.polarity == Polarity::Dark    ? DarkObjectsRadioButton
     : model_.polarity == Polarity::Light ? LightObjectsRadioButton
                                          : DarkAndLightObjectsRadioButton)
        ->setChecked(true);
    ShowEdit(*SpotSize, model_.SpotSize);
    ShowEdit(*BackgroundWidth, model_.BackgroundWidth);
    ShowEdit(*Threshold, model_.Threshold);
    DetectOnlyCheckBox->setChecked(model_.detect_only);
    // The label and its field follow the same rule of the model, so they are enabled or disabled
    // together.
    RestorationLabel->setEnabled(model_.RestorationEnabled());
    ShowEdit(*RestorationBasis, model_.RestorationBasis, model_.RestorationEnabled());
}
