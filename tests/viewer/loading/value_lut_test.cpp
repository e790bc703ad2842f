// Value LUT files: entry rules, the 65536 limit, comments and CRLF, whole
// long lines, a file without entries, unreadable files and read errors that
// leave the table alone; the transform and the menu states.
#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <streambuf>

#include "foundation/exceptions.h"
#include "support/test_support.h"
#include "viewer/loading/value_lut.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Checks how text becomes a table of 65536 values and how that table is applied to pixels.
// ReadAsciiLutEntries turns a usable line into one 16-bit entry; LoadAsciiLut stores the entries
// from index 0, repeats the last one to the end and clears linear. Marked and SameTable show
// whether a load that should change nothing did: the marked table holds i ^ 0x5a5a, so no entry
// equals its own index.
ValueLut Marked() {
    ValueLut lut;
    for (std::uint32_t i = 0; i < lut.table.size(); ++i) lut.table[i] = static_cast<unsigned short>(i ^ 0x5a5a);
    lut.linear = false;
    return lut;
}

bool SameTable(const ValueLut& a, const ValueLut& b) {
    for (std::uint32_t i = 0; i < a.table.size(); ++i)
        if (a.table[i] != b.table[i]) return false;
    // The flag counts as well, since a load could leave the values alone and still change linear.
    return a.linear == b.linear;
}

std::vector<std::uint16_t> Entries(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::uint16_t> entries;
    ReadAsciiLutEntries(in, entries);
    return entries;
}

// A stream whose source fails after the given bytes.
class FailingBuffer : public std::streambuf {
public:
    FailingBuffer(std::string text, std::size_t fail_after) : text_(std::move(text)), fail_after_(fail_after) {}

protected:
    // Hands out one byte per call, so the failure comes at an exact offset. The failure test
    // stands before the end test: with fail_after equal to the text length the source fails
    // instead of ending.
    int_type underflow() override {
        // The stream catches this exception and sets its bad bit, so to the reader it looks like
        // an early end of input unless it checks the stream's state.
        if (pos_ >= fail_after_) throw std::runtime_error("device error");
        if (pos_ >= text_.size()) return traits_type::eof();
        current_ = text_[pos_++];
        // The stream reads through these pointers after the call has returned, so the byte has to
        // live in a member and not in a local.
        setg(&current_, &current_, &current_ + 1);
        return traits_type::to_int_type(current_);
    }

private:
    std::string text_;
    std::size_t fail_after_;
    std::size_t pos_ = 0;
    char current_ = 0;
};

}  // namespace

// Three numbers give their mean rounded half up; with fewer, the first number is truncated. So "3
// x 9" stops at the x and yields 3. A value outside the range wraps: -2.7 becomes -2, then 65536 -
// 2 = 65534. Huge values first saturate at an integer limit, whose low 16 bits are 65535 at the
// top and 0 at the bottom.
TEST(ValueLutFile, EntryRulesOfOneLine) {
    struct Case {
        const char* line;
        std::vector<std::uint16_t> expected;
    } cases[] = {
        {"1 2 2", {2}},          // mean 1.67 rounded half up
        {"1 2 3", {2}},
        {"0 0 1.5", {1}},        // mean 0.5: half up
        {"7 9", {7}},            // second number ignored
        {"12.9", {12}},          // truncated
        {"-1", {65535}},         // low 16 bits
        {"-2.7", {65534}},       // truncated toward zero, then wrapped
        {"65537", {1}},
        {"1e30", {65535}},       // saturates before the wrap, no undefined conversion
        {"-1e30", {0}},
        {"nan", {}},             // skipped
        {"nan 1 2", {}},
        {"inf", {65535}},
        {"x 5", {}},             // no number at the start
        {"", {}},
        {"# 5", {}},
        {" # 5", {}},            // not a comment, and no number either
        {"3 x 9", {3}},
    };
    for (const Case& c : cases) EXPECT_EQ(Entries(std::string(c.line) + "\n"), c.expected) << c.line;
}

TEST(ValueLutFile, NumbersReadInCLocaleUnderCommaLocale) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not available";
    // In the C locale 12.9 / 3 = 4.3 rounds to 4; read with ',' as separator the first number
    // would stop at 12 and the line would give 12. The second line gives 1 either way.
    EXPECT_EQ(Entries("12.9 0 0\n1,5\n"), (std::vector<std::uint16_t>{4, 1}));
    // The locale holds for the whole process, so later tests would otherwise inherit the comma.
    std::setlocale(LC_ALL, "C");
}

TEST(ValueLutFile, CommentsCrLfAndLongLines) {
    // A 200-character line is one entry, not two.
    const std::string long_line = "300" + std::string(197, ' ');
    // The final 6 has no line end and must still count.
    EXPECT_EQ(Entries("# head\r\n5\r\n" + long_line + "\r\n6"), (std::vector<std::uint16_t>{5, 300, 6}));
    // The number starts after 140 blanks, so a reader that cut the line inside them would not find
    // 42 where it belongs.
    const std::string long_number_line = std::string(140, ' ') + "42";
    EXPECT_EQ(Entries(long_number_line + "\n"), (std::vector<std::uint16_t>{42}));
}

TEST(ValueLutFile, LoadFillsAfterLastEntryAndClearsLinear) {
    TempDir dir;
    WriteFile(dir.file("a.txt"), "# comment\n1 2 2\n7 9\n");
    ValueLut lut;
    // The count covers the two entry lines and leaves out the comment; entry 1 then fills the
    // table from index 2 on.
    EXPECT_EQ(LoadAsciiLut(&lut, dir.file("a.txt")), 2u);
    EXPECT_FALSE(lut.linear);
    EXPECT_EQ(lut.table[0], 2);
    EXPECT_EQ(lut.table[1], 7);
    EXPECT_EQ(lut.table[2], 7);
    EXPECT_EQ(lut.table[65535], 7);
}

