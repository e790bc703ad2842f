// Capped text lines and the one open of files that scripts name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/regular_file.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> ReadAll(const std::string& text, std::size_t max) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line;
    while (ubrix::ReadTextLine(in, line, max)) lines.push_back(line);
    return lines;
}

TEST(ReadTextLine, SplitsAtLineFeedsUpToTheCap) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a\nbc\n", {"a", "bc"}},
        {"a\r\n\nlast", {"a\r", "", "last"}},  // CR stays; a last line without LF counts
        {"\n", {""}},
        {"abcd\nabcd", {"abcd", "abcd"}},  // exactly the cap
    };
    for (const auto& c : cases) EXPECT_EQ(ReadAll(c.text, 4), c.lines) << c.text;
    for (const char* text : {"abcde", "ab\nabcde\nab\n"}) {
        std::istringstream in(text);
        std::string line;
        EXPECT_THROW(
            {
                while (ubrix::ReadTextLine(in, line, 4)) {
                }
            },
            ubrix::io_error)
            << text;
    }
}

// Only a regular file opens; whatever else the name gives fails at once
// with the I/O error, and the descriptor handed out blocks again.
TEST(OpenRegularFile, OpensOnlyRegularFiles) {
    testing_support::TempDir dir;
    const std::string file = dir.file("f"), fifo = dir.file("p");
    testing_support::WriteFile(file, "xyz");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int before = testing_support::OpenDescriptorCount();
    {
        const ubrix::RegularFile opened = ubrix::OpenRegularFile(file);
        EXPECT_EQ(opened.name(), file);
        EXPECT_EQ(opened.size(), 3u);
        EXPECT_EQ(::fcntl(opened.fd(), F_GETFL) & O_NONBLOCK, 0);
    }
    for (const std::string& name : {fifo, dir.path().string(), std::string("/dev/zero"), dir.file("missing"),
                                    std::string()}) {
        try {
            ubrix::OpenRegularFile(name);
            ADD_FAILURE() << name;
        } catch (const ubrix::io_error& e) {
            EXPECT_STREQ(e.what(), ubrix::io_error_message) << name;
        }
    }
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

// A file replaced by a FIFO after the check is still read as it was opened,
// through every kind of reader the descriptor gives, each from the start.
TEST(OpenRegularFile, ReadsTheFileItOpenedWhateverTheNameBecomes) {
    testing_support::TempDir dir;
    const std::string file = dir.file("f");
    testing_support::WriteFile(file, "first\nsecond\n");
    ubrix::SetOpenHookForTesting([&](ubrix::OpenStage stage, const std::string& name) {
        if (stage != ubrix::OpenStage::AfterCheck || name != file) return;
        const std::string fifo = file + ".swap";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_EQ(std::rename(fifo.c_str(), file.c_str()), 0);
    });
    const ubrix::RegularFile opened = ubrix::OpenRegularFile(file);
    ubrix::SetOpenHookForTesting(nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    ubrix::RegularFileStream whole(opened), again(opened);
    std::vector<std::string> lines;
    std::string line;
    while (ubrix::ReadTextLine(whole, line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(whole.bad());
    ASSERT_TRUE(ubrix::ReadTextLine(again, line));
    EXPECT_EQ(line, "first");
    for (int i = 0; i < 2; ++i) {
        const ubrix::StdioFile stdio = opened.OpenStdio();
        char text[16] = {};
        ASSERT_TRUE(std::fgets(text, sizeof text, stdio.get()));
        EXPECT_STREQ(text, "first\n");
    }
}

}  // namespace
