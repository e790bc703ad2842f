// TResizeForm: the modal dialog "Resize image" over a dialogs::ResizeModel.
#pragma once

#include "viewer/dialogs/parameter_dialog.h"
#include "viewer/dialogs/resize_model.h"

class QCheckBox;
class QRadioButton;

// Each pair of radio buttons stands for one bool of the model: Averaging or nearest neighbour,
// Interpolation or replication.
class TResizeForm : public ParameterDialog {
public:
    TResizeForm(dialogs::ResizeModel& model, viewer::CommandRoad& road, QWidget* owner, Registrator* settings);

    VisualEditableFloat* XFactor = nullptr;
    VisualEditableFloat* YFactor = nullptr;
    QCheckBox* ProportionalCheckBox = nullptr;
    QRadioButton* AveragingRadioButton = nullptr;
    QRadioButton* NearestNeighbourRadioButton = nullptr;
    QRadioButton* InterpolationRadioButton = nullptr;
    QRadioButton* ReplicationRadioButton = nullptr;

protected:
    void Take() override;
    void ShowModel() override;
    // A false result means a factor is invalid, and the model's confirmed flag is then left
    // untouched.
    bool OkRule() override { return model_.OnOkClick(); }
    void CloseRule() override { model_.OnFormClose(); }

private:
    // Not owned; the model has to live at least as long as the dialog.
    dialogs::ResizeModel& model_;
};
