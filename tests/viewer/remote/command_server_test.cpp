// The command server over loopback: greeting, replies in order, one
// controlling client, session words, the line cap, commands that run nested
// event loops while the client keeps talking, the framing of a multi-line
// reply, and a failing settings store that holds up no reply.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/qt_dialog_service.h"
#include "services/registrator.h"
#include "shell/help_text.h"
#include "shell/penetrameter_commands.h"
#include "shell/profiler_commands.h"
#include "support/failing_allocation.h"
#include "support/test_support.h"
#include "viewer/remote/command_server.h"
#include "viewer/remote/remote_test_util.h"

namespace {

using remote_test::Client;
using remote_test::FreePort;

// Runs the event loop for ms milliseconds, as a progress window or box does.
void NestedLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Fixture {
    std::vector<std::string> ran;
    std::vector<std::string> errors;
    std::function<void(const std::string&, std::string*)> extra;
    std::unique_ptr<remote::CommandServer> server = std::make_unique<remote::CommandServer>(
        [this](const std::string& line, std::string* reply) {
            ran.push_back(line);
            if (extra) extra(line, reply);
            if (line == "help") *reply = "the help";
            if (line == "fail") throw std::runtime_error("it failed");
        },
        [this](const std::string& text) { errors.push_back(text); });
    int port = FreePort();
    bool Start() { return server->Start(port); }
};

const std::string kGreeting = "Vuma! command shell is ready\n\n\r";
const std::string kRefusal =
    "The Vuma! instance you are trying to connect is being already controlled from 127.0.0.1.  Please try again "
    "later.\n\r";

// A client on a plain socket, so that it can end only its sending half or
// reset the connection; it never blocks the thread the server runs on.
class RawClient {
public:
    explicit RawClient(int port, int receive_buffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~RawClient() { Close(); }
    bool Connected() const { return connected_; }

    // Sends all of text, running events while the peer is not taking it.
    bool Send(const std::string& text) {
        std::size_t sent = 0;
        QElapsedTimer clock;
        clock.start();
        while (sent < text.size() && clock.elapsed() < 20000) {
            const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n > 0) sent += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            else QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return sent == text.size();
    }
    // Sends what the kernel takes now; the number of bytes taken.
    std::size_t SendSome(const std::string& text) {
        const ssize_t n = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    void HalfClose() { ::shutdown(fd_, SHUT_WR); }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void Reset() {
        const linger l{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        Close();
    }
    // Reads what has arrived; notes the server's end of the stream.
    void Poll() {
        char chunk[65536];
        for (;;) {
            const ssize_t n = fd_ < 0 ? -1 : ::recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                received.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) ended = true;
            return;
        }
    }
    // Runs events (generously bounded) until the condition holds.
    template <class Pred>
    bool WaitUntil(Pred pred, int ms = 20000) {
        return QTest::qWaitFor(
            [&] {
                Poll();
                return pred();
            },
            ms);
    }
    bool WaitForText(const std::string& text) {
        return WaitUntil([&] { return received.size() >= text.size(); });
    }
    bool WaitForEnd() {
        return WaitUntil([&] { return ended; });
    }

    std::string received;
    bool ended = false;

private:
    int fd_ = -1;
    bool connected_ = false;
};

// How a command spends its time: at once, in a progress window's event
// processing, or in a box's own event loop.
enum class Nested { None, Progress, Box };

void RunNested(Nested kind, int ms) {
    if (kind == Nested::Progress) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } else if (kind == Nested::Box) {
        NestedLoop(ms);
    }
}

// What the first client does while its first command runs.
enum class Peer { Stays, HalfCloses, Closes, Resets, SecondArrives, LeavesAndSecondArrives };

const char* Name(Peer p) {
    switch (p) {
        case Peer::Stays: return "stays";
        case Peer::HalfCloses: return "half-closes";
        case Peer::Closes: return "closes";
        case Peer::Resets: return "resets";
        case Peer::SecondArrives: return "second arrives";
        case Peer::LeavesAndSecondArrives: return "leaves, second arrives";
    }
    return "?";
}

// Every command kind against every kind of peer: no crash, each line answered
// once, in order, on its own connection, and nothing on another.
TEST(CommandServerSessions, EveryPeerGetsItsOwnRepliesWhateverTheCommandDoes) {
    for (Nested nested : {Nested::None, Nested::Progress, Nested::Box}) {
        for (Peer peer : {Peer::Stays, Peer::HalfCloses, Peer::Closes, Peer::Resets, Peer::SecondArrives,
                          Peer::LeavesAndSecondArrives}) {
            SCOPED_TRACE(std::string("nested ") + std::to_string(int(nested)) + ", peer " + Name(peer));
            std::unique_ptr<RawClient> first, second;
            Fixture f;
            f.extra = [&](const std::string& line, std::string* reply) {
                *reply = line + " done";
                if (line != "cmd") return;
                switch (peer) {
                    case Peer::Stays: break;
                    case Peer::HalfCloses: first->HalfClose(); break;
                    case Peer::Closes: first->Close(); break;
                    case Peer::Resets: first->Reset(); break;
                    case Peer::SecondArrives: second = std::make_unique<RawClient>(f.port); break;
                    case Peer::LeavesAndSecondArrives:
                        first->Close();
                        RunNested(nested, 100);
                        second = std::make_unique<RawClient>(f.port);
                        second->Send("sizeinfo\n");
                        break;
                }
                RunNested(nested, 300);
            };
            ASSERT_TRUE(f.Start());
            first = std::make_unique<RawClient>(f.port);
            ASSERT_TRUE(first->WaitForText(kGreeting));
            ASSERT_TRUE(first->Send("cmd\nsizeinfo\n"));
            const std::string replies = kGreeting + "cmd done\n\rsizeinfo done\n\r";
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f.ran.empty(); }, 20000));

