/*
 * Runs display command words through shell::RunCommandRow against a fake that turns each view or
 * mapping request into a short string, then compares the strings and the returned flag with what
 * is expected. A test first sets the fake's zoom, sizes, offsets or black and white points, since
 * those are what the commands read back. The table test repeats under two locales, and the others
 * cover zoom limits, non-finite numbers, fitting, panning and relative lever shifts. Expected
 * strings must be built with the fake's own number format, or equal values would compare as
 * different.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/constants.h"
#include "shell/display_commands.h"

namespace {

// Coordinates left out of a command are expected to arrive at the operations as this value, not as
// 0, which is a valid position.
constexpr int U = UndefinedInt;

// Records what the commands ask; the display state is set by the tests.
struct FakeOps : shell::DisplayOperations {
    // Only Pan3D changes this; SetZoom just records, so a test that needs another zoom must assign
    // it.
    float zoom = 1.0f;
    int width = 800, height = 600, offset_x = 0, offset_y = 0;
    long long image_width = 0, image_height = 0;
    // When false, GetBlackWhite reports failure and leaves both outputs untouched.
    bool edits_valid = true;
    int black = 0, white = 65535;
    std::vector<std::string> calls;

    void Call(const std::string& s) { calls.push_back(s); }
    // Ten significant digits print any 32-bit int in full, such as -2147483648. A float that is
    // not exact in binary shows its error (0.1f gives 0.1000000015), so table rows use exact
    // values such as 2.5 or 1.25.
    static std::string N(double v) {
        char b[64];
        std::snprintf(b, sizeof b, "%.10g", v);
        // snprintf follows the current locale and writes 2,5 under a comma locale, which would not
        // match the expected 2.5.
        for (char* p = b; *p; ++p)
            if (*p == ',') *p = '.';
        return b;
    }

    float DisplayZoom() const override { return zoom; }
    int DisplayWidth() const override { return width; }
    int DisplayHeight() const override { return height; }
    int DisplayOffsetX() const override { return offset_x; }
    int DisplayOffsetY() const override { return offset_y; }
    long long ViewedImageWidth() const override { return image_width; }
    long long ViewedImageHeight() const override { return image_height; }
    void SetZoom(float z, int x, int y) override { Call("zoom " + N(z) + " " + N(x) + " " + N(y)); }
    void Pan(int dx, int dy) override { Call("pan " + N(dx) + " " + N(dy)); }
    // Applies the factor to the stored zoom, as a real view would, so that a zoom request made
    // afterwards can be checked: 2.0 with factor 0.5 leaves 1.0.
    void Pan3D(int dx, int dy, float f) override {
        Call("pan3d " + N(dx) + " " + N(dy) + " " + N(f));
        zoom *= f;
    }
    void ResetLevers() override { Call("reset"); }
    void OptimizeFull() override { Call("full"); }
    void OptimizeView() override { Call("view"); }
    void OptimizeWindow(int a, int b, int c, int d) override {
        Call("win " + N(a) + " " + N(b) + " " + N(c) + " " + N(d));
    }
    void SetBlackWhiteGamma(int b, int w, float g) override { Call("bwg " + N(b) + " " + N(w) + " " + N(g)); }
    void SetBlackPoint(int v) override { Call("black " + N(v)); }
    void SetWhitePoint(int v) override { Call("white " + N(v)); }
    void SetGamma(float v) override { Call("gamma " + N(v)); }
    void SetBlackWhite(int b, int w) override { Call("bw " + N(b) + " " + N(w)); }
    bool GetBlackWhite(int* b, int* w) const override {
        if (!edits_valid) return false;
        *b = black;
        *w = white;
        return true;
    }
    void SetNegativeRepresentation(bool on) override { Call(on ? "negative on" : "negative off"); }
    void SetLatitudeWarning(bool on) override { Call(on ? "latitude on" : "latitude off"); }
};

const std::string kU = FakeOps::N(U);

// The calls are the complete ordered list, so an empty list asserts that no operation was
// requested, whatever the result flag says.
struct Case {
    const char* word;
    const char* args;
    bool result;
    std::vector<std::string> calls;
};

// Runs under the C locale and a ',' locale: numbers always read with '.'.
class DisplayCommands : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // setlocale returns null for a locale that is not installed; skipping here keeps the test
        // body from running under the wrong locale and passing without proof.
        if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    // The locale belongs to the whole process, so it is put back for the tests that run next.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(DisplayCommands, ArgumentsDefaultsAndResults) {
    // A missing or unreadable number takes its default, so zoom_to with "abc" asks for zoom 1. A
    // rectangle with fewer than four numbers is dropped whole: "1 2 3" gives four undefined
    // values, not three numbers and a gap. A goto without both coordinates succeeds but moves
    // nothing, while a pan by 0 0 reports false.
    const Case cases[] = {
        {"zoom_to", "", true, {"zoom 1 " + kU + " " + kU}},
        {"zoom_to", "abc", true, {"zoom 1 " + kU + " " + kU}},
        {"zoom_to", "2.5 10 20", true, {"zoom 2.5 10 20"}},
        {"zoom_to", "0.5 7", true, {"zoom 0.5 7 " + kU}},
        {"pan", "", false, {}},
        {"pan", "0 0", false, {}},
        {"pan", "5 -3", true, {"pan 5 -3"}},
        {"pan", "99999999999 0", true, {"pan 2147483647 0"}},  // saturated, not wrapped
        {"pan3d", "0 0 1", false, {}},
        {"pan3d", "", false, {}},
        {"pan3d", "0 0 0.5", true, {"pan3d 0 0 0.5", "zoom 1 " + kU + " " + kU}},
        {"goto", "10", true, {}},
        {"goto", "", true, {}},
        {"optimize_win", "1 2 3", true, {"win " + kU + " " + kU + " " + kU + " " + kU}},
        {"optimize_win", "", true, {"win " + kU + " " + kU + " " + kU + " " + kU}},
        {"optimize_win", "200 150 100 50", true, {"win 200 150 100 50"}},
        {"optimize_win", "0 0 2147483647 2147483647", true, {"win 0 0 2147483647 2147483647"}},
        {"optimize_win", "0 0 99999999999 -99999999999", true, {"win 0 0 2147483647 -2147483648"}},
        {"reset_levers", "", true, {"reset"}},
        {"optimize_full", "", true, {"full"}},
        {"optimize_view", "", true, {"view"}},
        {"set_black_white_gamma", "", true, {"bwg 0 65535 1"}},
        {"set_black_white_gamma", "40000 1000 1.25", true, {"bwg 40000 1000 1.25"}},
        {"set_black_point", "", true, {"black 0"}},
        {"set_white_point", "", true, {"white 65535"}},
        {"set_white_point", "70000", true, {"white 70000"}},
        {"set_gamma", "", true, {"gamma 1"}},
        {"set_gamma", "1.5", true, {"gamma 1.5"}},
        {"set_negative_representation", "on", true, {"negative on"}},
        {"set_latitude_warning", "false", true, {"latitude off"}},
        {"fittoview", "", true, {}},  // empty image: nothing
        {"no_such_word", "", false, {}},
    };
    for (const Case& c : cases) {
        FakeOps ops;
        // pan3d starts at 2 so that the zoom request after factor 0.5 must carry 1. The
        // std::string makes this a comparison of text; two const char pointers would compare
        // addresses.
        ops.zoom = c.word == std::string("pan3d") ? 2.0f : 1.0f;
        EXPECT_EQ(shell::RunCommandRow(c.word, c.args, {.display = &ops}), c.result) << c.word << " " << c.args;
        EXPECT_EQ(ops.calls, c.calls) << c.word << " " << c.args;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, DisplayCommands, ::testing::Values("C", "de_DE.UTF-8"));

TEST(DisplayCommandsZoom, ZoomInStopsAt64AndZoomOutHasNoFloor) {
    FakeOps ops;
    // Already at the limit, so the command reports false and requests nothing.
    ops.zoom = 64.0f;
    EXPECT_FALSE(shell::RunCommandRow("zoom_in", "", {.display = &ops}));
    EXPECT_TRUE(ops.calls.empty());
    ops.zoom = 50.0f;
    EXPECT_TRUE(shell::RunCommandRow("zoom_in", "3 4", {.display = &ops}));
    EXPECT_EQ(ops.calls, std::vector<std::string>{"zoom 64 3 4"});  // exactly 64, not 70.7
    ops.calls.clear();
    ops.zoom = 2.0f;
    EXPECT_TRUE(shell::RunCommandRow("zoom_in", "", {.display = &ops}));
    // The expected value is computed in double and narrowed to float once, because rounding at
    // another step could change the last digits that N prints.
    EXPECT_EQ(ops.calls[0], "zoom " + FakeOps::N(float(2.0 * std::sqrt(2.0))) + " " + kU + " " + kU);
    ops.calls.clear();
    // The result, about 7.07e-31, is still far above the smallest normal float, so the division
    // loses no precision here.
    ops.zoom = 1e-30f;
    EXPECT_TRUE(shell::RunCommandRow("zoom_out", "", {.display = &ops}));
    EXPECT_EQ(ops.calls[0], "zoom " + FakeOps::N(float(double(1e-30f) / std::sqrt(2.0))) + " " + kU + " " + kU);
}

TEST(DisplayCommandsZoom, ZoomToRefusesFactorsNotAboveZero) {
    // 1e39 exceeds the float range of about 3.4e38 and so counts as infinite. NaN is listed
    // because it compares false with everything and would pass a plain "not above zero" test
    // written as z <= 0.
    for (const char* args : {"0", "-1", "nan", "-0.0", "inf", "INF 3 4", "1e39", "-nan"}) {
        FakeOps ops;
        try {
            shell::RunCommandRow("zoom_to", args, {.display = &ops});
            // Reached only when nothing was thrown; an exception of another type is not caught
            // below and fails the test by itself.
            ADD_FAILURE() << args << " did not fail";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid zoom factor specified.");
        }
        EXPECT_TRUE(ops.calls.empty()) << args;
    }
}

// Words without an error text of their own leave the view and the mapping as
// they are for an infinite or NaN number, and say that nothing was done.
TEST(DisplayCommandsNonFinite, LeaveTheStateUnchanged) {
    const struct {
        const char* word;
        const char* args;
    } cases[] = {
        {"set_gamma", "-inf"},         {"set_gamma", "nan"},          {"set_gamma", "1e39"},
        {"pan3d", "1 1 nan"},          {"pan3d", "0 0 inf"},          {"pan3d", "5 0 -inf"},
        {"set_black_white_gamma", "65535 0 nan"}, {"set_black_white_gamma", "0 100 inf"},
    };
    for (const auto& c : cases) {
        FakeOps ops;
        // The false result is the only sign of the refusal, as no exception is expected. In "5 0
        // -inf" the valid shift of 5 must be dropped together with the bad factor.
        EXPECT_FALSE(shell::RunCommandRow(c.word, c.args, {.display = &ops})) << c.word << " " << c.args;
        EXPECT_TRUE(ops.calls.empty()) << c.word << " " << c.args;
    }
    // An infinite fraction leaves its point, like NaN; the other point still moves.
    FakeOps rel;
    // The range is 3000 - 1000 = 2000, so -0.5 moves white to 2000 below, and 0.5 moves black to
    // 2000 in the second command.
    rel.black = 1000;
    rel.white = 3000;
    EXPECT_TRUE(shell::RunCommandRow("set_black_white_rel", "inf -0.5", {.display = &rel}));
    EXPECT_EQ(rel.calls, std::vector<std::string>{"bw 1000 2000"});
    rel.calls.clear();
    EXPECT_TRUE(shell::RunCommandRow("set_black_white_rel", "0.5 -inf", {.display = &rel}));
    EXPECT_EQ(rel.calls, std::vector<std::string>{"bw 2000 3000"});
}

TEST(DisplayCommandsZoom, FitToViewTakesTheSmallerQuotientWithMarginAndSizePlusOne) {
    FakeOps ops;
    // The margin takes 10 off each display side. The smaller quotient must win: at 0.4 the height
    // would need 1600 * 0.4 = 640 where 400 are available.
    ops.width = 810;
    ops.height = 410;
    ops.image_width = 1999;   // zx = 800 / 2000 = 0.4
    ops.image_height = 1599;  // zy = 400 / 1600 = 0.25
    EXPECT_TRUE(shell::RunCommandRow("fittoview", "", {.display = &ops}));
    EXPECT_EQ(ops.calls, std::vector<std::string>{"zoom 0.25 " + kU + " " + kU});
}

TEST(DisplayCommandsPan, GotoBringsThePointToTheCorner) {
    FakeOps ops;
    // The point is scaled by the zoom and the current offset subtracted. For y, 7 * 2.5 + 20 =
    // 37.5 becomes 37, where rounding to nearest would give 38.
    ops.zoom = 2.5f;
    ops.offset_x = 100;
    ops.offset_y = -20;
    EXPECT_TRUE(shell::RunCommandRow("goto", "41 7", {.display = &ops}));
    EXPECT_EQ(ops.calls, std::vector<std::string>{"pan 2 37"});  // 102.5 - 100 truncated, 17.5 + 20
}

TEST(DisplayCommandsLevers, RelativeShiftsRoundHalfUpAndClamp) {
    // Each fraction is multiplied by white minus black and added to its own point, both using the
    // range from before the command. With 1000 and 3000, "-0.1 0.1" gives 1000 - 200 = 800 and
    // 3000 + 200 = 3200. Results are limited to 0..65535, and missing fractions shift nothing but
    // still set the points.
    struct RelCase {
        int black, white;
        const char* args;
        std::string expect;
    } cases[] = {
        {1000, 3000, "-0.1 0.1", "bw 800 3200"},
        {1000, 3000, "0.5 0.5", "bw 2000 4000"},
        {500, 500, "3 -2", "bw 503 498"},        // equal points: the range counts as 1
        {3000, 1000, "0.25 0", "bw 2500 1000"},   // inverted: the range is negative
        {1000, 3000, "-0.00025 0", "bw 1000 3000"},  // -0.5 rounds up to 0
        {1000, 3000, "-1 100", "bw 0 65535"},
        {1000, 3000, "-1e30 1e30", "bw 0 65535"},  // clamped before it becomes an int
        {1000, 3000, "nan 0.1", "bw 1000 3200"},   // NaN leaves its point
        {1000, 3000, "", "bw 1000 3000"},
    };
    for (const RelCase& c : cases) {
        FakeOps ops;
        ops.black = c.black;
        ops.white = c.white;
        EXPECT_TRUE(shell::RunCommandRow("set_black_white_rel", c.args, {.display = &ops}));
        // Stops before the index below when no call was recorded.
        ASSERT_EQ(ops.calls.size(), 1u) << c.args;
        EXPECT_EQ(ops.calls[0], c.expect) << c.args;
    }
    FakeOps invalid;
    // With no points to shift from, the command still reports success but sets nothing.
    invalid.edits_valid = false;
    EXPECT_TRUE(shell::RunCommandRow("set_black_white_rel", "0.1 0.1", {.display = &invalid}));
    EXPECT_TRUE(invalid.calls.empty());
}

TEST(DisplayCommandsLevers, OnOffWordsAreChecked) {
    FakeOps ops;
    EXPECT_THROW(shell::RunCommandRow("set_negative_representation", "maybe", {.display = &ops}), std::invalid_argument);
    // A missing word is an error here, unlike a missing number, which falls back to a default.
    EXPECT_THROW(shell::RunCommandRow("set_latitude_warning", "", {.display = &ops}), std::invalid_argument);
    EXPECT_TRUE(ops.calls.empty());
}

}  // namespace
