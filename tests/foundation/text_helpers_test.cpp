/*
 * Tests two text helpers: one cuts the first token off a command line, the other turns the user's
 * decimal separator into a point. The splitter hands back the remaining text, so calling it again
 * on that text walks through the line. The separator is a process-wide setting, which its test
 * changes and puts back.
 */
#include "foundation/text_helpers.h"

#include <gtest/gtest.h>

#include "platform/ui_locale.h"

namespace {

TEST(SplitFirstToken, TokensAndRests) {
    struct Case {
        const char* line;
        const char* token;
        const char* rest;
    };
    // Both ends of the line are trimmed, then exactly one separating blank is consumed, so "a   b"
    // leaves two blanks before b. After a closing quote no blank is consumed.
    const Case cases[] = {
        {"  load  \"C:/my images/a.tif\"  ", "load", " \"C:/my images/a.tif\""},
        {" \"C:/my images/a.tif\"", "C:/my images/a.tif", ""},
        {"\"a b\" c d", "a b", " c d"},
        {"zoom", "zoom", ""},
        {"\t zoom \r\n", "zoom", ""},
        {"", "", ""},
        {"   ", "", ""},
        {"\"unterminated text", "", "unterminated text"},
        {"\"\" more", "", "\" more"},
        {"\"\"", "", "\""},
        {"set\tvalue 3", "set\tvalue", "3"},  // only the blank separates
        {"a   b", "a", "  b"},
        {"\xC3\xA9t\xC3\xA9 x", "\xC3\xA9t\xC3\xA9", "x"},  // bytes above 127 are not trimmed
        {"x\xA0", "x\xA0", ""},
    };
    for (const Case& c : cases) {
        // A non-empty start value shows that the rest is overwritten even when nothing remains.
        std::string rest = "stale";
        EXPECT_EQ(SplitFirstToken(c.line, &rest), c.token) << '[' << c.line << ']';
        EXPECT_EQ(rest, c.rest) << '[' << c.line << ']';
        EXPECT_EQ(SplitFirstToken(c.line, nullptr), c.token);
    }
}

TEST(SplitFirstToken, WalksACommandLine) {
    std::string rest;
    EXPECT_EQ(SplitFirstToken("  save_image_as \"out dir/x.tif\"  tiff ", &rest), "save_image_as");
    // The same string is input and output, so the token and the rest must be taken before it is
    // overwritten.
    EXPECT_EQ(SplitFirstToken(rest, &rest), "out dir/x.tif");
    EXPECT_EQ(rest, "  tiff");
    EXPECT_EQ(SplitFirstToken(rest, &rest), "tiff");
    EXPECT_EQ(rest, "");
    EXPECT_EQ(SplitFirstToken(rest, &rest), "");
}

TEST(DecimalSeparatorToPoint, FollowsTheUserSeparator) {
    struct Case {
        char separator;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {',', "1,25", "1.25"},
        {',', "1.25", "1.25"},
        {',', "-3,5 7,25", "-3.5 7.25"},
        {'.', "1,25", "1,25"},
        {'.', "1.25", "1.25"},
    };
    const char saved = platform::UiDecimalSeparator();
    for (const Case& c : cases) {
        platform::SetUiDecimalSeparator(c.separator);
        // A copy is needed because the helper edits its argument in place.
        std::string text = c.in;
        DecimalSeparatorToPoint(text);
        EXPECT_EQ(text, c.out) << c.separator << ' ' << c.in;
    }
    // EXPECT_EQ carries on after a failure, so this is reached; an ASSERT in the loop could return
    // early and leave the changed separator to later tests.
    platform::SetUiDecimalSeparator(saved);
}

}  // namespace
