// The line protocol of the remote shell without sockets: cutting, session
// words, replies.
#include <gtest/gtest.h>

#include <algorithm>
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

// The cap does not depend on how the text is cut: a line over it is refused
// whether its LF comes with it, later, or byte by byte; lines before it stay.
TEST(RemoteLineBuffer, AnOverlongLineIsRefusedHoweverTheTextIsCut) {
    const std::string text = "a\n" + std::string(remote::kMaxLineLength + 1, 'x') + "\nb\n";
    for (std::size_t piece : {text.size(), remote::kMaxLineLength + 3, std::size_t(1000), std::size_t(1)}) {
        remote::LineBuffer buffer;
        bool accepted = true;
        for (std::size_t at = 0; at < text.size() && accepted; at += piece)
            accepted = buffer.Append(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_FALSE(accepted) << piece;
        EXPECT_TRUE(buffer.Overlong()) << piece;
        EXPECT_EQ(Lines(buffer), std::vector<std::string>{"a"}) << piece;
        EXPECT_FALSE(buffer.Append("c\n", 2));
        EXPECT_TRUE(Lines(buffer).empty());
    }
    remote::LineBuffer limit;
    const std::string longest(remote::kMaxLineLength, 'y');
    EXPECT_TRUE(limit.Append((longest + "\n" + longest + "\n").data(), 2 * longest.size() + 2));
    EXPECT_EQ(Lines(limit).size(), 2u);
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
