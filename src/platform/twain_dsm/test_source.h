// The stand-in manager's test source: a state machine over the protocol's
// source states that delivers the images of its script by memory, native or
// file transfer, with a small dialog of its own as user interface.
#pragma once

#include <QObject>
#include <memory>

#include "platform/twain_dsm/test_source_script.h"
#include "platform/twain_dsm/twain.h"

class QDialog;

namespace twain_stand_in {

// The log that ConfigureTestSource clears and the calls fill.
TestSourceLog& MutableLog();

class TestSource {
public:
    explicit TestSource(const TestSourceScript& script);
    ~TestSource();
    TestSource(const TestSource&) = delete;
    TestSource& operator=(const TestSource&) = delete;

    TW_UINT16 Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

    // What the dialog's buttons do: post the event the program will offer back.
    void RequestTransfer();
    void RequestClose();

private:
    TW_UINT16 Fail(TW_UINT16 condition) {
        condition_ = condition;
        return TWRC_FAILURE;
    }
    TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY* cap);
    TW_UINT16 UserInterface(TW_UINT16 msg, TW_USERINTERFACE* ui);
    TW_UINT16 ProcessEvent(TW_EVENT* event);
    TW_UINT16 PendingXfers(TW_UINT16 msg, TW_PENDINGXFERS* pending);
    TW_UINT16 ImageInfo(TW_IMAGEINFO* info);
    TW_UINT16 MemoryTransfer(TW_IMAGEMEMXFER* block);
    TW_UINT16 NativeTransfer(TW_HANDLE* handle);
    TW_UINT16 FileTransfer();
    void Post(TW_UINT16 message);
    void HideDialog();

    const TestImage& Current() const { return script_.images[image_index_]; }
    std::uint32_t BytesPerRow() const;
    std::uint16_t EffectiveCompression() const;
    // Byte k of row y of the current image (the script's data or a pattern).
    std::uint8_t ImageByte(std::uint32_t y, std::uint32_t k) const;

    TestSourceScript script_;
    int state_ = 4;
    TW_UINT16 condition_ = TWCC_SUCCESS;
    std::size_t image_index_ = 0;
    std::uint32_t next_row_ = 0;
    bool done_rows_ = false;   // all rows sent without XFERDONE
    bool announced_ = false;   // an XFERREADY is posted and not yet offered back
    bool uncompressed_requested_ = false;
    TW_SETUPFILEXFER file_setup_{};
    std::unique_ptr<QObject> mailbox_;
    QDialog* dialog_ = nullptr;
};

}  // namespace twain_stand_in
