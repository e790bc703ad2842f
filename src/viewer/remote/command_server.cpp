#include "viewer/remote/command_server.h"

#include <QAbstractSocket>
#include <QMetaEnum>
#include <QTcpServer>
#include <QTcpSocket>

#include <exception>

namespace remote {

namespace {

void SendText(QTcpSocket* socket, const std::string& text) {
    socket->write(text.data(), static_cast<qint64>(text.size()));
    socket->flush();
}

}  // namespace

std::string SocketErrorName(int error) {
    const char* name = QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(error);
    return name ? name : "UnknownSocketError";
}

CommandServer::CommandServer(LineExecutor execute, ErrorSink error)
    : execute_(std::move(execute)), error_(std::move(error)), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, [this] { OnClientConnect(); });
}

CommandServer::~CommandServer() {
    *alive_ = false;
    // A reply still in the socket's buffer (the answer to "close") goes out first.
    if (client_ && client_->bytesToWrite() > 0) client_->waitForBytesWritten(1000);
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
    DropClient();
    server_->close();
    buffer_.Clear();
}

bool CommandServer::Listening() const { return server_->isListening(); }
int CommandServer::Port() const { return server_->isListening() ? server_->serverPort() : 0; }
QHostAddress CommandServer::Address() const { return server_->serverAddress(); }

void CommandServer::OnClientConnect() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (client_) {
            // The peer's address, not a reverse lookup: that would block the GUI thread.
            SendText(socket, RefusalText(client_->peerAddress().toString().toStdString()));
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
            continue;
        }
        client_ = socket;
        buffer_.Clear();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket == client_) OnClientRead();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (socket == client_) OnClientGone();
        });
        SendText(socket, kGreeting);
    }
}

void CommandServer::OnClientGone() {
    // Not deleted here: the handler of a running line may still be on the stack.
    if (client_) client_->deleteLater();
    client_ = nullptr;
    buffer_.Clear();
}

void CommandServer::DropClient() {
    if (!client_) return;
    QTcpSocket* socket = client_;
    client_ = nullptr;
    buffer_.Clear();
    socket->disconnect(this);
    socket->disconnectFromHost();
    socket->deleteLater();
}

bool CommandServer::Receive() {
    if (!client_) return false;
    const QByteArray data = client_->readAll();
    if (!buffer_.Append(data.constData(), static_cast<std::size_t>(data.size()))) {
        SendText(client_, kLineTooLong);
        DropClient();
        return false;
    }
    return true;
}

void CommandServer::OnClientRead() {
    try {
        if (!Receive()) return;
        // A line that arrives while a command runs waits: the outermost call
        // runs the lines in order, so replies keep the order of the lines.
        if (running_) return;
        RunBufferedLines();
    } catch (const std::exception& e) {
        running_ = false;
        if (error_) error_(*e.what() ? std::string("Error trying to read recieved text from the socket: ") + e.what()
                                     : std::string("Error trying to read recieved text from the socket."));
    } catch (...) {
        running_ = false;
        if (error_) error_("Error trying to read recieved text from the socket.");
    }
}

void CommandServer::RunBufferedLines() {
    running_ = true;
    const std::shared_ptr<bool> alive = alive_;
    std::string line;
    while (client_ && buffer_.TakeLine(&line)) {
        if (EndsSession(line)) {
            DropClient();
            break;
        }
        const std::string reply = ReplyTo(line, execute_);
        if (!*alive) return;  // the server went away inside the command
        if (!client_) break;  // the client left or the server stopped meanwhile
        SendText(client_, reply);
        // Qt does not raise readyRead again while this slot runs.
        if (client_->bytesAvailable() > 0 && !Receive()) break;
    }
    running_ = false;
}

}  // namespace remote
