// The remote command server: a listening socket that lets one controlling
// client at a time run command lines and answers each line in order.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QHostAddress>
#include <QObject>

#include "viewer/remote/remote_lines.h"

namespace remote {

class Connection;
class Listener;

class CommandServer : public QObject {
public:
    using ErrorSink = std::function<void(const std::string& text)>;

    // While more reply text than this waits unsent, or more received text than
    // this waits unrun, the client's text is left in the kernel.
    static constexpr std::size_t kMaxUnsent = 1024 * 1024;
    static constexpr std::size_t kMaxUnrun = 1024 * 1024;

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
    void OnIncoming(int descriptor);
    // Runs, from the event loop, what the connections' events made possible.
    // Lines never run inside a socket's own event, so nothing a command's
    // nested event loop does can free what that event is still using.
    void SchedulePump();
    void Pump();
    // Takes the next session when the current one has ended; false when there
    // is no client to serve.
    bool SettleSession();
    void EndSession();
    void UpdateReading();

    LineExecutor execute_;
    ErrorSink error_;
    Listener* server_;
    std::shared_ptr<Connection> client_;   // the controlling client
    std::shared_ptr<Connection> next_;     // arrived after the client's stream had ended
    std::vector<std::shared_ptr<Connection>> ending_;  // sending their last text
    bool pump_scheduled_ = false;
    bool running_ = false;  // a line's command is running (events may re-enter)
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The name of a socket error as the error texts show it, e.g. "ConnectionRefusedError".
std::string SocketErrorName(int error);

}  // namespace remote
