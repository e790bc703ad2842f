// The session on the stand-in manager: choosing the default source in the
// manager's dialog, native and file transfers, the application hook.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "image_input/twain/acquire.h"
#include "image_input/twain/twain_test_util.h"
#include "platform/twain_dsm/test_source_script.h"
#include "platform/twain_dsm/twain_memory.h"
#include "support/test_support.h"

using testing_support::RecordingDialogs;
using twain_test::RecordingSession;

namespace {

// Answers the manager's selection dialog once it is showing: picks row
// (or leaves the preselection when row is -1) and presses the button.
void AnswerSelectDialog(int row, const char* button, int* preselected = nullptr) {
    // Must be armed before SelectSource, which does not return until its dialog is closed. The
    // lambda copies the pointer, not the int, so the variable behind preselected has to live until
    // the dialog has been answered.
    twain_test::AnswerDialogWhenShown("twain_select_source", [=](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>("sources");
        // Read before the row is changed; afterwards it would return the test's own choice.
        if (preselected) *preselected = list->currentRow();
        if (row >= 0) list->setCurrentRow(row);
        dialog->findChild<QAbstractButton*>(button)->click();
    });
}

// Choosing is a round trip: the session climbs as far as the choice needs and then returns to
// where it was. From the start that is 2, 3, 2, 1, which is loaded, open, loaded and before the
// session. With the manager already open it stays open.
TEST(TwainSession, SelectSourceMakesTheChoiceTheDefaultAndReturnsToItsState) {
    RecordingDialogs dialogs;
    RecordingSession session;
    // A value that currentRow() does not return, since an empty selection gives -1. If the dialog
    // never appeared, the check below would fail.
    int preselected = -2;
    AnswerSelectDialog(1, "select", &preselected);
    EXPECT_TRUE(session.SelectSource());
    EXPECT_EQ(preselected, 0);
    EXPECT_EQ(twain_stand_in::DefaultSourceName(), "Vuma Test Source B");
    EXPECT_EQ(session.states, (std::vector<int>{2, 3, 2, 1}));

    // Cancelled: false, the default stays, and the current one was preselected.
    AnswerSelectDialog(0, "cancel", &preselected);
    // Row 0 is selected before cancelling, so an unchanged default shows that the cancelled choice
    // was really ignored.
    EXPECT_FALSE(session.SelectSource());
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(twain_stand_in::DefaultSourceName(), "Vuma Test Source B");

    // The next acquisition opens the new default.
    twain_stand_in::ConfigureTestSource({});
    twain_test::HookScope hook(session);
    ip::RasterImage<unsigned short> image;
    session.Acquire(&image, nullptr);
    EXPECT_EQ(image.width, 4u);

    // With the manager already open: MSG_OPENDSM is sent again and the
    // session comes back to SOURCE_MANAGER_OPEN.
    ASSERT_EQ(session.GetState(), TTwain::SOURCE_MANAGER_OPEN);
    // Taken as a base because the acquisition above may already have sent this call; the test is
    // about one more.
    const int opens = twain_stand_in::CountCalls(DAT_PARENT, MSG_OPENDSM);
    AnswerSelectDialog(0, "select");
    EXPECT_TRUE(session.SelectSource());
    EXPECT_EQ(twain_stand_in::CountCalls(DAT_PARENT, MSG_OPENDSM), opens + 1);
    EXPECT_EQ(session.GetState(), TTwain::SOURCE_MANAGER_OPEN);
    // Choosing row 0 also makes the first source the default again, so the tests after this one do
    // not start with the second.
    EXPECT_EQ(twain_stand_in::DefaultSourceName(), "Vuma Test Source");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Drives the base transfers of the session without the acquisition.
class TransferSession : public TTwain {
public:
    // What the overridden callbacks have seen. The tests read these fields after RunUntilDone.
    std::size_t dib_size = 0;
    std::vector<std::uint8_t> dib;
    std::string file;
    bool file_done = false;
    int rows_received = 0;
    std::vector<bool> completes;  // TransferDone per memory transfer

    // OpenSource returns with the source enabled, and the transfer then happens in events. They
    // reach the session through a FilterFor, which must be in place first. The loop stops when
    // bDone is set or after 500 rounds of up to 10 ms, about 5 seconds, so a source that stays
    // silent fails the test instead of hanging it.
    void RunUntilDone() {
        bDone = 0;
        OpenSource(nullptr);
        for (int i = 0; i < 500 && !bDone; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
        CloseSource();
    }

protected:
    // The bytes are copied while the block is locked and before the base class gets the handle, so
    // the copy does not depend on what the base does with it.
    void DibReceived(TW_HANDLE handle) override {
        dib_size = twain_memory::Size(handle);
        const auto* bytes = static_cast<const std::uint8_t*>(twain_memory::Lock(handle));
        dib.assign(bytes, bytes + dib_size);
        twain_memory::Unlock(handle);
        TTwain::DibReceived(handle);
    }
    bool SetupFileTransfer(int*, TW_SETUPFILEXFER* setup) override {
        // snprintf cuts a longer path to the size of the field and always ends it with a zero.
        // Returning true lets the transfer go ahead.
        std::snprintf(setup->FileName, sizeof setup->FileName, "%s", file.c_str());
        return true;
    }
    void FileTransferDone(TW_SETUPFILEXFER* setup) override { file_done = setup != nullptr; }
    // Counts calls without storing anything; true asks for the next row.
    bool RowReceived(int, const std::uint8_t*, TW_IMAGEMEMXFER*) override {
        ++rows_received;
        return true;
    }
    void TransferDone(bool complete) override {
        // Noted first and then passed on, so the base class still does its own part of ending the
        // transfer.
        completes.push_back(complete);
        TTwain::TransferDone(complete);
    }
};

// Passes the application's events to one session while it exists. It keeps a reference, so declare
// it after the session; it is then removed before the session dies.
class FilterFor : public QObject {
public:
    explicit FilterFor(TTwain& session) : session_(session) { qApp->installEventFilter(this); }
    ~FilterFor() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override { return session_.FilterMessage(event); }

private:
    TTwain& session_;
};

// Without a scripted action the source stays enabled, and the parent window is deleted in that
// state. Closing must still send MSG_DISABLEDS to the source, but may no longer use the window it
// was opened with.
TEST(TwainSession, DisablingAfterTheParentWindowIsGoneTouchesNoWindow) {
    twain_stand_in::TestSourceScript script;
    script.ui_action = twain_stand_in::UiAction::None;
    twain_stand_in::ConfigureTestSource(script);
    RecordingDialogs dialogs;
    RecordingSession session;
    auto* parent = new QWidget;
    ASSERT_TRUE(session.OpenSource(parent));
    EXPECT_EQ(session.GetState(), TTwain::SOURCE_ENABLED);
    delete parent;
    EXPECT_TRUE(session.CloseSource());
    EXPECT_EQ(session.GetState(), TTwain::SOURCE_MANAGER_OPEN);
    EXPECT_EQ(twain_stand_in::CountCalls(DAT_USERINTERFACE, MSG_DISABLEDS), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Both transfers must deliver the twelve words of the default 4 x 3 image byte for byte. The
// memory block and the file hold the rows alone, so they are compared directly with the script's
// data.
TEST(TwainSession, NativeAndFileTransfersDeliverTheSourceRows) {
    twain_stand_in::TestSourceScript script;
    script.images[0].data = twain_test::Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const std::vector<std::uint8_t> expected = script.images[0].data;
    RecordingDialogs dialogs;
    testing_support::TempDir dir;
    {
        // Configured again for each half, so the image used up by the first transfer is pending
        // again for the second.
        twain_stand_in::ConfigureTestSource(script);
        TransferSession session;
        FilterFor filter(session);
        session.nXferMode = TTwain::XFER_NATIVE;
        session.RunUntilDone();
        EXPECT_EQ(session.dib, expected);
        EXPECT_EQ(twain_stand_in::Log().xfer_mech, TWSX_NATIVE);
        EXPECT_EQ(session.GetState(), TTwain::SOURCE_MANAGER_OPEN);
    }
    {
        twain_stand_in::ConfigureTestSource(script);
        TransferSession session;
        FilterFor filter(session);
        session.nXferMode = TTwain::XFER_FILE;
        session.file = dir.file("scan.raw");
        session.RunUntilDone();
        EXPECT_TRUE(session.file_done);
        const std::string bytes = testing_support::ReadFile(session.file);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(TwainSession, AnImageCancelledAtTheSourceIsEndedAndTheNextOneTransferred) {
    // TWRC_CANCEL takes the session to TRANSFERRING; ending it leaves the
    // next pending image ready, which the loop transfers, unlike a source
    // that refuses and stays ready.
    struct Case {
        int cancel_image;
        int rows;
        std::vector<bool> completes;
    } cases[] = {{0, 3, {false, true}}, {1, 3, {true, false}}, {-1, 6, {true, true}}};
    // Cancelling image 0 gives false then true and 3 rows from the second image; with -1 nothing
    // is cancelled, so 2 x 3 = 6 rows arrive. In each case both images are ended one by one, which
    // makes two MSG_ENDXFER calls and no reset.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancel_image);
        twain_stand_in::TestSourceScript script;
        script.images = {twain_stand_in::TestImage{}, twain_stand_in::TestImage{}};  // 4 x 3 each
        script.cancel_image = c.cancel_image;
        twain_stand_in::ConfigureTestSource(script);
        RecordingDialogs dialogs;
        TransferSession session;
        FilterFor filter(session);
        session.nXferMode = TTwain::XFER_MEMORY;
        session.RunUntilDone();
        EXPECT_EQ(session.rows_received, c.rows);
        EXPECT_EQ(session.completes, c.completes);
        EXPECT_EQ(twain_stand_in::CountCalls(DAT_PENDINGXFERS, MSG_ENDXFER), 2);
        EXPECT_EQ(twain_stand_in::CountCalls(DAT_PENDINGXFERS, MSG_RESET), 0);
        EXPECT_EQ(session.GetState(), TTwain::SOURCE_MANAGER_OPEN);
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

TEST(TwainSession, AnEndTransferFailureDuringATransferIsReported) {
    // MSG_ENDXFER sent while nothing is transferring fails at the source; in
    // TRANSFER_READY the session falls back to SOURCE_ENABLED with a box.
    twain_stand_in::ConfigureTestSource({});
    RecordingDialogs dialogs;
    TransferSession session;
    FilterFor filter(session);
    // No events are processed after this, so the session stays enabled and no image is announced.
    // The next lines can then put it into a state the source does not share.
    session.OpenSource(nullptr);
    ASSERT_EQ(session.GetState(), TTwain::SOURCE_ENABLED);
    session.SetState(TTwain::TRANSFER_READY);  // the source never announced an image
    TW_PENDINGXFERS pending{};
    // The call fails and returns false, yet the state still changes: falling back to
    // SOURCE_ENABLED keeps the session from waiting in a transfer that does not exist.
    EXPECT_FALSE(session.DsCall(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending));
    EXPECT_EQ(session.GetState(), TTwain::SOURCE_ENABLED);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "TWAIN error: unexpected ENDXFER failure.");
    session.CloseSource();
}

class ThrowingSession : public RecordingSession {
protected:
    // Fails at the point where an accepted image would get its memory, which lies inside the
    // handling of an event.
    bool ImageInfo(TW_IMAGEINFO) override { throw std::runtime_error("no room for the image"); }
};

// Unlike a throw from a dialog box, this exception does not leave Acquire. The session turns it
// into an error box carrying its text, resets the pending transfers and returns with the manager
// open.
TEST(TwainSession, AnExceptionInATransferIsReportedAndEndsTheAcquisition) {
    twain_stand_in::ConfigureTestSource({});
    RecordingDialogs dialogs;
    ThrowingSession session;
    twain_test::HookScope hook(session);
    ip::RasterImage<unsigned short> image;
    session.Acquire(&image, nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(dialogs.boxes[0].text, "no room for the image");
    EXPECT_EQ(session.GetState(), TTwain::SOURCE_MANAGER_OPEN);
    EXPECT_EQ(twain_stand_in::CountCalls(DAT_PENDINGXFERS, MSG_RESET), 1);
}

// Last: binds the program's session to the application for the rest of the run.
TEST(TwainSession, TheApplicationHookRoutesEventsToTwainAcquirer) {
    // The second call returns false: the hook is installed once per run, and a repeated call adds
    // nothing.
    EXPECT_TRUE(InstallTwainMessageHook());
    EXPECT_FALSE(InstallTwainMessageHook());
    twain_stand_in::TestSourceScript script;
    script.images[0].data = twain_test::Words({9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2});
    twain_stand_in::ConfigureTestSource(script);
    RecordingDialogs dialogs;
    ip::RasterImage<unsigned short> image;
    // No HookScope is made here. The acquisition can finish only because the installed hook passes
    // the application's events to this global session.
    TwainAcquirer.Acquire(&image, nullptr);
    EXPECT_EQ(twain_test::Pixels(image), (std::vector<unsigned short>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}));
    EXPECT_EQ(TwainAcquirer.GetState(), TTwain::SOURCE_MANAGER_OPEN);
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
