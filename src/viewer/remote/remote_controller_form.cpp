/*
 * Joins a window of check boxes and fields to a command server and a mirroring client. The boxes
 * hold the on/off state: ticking one runs its handler, which starts the server or connects the
 * client, and a failure unticks it again. A changed port or host goes through the same start and
 * connect methods while the box is ticked. Outgoing commands enter through ForwardCommand, which
 * opens the connection when it has been lost. Because unticking runs the handler too, the handlers
 * are written to be entered again from within themselves.
 */
#include "viewer/remote/remote_controller_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHideEvent>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "controls/visual_editable_int.h"
#include "foundation/constants.h"
#include "platform/application_state.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/core/failure_boundary.h"
#include "viewer/remote/command_server.h"
#include "viewer/remote/mirror_client.h"

namespace {

// The error sink of both the server and the client. AppMessaging is used without a test, so it
// must be set before either reports.
void ShowError(const std::string& text) { AppMessaging->Error(text.c_str()); }

// A handler of a box or field: nothing may cross the event loop.
template <class Fn>
void Guarded(Fn&& fn) {
    viewer::RunReported(*AppMessaging, nullptr, std::forward<Fn>(fn));
}

// The address the server listens on: the loopback interface unless the
// settings value remote_listen_address names another (the server gives whoever
// connects full control of the program).
QHostAddress ListenAddress() {
    std::string text;
    if (AppRegistrator && AppRegistrator->FetchString("remote_listen_address", &text) && !text.empty()) {
        QHostAddress address;
        if (address.setAddress(QString::fromStdString(text))) return address;
    }
    return QHostAddress(QHostAddress::LocalHost);
}

VisualEditableInt* PortField(QWidget* parent) {
    auto* field = new VisualEditableInt(parent);
    field->Min = 1;
    field->Max = 65535;
    field->setMaxLength(5);  // ports above 9999 must be typeable
    field->Loaded();
    return field;
}

}  // namespace

