// The order of a file load and what each failure leaves: the image, the
// recent-data list and the image-operation holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "foundation/exceptions.h"
#include "support/test_support.h"
#include "viewer/loading/image_file_load.h"
#include "viewer/loading/image_save.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Fake hosts record what a load or a save asks of them, and the tests compare the record with what
// should have happened. ReadOutcome picks where FakeHost throws: while reading, on presenting, or
// when the LUT controls are shown. A successful load passes ReadImage, PresentLoadedImage and
// ShowLutControls in that order, and the fake checks the hold count on the way: 1 in the first
// two, 0 in the third. Saves run through FakeSaveHost, which logs its calls as strings so that
// their order can be compared as one list.
enum class ReadOutcome { Ok, Mismatch, IoError, FormatError, LaterFailure, LutControlsFailure };

struct FakeHost : ImageFileLoadHost {
    bool allowed = true;
    ReadOutcome outcome = ReadOutcome::Ok;
    // Starts at 2x2, a width that neither ReadImage (3x1) nor ClearImage leaves behind, so width 2
    // later means the old image was not touched.
    ip::RasterImage<unsigned short> image;
    int holds = 0;  // not clamped, so a second release shows
    std::vector<std::string> removed, presented, read;
    FilePixelSize pixel_size;
    int clears = 0;

    FakeHost() {
        image.resize(2, 2);
        image.data.fill(9);
    }
    bool ImageOperationsAllowed() override { return allowed; }
    // Taking a hold adds 1 and giving it back subtracts 1, so a balanced load ends at 0 and one
    // release too many at -1.
    void AllowImageOperations(bool allow) override { holds += allow ? -1 : 1; }
    void ReadImage(const ubrix::RegularFile& file) override {
        EXPECT_EQ(holds, 1);
        read.push_back(file.name());
        // The throwing cases leave before the resize below, so an image lost after a read or
        // format error was emptied through ClearImage, not by the reader. The default branch lets
        // Ok and the two later failures read normally.
        switch (outcome) {
            case ReadOutcome::Mismatch: throw ubrix::format_mismatch("Unsupported image format.");
            case ReadOutcome::IoError: throw ubrix::io_error(ubrix::io_error_message);
            case ReadOutcome::FormatError: throw ubrix::format_error("bad");
            default: break;
        }
        image.resize(3, 1);
        // With 0 for x and 50 for y the expected size is 0.05 mm without a warning; averaging the
        // 0 in would give 0.025.
        image.pixel_size_x = 0;
        image.pixel_size_y = 50;
    }
    const ip::RasterImage<unsigned short>& Image() override { return image; }
    void PresentLoadedImage(const std::string& name, const FilePixelSize& p) override {
        EXPECT_EQ(holds, 1);
        // Thrown before the name is recorded, so presented stays empty and the failure table can
        // demand that for all its rows.
        if (outcome == ReadOutcome::LaterFailure) throw std::bad_alloc();
        presented.push_back(name);
        pixel_size = p;
    }
    void ShowLutControls() override {
        EXPECT_EQ(holds, 0);
        if (outcome == ReadOutcome::LutControlsFailure) throw std::runtime_error("controls");
    }
    void ClearImage() override {
        ++clears;
        image.clear();
    }
    void RemoveFromRecentData(const std::string& name) override { removed.push_back(name); }
};

// A fresh folder with a one-byte file a.tif in it.
class ImageFileLoad : public ::testing::Test {
protected:
    ImageFileLoad() { WriteFile(file, "x"); }
    TempDir dir;
    // Must stay declared after dir, since its initialiser calls dir.file(). The constructor body
    // writes the file once both members exist.
    const std::string file = dir.file("a.tif");
};

}  // namespace

TEST_F(ImageFileLoad, SuccessPresentsTheAbsoluteNameWithThePixelSize) {
    // The working directory belongs to the whole process, so it is put back before the assertions:
    // a failing ASSERT_EQ returns from the test at once.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    FakeHost host;
    LoadImageFileThrough(host, "./a.tif");
    std::filesystem::current_path(cwd);
    ASSERT_EQ(host.presented.size(), 1u);
    // The working directory comes back from the system with symbolic links resolved, while the
    // temporary folder's path may go through one; canonical() makes the two comparable.
    EXPECT_EQ(host.presented[0], (std::filesystem::canonical(dir.path()) / "a.tif").string());
    EXPECT_FLOAT_EQ(host.pixel_size.millimetres, 0.05f);
    EXPECT_FALSE(host.pixel_size.non_square_warning);
    EXPECT_TRUE(host.removed.empty());
}

// A file opened already is read as it is, under its own name.
TEST_F(ImageFileLoad, AnOpenedFileIsReadAndPresentedUnderItsName) {
    const ubrix::RegularFile opened = ubrix::OpenRegularFile(file);
    FakeHost host;
    LoadImageFileThrough(host, opened);
    EXPECT_EQ(host.read, std::vector<std::string>{file});
    EXPECT_EQ(host.presented, std::vector<std::string>{file});
    EXPECT_EQ(host.holds, 0);
}

