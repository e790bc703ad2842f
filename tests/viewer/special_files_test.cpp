// The words that read a named file, given a FIFO, a device, a directory or a
// file with an endless line: each fails at once with its I/O error and the
// GUI thread is never held.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "foundation/exceptions.h"
#include "services/registrator.h"
#include "support/program_windows.h"
#include "support/test_support.h"
#include "viewer/text_console_form.h"
#include "viewer/viewer_form.h"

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

class SpecialFilesTest : public ::testing::Test {
protected:
    SpecialFilesTest() {
        setenv("VUMA_SETTINGS_FILE", dir.file("VM").c_str(), 1);
        CreateAppRegistrator();
        windows.emplace();
        ViewerForm->resize(800, 600);
        ViewerForm->show();
        ViewerForm->ClearImage();
    }
    ~SpecialFilesTest() override {
        windows.reset();
        DeleteAppRegistrator();
        unsetenv("VUMA_SETTINGS_FILE");
    }
    // The failure text of the line, "" when it did not fail.
    static std::string ErrorOf(const std::string& line) {
        try {
            ViewerForm->ExecuteCommand(line);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    std::optional<testing_support::ProgramWindows> windows;
};

TEST_F(SpecialFilesTest, EveryReaderRefusesWhatIsNoRegularFileAtOnce) {
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.path().string();
    for (const char* word : {"load_image", "load", "load_dataset", "load_lut", "execute_batch"}) {
        for (const std::string& name : {fifo, std::string("/dev/zero"), folder}) {
            SCOPED_TRACE(std::string(word) + " " + name);
            const auto start = std::chrono::steady_clock::now();
            std::string error;
            bool blocked = false;
            {
                FifoWatch watch(fifo);
                error = ErrorOf(std::string(word) + " \"" + name + "\"");
                blocked = watch.ReaderBlocked();
            }
            EXPECT_FALSE(blocked);
            EXPECT_EQ(error, ubrix::io_error_message);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        }
    }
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

}  // namespace