            switch (peer) {
                case Peer::Stays:
                    ASSERT_TRUE(first->WaitForText(replies));
                    EXPECT_EQ(first->received, replies);
                    EXPECT_EQ(f.ran, (std::vector<std::string>{"cmd", "sizeinfo"}));
                    EXPECT_TRUE(f.server->HasClient());
                    break;
                case Peer::HalfCloses:
                    // Every line sent before the end runs and is answered, then the session ends.
                    ASSERT_TRUE(first->WaitForEnd());
                    EXPECT_EQ(first->received, replies);
                    EXPECT_EQ(f.ran, (std::vector<std::string>{"cmd", "sizeinfo"}));
                    break;
                case Peer::Closes:
                case Peer::Resets:
                    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.server->HasClient(); }, 20000));
                    EXPECT_EQ(f.ran.at(0), "cmd");
                    EXPECT_LE(f.ran.size(), 2u);
                    break;
                case Peer::SecondArrives:
                    ASSERT_TRUE(second->WaitForEnd());
                    EXPECT_EQ(second->received, kRefusal);
                    ASSERT_TRUE(first->WaitForText(replies));
                    EXPECT_EQ(first->received, replies);
                    break;
                case Peer::LeavesAndSecondArrives: {
                    // The newcomer is served, and gets none of the first client's replies.
                    const std::string own = kGreeting + "sizeinfo done\n\r";
                    ASSERT_TRUE(second->WaitForText(own));
                    EXPECT_EQ(second->received, own);
                    EXPECT_EQ(f.ran.front(), "cmd");
                    EXPECT_EQ(f.ran.back(), "sizeinfo");
                    break;
                }
            }
            // The server is still there and serves the next client.
            first.reset();
            second.reset();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f.server->HasClient(); }, 20000));
            RawClient next(f.port);
            ASSERT_TRUE(next.Send("help\n"));
            ASSERT_TRUE(next.WaitForText(kGreeting + "the help\n\r"));
            EXPECT_EQ(next.received, kGreeting + "the help\n\r");
        }
    }
}

// A client that left, at once followed by the next one: the next one is
// greeted, not refused by the old session.
TEST(CommandServerSessions, AnImmediateReconnectIsServed) {
    Fixture f;
    ASSERT_TRUE(f.Start());
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        {
            RawClient a(f.port);
            ASSERT_TRUE(a.WaitForText(kGreeting));
            if (i % 2) {
                ASSERT_TRUE(a.Send("sizeinfo\n"));
            }
        }
        RawClient b(f.port);
        ASSERT_TRUE(b.Send("help\n"));
        ASSERT_TRUE(b.WaitForText(kGreeting + "the help\n\r"));
        EXPECT_EQ(b.received, kGreeting + "the help\n\r");
    }
}

