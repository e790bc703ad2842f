// The line protocol of the remote shell without sockets: cutting, session
// words, replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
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

TEST(RemoteReplies, MultiLineRepliesEndTheirLinesWithLfAlone) {
    const struct {
        const char* text;
        const char* framed;
    } cases[] = {
        {"", "\n\r"},
        {"X:3, Y:2, Mem:0.0Mb", "X:3, Y:2, Mem:0.0Mb\n\r"},
        {"a\r\nb\r\n", "a\nb\n\r"},
        // Sections after blank lines, as the help text has them.
        {"\r\n# Top:\r\n#  x\r\n\r\n# Next:\r\n#   y\r\n", "\n# Top:\n#  x\n\n# Next:\n#   y\n\r"},
        {"a\n\rb", "a\nb\n\r"},
        {"a\n\r", "a\n\r"},
        {"a\n\n", "a\n\n\r"},
        {"a\rb\r", "a\rb\r\n\r"},  // a CR away from any LF stays
        {"\n\r\r\n\r", "\n\n\r"},
    };
    for (const auto& c : cases) EXPECT_EQ(remote::FrameReply(c.text), c.framed) << '"' << c.text << '"';
}

// Every text of up to eight LFs, CRs and letters: LF CR only at the end,
// and nothing but CRs and the last line's LF is lost.
TEST(RemoteReplies, NoFramedReplyHoldsLfCrBeforeItsEnd) {
    const char alphabet[] = {'a', '\r', '\n'};
    auto without_crs = [](std::string s) {
        std::erase(s, '\r');
        return s;
    };
    for (int length = 0; length <= 8; ++length) {
        int count = 1;
        for (int i = 0; i < length; ++i) count *= 3;
        for (int n = 0; n < count; ++n) {
            std::string text;
            for (int i = 0, k = n; i < length; ++i, k /= 3) text += alphabet[k % 3];
            const std::string framed = remote::FrameReply(text);
            ASSERT_GE(framed.size(), 2u);
            ASSERT_EQ(framed.find("\n\r"), framed.size() - 2) << '"' << text << '"';
            std::string kept = without_crs(text);
            if (!kept.empty() && kept.back() == '\n') kept.pop_back();
            ASSERT_EQ(without_crs(framed), kept + "\n") << '"' << text << '"';
        }
    }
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
    // Replies and error lines alike are framed.
    EXPECT_EQ(remote::ReplyTo("help", [](const std::string&, std::string* r) { *r = "\r\n# A:\r\n\r\n# B:\r\n"; }),
              "\n# A:\n\n# B:\n\r");
    EXPECT_EQ(remote::ReplyTo("x", [](const std::string&, std::string*) { throw std::runtime_error("one\r\ntwo\n"); }),
              "Error: one\ntwo\n\r");
}

// Running out of memory is named as such, never by the exception's own name.
TEST(RemoteReplies, OutOfMemoryIsNamed) {
    const std::string text = "Error: Memory allocation fault (probably low of memory)\n\r";
    EXPECT_EQ(remote::ReplyTo("x", [](const std::string&, std::string*) { throw std::bad_alloc(); }), text);
    EXPECT_EQ(remote::ReplyTo("x", [](const std::string&, std::string*) { throw std::bad_array_new_length(); }), text);
    EXPECT_EQ(remote::ReplyTo("x",
                              [](const std::string&, std::string*) {
                                  std::vector<double> v;
                                  v.reserve(v.max_size() + 1);
                              }),
              text);
}

}  // namespace
