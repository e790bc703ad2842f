// What the Image menu's parameter dialogs share as widgets: a modal dialog
// over a Qt-free model, whose edits and buttons forward to the model and
// then show its state again; every close (Ok, Cancel, Escape, the close box)
// runs the model's close rule; the remembered placement under a prefix.
#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "controls/editable_number_model.h"

class QAbstractButton;
class QLineEdit;
class QPushButton;
class Registrator;
class VisualEditableFloat;
class VisualEditableInt;
namespace viewer {
class CommandRoad;
}

class ParameterDialog : public QDialog {
public:
    // road: reports the failures of the model's rules; it outlives the dialog.
    // placement_prefix: "resize_panel_" and the like, or null for none.
    ParameterDialog(viewer::CommandRoad& road, QWidget* owner, Registrator* settings, const char* placement_prefix);
    ~ParameterDialog() override;  // remembers the placement

    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    // Copies what the user has entered into the model.
    virtual void Take() = 0;
    // Shows the model's values, choices and enabling.
    virtual void ShowModel() = 0;
    // The model's Ok rule: true closes the dialog confirmed.
    virtual bool OkRule() = 0;
    // The model's close rule (the remembered values).
    virtual void CloseRule() = 0;

    // Creates the two buttons (Ok the default) and connects them.
    void MakeButtons();
    // The end of every constructor: shows the model, sizes the dialog to
    // its contents and restores the remembered placement.
    void Begin();
    // Takes the entries, runs action on the model and shows it again; any
    // failure ends in an error box, nothing crosses the event loop.
    void Forward(const std::function<void()>& action);
    // A radio button or check box whose becoming checked (also by code) runs action.
    void OnChecked(QAbstractButton* button, std::function<void()> action);

    void done(int result) override;

private:
    void LoadPlacement();

    viewer::CommandRoad& road_;
    Registrator* settings_;
    const char* placement_prefix_;
    bool showing_ = false;
};

// The numeric edits shown from and read into their models.
void ShowEdit(VisualEditableInt& edit, const controls::EditableIntModel& model, bool enabled = true);
void ShowEdit(VisualEditableFloat& edit, const controls::EditableFloatModel& model, bool enabled = true);
void TakeEdit(controls::EditableIntModel& model, const VisualEditableInt& edit);
void TakeEdit(controls::EditableFloatModel& model, const VisualEditableFloat& edit);
