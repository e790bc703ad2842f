// Capped text lines and the one open of files that scripts name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/regular_file.h"
#include "support/open_watch.h"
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

// Only a regular file opens, also through a link; whatever else the name
// gives fails with the I/O error before any open (the hook stands just
// before it, and the FIFO itself tells any open), and the descriptor handed
// out blocks again.
TEST(OpenRegularFile, OpensOnlyRegularFilesAndNothingElseEver) {
    testing_support::TempDir dir;
    const std::string file = dir.file("f"), fifo = dir.file("p"), file_link = dir.file("lf");
    const std::string device_link = dir.file("lz"), fifo_link = dir.file("lp");
    testing_support::WriteFile(file, "xyz");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(file, file_link);
    std::filesystem::create_symlink("/dev/zero", device_link);
    std::filesystem::create_symlink(fifo, fifo_link);
    std::vector<std::string> reached;
    testing_support::SetOpenHook([&](ubrix::OpenStage stage, const std::string& name) {
        if (stage == ubrix::OpenStage::BeforeOpen) reached.push_back(name);
    });
    testing_support::OpenWatch fifo_opens(fifo);
    const int before = testing_support::OpenDescriptorCount();
    for (const std::string& name : {file, file_link}) {
        const ubrix::RegularFile opened = ubrix::OpenRegularFile(name);
        EXPECT_EQ(opened.name(), name);
        EXPECT_EQ(opened.size(), 3u);
        EXPECT_EQ(::fcntl(opened.fd(), F_GETFL) & O_NONBLOCK, 0);
    }
    EXPECT_EQ(reached, (std::vector<std::string>{file, file_link}));
    reached.clear();
    for (const std::string& name : {fifo, fifo_link, std::string("/dev/zero"), device_link, dir.path().string(),
                                    dir.file("missing"), std::string()}) {
        try {
            ubrix::OpenRegularFile(name);
            ADD_FAILURE() << name;
        } catch (const ubrix::io_error& e) {
            EXPECT_STREQ(e.what(), ubrix::io_error_message) << name;
        }
    }
    testing_support::SetOpenHook(nullptr);
    EXPECT_EQ(reached, std::vector<std::string>{});
    EXPECT_FALSE(fifo_opens.Opened());
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

// A name that changes between the check and the open is refused: for a
// FIFO, a link to a device, and another regular file (not the one checked).
TEST(OpenRegularFile, RefusesANameSwappedBetweenTheCheckAndTheOpen) {
    testing_support::TempDir dir;
    const std::string file = dir.file("f"), other = dir.file("other");
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
    } swaps[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to a device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        {"other file", [](const std::string& path) { testing_support::WriteFile(path, "other"); }},
    };
    const int before = testing_support::OpenDescriptorCount();
    for (const auto& swap : swaps) {
        SCOPED_TRACE(swap.what);
        std::filesystem::remove(file);
        testing_support::WriteFile(file, "checked");
        bool swapped = false;
        testing_support::SetOpenHook([&](ubrix::OpenStage stage, const std::string& name) {
            if (stage != ubrix::OpenStage::BeforeOpen || name != file) return;
            swap.make(other);
            std::filesystem::rename(other, file);
            swapped = true;
        });
        try {
            ubrix::OpenRegularFile(file);
            ADD_FAILURE();
        } catch (const ubrix::io_error& e) {
            EXPECT_STREQ(e.what(), ubrix::io_error_message);
        }
        testing_support::SetOpenHook(nullptr);
        EXPECT_TRUE(swapped);
    }
    EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

// A file replaced by a FIFO after the check is still read as it was opened,
// through every kind of reader the descriptor gives, each from the start.
TEST(OpenRegularFile, ReadsTheFileItOpenedWhateverTheNameBecomes) {
    testing_support::TempDir dir;
    const std::string file = dir.file("f");
    testing_support::WriteFile(file, "first\nsecond\n");
    testing_support::SetOpenHook([&](ubrix::OpenStage stage, const std::string& name) {
        if (stage != ubrix::OpenStage::AfterCheck || name != file) return;
        const std::string fifo = file + ".swap";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_EQ(std::rename(fifo.c_str(), file.c_str()), 0);
    });
    const ubrix::RegularFile opened = ubrix::OpenRegularFile(file);
    testing_support::SetOpenHook(nullptr);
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