TEST(ValueLutFile, OnlyFirst65536LinesAreUsed) {
    TempDir dir;
    std::string text;
    // Line i holds 65535 - i, so the last line used gives 0. The surplus lines hold 1, which would
    // show at index 0 if the index wrapped, or at index 65535 if the last entry were overwritten.
    for (int i = 0; i < 70000; ++i) text += std::to_string(i < 65536 ? 65535 - i : 1) + "\n";
    WriteFile(dir.file("big.txt"), text);
    ValueLut lut;
    EXPECT_EQ(LoadAsciiLut(&lut, dir.file("big.txt")), 65536u);
    EXPECT_EQ(lut.table[0], 65535);
    EXPECT_EQ(lut.table[65535], 0);
}

TEST(ValueLutFile, NothingChangesWithoutEntriesOrOnFailure) {
    TempDir dir;
    WriteFile(dir.file("comments.txt"), "# a\n# b\r\nno numbers\n\n");
    WriteFile(dir.file("empty.txt"), "");
    const ValueLut before = Marked();
    // A file without entries returns 0 and an unreadable one throws, but this one table goes
    // through all the attempts and must match the marked copy after each group.
    ValueLut lut = before;
    EXPECT_EQ(LoadAsciiLut(&lut, dir.file("comments.txt")), 0u);
    EXPECT_EQ(LoadAsciiLut(&lut, dir.file("empty.txt")), 0u);
    EXPECT_TRUE(SameTable(lut, before));

    try {
        LoadAsciiLut(&lut, dir.file("missing.txt"));
        FAIL() << "no exception";
    } catch (const ubrix::io_error& e) {
        EXPECT_STREQ(e.what(), ubrix::io_error_message);
    }
    EXPECT_TRUE(SameTable(lut, before));
    // A folder opens but cannot be read.
    EXPECT_THROW(LoadAsciiLut(&lut, dir.path().string()), ubrix::io_error);
    EXPECT_TRUE(SameTable(lut, before));
}

TEST(ValueLutFile, ReadErrorMidwayIsAnIoError) {
    // Five bytes are "1\n2\n3", so the source fails inside the third line. Without a check for the
    // error this would pass as a complete file of three entries.
    FailingBuffer buffer("1\n2\n3\n4\n", 5);
    std::istream in(&buffer);
    std::vector<std::uint16_t> entries;
    EXPECT_THROW(ReadAsciiLutEntries(in, entries), ubrix::io_error);
}

TEST(ValueLutFile, PathOfAName) {
    EXPECT_EQ(LutFilePath("/luts/", "a.txt"), "/luts/a.txt");
    EXPECT_EQ(LutFilePath("/luts", "a.txt"), "/lutsa.txt");  // joined as they are
    EXPECT_EQ(LutFilePath("", "a.txt"), "a.txt");
    EXPECT_EQ(LutFilePath("/luts/", "/abs/b.txt"), "/abs/b.txt");
}

TEST(TransformThroughLut, InPlaceToOtherAndEmpty) {
    ValueLut lut;
    // An inverting table makes a repeated pass visible: 0 becomes 65535 after one pass and would
    // be 0 again after two.
    for (std::uint32_t i = 0; i < lut.table.size(); ++i) lut.table[i] = static_cast<unsigned short>(65535 - i);
    lut.linear = false;

    ip::RasterImage<unsigned short> image;
    image.resize(3, 2);
    for (std::uint32_t i = 0; i < 6; ++i) image.data[i] = static_cast<unsigned short>(i * 1000);
    image.pixel_size_x = image.pixel_size_y = 50;
    image.metadata.push_back({0, "k", 1, "v"});

    ip::RasterImage<unsigned short> other;
    TransformThroughLut(&image, &lut, &other);
    ASSERT_EQ(other.width, 3u);
    ASSERT_EQ(other.height, 2u);
    // A separate target receives the size and the mapped pixels, but neither the pixel size nor
    // the metadata.
    EXPECT_EQ(other.pixel_size_x, 0);
    EXPECT_TRUE(other.metadata.empty());
    EXPECT_EQ(other.data[5], 65535 - 5000);

    // Source and target are the same object here, so emptying the target before reading would lose
    // the input.
    TransformThroughLut(&image, &lut, &image);
    EXPECT_EQ(image.data[0], 65535);
    EXPECT_EQ(image.data[5], 65535 - 5000);
    EXPECT_EQ(image.pixel_size_x, 50);  // in place keeps the rest
    EXPECT_EQ(image.metadata.size(), 1u);

    ip::RasterImage<unsigned short> empty;
    // The target still holds the 3x2 result from above, so this shows that an empty source empties
    // it too.
    TransformThroughLut(&empty, &lut, &other);
    EXPECT_EQ(other.width, 0u);
    EXPECT_TRUE(other.data.empty());
    TransformThroughLut(&image, &lut, nullptr);  // nothing
}

// A fresh table is linear and offers nothing to reset or apply. Once it is not linear, reset is
// enabled even with the second argument true, while the transform also needs that argument to be
// false.
TEST(ValueLutControls, FollowTheLutAndTheImage) {
    ValueLut lut;
    EXPECT_FALSE(LutControls(lut, false).reset_enabled);
    EXPECT_FALSE(LutControls(lut, false).transform_enabled);
    lut.linear = false;
    EXPECT_TRUE(LutControls(lut, true).reset_enabled);
    EXPECT_FALSE(LutControls(lut, true).transform_enabled);
    EXPECT_TRUE(LutControls(lut, false).transform_enabled);
}
