/*
 * Builds a tool window of check boxes and answers from them which command categories are ticked.
 * The boxes are the window's only state: CategoryTicked reads them at the moment of the call, so a
 * change by the user counts from the next question on. The window owns the boxes and the layout as
 * their Qt parent.
 */
#include "viewer/remote_controller_form.h"

#include <QCheckBox>
#include <QGridLayout>

// Null until some code assigns it, and nothing in the constructor does, so a user has to be sure
// the window exists.
TRemoteControllerForm* RemoteControllerForm = nullptr;

TRemoteControllerForm::TRemoteControllerForm() : ToolWindow("Remote controller", 387, 171) {
    auto* layout = new QGridLayout(this);
    auto box = [this](const char* caption, bool checked) {
        auto* b = new QCheckBox(QString::fromUtf8(caption), this);
        b->setChecked(checked);
        return b;
    };
    ServerOperationCheckBox = box("Accept remote commands", false);
    ControllerOperationCheckBox = box("Controll remote application", false);
    // The starting state decides what CategoryTicked says before the user touches anything: true
    // for processing, movements and brightness/contrast, false for the other three.
    SendLoadSaveCheckBox = box("image load / acquire / save", false);
    SendLutLoadResetCheckBox = box("lut load / reset", false);
    SendImageProcessingCheckBox = box("image processing", true);
    SendImageMovementsCheckBox = box("image scrolling / zooming", true);
    SendBlackWhiteAdjustmentsCheckBox = box("brightness/contrast adjustments", true);
    SendOtherCommandsCheckBox = box("other (not listed here) commands", false);
    layout->addWidget(ServerOperationCheckBox, 0, 0, 1, 2);
    layout->addWidget(ControllerOperationCheckBox, 1, 0, 1, 2);
    layout->addWidget(SendLoadSaveCheckBox, 2, 0);
    layout->addWidget(SendLutLoadResetCheckBox, 2, 1);
    layout->addWidget(SendImageProcessingCheckBox, 3, 0);
    layout->addWidget(SendImageMovementsCheckBox, 3, 1);
    layout->addWidget(SendBlackWhiteAdjustmentsCheckBox, 4, 0);
    layout->addWidget(SendOtherCommandsCheckBox, 4, 1);
}

void TRemoteControllerForm::ForwardCommand(const std::string&, const std::string&) {}

bool TRemoteControllerForm::CategoryTicked(MirrorCategory category) const {
    const QCheckBox* box = nullptr;
    switch (category) {
    case MirrorCategory::LoadSave: box = SendLoadSaveCheckBox; break;
    case MirrorCategory::LutLoadReset: box = SendLutLoadResetCheckBox; break;
    case MirrorCategory::ImageProcessing: box = SendImageProcessingCheckBox; break;
    case MirrorCategory::ImageMovements: box = SendImageMovementsCheckBox; break;
    case MirrorCategory::BlackWhiteAdjustments: box = SendBlackWhiteAdjustmentsCheckBox; break;
    case MirrorCategory::OtherCommands: box = SendOtherCommandsCheckBox; break;
    }
    // A value outside the enumeration matches no case, leaves box null and gives false.
    return box && box->isChecked();
}

void TRemoteControllerForm::StartListening(int) { show(); }

void TRemoteControllerForm::SavePlacement(Registrator*) {}
