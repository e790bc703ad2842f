/*
 * Keeps one blocking client connection and writes command text over it. Connect drops the earlier
 * socket, waits for the new one and tells whether the target is this very instance; Send then
 * writes a text and waits until Qt has passed it on. The methods share socket_, whose state is the
 * only record of an open connection, so a failed connect or write aborts it at once. What the
 * other side sends back is read and thrown away in IsOpen.
 */
#include "viewer/remote/mirror_client.h"

#include <stdexcept>

#include <QHostAddress>
#include <QNetworkInterface>

#include "viewer/remote/command_server.h"

namespace remote {

namespace {

bool IsLocalAddress(const QHostAddress& address) {
    if (address.isLoopback()) return true;
    const QHostAddress plain(address.toIPv4Address());  // an IPv4 peer seen through an IPv6 socket
    for (const QHostAddress& own : QNetworkInterface::allAddresses())
        if (own.isEqual(address, QHostAddress::TolerantConversion) || (!plain.isNull() && own == plain)) return true;
    return false;
}

}  // namespace

MirrorClient::ConnectResult MirrorClient::Connect(const std::string& host, int port, const CommandServer* own_server) {
    // Tested before Close, so a skipped call leaves an open connection as it was.
    if (host.empty() || port <= 0) return ConnectResult::Skipped;
    Close();
    // The cast to quint16 below would wrap a larger number: 65616 would become port 80.
    if (port > 65535) {
        if (error_)
            error_("Error connecting to the remote application.  Reason given by the local operation system:\n" +
                   SocketErrorName(QAbstractSocket::UnsupportedSocketOperationError) + "Invalid port");
        return ConnectResult::Failed;
    }
    socket_.connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
    if (!socket_.waitForConnected(timeout_ms_)) {
        // The text is built before abort, so that it describes the failed attempt.
        const std::string text =
            "Error connecting to the remote application.  Reason given by the local operation system:\n" +
            SocketErrorName(socket_.error()) + socket_.errorString().toStdString();
        socket_.abort();
        if (error_) error_(text);
        return ConnectResult::Failed;
    }
    // Only this instance's own server is a loopback: another machine listening
    // on the same port number can be controlled.
    if (own_server && own_server->Listening() && socket_.peerPort() == own_server->Port() &&
        IsLocalAddress(socket_.peerAddress()))
        return ConnectResult::Loopback;
    return ConnectResult::Connected;
}

bool MirrorClient::IsOpen() {
    if (socket_.state() != QAbstractSocket::ConnectedState) return false;
    // Notice a close by the other side, and drop its greeting and replies,
    // which nobody reads.
    socket_.waitForReadyRead(0);
    socket_.readAll();
    if (socket_.state() != QAbstractSocket::ConnectedState) {
        socket_.abort();
        return false;
    }
    return true;
}

bool MirrorClient::Send(const std::string& text) {
    if (socket_.state() != QAbstractSocket::ConnectedState) return false;
    if (socket_.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        socket_.abort();
        return false;
    }
    // timeout_ms_ limits each wait, not the whole write. An empty buffer means the system has
    // taken the bytes, not that the other side has read them.
    while (socket_.bytesToWrite() > 0) {
        if (!socket_.waitForBytesWritten(timeout_ms_)) {
            socket_.abort();
            return false;
        }
    }
    return true;
}

void MirrorClient::Close() {
    if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.abort();
}

void CheckMirrorable(const std::string& word, const std::string& args) {
    // An args of "1\nquit" would otherwise arrive as two lines, the second being "quit".
    if (word.find_first_of("\r\n") != std::string::npos || args.find_first_of("\r\n") != std::string::npos)
        throw std::invalid_argument("The command contains a line break and cannot be sent to the remote application.");
}

}  // namespace remote
