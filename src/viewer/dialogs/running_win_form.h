// TRunningWinForm: the modal dialog of the running mean and median over a
// dialogs::RunningWinModel.
#pragma once

#include <QPalette>

#include "viewer/dialogs/parameter_dialog.h"
#include "viewer/dialogs/running_win_model.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

class TRunningWinForm : public ParameterDialog {
public:
    TRunningWinForm(dialogs::RunningWinModel& model, viewer::CommandRoad& road, QWidget* owner, Registrator* settings);

    QRadioButton* RectangularWinRadioButton = nullptr;
    VisualEditableInt* XSize = nullptr;
    QLabel* xLabel = nullptr;
    VisualEditableInt* YSize = nullptr;
    QRadioButton* MaskRadioButton = nullptr;
    QLineEdit* MaskNameEdit = nullptr;
    QPushButton* BroseButton = nullptr;
    QRadioButton* LowPassRadioButton = nullptr;
    QRadioButton* HiPassRadioButton = nullptr;
    VisualEditableInt* Offset = nullptr;
    QRadioButton* HiBoostRadioButton = nullptr;
    VisualEditableFloat* HiBoost = nullptr;

protected:
    void Take() override;
    void ShowModel() override;
    bool OkRule() override { return model_.OnOkClick(); }
    void CloseRule() override { model_.OnFormClose(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's parts, in their order: the controls top to bottom,
    // then their handlers.
    void BuildMaskPanel(QVBoxLayout& layout);
    void BuildOperationPanel(QVBoxLayout& layout);
    void BuildButtonRow(QVBoxLayout& layout);
    void ConnectHandlers();

    dialogs::RunningWinModel& model_;
    QPalette name_palette_;  // the name's designed colours
};
