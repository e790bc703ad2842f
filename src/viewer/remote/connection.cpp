/*
 * Moves bytes between one non-blocking socket and two buffers, driven by the event loop. Readable
 * events fill the line buffer, writable events drain the output, and both then call the notice so
 * the owner can act. Finish lets the queue go out, shuts down the sending half and discards what
 * the peer still sends, with a timer bounding the wait. Abort, the timer and socket errors lead to
 * Close, which sets the descriptor to -1, the mark other methods test.
 */
#include "viewer/remote/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>

namespace remote {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

std::string PeerOf(int descriptor) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address)).toString().toStdString();
}

// Qt objects of a connection may have a signal of theirs on the stack below
// the frame that lets the connection go: they are released from the event loop.
void Release(QObject* object) {
    if (!object) return;
    // Disconnecting first matters: the handlers capture the raw connection pointer, and the object
    // outlives the connection until the event loop deletes it.
    QObject::disconnect(object, nullptr, nullptr, nullptr);
    object->deleteLater();
}

}  // namespace

std::shared_ptr<Connection> Connection::Adopt(int descriptor) {
    return std::shared_ptr<Connection>(new Connection(descriptor));
}

Connection::Connection(int descriptor) : descriptor_(descriptor), chunk_(kChunk) {
    const int flags = ::fcntl(descriptor_, F_GETFL);
    // WriteSome loops until the kernel reports EAGAIN, so a blocking descriptor would stall the
    // event loop there.
    if (flags >= 0) ::fcntl(descriptor_, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(descriptor_, F_SETFD, FD_CLOEXEC);
    peer_ = PeerOf(descriptor_);
    read_notifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read);
    write_notifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Write);
    linger_ = new QTimer;
    linger_->setSingleShot(true);
    // Each event holds the connection for its whole frame.
    QObject::connect(read_notifier_, &QSocketNotifier::activated, read_notifier_, [this] {
        if (const auto self = weak_from_this().lock()) OnReadable();
    });
    QObject::connect(write_notifier_, &QSocketNotifier::activated, write_notifier_, [this] {
        if (const auto self = weak_from_this().lock()) OnWritable();
    });
    QObject::connect(linger_, &QTimer::timeout, linger_, [this] {
        if (const auto self = weak_from_this().lock()) {
            Abort();
            Notify();
        }
    });
    // Socket notifiers start enabled; this turns both off, so nothing is read until
    // SetReading(true).
    UpdateNotifiers();
}

Connection::~Connection() {
    notice_ = nullptr;
    Close();
    Release(read_notifier_);
    Release(write_notifier_);
    Release(linger_);
}

void Connection::Notify() {
    if (notice_) {
        const Notice notice = notice_;  // the handler may replace it
        notice();
    }
}

void Connection::SetReading(bool on) {
    reading_ = on;
    UpdateNotifiers();
}

void Connection::UpdateNotifiers() {
    if (descriptor_ < 0) return;
    // Draining overrides a paused reader, because the peer's end must still be seen before
    // closing.
    const bool read = draining_ || (reading_ && !ending_ && !input_ended_ && !input_.Overlong());
    if (read_notifier_->isEnabled() != read) read_notifier_->setEnabled(read);
    // A socket with buffer room is always writable, so watching it with nothing queued would fire
    // the notifier endlessly.
    const bool write = Unsent() > 0;
    if (write_notifier_->isEnabled() != write) write_notifier_->setEnabled(write);
}

bool Connection::PeerEnded() const {
    if (descriptor_ < 0 || broken_ || input_ended_) return true;
    // POLLRDHUP shows the peer's shutdown even while unread text waits in the kernel, so this
    // works with reading paused.
    pollfd p{descriptor_, POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void Connection::OnReadable() {
    if (descriptor_ < 0) return;
    const ssize_t n = ::recv(descriptor_, chunk_.data(), chunk_.size(), 0);
    if (n > 0) {
        if (!draining_) input_.Append(chunk_.data(), static_cast<std::size_t>(n));
    } else if (n == 0) {
        // The descriptor stays open here because replies may still be due; once draining, nothing
        // is left to send.
        input_ended_ = true;
        if (draining_) Close();
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return;
    } else {
        input_ended_ = true;
        broken_ = true;
        Close();
    }
    UpdateNotifiers();
    Notify();
}

void Connection::Send(const std::string& text) {
    if (Gone() || ending_) return;
    out_ += text;
    WriteSome();
}

void Connection::WriteSome() {
    while (descriptor_ >= 0 && sent_ < out_.size()) {
        // MSG_NOSIGNAL turns a write to a vanished peer into an error return instead of a SIGPIPE.
        const ssize_t n = ::send(descriptor_, out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL);
        if (n > 0) {
            sent_ += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            // The peer is gone: what waits can never be delivered.
            broken_ = true;
            Close();
            return;
        }
    }
    if (sent_ == out_.size()) {
        out_.clear();
        sent_ = 0;
        if (ending_ && !draining_ && descriptor_ >= 0) {
            // Our half ends; what the peer still sends is read and dropped
            // until its end, so that closing sends no reset over our last text.
            ::shutdown(descriptor_, SHUT_WR);
            draining_ = true;
            if (input_ended_) Close();
        }
    } else if (sent_ >= kChunk && sent_ * 2 >= out_.size()) {
        // Erasing only once at least half is sent keeps the bytes moved no more than those sent:
        // of 200000 queued, 65536 sent stays put, 100000 sent is erased.
        out_.erase(0, sent_);
        sent_ = 0;
    }
    UpdateNotifiers();
}

void Connection::OnWritable() {
    WriteSome();
    Notify();
}

void Connection::Finish(int linger_ms) {
    if (descriptor_ < 0 || ending_) return;
    ending_ = true;
    // Started before writing, since WriteSome may close the connection and Close must be able to
    // stop the timer.
    if (!broken_) linger_->start(linger_ms);
    // Needed even with an empty queue: the shutdown of our half happens in there.
    WriteSome();
    if (broken_) Close();
}

void Connection::Abort() { Close(); }

void Connection::Flush(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (descriptor_ >= 0 && Unsent() > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd p{descriptor_, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return;
        // A failed send closes the descriptor, which also ends this loop.
        WriteSome();
    }
}

void Connection::Close() {
    if (descriptor_ < 0) return;
    // The notifiers watch the number, which may be reused at once.
    read_notifier_->setEnabled(false);
    write_notifier_->setEnabled(false);
    linger_->stop();
    ::close(descriptor_);
    descriptor_ = -1;
    // Unsent() drops to 0, while received lines stay in the input buffer and can still be taken.
    out_.clear();
    sent_ = 0;
}

}  // namespace remote
