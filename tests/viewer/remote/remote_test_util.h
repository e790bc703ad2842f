// Loopback helpers of the remote tests: free ports, a client that collects
// what it receives, and a recording server for the mirroring side.
#pragma once

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <string>

namespace remote_test {

inline int FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

// A client socket whose received text accumulates in `received`.
class Client {
public:
    explicit Client(int port) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll().toStdString(); });
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    }
    void Send(const std::string& text) {
        socket.write(text.data(), static_cast<qint64>(text.size()));
        socket.flush();
    }
    // Waits (running events, at most 5 s) until `received` holds `count` bytes.
    bool WaitFor(std::size_t count) {
        return QTest::qWaitFor([&] { return received.size() >= count; }, 5000);
    }
    bool WaitForText(const std::string& text) {
        return QTest::qWaitFor([&] { return received.find(text) != std::string::npos; }, 5000);
    }
    bool WaitForDisconnect() {
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
    }
    // Takes what was received so far.
    std::string Take() {
        std::string out;
        out.swap(received);
        return out;
    }

    QTcpSocket socket;
    std::string received;
};

// A server that records every byte its clients send.
class Recorder {
public:
    Recorder() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                last = s;
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received += s->readAll().toStdString(); });
            }
        });
    }
    int Port() const { return server.serverPort(); }
    bool WaitForText(const std::string& text) {
        return QTest::qWaitFor([&] { return received.find(text) != std::string::npos; }, 5000);
    }

    QTcpServer server;
    QTcpSocket* last = nullptr;
    int connections = 0;
    std::string received;
};

}  // namespace remote_test
