// The line protocol of the remote shell without sockets: cutting, session
// words, replies.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "viewer/remote/remote_lines.h"

namespace {

std::vector<std::string> Lines(remote::LineBuffer& buffer) {
    std::vector<std::string> out;
    std::string line;
    while (buffer.TakeLine(&line)) out.push_back(line);
    return out;
}

TEST(RemoteLineBuffer, CutsAtLineFeedsKeepsCarriageReturnsAndWaitsForTheRest) {
    remote::LineBuffer buffer;
    ASSERT_TRUE(buffer.Append("hel", 3));
    EXPECT_TRUE(Lines(buffer).empty());
    ASSERT_TRUE(buffer.Append("p\r\nzoom_in\n\nsize", 16));
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"help\r", "zoom_in", ""}));
    EXPECT_FALSE(buffer.Empty());
    ASSERT_TRUE(buffer.Append("info\n", 5));
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"sizeinfo"}));
    EXPECT_TRUE(buffer.Empty());
}

TEST(RemoteLineBuffer, RefusesAnUnfinishedLineBeyondTheCapButNotCompleteLines) {
    remote::LineBuffer buffer;
    const std::string limit(remote::kMaxLineLength, 'a');
    EXPECT_TRUE(buffer.Append(limit.data(), limit.size()));
    EXPECT_FALSE(buffer.Append("a", 1));

    remote::LineBuffer many;
    // Many short lines in one piece are fine, however much text they make.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "pan 1 1\n";
    EXPECT_TRUE(many.Append(text.data(), text.size()));
    EXPECT_EQ(Lines(many).size(), 20000u);
}

TEST(RemoteSessionWords, OnlyTheExactFirstWordEndsTheSession) {
    struct Case {
        const char* line;
        bool ends;
    } const cases[] = {
        {"quit", true},   {"exit", true},     {"quit now", true},  {"exit\r", true}, {"Quit", false},
        {"EXIT", false},  {"quitter", false}, {" quit", false},    {"", false},      {"help", false},
    };
    for (const Case& c : cases) EXPECT_EQ(remote::EndsSession(c.line), c.ends) << '"' << c.line << '"';
    EXPECT_EQ(remote::FirstWord(std::string(100, 'x') + " y").size(), 63u);
}

TEST(RemoteReplies, ReplyOrErrorLineForEachKindOfOutcome) {
    EXPECT_EQ(remote::ReplyTo("help", [](const std::string&, std::string* r) { *r = "text"; }), "text\n\r");
    EXPECT_EQ(remote::ReplyTo("", [](const std::string&, std::string*) {}), "\n\r");
    EXPECT_EQ(remote::ReplyTo("x", [](const std::string&, std::string*) { throw std::runtime_error("bad thing"); }),
              "Error: bad thing\n\r");
    EXPECT_EQ(remote::ReplyTo("x", [](const std::string&, std::string*) { throw std::runtime_error(""); }),
              "Error: one or more unknown errors were encountered during command execution.\n\r");
    EXPECT_EQ(remote::ReplyTo("x", [](const std::string&, std::string*) { throw 42; }),
              "Error: One or more unknown errors were encountered during command execution.\n\r");
}

}  // namespace
