// The mirroring client: a blocking connection to another instance's command
// server that receives this instance's own command lines.
#pragma once

#include <functional>
#include <string>

#include <QTcpSocket>

namespace remote {

class CommandServer;

class MirrorClient {
public:
    using ErrorSink = std::function<void(const std::string& text)>;
    enum class ConnectResult { Skipped, Connected, Failed, Loopback };

    explicit MirrorClient(ErrorSink error, int timeout_ms = 3000) : error_(std::move(error)), timeout_ms_(timeout_ms) {}

    // Closes an open connection and connects to host:port. Empty host or a port
    // of 0 or less: Skipped. A failure is reported through error. Loopback: the
    // target is a local address and own_server's listening port; the connection
    // stays open so that the caller can send "quit" over it.
    ConnectResult Connect(const std::string& host, int port, const CommandServer* own_server);

    // Open from a successful connection until it is closed; a connection the
    // other side has closed counts as closed.
    bool IsOpen();
    // Writes text; a failed or timed-out write closes the connection.
    bool Send(const std::string& text);
    void Close();

private:
    ErrorSink error_;
    int timeout_ms_;
    QTcpSocket socket_;
};

// Refuses argument texts that would become several lines on the other side.
void CheckMirrorable(const std::string& word, const std::string& args);

}  // namespace remote
