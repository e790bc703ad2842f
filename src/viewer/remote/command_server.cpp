#include "viewer/remote/command_server.h"

#include "viewer/remote/connection.h"

#include <QAbstractSocket>
#include <QMetaEnum>
#include <QTcpServer>

#include <chrono>
#include <exception>

#include "foundation/exceptions.h"

namespace remote {

// The listening socket; each accepted descriptor becomes a Connection.
class Listener : public QTcpServer {
public:
    explicit Listener(QObject* parent, std::function<void(int)> incoming)
        : QTcpServer(parent), incoming_(std::move(incoming)) {}

protected:
    void incomingConnection(qintptr descriptor) override { incoming_(static_cast<int>(descriptor)); }

private:
    std::function<void(int)> incoming_;
};

std::string SocketErrorName(int error) {
    const char* name = QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(error);
    return name ? name : "UnknownSocketError";
}

CommandServer::CommandServer(LineExecutor execute, ErrorSink error)
    : execute_(std::move(execute)),
      error_(std::move(error)),
      server_(new Listener(this, [this](int descriptor) { OnIncoming(descriptor); })) {}

CommandServer::~CommandServer() {
    *alive_ = false;
    // A reply still waiting (the answer to "close") goes out first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    auto finish = [&](const std::shared_ptr<Connection>& connection) {
        if (!connection) return;
        connection->SetNotice(nullptr);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() > 0) connection->Flush(static_cast<int>(left.count()));
        connection->Abort();
    };
    finish(client_);
    finish(next_);
    for (const auto& connection : ending_) finish(connection);
}

bool CommandServer::Start(int port, const QHostAddress& address) {
    if (port <= 0 || port > 65535) return false;
    Stop();
    if (!server_->listen(address, static_cast<quint16>(port))) {
        const std::string text =
            "Error opening socket for listening.  Probably the port is already in use by another application.\n"
            "Reason given by the operation system:\n" +
            SocketErrorName(server_->serverError()) + server_->errorString().toStdString();
        if (error_) error_(text);
        return false;
    }
    return true;
}

void CommandServer::Stop() {
    server_->close();
    if (client_) EndSession();
    if (next_) {
        next_->Abort();
        next_.reset();
    }
}

bool CommandServer::Listening() const { return server_->isListening(); }
int CommandServer::Port() const { return server_->isListening() ? server_->serverPort() : 0; }
QHostAddress CommandServer::Address() const { return server_->serverAddress(); }

void CommandServer::OnIncoming(int descriptor) {
    const std::shared_ptr<Connection> connection = Connection::Adopt(descriptor);
    connection->SetNotice([this] {
        UpdateReading();
        SchedulePump();
    });
    if (!client_ && !next_) {
        client_ = connection;
        client_->Send(kGreeting);
        UpdateReading();
        SchedulePump();
        return;
    }
    // A client that has ended its stream (or is gone) is finishing its last
    // lines: the newcomer is served next instead of being refused by it.
    if (client_ && !next_ && client_->PeerEnded()) {
        next_ = connection;
        UpdateReading();
        SchedulePump();
        return;
    }
    // The peer's address, not a reverse lookup: that would block the GUI thread.
    const Connection& controller = client_ ? *client_ : *next_;
    connection->Send(RefusalText(controller.PeerAddress()));
    connection->Finish();
    if (!connection->Closed()) ending_.push_back(connection);
}

void CommandServer::EndSession() {
    if (!client_) return;
    client_->Finish();
    if (!client_->Closed()) ending_.push_back(client_);
    client_.reset();
}

void CommandServer::UpdateReading() {
    if (client_)
        client_->SetReading(client_->Unsent() <= kMaxUnsent && client_->Input().Pending() < kMaxUnrun);
    // The next client's text waits in the kernel until its session starts.
    if (next_) next_->SetReading(false);
}

void CommandServer::SchedulePump() {
    if (pump_scheduled_) return;
    pump_scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pump_scheduled_ = false;
            Pump();
        },
        Qt::QueuedConnection);
}

bool CommandServer::SettleSession() {
    for (;;) {
        if (!client_) {
            if (!next_) return false;
            client_ = std::move(next_);
            client_->Send(kGreeting);
            UpdateReading();
        }
        // A peer that reset, or a write that failed: nobody reads the replies.
        if (!client_->Gone()) return true;
        EndSession();
    }
}

void CommandServer::Pump() {
    std::erase_if(ending_, [](const std::shared_ptr<Connection>& c) { return c->Closed(); });
    // A nested event loop of a running command: the outermost run goes on
    // once the command returns, so replies keep the order of the lines.
    if (running_) return;
    running_ = true;
    const std::shared_ptr<bool> alive = alive_;
    try {
        while (SettleSession()) {
            // This frame's own hold: the connection stays valid however the
            // command ends its session or another client arrives meanwhile.
            const std::shared_ptr<Connection> connection = client_;
            if (connection->Unsent() > kMaxUnsent) break;  // goes on as the peer reads
            std::string line;
            if (!connection->Input().TakeLine(&line)) {
                if (connection->Input().Overlong()) {
                    connection->Send(kLineTooLong);
                    EndSession();
                    continue;
                }
                // Every complete line before the end of the stream has run.
                if (connection->InputEnded()) {
                    EndSession();
                    continue;
                }
                break;
            }
            if (EndsSession(line)) {
                EndSession();
                continue;
            }
            const std::string reply = ReplyTo(line, execute_);
            if (!*alive) return;  // the server went away inside the command
            // Only to the connection the line came from; dropped when it has gone.
            connection->Send(reply);
            UpdateReading();
        }
    } catch (const std::exception& e) {
        // A command may have deleted the server before the failure: then
        // nothing of it, the error sink included, is left to touch.
        if (!*alive) return;
        running_ = false;
        if (error_) error_(*ubrix::FailureText(e) ? std::string("Error trying to read recieved text from the socket: ") + ubrix::FailureText(e)
                                     : std::string("Error trying to read recieved text from the socket."));
        if (!*alive) return;  // the error box's own events may end the program
    } catch (...) {
        if (!*alive) return;
        running_ = false;
        if (error_) error_("Error trying to read recieved text from the socket.");
        if (!*alive) return;
    }
    running_ = false;
    UpdateReading();
}

}  // namespace remote
