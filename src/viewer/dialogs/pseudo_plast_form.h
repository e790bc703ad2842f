// TPseudoPlastForm: the modal dialog "PseudoPlast" over a dialogs::PseudoPlastModel.
#pragma once

#include "viewer/dialogs/parameter_dialog.h"
#include "viewer/dialogs/pseudo_plast_model.h"

class QPlainTextEdit;

// The controls are created with the dialog as their Qt parent, which deletes them; the pointers
// here own nothing.
class TPseudoPlastForm : public ParameterDialog {
public:
    TPseudoPlastForm(dialogs::PseudoPlastModel& model,
                     viewer::CommandRoad& road, QWidget* owner, Registrator* settings);

    QPlainTextEdit* PseudoPlastOperationDescriptionMemo = nullptr;
    VisualEditableInt* XShift = nullptr;
    VisualEditableInt* YShift = nullptr;
    VisualEditableInt* Offset = nullptr;

protected:
    void Take() override;
    void ShowModel() override;
    bool OkRule() override { return model_.OnOkClick(); }
    void CloseRule() override { model_.OnFormClose(); }

private:
    // Held by reference, so the model must outlive the dialog; its ok flag and Arguments stay
    // readable after the window is gone.
    dialogs::PseudoPlastModel& model_;
};
