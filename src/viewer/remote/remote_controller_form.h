// TRemoteControllerForm: the remote command server and the mirroring client
// that sends the commands of this instance's user interface to another one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "viewer/core/command_road.h"
#include "viewer/widgets/tool_window.h"

class QCheckBox;
class QHideEvent;
class QLineEdit;
class Registrator;
class VisualEditableInt;
namespace remote {
class CommandServer;
class MirrorClient;
}  // namespace remote

class TRemoteControllerForm : public ToolWindow {
public:
    explicit TRemoteControllerForm(QWidget* main_window = nullptr);
    ~TRemoteControllerForm() override;

    // Runs a served line and fills its reply; the program sets it (empty:
    // lines are taken and answered with nothing run).
    std::function<void(const std::string& line, std::string* reply)> execute_line;

    // Sends "word args" to the controlled instance while controller mode is on
    // (connecting first when needed). Refuses texts with line breaks.
    void ForwardCommand(const std::string& word, const std::string& args);
    // Whether the category's check box is ticked.
    bool CategoryTicked(MirrorCategory category) const;
    // Shows the window, sets the port and switches the server on (start-up's --listen=).
    void StartListening(int port);
    void StartServer(int port);
    void ConnectToServer(const std::string& host, int port);

    // For the tests: the server and the client behind the boxes.
    remote::CommandServer& Server() { return *server_; }
    remote::MirrorClient& Client() { return *client_; }

    QCheckBox* ServerOperationCheckBox = nullptr;
    VisualEditableInt* ListenToPort = nullptr;
    QCheckBox* ControllerOperationCheckBox = nullptr;
    QLineEdit* ConnectToHost = nullptr;
    VisualEditableInt* ConnectToPort = nullptr;
    QCheckBox* SendLoadSaveCheckBox = nullptr;
    QCheckBox* SendLutLoadResetCheckBox = nullptr;
    QCheckBox* SendImageProcessingCheckBox = nullptr;
    QCheckBox* SendImageMovementsCheckBox = nullptr;
    QCheckBox* SendBlackWhiteAdjustmentsCheckBox = nullptr;
    QCheckBox* SendOtherCommandsCheckBox = nullptr;

    void OnServerOperationCheckBoxChange();
    void OnListenToPortChange();
    void OnControllerOperationCheckBoxChange();
    void OnConnectToHostOrPortChange();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool ValidListenPort() const;
    bool ValidTarget() const;

    std::unique_ptr<remote::CommandServer> server_;
    std::unique_ptr<remote::MirrorClient> client_;
};
