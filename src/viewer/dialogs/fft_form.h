// TFftForm: the modal dialog "Bessel FFT filter" over a dialogs::FftModel.
#pragma once

#include "viewer/dialogs/fft_model.h"
#include "viewer/dialogs/parameter_dialog.h"

class QLabel;
class QRadioButton;
class QVBoxLayout;

// Holds widgets only. The model is the caller's and must outlive the form.
class TFftForm : public ParameterDialog {
public:
    TFftForm(dialogs::FftModel& model, viewer::CommandRoad& road, QWidget* owner, Registrator* settings);

    // The widget pointers are null until the constructor's build steps fill them; the Qt parents
    // delete the widgets.
    QRadioButton* OneDimFilterRadioButton = nullptr;
    QRadioButton* TwoDimFilterRadioButton = nullptr;
    QLabel* FilterSizeLabel = nullptr;
    VisualEditableFloat* Filtersize = nullptr;
    QRadioButton* LowPassRadioButton = nullptr;
    QRadioButton* HighPassRadioButton = nullptr;
    QRadioButton* HighBoostRadioButton = nullptr;
    QLabel* ScaleLabel = nullptr;
    VisualEditableFloat* Scale = nullptr;
    QLabel* OffsetLabel = nullptr;
    VisualEditableFloat* Offset = nullptr;
    VisualEditableFloat* Boost = nullptr;

protected:
    void Take() override;
    void ShowModel() override;
    // The model decides: on false the entries were not accepted and its ok flag is left as it was.
    bool OkRule() override { return model_.OnOkButtonClick(); }
    void CloseRule() override { model_.OnFormClose(); }

private:
    // The constructor's parts, in their order: the controls top to bottom,
    // then their handlers.
    void BuildDimensionAndSize(QVBoxLayout& layout);
    void BuildTypePanel(QVBoxLayout& layout);
    void BuildButtonRow(QVBoxLayout& layout);
    void ConnectHandlers();

    // A reference, so edits reach the caller's model even when the dialog is then cancelled; the
    // model's ok flag tells the two endings apart.
    dialogs::FftModel& model_;
};
