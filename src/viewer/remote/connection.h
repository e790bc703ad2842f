// One accepted TCP stream of the command server on its own non-blocking
// descriptor: received text waits in a line buffer, replies wait in an output
// buffer that goes out as fast as the peer takes it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/remote/remote_lines.h"

class QSocketNotifier;
class QTimer;

namespace remote {

// The socket is our own rather than a QTcpSocket because the server needs what
// that class does not give: the peer may end its half of the stream and still
// read the replies still due, reading can pause while replies pile up (the
// rest waits in the kernel), and the object is never freed under a frame that
// uses it. Every frame that works on a connection holds a shared_ptr to it;
// the notifiers are released only when the last one has returned.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Notice = std::function<void()>;

    // Takes over an accepted descriptor.
    static std::shared_ptr<Connection> Adopt(int descriptor);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Called, from an event of this connection, when text or the end of the
    // stream arrived, the output drained or the connection closed. It must not
    // run commands: it schedules.
    void SetNotice(Notice notice) { notice_ = std::move(notice); }

    // The peer's numeric address, e.g. "127.0.0.1".
    const std::string& PeerAddress() const { return peer_; }

    LineBuffer& Input() { return input_; }
    // Whether received text is taken from the kernel; it stops anyway at the end
    // of the stream, on an overlong line and while ending.
    void SetReading(bool on);
    // The peer has sent the end of its stream (or reset it); what it sent before
    // is in Input() or still in the kernel.
    bool InputEnded() const { return input_ended_; }
    // True when the peer has ended its stream or the connection is gone,
    // whether or not all of its text has been read yet.
    bool PeerEnded() const;

    // Queues text and writes what the peer takes now. Text for a connection
    // that is ending or gone is dropped.
    void Send(const std::string& text);
    std::size_t Unsent() const { return out_.size() - sent_; }

    // No more text can go out: closed, reset, or a write failed.
    bool Gone() const { return descriptor_ < 0 || broken_; }
    bool Closed() const { return descriptor_ < 0; }
    bool Ending() const { return ending_; }

    // Ends the session: reading stops, the text queued goes out, then the
    // stream is shut down and closed. A peer that takes nothing is cut off
    // after linger_ms.
    void Finish(int linger_ms = 10000);
    // Closes at once; unsent text is lost.
    void Abort();
    // Blocks at most timeout_ms to write the queued text (the program is ending).
    void Flush(int timeout_ms);

private:
    explicit Connection(int descriptor);
    void OnReadable();
    void OnWritable();
    void WriteSome();
    void UpdateNotifiers();
    void Close();
    void Notify();

    int descriptor_;
    std::string peer_;
    QSocketNotifier* read_notifier_ = nullptr;
    QSocketNotifier* write_notifier_ = nullptr;
    QTimer* linger_ = nullptr;
    Notice notice_;
    LineBuffer input_;
    std::vector<char> chunk_;
    std::string out_;
    std::size_t sent_ = 0;  // out_[0, sent_) is written; compacted lazily
    bool reading_ = false;
    bool input_ended_ = false;
    bool broken_ = false;
    bool ending_ = false;
    bool draining_ = false;  // our half is shut down; reading until the peer's end
};

}  // namespace remote