// A client that sends and does not read: the replies waiting in the program
// stay bounded, the rest of its lines wait in the kernel, and every reply
// arrives once it reads.
TEST(CommandServerSessions, AClientThatDoesNotReadIsNotReadEither) {
    constexpr std::size_t kReply = 2000, kLines = 30000;
    Fixture f;
    f.extra = [](const std::string&, std::string* reply) { reply->assign(kReply - 2, 'r'); };
    ASSERT_TRUE(f.Start());
    RawClient c(f.port, 32 * 1024);
    std::string lines;
    for (std::size_t i = 0; i < kLines; ++i) lines += "x\n";
    std::size_t sent = 0;
    QElapsedTimer clock;
    clock.start();
    // Two seconds for the server to queue what it would; with the bound it
    // stops long before.
    while (clock.elapsed() < 2000 && f.ran.size() < kLines) {
        sent += c.SendSome(lines.substr(sent));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // What the kernel holds (the two socket buffers) comes on top of the bound.
    EXPECT_LE(f.ran.size() * kReply, remote::CommandServer::kMaxUnsent + 8 * 1024 * 1024);
    EXPECT_LT(f.ran.size(), kLines);
    ASSERT_TRUE(c.Send(lines.substr(sent)));
    ASSERT_TRUE(c.WaitUntil([&] { return c.received.size() >= kGreeting.size() + kLines * kReply; }, 60000));
    EXPECT_EQ(c.received.size(), kGreeting.size() + kLines * kReply);
    EXPECT_EQ(f.ran.size(), kLines);
}

// However the bytes arrive, a line beyond the cap is refused, after the lines
// before it were answered.
TEST(CommandServerSessions, AnOverlongLineIsRefusedHoweverItArrives) {
    const std::string overlong(remote::kMaxLineLength + 1, 'a');
    const std::string at_limit(remote::kMaxLineLength, 'b');
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> ran;
        bool refused;
    } cases[] = {
        {"with its LF in one piece", {"help\n" + overlong + "\nhelp\n"}, {"help"}, true},
        {"LF apart", {"help\n" + overlong, "\nhelp\n"}, {"help"}, true},
        {"without LF", {"help\n" + overlong}, {"help"}, true},
        {"at the limit", {at_limit + "\n"}, {at_limit}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ASSERT_TRUE(f.Start());
        RawClient client(f.port);
        for (const std::string& piece : c.pieces) {
            ASSERT_TRUE(client.Send(piece));
            QTest::qWait(20);
        }
        if (c.refused) {
            ASSERT_TRUE(client.WaitForEnd());
            EXPECT_EQ(client.received, kGreeting + "the help\n\rError: line too long\n\r");
        } else {
            ASSERT_TRUE(client.WaitForText(kGreeting + "\n\r"));
        }
        EXPECT_EQ(f.ran, c.ran);
    }
}

TEST(CommandServer, GreetsAnswersEachLineAndEndsOnExactSessionWords) {
    Fixture f;
    ASSERT_TRUE(f.Start());
    Client c(f.port);
    ASSERT_TRUE(c.WaitFor(kGreeting.size()));
    EXPECT_EQ(c.Take(), kGreeting);

    c.Send("help\n");
    ASSERT_TRUE(c.WaitFor(10));
    EXPECT_EQ(c.Take(), "the help\n\r");
    c.Send("fail\n\nQuit\n");
    const std::string want = "Error: it failed\n\r\n\r\n\r";
    ASSERT_TRUE(c.WaitFor(want.size()));
    EXPECT_EQ(c.Take(), want);
    EXPECT_EQ(f.ran, (std::vector<std::string>{"help", "fail", "", "Quit"}));

    c.Send("exit now\nhelp\n");
    ASSERT_TRUE(c.WaitForDisconnect());
    EXPECT_EQ(c.received, "");
    EXPECT_EQ(f.ran.size(), 4u);  // the line after exit was dropped with the buffer
    EXPECT_TRUE(f.server->Listening());
}

TEST(CommandServer, ASecondClientIsRefusedAndTheNextOneAfterTheFirstLeftIsGreeted) {
    Fixture f;
    ASSERT_TRUE(f.Start());
    Client first(f.port);
    ASSERT_TRUE(first.WaitFor(kGreeting.size()));
    Client second(f.port);
    ASSERT_TRUE(second.WaitForDisconnect());
    EXPECT_EQ(second.received,
              "The Vuma! instance you are trying to connect is being already controlled from 127.0.0.1.  Please try "
              "again later.\n\r");

    first.Take();
    first.Send("help\n");
    ASSERT_TRUE(first.WaitFor(10));
    EXPECT_EQ(first.Take(), "the help\n\r");

    first.socket.disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.server->HasClient(); }, 5000));
    Client third(f.port);
    ASSERT_TRUE(third.WaitFor(kGreeting.size()));
    EXPECT_EQ(third.received, kGreeting);
}

