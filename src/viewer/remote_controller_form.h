// TRemoteControllerForm: the remote command server and the mirroring client
// that sends the commands of this instance's user interface to another one.
#pragma once

#include <string>

#include "viewer/tool_window.h"

class QCheckBox;
class Registrator;

// The mirroring categories; a window-side source tests its line's category.
enum class MirrorCategory { LoadSave, LutLoadReset, ImageProcessing, ImageMovements, BlackWhiteAdjustments, OtherCommands };

class TRemoteControllerForm : public ToolWindow {
public:
    TRemoteControllerForm();

    // Sends "word args" to the controlled instance while controller mode is on.
    void ForwardCommand(const std::string& word, const std::string& args);
    // Whether the category's check box is ticked.
    bool CategoryTicked(MirrorCategory category) const;
    // Shows the window and starts the command server on port (start-up's --listen=).
    void StartListening(int port);
    void SavePlacement(Registrator* store);

    QCheckBox* ServerOperationCheckBox = nullptr;
    QCheckBox* ControllerOperationCheckBox = nullptr;
    QCheckBox* SendLoadSaveCheckBox = nullptr;
    QCheckBox* SendLutLoadResetCheckBox = nullptr;
    QCheckBox* SendImageProcessingCheckBox = nullptr;
    QCheckBox* SendImageMovementsCheckBox = nullptr;
    QCheckBox* SendBlackWhiteAdjustmentsCheckBox = nullptr;
    QCheckBox* SendOtherCommandsCheckBox = nullptr;
};

extern TRemoteControllerForm* RemoteControllerForm;
