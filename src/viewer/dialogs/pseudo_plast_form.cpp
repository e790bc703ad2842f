/*
 * Builds the window for the two shifts and the grey-value offset and ties its fields to a
 * PseudoPlastModel passed in by reference. Take carries the three fields into the model and
 * ShowModel carries them back, while limits, checks and remembered values stay in the model. The
 * constructor creates every control before it calls Begin, and Take and ShowModel rely on that
 * because they dereference the field pointers unchecked.
 */
#include "viewer/dialogs/pseudo_plast_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "controls/field_width.h"
#include "controls/visual_editable_int.h"
#include "viewer/widgets/whole_text.h"

namespace {

const char* const kDescription[] = {
    "PseudoPlast operation shifts image in X and Y ",
    "directions by the specifyed values and substract ",
    "it from the original (unshifted)  image. ",
    "",
    "Resulting image will be represented with the ",
    "offset ",
    "in greyvalue (to be able to represent  negative ",
    "result of  substraction).",
};

}  // namespace

TPseudoPlastForm::TPseudoPlastForm(dialogs::PseudoPlastModel& model,
                                   viewer::CommandRoad& road, QWidget* owner, Registrator* settings)
    : ParameterDialog(road, owner, settings, "pseudoplast_panel_"), model_(model) {
    setWindowTitle(QStringLiteral("PseudoPlast"));
    auto* grid = new QGridLayout(this);
    PseudoPlastOperationDescriptionMemo = new QPlainTextEdit(this);
    QStringList lines;
    // The loop takes its length from the array's type, so lines can be added or removed without a
    // count; the empty entry becomes a blank line after the join.
    for (const char* l : kDescription) lines << QString::fromUtf8(l);
    PseudoPlastOperationDescriptionMemo->setPlainText(lines.join(QLatin1Char('\n')));
    PseudoPlastOperationDescriptionMemo->setReadOnly(true);
    PseudoPlastOperationDescriptionMemo->setFrameShape(QFrame::NoFrame);
    PseudoPlastOperationDescriptionMemo->setFocusPolicy(Qt::NoFocus);
    ShowWholeText(*PseudoPlastOperationDescriptionMemo);
    grid->addWidget(PseudoPlastOperationDescriptionMemo, 0, 0, 1, 3);

    XShift = new VisualEditableInt(this);
    YShift = new VisualEditableInt(this);
    Offset = new VisualEditableInt(this);
    // The sample has a sign and six digits, so a shift such as -32767 fits with a digit to spare.
    for (VisualEditableInt* e : {XShift, YShift, Offset})
        e->setMinimumWidth(FieldWidthFor(*e, QStringLiteral("-000000")));
    MakeButtons();
    grid->addWidget(new QLabel(QStringLiteral("X shift :"), this), 1, 0);
    grid->addWidget(XShift, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y shift :"), this), 2, 0);
    grid->addWidget(YShift, 2, 1);
    grid->addWidget(CancelButton, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("GV offset :"), this), 3, 0);
    grid->addWidget(Offset, 3, 1);
    grid->addWidget(OkButton, 3, 2);

    for (VisualEditableInt* e : {XShift, YShift, Offset}) {
        e->Loaded();
        // No field here depends on another, so leaving one hands Forward an empty rule.
        e->OnExit = [this] { Forward([] {}); };
    }
    Begin();
}

void TPseudoPlastForm::Take() {
    TakeEdit(model_.XShift, *XShift);
    TakeEdit(model_.YShift, *YShift);
    TakeEdit(model_.Offset, *Offset);
}

void TPseudoPlastForm::ShowModel() {
    ShowEdit(*XShift, model_.XShift);
    ShowEdit(*YShift, model_.YShift);
    ShowEdit(*Offset, model_.Offset);
}
