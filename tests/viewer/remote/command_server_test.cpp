// The command server over loopback: greeting, replies in order, one
// controlling client, session words, the line cap, and commands that run
// nested event loops while the client keeps talking.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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

}  // namespace