// The old image survives a load that is refused, finds no file or does not recognise the format;
// in the other rows it is emptied. The name leaves the recent data when the file is missing, is no
// regular file or cannot be read, but stays when its content is bad or a later step fails.
TEST_F(ImageFileLoad, FailureTable) {
    const std::string missing = dir.file("missing.tif"), folder = dir.path().string();
    struct Case {
        const char* what;
        bool allowed;
        // A reference, so the strings it is bound to (file, missing and folder) have to outlive
        // the table.
        const std::string& name;
        ReadOutcome outcome;
        bool image_kept;
        bool removed;
    } cases[] = {
        {"not allowed", false, file, ReadOutcome::Ok, true, false},
        {"missing", true, missing, ReadOutcome::Ok, true, true},
        {"no regular file", true, folder, ReadOutcome::Ok, false, true},
        {"unrecognised", true, file, ReadOutcome::Mismatch, true, false},
        {"read error", true, file, ReadOutcome::IoError, false, true},
        {"format error", true, file, ReadOutcome::FormatError, false, false},
        {"later failure", true, file, ReadOutcome::LaterFailure, false, false},
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.allowed = c.allowed;
        host.outcome = c.outcome;
        const std::string& name = c.name;
        bool thrown = false;
        try {
            LoadImageFileThrough(host, name);
        } catch (const ubrix::invalid_operation& e) {
            thrown = true;
            EXPECT_STREQ(e.what(), "Image operations are not allowed at the moment");
            // Fails if a load that was allowed ends in the refusal, which the thrown flag alone
            // would let pass.
            EXPECT_FALSE(c.allowed);
        } catch (const std::exception&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown) << c.what;
        EXPECT_EQ(host.image.width == 2, c.image_kept) << c.what;
        // Comparing whole lists also catches a name removed twice or a different name removed.
        EXPECT_EQ(host.removed, c.removed ? std::vector<std::string>{name} : std::vector<std::string>{}) << c.what;
        EXPECT_EQ(host.holds, 0) << c.what;
        EXPECT_TRUE(host.presented.empty()) << c.what;
    }
}

// The hold is given back once the image is presented, before the LUT
// controls; a failure there empties the image and gives nothing back twice.
TEST_F(ImageFileLoad, AFailureAfterTheReleaseLeavesTheHoldsAsTheyWere) {
    FakeHost host;
    host.outcome = ReadOutcome::LutControlsFailure;
    EXPECT_THROW(LoadImageFileThrough(host, file), std::runtime_error);
    EXPECT_EQ(host.holds, 0);
    EXPECT_EQ(host.presented, std::vector<std::string>{file});
    // The image was already presented, so its name stays recorded, yet the pixels must still be
    // emptied, and once.
    EXPECT_EQ(host.clears, 1);
}

TEST_F(ImageFileLoad, ExceptionsPassUnchanged) {
    // One host serves all three loads: a hold left behind by the first would make the count 2 in
    // the next ReadImage and fail its check there.
    FakeHost host;
    host.outcome = ReadOutcome::Mismatch;
    EXPECT_THROW(LoadImageFileThrough(host, file), ubrix::format_mismatch);
    host.outcome = ReadOutcome::LaterFailure;
    EXPECT_THROW(LoadImageFileThrough(host, file), std::bad_alloc);
    // The outcome is still LaterFailure, but the missing file raises its io_error before
    // presenting is reached.
    EXPECT_THROW(LoadImageFileThrough(host, dir.file("none")), ubrix::io_error);
}

namespace {

struct FakeSaveHost : ImageSaveHost {
    bool allowed = true;
    bool fail = false;
    std::vector<std::string> events;
    bool ImageOperationsAllowed() override { return allowed; }
    void AllowImageOperations(bool allow) override {
        // Unlike FakeHost, the hold changes the permission itself, so WriteImage can check that a
        // command arriving during the write would be refused.
        allowed = allow;
        events.push_back(allow ? "allow" : "hold");
    }
    void WriteImage(const std::string&, int code) override {
        // A command arriving through the writer's progress window must be refused.
        EXPECT_FALSE(allowed);
        // Logged before the possible throw, so a failed save still shows that the write was tried.
        events.push_back("write " + std::to_string(code));
        if (fail) throw ubrix::io_error(ubrix::io_error_message);
    }
    void RecordSavedImage(const std::string& name) override { events.push_back("record " + name); }
};

}  // namespace

TEST(ImageSave, HoldsOperationsAndRecordsOnlyFullSaves) {
    for (int code : {1, 2, 3, 5, 7, 8, 9, 10}) {
        FakeSaveHost host;
        SaveImageThrough(host, "/d/o.img", code);
        std::vector<std::string> expected = {"hold", "write " + std::to_string(code), "allow"};
        // Codes below 8 count as full saves: 7 gives hold, write 7, allow, record, while 8 ends
        // after allow. The name is recorded after the operations are released.
        if (code < 8) expected.push_back("record /d/o.img");
        EXPECT_EQ(host.events, expected) << code;
    }
    FakeSaveHost refused;
    refused.allowed = false;
    EXPECT_THROW(SaveImageThrough(refused, "/d/o.tif", 1), ubrix::invalid_operation);
    // A refused save must not even take the hold, as the release paired with it would switch the
    // operations back on.
    EXPECT_TRUE(refused.events.empty());

    FakeSaveHost failing;
    failing.fail = true;
    EXPECT_THROW(SaveImageThrough(failing, "/d/o.tif", 1), ubrix::io_error);
    // The hold is given back although the write failed, and no record follows.
    EXPECT_EQ(failing.events, (std::vector<std::string>{"hold", "write 1", "allow"}));
}
