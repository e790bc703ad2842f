// TPixelArithmeticForm: the modal dialog "Pixel Arithmetics" over a
// dialogs::PixelArithmeticModel.
#pragma once

#include <QPalette>

#include "viewer/dialogs/parameter_dialog.h"
#include "viewer/dialogs/pixel_arithmetic_model.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

// Forwards events to the model and shows its state, while the model keeps the answers. The widget
// pointers are not owned through these members: Qt parents delete the widgets with the dialog.
class TPixelArithmeticForm : public ParameterDialog {
public:
    TPixelArithmeticForm(dialogs::PixelArithmeticModel& model, viewer::CommandRoad& road, QWidget* owner);

    QPlainTextEdit* IntroMemo = nullptr;
    QLabel* OperationLabel = nullptr;
    // Row numbers equal the model's operation index, so the order of the items matters.
    QListWidget* OperationsListBox = nullptr;
    QLabel* SecondOperandLabel = nullptr;
    // Common parent of the three radio buttons, which makes them mutually exclusive.
    QWidget* SecondOperandPanel = nullptr;
    QRadioButton* ScalarRadioButton = nullptr;
    VisualEditableFloat* Scalar = nullptr;
    QRadioButton* ImageRadioButton = nullptr;
    QLineEdit* ImageName = nullptr;
    QPushButton* BrowseButton = nullptr;
    QRadioButton* RndRadioButton = nullptr;
    QLabel* RndLabel = nullptr;
    VisualEditableFloat* Sigma = nullptr;
    QLabel* NormalizationLabel = nullptr;
    QLabel* ScaleLabel = nullptr;
    VisualEditableFloat* NormalizationScale = nullptr;
    QLabel* OffsetLabel = nullptr;
    VisualEditableFloat* NormalizationOffset = nullptr;
    QPushButton* RememberButton = nullptr;

protected:
    void Take() override;
    void ShowModel() override;
    // On false the model has already shown the error, so nothing more is reported here.
    bool OkRule() override { return model_.OnOkClick(); }
    void CloseRule() override {}  // closing is a cancel; nothing is stored
    // Turns focus entering and leaving ImageName into model rules.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's parts: the controls from top to bottom, their
    // layouts, then their handlers.
    void BuildIntro();
    void BuildOperationList();
    void BuildSecondOperand();
    void BuildNormalization();
    void LayOutSecondOperand();
    void LayOutWindow();
    void ConnectHandlers();

    // Not owned; it must outlive the dialog, whose handlers all use it.
    dialogs::PixelArithmeticModel& model_;
    // ShowModel starts from this copy at each recolouring, so a red marking can be taken back.
    QPalette image_name_palette_;  // the name's colours at construction
};
