// Capped text lines and the regular-file check of files that scripts name.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST(IsRegularFile, OnlyRegularFilesThatOpen) {
    testing_support::TempDir dir;
    const std::string file = dir.file("f"), fifo = dir.file("p");
    testing_support::WriteFile(file, "x");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(ubrix::IsRegularFile(file));
    for (const std::string& name : {fifo, dir.path().string(), std::string("/dev/zero"), dir.file("missing"),
                                    std::string()})
        EXPECT_FALSE(ubrix::IsRegularFile(name)) << name;
}

}  // namespace
