// TLosRemovalForm: the modal dialog "Line or Spot Removal" over a
// dialogs::LosRemovalModel.
#pragma once

#include "viewer/dialogs/los_removal_model.h"
#include "viewer/dialogs/parameter_dialog.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QVBoxLayout;

// The widgets are only the view. ParameterDialog::Forward calls Take to copy them into model_,
// runs a model rule, then calls ShowModel to write the result back. The outcome is therefore read
// from the model, not from the controls.
class TLosRemovalForm : public ParameterDialog {
public:
    TLosRemovalForm(dialogs::LosRemovalModel& model, viewer::CommandRoad& road, QWidget* owner, Registrator* settings);

    QPlainTextEdit* IntroMemo = nullptr;
    QRadioButton* SearchSpotsRadioButton = nullptr;
    QRadioButton* SearchLinesRadioButton = nullptr;
    QRadioButton* DarkObjectsRadioButton = nullptr;
    QRadioButton* LightObjectsRadioButton = nullptr;
    QRadioButton* DarkAndLightObjectsRadioButton = nullptr;
    VisualEditableInt* SpotSize = nullptr;
    VisualEditableInt* BackgroundWidth = nullptr;
    VisualEditableInt* Threshold = nullptr;
    QCheckBox* DetectOnlyCheckBox = nullptr;
    QLabel* RestorationLabel = nullptr;
    VisualEditableInt* RestorationBasis = nullptr;

protected:
    void Take() override;
    void ShowModel() override;
    // False keeps the dialog open; this happens while a field the model needs is not valid.
    bool OkRule() override { return model_.OnOkClick(); }
    // Runs through done on a cancel as well as on Ok, so cancelling still remembers the choices.
    void CloseRule() override { model_.OnFormClose(); }

private:
    // The constructor's parts, in their order: the controls top to bottom,
    // then their handlers.
    void BuildIntro(QVBoxLayout& layout);
    void BuildChoices(QVBoxLayout& layout);
    void BuildParameters(QVBoxLayout& layout);
    void BuildButtonRow(QVBoxLayout& layout);
    void ConnectHandlers();

    // Held by reference and not owned, so the model must outlive the dialog.
    dialogs::LosRemovalModel& model_;
};
