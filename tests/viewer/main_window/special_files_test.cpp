// The words that read a named file, given a FIFO, a device, a directory, a
// link to one of them or a file with an endless line: each fails at once with
// its I/O error, never opens what is no regular file, and the GUI thread is
// never held.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <thread>

#include "foundation/exceptions.h"
#include "foundation/image.h"
#include "foundation/regular_file.h"
#include "support/open_watch.h"
#include "support/program_case.h"
#include "support/test_support.h"
#include "viewer/console/text_console_form.h"
#include "viewer/main_window/viewer_form.h"

namespace {

// Opens the FIFO's writing end as soon as a reader waits in open() and closes
// it again, so that a reader that blocks is freed and the test can tell.
class FifoWatch {
public:
    explicit FifoWatch(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}
    ~FifoWatch() {
        done_ = true;
        thread_.join();
    }
    bool ReaderBlocked() const { return blocked_; }

private:
    void Run() {
        // A reader still waiting after 2 s counts as blocked; then it is freed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() < deadline) continue;
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                blocked_ = true;
                ::close(fd);
            }
        }
    }

    std::string path_;
    std::atomic<bool> done_{false}, blocked_{false};
    std::thread thread_;
};

// The pixels of an image, to compare.
std::vector<unsigned short> Pixels(const ip::RasterImage<unsigned short>& image) {
    return std::vector<unsigned short>(image.data.begin(), image.data.end());
}

class SpecialFilesTest : public testing_support::ProgramCase {
protected:
    SpecialFilesTest() : ProgramCase(Begin::made) {
        Main().resize(800, 600);
        Main().show();
        Main().ClearImage();
    }
};

// Resident memory of the process in bytes.
long long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Every word that reads a file it is given by name (the kernel, the masks,
// the operand, the overlay mask, the LUT, the batch job, the dataset, the
// calibration configuration and the references it names), given a FIFO
// without a writer, a device, links to them, a folder or a dangling link: the
// I/O error at once, none of them ever opened (the opener's hook stands just
// before its open, and the FIFO tells any open by anything), the viewed image
// unchanged, the memory flat.
TEST_F(SpecialFilesTest, EveryReaderRefusesWhatIsNoRegularFileAtOnce) {
    const std::string fifo = dir.file("fifo"), link = dir.file("dangling");
    const std::string device_link = dir.file("zero"), fifo_link = dir.file("fifo-link");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.file("nowhere"), link);
    std::filesystem::create_symlink("/dev/zero", device_link);
    std::filesystem::create_symlink(fifo, fifo_link);
    const std::vector<std::string> names = {fifo, fifo_link, "/dev/zero", device_link, dir.path().string(), link};
    std::vector<std::string> opened;
    testing_support::SetOpenHook([&](ubrix::OpenStage stage, const std::string& name) {
        if (stage == ubrix::OpenStage::BeforeOpen) opened.push_back(name);
    });
    testing_support::OpenWatch fifo_opens(fifo);
    const std::string config = dir.file("config.txt");
    const char* const lines[] = {
        "load_image \"%\"", "load \"%\"", "load_dataset \"%\"", "load_lut \"%\"", "execute_batch \"%\"",
        "convolve \"%\"", "running_maskmean \"%\" highpass 1000", "running_maskmedian \"%\" lowpass 0",
        "pixel_arithmetics add image \"%\"", "load_mask \"%\"", "adjust_pixels \"%\"", "adjust_pixels \"@\"",
    };
    ip::RasterImage<unsigned short> image;
    image.resize(6, 5);
    for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = static_cast<unsigned short>(100 + 7 * i);
    const long long resident = ResidentBytes();
    for (const char* pattern : lines) {
        for (const std::string& name : names) {
            std::string line = pattern;
            if (const auto at = line.find('%'); at != std::string::npos) line.replace(at, 1, name);
            if (const auto at = line.find('@'); at != std::string::npos) {
                testing_support::WriteFile(config, name + " 0\n");
                line.replace(at, 1, config);
            }
            SCOPED_TRACE(line);
            Main().image = image;
            Main().OnImageReplaced();
            const auto start = std::chrono::steady_clock::now();
            std::string error;
            bool blocked = false;
            {
                FifoWatch watch(fifo);
                error = ErrorOf(line);
                blocked = watch.ReaderBlocked();
            }
            EXPECT_FALSE(blocked);
            EXPECT_EQ(std::count(opened.begin(), opened.end(), name), 0);
            EXPECT_FALSE(fifo_opens.Opened());
            // Adjust Pixels names the file it could not read, the configuration or a reference.
            const std::string expected = line.rfind("adjust_pixels", 0) == 0
                                             ? std::string(ubrix::io_error_message) + ": \"" + name + "\""
                                             : std::string(ubrix::io_error_message);
            EXPECT_EQ(error, expected);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            // A failed load of the viewed image leaves it empty; every other word leaves it as it was.
            if (line.rfind("load_image", 0) != 0 && line.rfind("load ", 0) != 0 && line.rfind("load_dataset", 0) != 0) {
                EXPECT_EQ(Main().image.width, image.width);
                EXPECT_EQ(Pixels(Main().image), Pixels(image));
            }
        }
    }
    testing_support::SetOpenHook(nullptr);
    // Far below what an endless read takes in seconds; the sanitizer build
    // keeps freed blocks for a while.
    EXPECT_LT(ResidentBytes() - resident, 512ll << 20);
}