TEST(CommandServer, LinesSplitOverPacketsRunOnceAndLinesOfOnePacketRunInOrder) {
    Fixture f;
    ASSERT_TRUE(f.Start());
    Client c(f.port);
    ASSERT_TRUE(c.WaitFor(kGreeting.size()));
    c.Take();
    c.Send("zoo");
    QTest::qWait(50);
    EXPECT_TRUE(f.ran.empty());
    c.Send("m_in 2\r\na\nb\n");
    ASSERT_TRUE(c.WaitFor(6));
    EXPECT_EQ(f.ran, (std::vector<std::string>{"zoom_in 2\r", "a", "b"}));
}

TEST(CommandServer, ALineSentDuringALongCommandIsAnsweredAfterIt) {
    Fixture f;
    f.extra = [](const std::string& line, std::string* reply) {
        if (line == "long") {
            NestedLoop(300);
            *reply = "long done";
        }
    };
    ASSERT_TRUE(f.Start());
    Client c(f.port);
    ASSERT_TRUE(c.WaitFor(kGreeting.size()));
    c.Take();
    c.Send("long\n");
    QTimer::singleShot(100, [&] { c.Send("help\n"); });
    const std::string want = "long done\n\rthe help\n\r";
    ASSERT_TRUE(c.WaitFor(want.size()));
    EXPECT_EQ(c.received, want);
    EXPECT_EQ(f.ran, (std::vector<std::string>{"long", "help"}));
}

