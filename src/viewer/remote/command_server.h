// The remote command server: a listening socket that lets one controlling
// client at a time run command lines and answers each line in order.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include "viewer/remote/remote_lines.h"

class QTcpServer;
class QTcpSocket;

namespace remote {

class CommandServer : public QObject {
public:
    using ErrorSink = std::function<void(const std::string& text)>;

    // execute runs one line (it may throw; the client gets the error line);
    // error shows a failure to the user (an error box in the program).
    CommandServer(LineExecutor execute, ErrorSink error);
    ~CommandServer() override;

    // (Re)opens the listening socket on address:port. Ports outside 1..65535
    // do nothing and give false; a failed open is reported through error.
    bool Start(int port, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    // Closes the listening socket and ends the controlling client's connection.
    void Stop();

    bool Listening() const;
    int Port() const;
    QHostAddress Address() const;
    bool HasClient() const { return client_ != nullptr; }

private:
    void OnClientConnect();
    void OnClientRead();
    void OnClientGone();
    // Reads what the controlling client sent into the buffer; false (client
    // dropped) when a line grew too long.
    bool Receive();
    void RunBufferedLines();
    void DropClient();

    LineExecutor execute_;
    ErrorSink error_;
    QTcpServer* server_;
    QPointer<QTcpSocket> client_;
    LineBuffer buffer_;
    bool running_ = false;  // a line's command is running (events may re-enter)
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The name of a socket error as the error texts show it, e.g. "ConnectionRefusedError".
std::string SocketErrorName(int error);

}  // namespace remote
