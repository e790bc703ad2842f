/*
 * Runs the cycle between a dialog's widgets and its model: take the entries, run a rule, show the
 * model again. A flag set while the model is being shown stops the signals this raises from
 * starting another cycle. Derived constructors create their controls and buttons first and call
 * Begin last, because Begin uses the virtual ShowModel. The window position is restored there and
 * stored by the destructor.
 */
#include "viewer/dialogs/parameter_dialog.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QSignalBlocker>

#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "placement/window_placement.h"
#include "platform/qt_dialog_service.h"
#include "services/registrator.h"
#include "viewer/core/command_road.h"
#include "viewer/widgets/whole_text.h"

// CustomizeWindowHint drops the default window decorations, leaving just the title and close
// button named here.
ParameterDialog::ParameterDialog(viewer::CommandRoad& road, QWidget* owner, Registrator* settings,
                                 const char* placement_prefix)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      road_(road),
      settings_(settings),
      placement_prefix_(placement_prefix) {
    setModal(true);
    platform::KeepAboveToolWindows(*this);
}

// Only the position is stored; the size follows from the contents on the next Begin.
ParameterDialog::~ParameterDialog() {
    if (!settings_ || !placement_prefix_) return;
    const std::string prefix = placement_prefix_;
    const FormPlacement frame = FrameRectOf(this);
    settings_->StoreInts({{prefix + "top", frame.top}, {prefix + "left", frame.left}});
}

// The flag keeps Forward from running Take while the controls are half filled, which would
// overwrite the model. Placement comes after the fitting, so it works with the final size.
void ParameterDialog::Begin() {
    showing_ = true;
    ShowModel();
    showing_ = false;
    FitDialogToContents(*this);
    LoadPlacement();
}

void ParameterDialog::LoadPlacement() {
    if (!settings_ || !placement_prefix_) return;
    const std::string prefix = placement_prefix_;
    const FormPlacement frame = FrameRectOf(this);
    int top = frame.top, left = frame.left;
    settings_->FetchInt(prefix + "top", &top);
    settings_->FetchInt(prefix + "left", &left);
    MoveFrameTo(this, left, top);
    KeepFormInWorkArea(this);
}

void ParameterDialog::MakeButtons() {
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, [this] {
        // Stays false if the rule throws, so a reported failure leaves the dialog open. accept()
        // waits until Forward has ended, because it leads to done, which calls Forward itself.
        bool close = false;
        Forward([&] { close = OkRule(); });
        if (close) accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

void ParameterDialog::Forward(const std::function<void()>& action) {
    // A rule that sets a control from ShowModel runs nothing again.
    if (showing_) return;
    road_.RunReported(nullptr, [&] {
        // Entries are taken first so that the action sees what is on screen. If Take or the action
        // throws, ShowModel is skipped.
        Take();
        action();
        showing_ = true;
        // Clears the flag even when ShowModel throws; otherwise each later Forward would return at
        // once and the dialog would stop reacting.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{showing_};
        ShowModel();
    });
}

void ParameterDialog::OnChecked(QAbstractButton* button, std::function<void()> action) {
    // Switching radio buttons also emits toggled for the one that goes off; the test lets one
    // click run one action.
    connect(button, &QAbstractButton::toggled, this, [this, action = std::move(action)](bool checked) {
        if (checked) Forward(action);
    });
}

// accept and reject both end here, so the close rule runs once per close, before the dialog is
// hidden.
void ParameterDialog::done(int result) {
    Forward([this] { CloseRule(); });
    QDialog::done(result);
}

// The text is rewritten only when a limit or the value differs, so an entry that already agrees
// stays as typed.
void ShowEdit(VisualEditableInt& edit, const controls::EditableIntModel& model, bool enabled) {
    if (edit.Min != model.Min || edit.Max != model.Max || edit.Value != model.Value) {
        edit.Min = model.Min;
        edit.Max = model.Max;
        edit.Value = model.Value;
        edit.UpdateText();
    }
    edit.setEnabled(enabled);
}

// Decimals is compared too, since it can change the text while the value stays the same.
void ShowEdit(VisualEditableFloat& edit, const controls::EditableFloatModel& model, bool enabled) {
    if (edit.Min != model.Min || edit.Max != model.Max || edit.Value != model.Value ||
        edit.Decimals != model.Decimals) {
        edit.Min = model.Min;
        edit.Max = model.Max;
        edit.Decimals = model.Decimals;
        edit.Value = model.Value;
        edit.UpdateText();
    }
    edit.setEnabled(enabled);
}

// Only the value travels back; the limits go from the model to the edit.
void TakeEdit(controls::EditableIntModel& model, const VisualEditableInt& edit) { model.Value = edit.Value; }

void TakeEdit(controls::EditableFloatModel& model, const VisualEditableFloat& edit) { model.Value = edit.Value; }