TEST(CommandServer, StoppingOrLeavingDuringACommandEndsTheConnectionSafely) {
    {
        Fixture f;
        f.extra = [&f](const std::string& line, std::string*) {
            if (line == "stop") f.server->Stop();  // the server box unticked while a command runs
        };
        ASSERT_TRUE(f.Start());
        Client c(f.port);
        ASSERT_TRUE(c.WaitFor(kGreeting.size()));
        c.Send("stop\nhelp\n");
        ASSERT_TRUE(c.WaitForDisconnect());
        EXPECT_FALSE(f.server->Listening());
        EXPECT_EQ(f.ran, (std::vector<std::string>{"stop"}));
    }
    {
        Fixture f;
        Client* leaving = nullptr;
        f.extra = [&leaving](const std::string& line, std::string*) {
            if (line != "long") return;
            leaving->socket.abort();
            NestedLoop(200);
        };
        ASSERT_TRUE(f.Start());
        auto c = std::make_unique<Client>(f.port);
        leaving = c.get();
        ASSERT_TRUE(c->WaitFor(kGreeting.size()));
        c->Send("long\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.ran.empty() && !f.server->HasClient(); }, 5000));
        QTest::qWait(300);
        Client next(f.port);
        ASSERT_TRUE(next.WaitFor(kGreeting.size()));
    }
}

TEST(CommandServer, AnOverlongLineIsRefusedAndTheClientDropped) {
    Fixture f;
    ASSERT_TRUE(f.Start());
    Client c(f.port);
    ASSERT_TRUE(c.WaitFor(kGreeting.size()));
    c.Take();
    c.Send(std::string(64 * 1024 + 10, 'a'));
    ASSERT_TRUE(c.WaitForDisconnect());
    EXPECT_EQ(c.received, "Error: line too long\n\r");
    EXPECT_TRUE(f.ran.empty());
    EXPECT_TRUE(f.server->Listening());
}

TEST(CommandServer, APortInUseIsReportedAndBadPortsDoNothing) {
    Fixture a, b;
    b.port = a.port;
    ASSERT_TRUE(a.Start());
    EXPECT_FALSE(b.Start());
    ASSERT_EQ(b.errors.size(), 1u);
    EXPECT_EQ(b.errors[0].rfind(
                  "Error opening socket for listening.  Probably the port is already in use by another application.\n"
                  "Reason given by the operation system:\nAddressInUseError",
                  0),
              0u)
        << b.errors[0];
    for (int port : {0, -1, 65536}) {
        EXPECT_FALSE(b.server->Start(port));
        EXPECT_FALSE(b.server->Listening());
    }
    EXPECT_EQ(b.errors.size(), 1u);
}

// The program may delete the server inside a command ("close"). When the
// command then fails so that not even its error reply can be made (the text
// needs memory), the failure leaves the line's run: the server must not touch
// itself on the way out.
TEST(CommandServer, ACommandThatDeletesTheServerAndThenFailsLeavesTheServerAlone) {
    Fixture f;
    f.extra = [&f](const std::string& line, std::string*) {
        if (line != "die") return;
        f.server.reset();
        const std::runtime_error error(std::string(4096, 'x'));
        testing_support::FailAllocations(4096);  // "Error: " + the text
        throw error;
    };
    ASSERT_TRUE(f.Start());
    Client c(f.port);
    ASSERT_TRUE(c.WaitFor(kGreeting.size()));
    c.Send("die\n");
    ASSERT_TRUE(c.WaitForDisconnect());
    testing_support::StopFailingAllocations();
    EXPECT_EQ(testing_support::FailedAllocations(), 1u);
    EXPECT_EQ(f.ran, (std::vector<std::string>{"die"}));
    EXPECT_TRUE(f.errors.empty());
}

TEST(CommandServer, TheReplyToTheLastCommandLeavesBeforeTheServerGoes) {
    Fixture f;
    bool closed = false;
    f.extra = [&closed](const std::string& line, std::string*) { closed = closed || line == "close"; };
    ASSERT_TRUE(f.Start());
    Client c(f.port);
    ASSERT_TRUE(c.WaitFor(kGreeting.size()));
    c.Take();
    c.Send("close\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    f.server.reset();  // the program ends right after the command
    ASSERT_TRUE(c.WaitFor(2));
    EXPECT_EQ(c.received, "\n\r");
}

// A client that reads up to LF CR, as the README tells, gets the whole help
// as one reply and the next line's reply after it.
TEST(CommandServer, TheHelpIsOneReplyForAClientThatReadsUpToLfCr) {
    const std::string help = shell::BuildHelpText(shell::ProfilerHelpSection(), shell::PenetrameterHelpSection());
    remote::CommandServer server(
        [&](const std::string& line, std::string* reply) {
            if (line == "help") *reply = help;
            if (line == "sizeinfo") *reply = "X:3, Y:2, Mem:0.0Mb";
        },
        nullptr);
    const int port = FreePort();
    ASSERT_TRUE(server.Start(port));
    Client c(port);
    ASSERT_TRUE(c.WaitFor(kGreeting.size()));
    c.Send("help\nsizeinfo\n");
    ASSERT_TRUE(c.WaitForText("Mem:0.0Mb\n\r"));
    std::vector<std::string> replies;
    for (std::size_t start = 0, end; (end = c.received.find("\n\r", start)) != std::string::npos; start = end + 2)
        replies.push_back(c.received.substr(start, end - start));
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0] + "\n\r", kGreeting);
    // The help's words and blank lines in their order, each line ended by LF alone.
    std::string want = help;
    std::erase(want, '\r');
    want.pop_back();
    EXPECT_EQ(replies[1], want);
    EXPECT_EQ(replies[1].find('\r'), std::string::npos);
    EXPECT_EQ(replies[2], "X:3, Y:2, Mem:0.0Mb");
}

// A settings folder that fails every write, met by every line: the replies
// come at once, and the one box about it waits for nobody.
TEST(CommandServer, AFailingSettingsStoreHoldsUpNoReply) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir.file("file"), "");
    ::setenv(platform::kSettingsFileVariable, dir.file("file/Quabe/VM").c_str(), 1);
    Registrator settings(kAppRegistryKeyPath);
    ::unsetenv(platform::kSettingsFileVariable);
    platform::InstallQtDialogService();
    remote::CommandServer server(
        [&](const std::string& line, std::string* reply) {
            settings.StoreStrings({{"load_history0", line}});
            *reply = "stored";
        },
        nullptr);
    const int port = FreePort();
    ASSERT_TRUE(server.Start(port));
    Client c(port);
    ASSERT_TRUE(c.WaitFor(kGreeting.size()));
    c.Take();
    // A box that waited would hold the first reply for good.
    for (int i = 0; i < 5; ++i) {
        c.Send("load a" + std::to_string(i) + ".tif\n");
        ASSERT_TRUE(c.WaitForText("stored\n\r"));
        c.Take();
    }
    std::vector<QMessageBox*> boxes;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            boxes.clear();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
            return !boxes.empty();
        },
        5000));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text().toStdString(), "The settings file\n\n" + dir.file("file/Quabe/VM") +
                                                  "\n\ncould not be written: Not a directory.\n\nSettings are "
                                                  "not kept until the cause is mended.");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    delete boxes[0];
    platform::SetDialogService(nullptr);
}

}  // namespace