// A line beyond the cap ends the read of a batch job or a LUT with the I/O
// error; lines up to the cap are read.
TEST_F(SpecialFilesTest, AnOverlongLineEndsTheRead) {
    const std::string batch = dir.file("long.txt"), lut = dir.file("long.lut");
    testing_support::WriteFile(batch, "# Vuma!-Batch-Job\n#" + std::string(70000, 'x') + "\nsizeinfo\n");
    testing_support::WriteFile(lut, "1\n" + std::string(70000, '2') + "\n3\n");
    EXPECT_EQ(ErrorOf("execute_batch \"" + batch + "\""), ubrix::io_error_message);
    EXPECT_EQ(ErrorOf("load_lut \"" + lut + "\""), ubrix::io_error_message);

    testing_support::WriteFile(batch, "# Vuma!-Batch-Job\n#" + std::string(65535, 'x') + "\n");
    EXPECT_EQ(ErrorOf("execute_batch \"" + batch + "\""), "");
}

// Replaces a regular file by a FIFO of the same name at one moment of the
// opener: before its open, where a check by name followed by a second open
// would race, or after its check.
class FifoSwap {
public:
    FifoSwap(std::string path, ubrix::OpenStage stage) : path_(std::move(path)) {
        testing_support::SetOpenHook([this, stage](ubrix::OpenStage at, const std::string& name) {
            if (at != stage || name != path_ || swapped_) return;
            const std::string fifo = path_ + ".swap";
            swapped_ = ::mkfifo(fifo.c_str(), 0600) == 0 && std::rename(fifo.c_str(), path_.c_str()) == 0;
        });
    }
    ~FifoSwap() { testing_support::SetOpenHook(nullptr); }
    FifoSwap(const FifoSwap&) = delete;
    FifoSwap& operator=(const FifoSwap&) = delete;
    bool Swapped() const { return swapped_; }

private:
    std::string path_;
    bool swapped_ = false;
};

// A file named by a word is opened once and read from what was opened: one
// replaced by a FIFO between the check and the open is refused at once with
// the I/O error, and one replaced after the open is read as it was (load too,
// which hands its one open file from the dataset check to the image readers).
TEST_F(SpecialFilesTest, AFileSwappedForAFifoIsNeverOpenedAgainByName) {
    const std::string name = dir.file("named.txt");
    const std::string matrix = "2 1\n1 2\n";
    const struct {
        const char* line;
        std::string contents;
    } cases[] = {
        {"load_image \"%\"", matrix},
        {"load \"%\"", matrix},
        {"load_dataset \"%\"", "[identity]\nkey='Vuma!' Dataset\n"},
        {"load_lut \"%\"", "1\n2\n"},
        {"execute_batch \"%\"", "# Vuma!-Batch-Job\nsizeinfo\n"},
        {"convolve \"%\"", "3 1 3 0\n1 1 1\n"},
        {"running_maskmean \"%\" highpass 1000", "3 3\n1 1 1\n1 1 1\n1 1 1\n"},
        {"pixel_arithmetics add image \"%\"", matrix},
        {"load_mask \"%\"", matrix},
        {"adjust_pixels \"%\"", "reference.tif 100\n"},
    };
    ip::RasterImage<unsigned short> image;
    image.resize(6, 5);
    for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = static_cast<unsigned short>(100 + 7 * i);
    for (const auto& c : cases) {
        std::string line = c.line;
        line.replace(line.find('%'), 1, name);
        SCOPED_TRACE(line);
        const auto run = [&](std::optional<ubrix::OpenStage> stage) {
            std::filesystem::remove(name);
            testing_support::WriteFile(name, c.contents);
            Main().image = image;
            Main().OnImageReplaced();
            std::optional<FifoSwap> swap;
            if (stage) swap.emplace(name, *stage);
            if (!swap) return ErrorOf(line);
            std::string error;
            {
                FifoWatch watch(name);
                error = ErrorOf(line);
                EXPECT_FALSE(watch.ReaderBlocked());
            }
            EXPECT_TRUE(swap->Swapped());
            return error;
        };
        const std::string as_it_is = run(std::nullopt);
        const std::string expected = line.rfind("adjust_pixels", 0) == 0
                                         ? std::string(ubrix::io_error_message) + ": \"" + name + "\""
                                         : std::string(ubrix::io_error_message);
        EXPECT_EQ(run(ubrix::OpenStage::BeforeOpen), expected);
        EXPECT_EQ(run(ubrix::OpenStage::AfterCheck), as_it_is);
    }
}

}  // namespace
