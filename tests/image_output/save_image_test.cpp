/*
 * Checks SaveImageAs by saving small 16-bit images under a format code into a temporary directory
 * and, where a save should succeed, usually reading the file back with LoadImage. Further tests
 * look at the directory entry itself: its size, permissions, symbolic link or FIFO nature, and the
 * number of files left beside it. Two tests need a process they can spoil: one forks a child that
 * is killed in mid-save, the other runs saves in a child under a file-size limit. Both then
 * inspect the shared directory from the parent, whose own hooks and limits stay unchanged.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <iterator>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/image.h"
#include "image_input/load_image.h"
#include "image_output/save_image.h"
#include "platform/file_size_signal.h"
#include "support/child_process.h"
#include "support/open_watch.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;
using Image = ip::RasterImage<unsigned short>;

// Odd width (row padding), a distinct value in each byte of every pixel.
Image TestImage() {
    Image image;
    image.resize(7, 5);
    // The two bytes differ in their pattern, so swapped bytes, rows or columns show up. Pixel
    // (0,0) is 0x0105; pixel (6,4) has high byte 186 + 28 + 1 = 215 and low byte (78 + 244 + 5) &
    // 0xFF = 71, giving 0xD747.
    for (unsigned y = 0; y < 5; ++y)
        for (unsigned x = 0; x < 7; ++x)
            image.at(x, y) = static_cast<unsigned short>((((x * 31 + y * 7 + 1) & 0xFF) << 8) |
                                                         ((x * 13 + y * 61 + 5) & 0xFF));
    image.pixel_size_x = image.pixel_size_y = 50.0f;
    return image;
}

struct SaveCase {
    int code;
    const char* name;
    // False only means that the round trip makes no claim about the size read back.
    bool keeps_pixel_size;
};

class SaveImageAsRoundTrip : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveImageAsRoundTrip, ReadsBackTheSamePixels) {
    const SaveCase c = GetParam();
    TempDir dir;
    const Image image = TestImage();
    const std::string path = dir.file(c.name);
    // Left as constructed: the expected values below are taken from this same table, so the test
    // does not depend on what it holds.
    ip::Lut<unsigned short, unsigned char> display;
    const DisplayPalette palette = MakeDisplayPalette();
    SaveImageAs(image, path.c_str(), c.code, &display, &palette);

    Image back;
    LoadImage(path.c_str(), &back, nullptr);
    ASSERT_EQ(back.width, image.width);
    ASSERT_EQ(back.height, image.height);
    for (unsigned y = 0; y < image.height; ++y) {
        for (unsigned x = 0; x < image.width; ++x) {
            const unsigned v = image.at(x, y);
            // The 16-bit formats must return v itself, while each BMP keeps one byte's worth. For
            // v = 0xD747 the low-byte file reads back 0x47 = 71 and the high-byte file 0xD7 = 215.
            unsigned expected = v;
            if (c.code == SaveFormatBmpLowByte) expected = v & 0xFF;
            if (c.code == SaveFormatBmpHighByte) expected = v >> 8;
            // Reading back yields the palette's grey, not the index stored for the pixel: a table
            // entry of 100 is expected as 103.
            if (c.code == SaveFormatBmpDisplay) expected = display.table[v] + 3u;  // grey k + 3
            EXPECT_EQ(back.at(x, y), expected) << c.name << " at " << x << "," << y;
        }
    }
    if (c.keeps_pixel_size) {
        EXPECT_NEAR(back.pixel_size_x, 50.0f, 1e-3);
        EXPECT_NEAR(back.pixel_size_y, 50.0f, 1e-3);
    }
}

// The instances are named by code because gtest accepts only letters, digits and underscores
// there, and the file names contain a dot. Each code may therefore appear only once in the list.
INSTANTIATE_TEST_SUITE_P(EveryCode, SaveImageAsRoundTrip,
                         ::testing::Values(SaveCase{SaveFormatTiff, "plain.tif", true},
                                           SaveCase{SaveFormatLzwTiff, "lzw.tif", true},
                                           SaveCase{SaveFormatVff, "image.vff", false},
                                           SaveCase{SaveFormatDba, "image.dba", false},
                                           SaveCase{SaveFormatLmg, "image.lmg", true},
                                           SaveCase{SaveFormatBmpLowByte, "low.bmp", false},
                                           SaveCase{SaveFormatBmpHighByte, "high.bmp", false},
                                           SaveCase{SaveFormatBmpDisplay, "shown.bmp", false}),
                         [](const auto& info) { return std::to_string(info.param.code); });

TEST(SaveImageAs, TiffKeepsTextTagRecords) {
    TempDir dir;
    Image image = TestImage();
    image.metadata.emplace_back(1, "0x10e", 1, "weld seam 4");
    const std::string path = dir.file("tags.tif");
    SaveImageAs(image, path.c_str(), SaveFormatTiff);
    Image back;
    LoadImage(path.c_str(), &back, nullptr);
    // The loaded image may carry other records too, so the loop searches for this one, and the
    // flag makes a missing record fail instead of passing unnoticed.
    bool found = false;
    for (const auto& m : back.metadata)
        if (m.key_type == 1 && m.key == "0x10e") {
            found = true;
            EXPECT_EQ(m.value, "weld seam 4");
        }
    EXPECT_TRUE(found);
}

TEST(SaveImageAs, LmgWithoutPixelSizeHasNone) {
    TempDir dir;
    Image image = TestImage();
    image.pixel_size_x = image.pixel_size_y = 0;
    const std::string path = dir.file("none.lmg");
    SaveImageAs(image, path.c_str(), SaveFormatLmg);
    Image back;
    LoadImage(path.c_str(), &back, nullptr);
    EXPECT_EQ(back.pixel_size_x, 0.0f);
    // 10 bytes besides the samples plus 7 * 5 samples of 2 bytes make 80. A file with a pixel size
    // byte would have 81, so this shows the byte is absent and not merely zero.
    EXPECT_EQ(std::filesystem::file_size(path), 10u + 2u * 7 * 5);
}

// The LMG byte holds one size for both directions, in whole micrometres.
TEST(SaveImageAs, LmgPixelSizeByteOnlyForASizeItHolds) {
    struct Case {
        float x, y;
        bool has_byte;
        float read_back;
    };
    // The refused sizes cover the separate reasons: 40 and 60 differ between the directions, 0.3
    // comes to 0 whole micrometres, which is also what a missing byte reads back as, and 300
    // exceeds the 255 a byte can hold. 12.4 is stored as 12.
    const Case cases[] = {
        {50, 50, true, 50},   {12.4f, 12.4f, true, 12}, {255, 255, true, 255},
        {40, 60, false, 0},   {0.3f, 0.3f, false, 0},   {300, 300, false, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Image image = TestImage();
        image.pixel_size_x = c.x;
        image.pixel_size_y = c.y;
        const std::string path = dir.file("size.lmg");
        SaveImageAs(image, path.c_str(), SaveFormatLmg);
        EXPECT_EQ(std::filesystem::file_size(path), 10u + 2u * 7 * 5 + (c.has_byte ? 1u : 0u)) << c.x << "," << c.y;
        Image back;
        LoadImage(path.c_str(), &back, nullptr);
        EXPECT_EQ(back.pixel_size_x, c.read_back) << c.x << "," << c.y;
        EXPECT_EQ(back.pixel_size_y, c.read_back) << c.x << "," << c.y;
    }
}

// A name at the file system's length limit still gets its temporary file.
TEST(SaveImageAs, TargetNameAtTheLengthLimit) {
    TempDir dir;
    const Image image = TestImage();
    for (int code : {SaveFormatTiff, SaveFormatVff}) {
        // A temporary named as a dot, the full name, another dot and a suffix would pass 255 bytes
        // and could not be created, so the save has to manage with a shorter name here.
        const std::string path = dir.file(std::string(251, 'a') + ".img");  // 255 bytes
        SaveImageAs(image, path.c_str(), code);
        Image back;
        LoadImage(path.c_str(), &back, nullptr);
        EXPECT_EQ(back.width, 7u) << code;
        // Both codes write the same path, so the second save replaces the first file and the count
        // stays 1; a second entry would be a leftover temporary.
        int files = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
        EXPECT_EQ(files, 1) << code;
    }
}

// A new file gets the mode a plain create gives; a replaced file keeps its own.
TEST(SaveImageAs, FileModes) {
    namespace fs = std::filesystem;
    TempDir dir;
    const Image image = TestImage();
    // With this mask a plain create with mode 0666 gives 0640, the mode expected of the fresh
    // file.
    const mode_t old_mask = umask(027);
    for (int code : {SaveFormatLzwTiff, SaveFormatBmpLowByte}) {
        const std::string fresh = dir.file("fresh" + std::to_string(code));
        SaveImageAs(image, fresh.c_str(), code);
        EXPECT_EQ(fs::status(fresh).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
            << code;
        const std::string kept = dir.file("kept" + std::to_string(code));
        testing_support::WriteFile(kept, "old");
        // Mode 0604 differs from a fresh file's 0640 in both directions: it has the read bit for
        // others that the mask removes and lacks the one for the group. A save that merely created
        // a new file would be noticed.
        fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        SaveImageAs(image, kept.c_str(), code);
        EXPECT_EQ(fs::status(kept).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read)
            << code;
    }
    // The mask belongs to the whole process, so later tests would create their files with it. The
    // checks above are EXPECT, not ASSERT, so that a mismatch still reaches this line.
    umask(old_mask);
}

TEST(SaveImageAs, EveryFormatFollowsALinkAndRefusesAFifo) {
    namespace fs = std::filesystem;
    TempDir dir;
    const Image image = TestImage();
    for (int code : {SaveFormatTiff, SaveFormatLzwTiff, SaveFormatVff, SaveFormatDba, SaveFormatLmg,
                     SaveFormatBmpLowByte}) {
        const std::string real = dir.file("real" + std::to_string(code));
        const std::string link = dir.file("link" + std::to_string(code));
        testing_support::WriteFile(real, "old");
        // The file is read back through its real name below: a save that replaced the link with a
        // regular file would leave "old" there.
        fs::create_symlink(real, link);
        SaveImageAs(image, link.c_str(), code);
        EXPECT_TRUE(fs::is_symlink(link)) << code;
        Image back;
        LoadImage(real.c_str(), &back, nullptr);
        EXPECT_EQ(back.width, image.width) << code;

        const std::string fifo = dir.file("fifo" + std::to_string(code));
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        // Opening a FIFO for writing normally blocks until a reader comes, so the save must refuse
        // it rather than wait. The check after it shows that the FIFO was not replaced by a
        // regular file either.
        EXPECT_THROW(SaveImageAs(image, fifo.c_str(), code), ubrix::io_error) << code;
        EXPECT_TRUE(fs::is_fifo(fifo)) << code;
    }
}

TEST(SaveImageAs, RefusesWhatItCannotSave) {
    TempDir dir;
    const Image image = TestImage();
    EXPECT_THROW(SaveImageAs(image, dir.file("x").c_str(), 4), std::invalid_argument);
    EXPECT_THROW(SaveImageAs(image, dir.file("x").c_str(), SaveFormatBmpDisplay, nullptr), std::invalid_argument);
    // A default-constructed image has no pixels to write; this is reported as an invalid
    // operation, apart from the bad arguments above and the format error below.
    EXPECT_THROW(SaveImageAs(Image(), dir.file("x").c_str(), SaveFormatVff), ubrix::invalid_operation);
    Image wide;
    wide.resize(70000, 1);
    wide.data.fill(1);
    EXPECT_THROW(SaveImageAs(wide, dir.file("wide.dba").c_str(), SaveFormatDba), ubrix::format_error);
    // All the refusals share this directory, so one check at the end shows that none of them left
    // a target or a temporary.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A save killed once its temporary exists leaves it beside the file; the
// next save of the file removes it, in every format.
TEST(SaveImageAs, ASaveRemovesWhatKilledSavesOfTheFileLeft) {
    TempDir dir;
    const Image image = TestImage();
    const int codes[] = {SaveFormatTiff, SaveFormatLzwTiff, SaveFormatVff, SaveFormatDba, SaveFormatLmg,
                         SaveFormatBmpLowByte};
    for (int code : codes) {
        SCOPED_TRACE(code);
        const std::string name = "out" + std::to_string(code);
        const std::string path = dir.file(name);
        {
            // The child reports through this pipe that its temporary exists, so the parent kills
            // it at a known point and not after a guessed delay.
            int said[2];
            ASSERT_EQ(pipe(said), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Stops for good once the save's temporary is open.
                testing_support::SetOpenHook([&](platform::OpenStage stage, const std::string& opened) {
                    // rfind with position 0 tests for a prefix. The dot after the name keeps one
                    // code's files from matching a longer name, as .out1. does not match .out10.x.
                    if (stage != platform::OpenStage::AfterCheck ||
                        std::filesystem::path(opened).filename().string().rfind("." + name + ".", 0) != 0)
                        return;
                    if (write(said[1], "t", 1) != 1) _exit(1);
                    for (;;) pause();
                });
                try {
                    SaveImageAs(image, path.c_str(), code);
                } catch (...) {
                }
                // Leaves without unwinding, so the child neither runs the parent's remaining tests
                // nor destroys its copy of dir, which would act on the directory the parent still
                // uses.
                _exit(2);
            }
            // The parent must drop its own write end: otherwise, if the child exited without
            // reaching the hook, the read below would never see the end of the pipe and would
            // hang.
            close(said[1]);
            char byte = 0;
            const bool stopped = read(said[0], &byte, 1) == 1;
            close(said[0]);
            // SIGKILL cannot be caught, so no cleanup code of the save runs and the temporary
            // stays. The child is reaped before the assertion, which may return from the test.
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(stopped);
        }
        int left = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            left += e.path().filename().string().rfind("." + name + ".", 0) == 0;
        // Establishes the starting point: without a leftover, the save that follows would prove
        // nothing. The hook was set only in the child's memory, so this save runs through.
        ASSERT_EQ(left, 1);
        SaveImageAs(image, path.c_str(), code);
        Image back;
        LoadImage(path.c_str(), &back, nullptr);
        EXPECT_EQ(back.width, image.width);
    }
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), std::size(codes));
    for (const auto& n : names) EXPECT_NE(n[0], '.') << n;
}

TEST(SaveImageAs, FailureLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    const Image image = TestImage();
    for (int code : {SaveFormatTiff, SaveFormatVff, SaveFormatBmpHighByte}) {
        EXPECT_THROW(SaveImageAs(image, dir.file("missing/dir/out").c_str(), code), ubrix::io_error) << code;
    }
    // A write failing half-way over an existing file, as on a full disk: a
    // file-size limit in a child process, whose signal is ignored as the
    // program does. Each format's exit bit is set when its save did not fail
    // with the input/output text or the old file changed.
    const int codes[] = {SaveFormatTiff, SaveFormatVff, SaveFormatDba, SaveFormatLmg, SaveFormatBmpHighByte};
    Image big;
    // Even the BMP with one byte per pixel needs 20000 bytes, well over the 4096 allowed. LZW is
    // not among the codes: a constant image compresses so well that it could fit.
    big.resize(200, 100);  // 40000 bytes of samples, far beyond the limit
    big.data.fill(0x1234);
    for (int code : codes) testing_support::WriteFile(dir.file("old" + std::to_string(code)), "old");
    const auto child = testing_support::RunInChild(
        [&] {
            // By default the signal for exceeding the limit ends the process; ignored, it lets the
            // write fail with an error that the save can report. The limit stays in the child, as
            // an unprivileged process cannot raise its hard limit again.
            platform::IgnoreFileSizeSignal();
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            int failed = 0;
            for (std::size_t i = 0; i < std::size(codes); ++i) {
                const std::string path = dir.file("old" + std::to_string(codes[i]));
                bool io_error = false;
                try {
                    SaveImageAs(big, path.c_str(), codes[i]);
                } catch (const ubrix::io_error& e) {
                    io_error = std::string(e.what()) == ubrix::io_error_message;
                } catch (...) {
                }
                // Five codes use bits 0 to 4, at most 31, which fits in an exit status. A result
                // of 5, for example, means that the first and third codes, TIFF and DBA, failed.
                if (!io_error || testing_support::ReadFile(path) != "old") failed |= 1 << i;
            }
            return failed;
        },
        60);
    ASSERT_TRUE(child.in_time) << child.error_output;
    ASSERT_GE(child.exit_code, 0) << child.error_output;
    for (std::size_t i = 0; i < std::size(codes); ++i)
        EXPECT_EQ(child.exit_code & (1 << i), 0) << "format " << codes[i];
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, int(std::size(codes)));  // the old files, no temporary one

    // Replacing an existing file: the new contents arrive whole.
    const std::string path = dir.file("old" + std::to_string(SaveFormatVff));
    // Runs in the parent, where no size limit applies, over the "old" file that the failed save
    // had to leave in place.
    SaveImageAs(image, path.c_str(), SaveFormatVff);
    Image back;
    LoadImage(path.c_str(), &back, nullptr);
    EXPECT_EQ(back.width, 7u);
}

}  // namespace