// The server's callback looks at execute_line when a line arrives, not now, so the program can set
// it after the window is built. It captures this, which holds because the form owns the server.
TRemoteControllerForm::TRemoteControllerForm(QWidget* main_window)
    : ToolWindow("Remote controller", 387, 171, main_window),
      server_(std::make_unique<remote::CommandServer>(
          [this](const std::string& line, std::string* reply) {
              if (execute_line) execute_line(line, reply);
          },
          ShowError)),
      client_(std::make_unique<remote::MirrorClient>(ShowError)) {
    // Shown at start by --listen: below the main window where there is room, never over its menu bar.
    KeepPlacement({.prefix = "remote_controller",
                   .sides = {MainWindowSide::Below, MainWindowSide::Right, MainWindowSide::Left}});
    auto* layout = new QGridLayout(this);
    auto box = [this](const char* caption, bool checked) {
        auto* b = new QCheckBox(QString::fromUtf8(caption), this);
        b->setChecked(checked);
        return b;
    };
    // The boxes get their first state before any signal is connected, so building the window
    // neither starts the server nor connects the client.
    ServerOperationCheckBox = box("Accept remote commands", false);
    ListenToPort = PortField(this);
    ControllerOperationCheckBox = box("Controll remote application", false);
    ConnectToHost = new QLineEdit(QStringLiteral("localhost"), this);
    ConnectToPort = PortField(this);
    // These six only answer CategoryTicked. ForwardCommand does not look at them, so its caller
    // has to test the category first.
    SendLoadSaveCheckBox = box("image load / acquire / save", false);
    SendLutLoadResetCheckBox = box("lut load / reset", false);
    SendImageProcessingCheckBox = box("image processing", true);
    SendImageMovementsCheckBox = box("image scrolling / zooming", true);
    SendBlackWhiteAdjustmentsCheckBox = box("brightness/contrast adjustments", true);
    SendOtherCommandsCheckBox = box("other (not listed here) commands", false);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    layout->addWidget(ServerOperationCheckBox, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Listen to port:"), this), 0, 1);
    layout->addWidget(ListenToPort, 0, 2);
    layout->addWidget(separator, 1, 0, 1, 4);
    // Row 2 reads as one sentence across the columns: the box's caption, "running on:", the host,
    // "and listening to port:", the port.
    layout->addWidget(ControllerOperationCheckBox, 2, 0);
    layout->addWidget(new QLabel(QStringLiteral("running on:"), this), 2, 1);
    layout->addWidget(ConnectToHost, 2, 2);
    layout->addWidget(new QLabel(QStringLiteral("and listening to port:"), this), 2, 3);
    layout->addWidget(ConnectToPort, 2, 4);
    layout->addWidget(new QLabel(QStringLiteral("Send command groups:"), this), 3, 0);
    layout->addWidget(SendLoadSaveCheckBox, 4, 0);
    layout->addWidget(SendLutLoadResetCheckBox, 4, 2);
    layout->addWidget(SendImageProcessingCheckBox, 5, 0);
    layout->addWidget(SendImageMovementsCheckBox, 5, 2);
    layout->addWidget(SendBlackWhiteAdjustmentsCheckBox, 6, 0);
    layout->addWidget(SendOtherCommandsCheckBox, 6, 2);

    // toggled, not clicked: setting a box from the program runs its handler too.
    connect(ServerOperationCheckBox, &QCheckBox::toggled, this, [this] { OnServerOperationCheckBoxChange(); });
    connect(ControllerOperationCheckBox, &QCheckBox::toggled, this,
            [this] { OnControllerOperationCheckBoxChange(); });
    // Acts when the field is left, not at each key, so that typing 8080 does not try 8, 80 and 808
    // on the way.
    ListenToPort->OnExit = [this] { OnListenToPortChange(); };
    ConnectToPort->OnExit = [this] { OnConnectToHostOrPortChange(); };
    connect(ConnectToHost, &QLineEdit::editingFinished, this, [this] { OnConnectToHostOrPortChange(); });
}

// Defined here because the header only declares CommandServer and MirrorClient, and unique_ptr
// needs the complete types to delete them.
TRemoteControllerForm::~TRemoteControllerForm() = default;

bool TRemoteControllerForm::ValidListenPort() const { return ListenToPort->HasValidValue(); }

bool TRemoteControllerForm::ValidTarget() const {
    return !ConnectToHost->text().isEmpty() && ConnectToPort->HasValidValue();
}

// ---- server ----

void TRemoteControllerForm::StartServer(int port) {
    // A failed open or an unusable port leaves the box unticked: a ticked box
    // with nothing listening would tell the user the wrong thing.
    if (!server_->Start(port, ListenAddress())) ServerOperationCheckBox->setChecked(false);
}

void TRemoteControllerForm::OnServerOperationCheckBoxChange() {
    Guarded([&] {
        if (!ServerOperationCheckBox->isChecked()) {
            // Also reached when StartServer or the branch below unticks the box: toggled enters
            // this handler a second time, which stops the server and ends there.
            server_->Stop();
            return;
        }
        if (ValidListenPort())
            StartServer(ListenToPort->Value);
        else
            ServerOperationCheckBox->setChecked(false);
    });
}

void TRemoteControllerForm::OnListenToPortChange() {
    Guarded([&] {
        // With the box unticked, the new port just waits in the field until the box is ticked.
        if (!ServerOperationCheckBox->isChecked()) return;
        if (ValidListenPort())
            StartServer(ListenToPort->Value);
        else
            ServerOperationCheckBox->setChecked(false);
    });
}

void TRemoteControllerForm::StartListening(int port) {
    show();
    ListenToPort->SetValue(port);
    // setChecked on a box that is already ticked emits no toggled, so a new port would go
    // unnoticed. The port handler is called directly in that case.
    if (ServerOperationCheckBox->isChecked())
        OnListenToPortChange();
    else
        ServerOperationCheckBox->setChecked(true);
}

// ---- mirroring client ----

void TRemoteControllerForm::ConnectToServer(const std::string& host, int port) {
    // On a loopback the client's connection is still open. Unticking the box runs its handler at
    // once, which finds the client open and sends "quit" before the message is shown.
    if (client_->Connect(host, port, server_.get()) == remote::MirrorClient::ConnectResult::Loopback) {
        ControllerOperationCheckBox->setChecked(false);  // its handler sends "quit"
        ShowError(
            "Loopbacks are not allowed (you are trying to use the same application as the server and the client at "
            "the same time).");
    }
}

void TRemoteControllerForm::OnControllerOperationCheckBoxChange() {
    Guarded([&] {
        if (ControllerOperationCheckBox->isChecked()) {
            if (ValidTarget()) ConnectToServer(ConnectToHost->text().toStdString(), ConnectToPort->Value);
            // One test covers an unusable target, a failed connect and a connection the other side
            // has already closed. Unticking here enters the handler again, which finds the client
            // closed and does nothing.
            if (!client_->IsOpen()) ControllerOperationCheckBox->setChecked(false);
        } else if (client_->IsOpen()) {
            // The socket is not closed here; IsOpen notices when the other side closes it.
            client_->Send("quit\n");
        }
    });
}

void TRemoteControllerForm::OnConnectToHostOrPortChange() {
    Guarded([&] {
        // An incomplete target is ignored while the user is still editing, and the present
        // connection stays.
        if (!ControllerOperationCheckBox->isChecked() || !ValidTarget()) return;
        ConnectToServer(ConnectToHost->text().toStdString(), ConnectToPort->Value);
        if (!client_->IsOpen()) ControllerOperationCheckBox->setChecked(false);
    });
}

void TRemoteControllerForm::ForwardCommand(const std::string& word, const std::string& args) {
    if (!ControllerOperationCheckBox->isChecked()) return;
    // Throws to the caller, as this method has no Guarded around it. It comes before connecting,
    // so a refused text opens no connection.
    remote::CheckMirrorable(word, args);
    // A failed attempt leaves the box ticked, so the next command tries again and can block for
    // the client's timeout each time.
    if (!client_->IsOpen() && ValidTarget()) ConnectToServer(ConnectToHost->text().toStdString(), ConnectToPort->Value);
    // Word "zoom" and args "2" go out as "zoom 2\n"; with empty args the space stays, "zoom \n".
    if (client_->IsOpen()) client_->Send(word + " " + args + "\n");
}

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
    // box stays null for a value outside the enumeration, which then counts as not ticked.
    return box && box->isChecked();
}

// ---- closing ----

void TRemoteControllerForm::closeEvent(QCloseEvent* event) {
    event->accept();
    Guarded([&] {
        // Quitting closes every window at once, also while a remote "close"
        // runs: the server stays up until the window is deleted, so that the
        // command's reply still goes out.
        if (platform::ApplicationTerminated()) return;
        // Unticking does the work through the handlers: the first stops the server, the second
        // sends "quit" if the client is open. A box that is not ticked emits nothing.
        ServerOperationCheckBox->setChecked(false);
        ControllerOperationCheckBox->setChecked(false);
    });
}
