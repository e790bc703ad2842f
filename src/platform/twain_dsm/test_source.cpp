/*
 * Plays a scanner: it answers protocol calls according to a script and hands out the script's
 * images. Entry passes each call to a handler that checks state_, which runs from 4 (open) through
 * 5 (enabled) and 6 (transfer ready) to 7 (transferring). The step from 5 to 6 is taken only when
 * the program offers a posted SourceEvent back through ProcessEvent. Each image is then fetched by
 * one of three transfers and closed with MSG_ENDXFER, which leads to the next image or back to 5.
 * The transfers share ImageByte, so all of them deliver the same pixels.
 */
#include "platform/twain_dsm/test_source.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/twain_dsm/twain_memory.h"

namespace twain_stand_in {
namespace {

// The source's announcements travel as Qt events that the program offers
// back through DAT_EVENT / MSG_PROCESSEVENT.
class SourceEvent : public QEvent {
public:
    // The source pointer is kept to tell whose event this is; ProcessEvent only compares it.
    SourceEvent(const TestSource* source, TW_UINT16 message)
        : QEvent(EventType()), source_(source), message_(message) {}
    // Registered once, at first use, so that posting and recognising an event agree on the number.
    static QEvent::Type EventType() {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    const TestSource* source() const { return source_; }
    TW_UINT16 message() const { return message_; }

private:
    const TestSource* source_;
    TW_UINT16 message_;
};

// Bytes in a row without padding beyond the last byte: 10 pixels of 1 bit are 10 bits, so 2 bytes.
// At 12 bits each pixel takes two whole bytes, so 10 pixels need 20. Returns 0 for sizes that are
// not positive or a row beyond 32 bits, and the memory and native transfers refuse a row of 0.
std::uint32_t NaturalRow(std::int32_t width, std::int16_t bits_per_pixel) {
    if (width <= 0 || bits_per_pixel <= 0) return 0;
    const std::uint64_t bits = std::uint64_t(width) * std::uint64_t(bits_per_pixel);
    const std::uint64_t bytes = bits_per_pixel == 12 ? std::uint64_t(width) * 2 : (bits + 7) / 8;
    return bytes > UINT32_MAX ? 0 : static_cast<std::uint32_t>(bytes);
}

// The source's dialog lives in the stand-in library, outside the program's
// dialog service: a failure of one of its buttons goes to the error stream.
template <class Fn>
void LoggedOnFailure(const char* button, Fn&& fn) {
    // An exception must not pass through Qt's event loop, so it ends here as a line on stderr.
    try {
        fn();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "test source: %s failed: %s\n", button, e.what());
    } catch (...) {
        std::fprintf(stderr, "test source: %s failed\n", button);
    }
}

}  // namespace

std::uint32_t NaturalBytesPerRow(const TestImage& image) { return NaturalRow(image.width, image.bits_per_pixel); }

TestSource::TestSource(const TestSourceScript& script) : script_(script), mailbox_(std::make_unique<QObject>()) {}

TestSource::~TestSource() {
    // The dialog has no parent widget, so nothing else would delete it. Its slots also capture
    // this object and must not outlive it.
    HideDialog();
    // Deleting the mailbox drops the events still queued for it.
}

std::uint32_t TestSource::BytesPerRow() const {
    // A row length set in the script wins over the natural one, even when it is shorter or longer
    // than the pixels need.
    return script_.bytes_per_row ? script_.bytes_per_row : NaturalBytesPerRow(Current());
}

std::uint16_t TestSource::EffectiveCompression() const {
    // The image's own compression stands until the program has asked for none and the script
    // allows it.
    return uncompressed_requested_ && script_.accepts_uncompressed ? TWCP_NONE : Current().compression;
}

std::uint8_t TestSource::ImageByte(std::uint32_t y, std::uint32_t k) const {
    const TestImage& image = Current();
    // Rows lie end to end at the reported row length, so a scripted length also shifts where each
    // row starts in the data.
    const std::uint64_t offset = std::uint64_t(y) * BytesPerRow() + k;
    // Script data that is too short is filled up with zeros.
    if (!image.data.empty()) return offset < image.data.size() ? image.data[offset] : 0;
    // The pattern differs by place and image: offset 7 of image 0 gives 7 * 37 + 11 = 270, kept to
    // one byte as 14, and the same offset of image 1 gives 19.
    return static_cast<std::uint8_t>((offset * 37 + 11 + image_index_ * 5) & 0xFF);
}

// The order of the checks matters. Status is answered before condition_ is cleared, events and
// file transfers come before the common null check, and everything after that check may
// dereference data.
TW_UINT16 TestSource::Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    // DAT_STATUS reports the condition of the call before it.
    if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
        if (!data) return Fail(TWCC_BADVALUE);
        static_cast<TW_STATUS*>(data)->ConditionCode = condition_;
        static_cast<TW_STATUS*>(data)->Reserved = 0;
        return TWRC_SUCCESS;
    }
    condition_ = TWCC_SUCCESS;
    if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT)
        return data ? ProcessEvent(static_cast<TW_EVENT*>(data)) : Fail(TWCC_BADVALUE);
    // A file transfer takes its target from file_setup_, so a null data pointer is valid here.
    if (dat == DAT_IMAGEFILEXFER && dg == DG_IMAGE && msg == MSG_GET) return FileTransfer();
    if (!data) return Fail(TWCC_BADVALUE);
    if (dg == DG_CONTROL) {
        switch (dat) {
        case DAT_CAPABILITY: return Capability(msg, static_cast<TW_CAPABILITY*>(data));
        case DAT_USERINTERFACE: return UserInterface(msg, static_cast<TW_USERINTERFACE*>(data));
        case DAT_PENDINGXFERS: return PendingXfers(msg, static_cast<TW_PENDINGXFERS*>(data));
        case DAT_SETUPMEMXFER: {
            if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
            if (state_ != 6) return Fail(TWCC_SEQERROR);
            auto* setup = static_cast<TW_SETUPMEMXFER*>(data);
            const std::uint32_t row = BytesPerRow();
            // Computed in 64 bits and capped below. Rows of 100 bytes with 8 rows a block give a
            // minimum of 100 and a preferred size of 800; a scripted block of 0 rows counts as 1.
            const std::uint64_t preferred = std::uint64_t(row) * std::max<std::uint32_t>(script_.rows_per_block, 1);
            setup->MinBufSize = row;
            setup->Preferred = static_cast<TW_UINT32>(std::min<std::uint64_t>(preferred, UINT32_MAX));
            setup->MaxBufSize = setup->Preferred;
            return TWRC_SUCCESS;
        }
        case DAT_SETUPFILEXFER: {
            if (state_ != 6) return Fail(TWCC_SEQERROR);
            auto* setup = static_cast<TW_SETUPFILEXFER*>(data);
            if (msg == MSG_GET) {
                *setup = file_setup_;
                return TWRC_SUCCESS;
            }
            if (msg == MSG_SET) {
                file_setup_ = *setup;
                // Ends the name inside its array whatever the caller sent, because FileTransfer
                // passes it to fopen as a C string.
                file_setup_.FileName[sizeof(file_setup_.FileName) - 1] = 0;
                return TWRC_SUCCESS;
            }
            return Fail(TWCC_BADPROTOCOL);
        }
        default: return Fail(TWCC_BADPROTOCOL);
        }
    }
    if (dg == DG_IMAGE && msg == MSG_GET) {
        switch (dat) {
        case DAT_IMAGEINFO: return ImageInfo(static_cast<TW_IMAGEINFO*>(data));
        case DAT_IMAGEMEMXFER: return MemoryTransfer(static_cast<TW_IMAGEMEMXFER*>(data));
        case DAT_IMAGENATIVEXFER: return NativeTransfer(static_cast<TW_HANDLE*>(data));
        default: break;
        }
    }
    return Fail(TWCC_BADPROTOCOL);
}

// Capabilities can be set only in state 4, before the source is enabled, and only as a single
// 16-bit value.
TW_UINT16 TestSource::Capability(TW_UINT16 msg, TW_CAPABILITY* cap) {
    if (msg != MSG_SET) return Fail(TWCC_BADPROTOCOL);
    if (state_ != 4) return Fail(TWCC_SEQERROR);
    // The container's size is checked before it is locked, so the copy below stays within the
    // block.
    if (cap->ConType != TWON_ONEVALUE || twain_memory::Size(cap->hContainer) < sizeof(TW_ONEVALUE))
        return Fail(TWCC_BADVALUE);
    TW_ONEVALUE value;
    std::memcpy(&value, twain_memory::Lock(cap->hContainer), sizeof value);
    twain_memory::Unlock(cap->hContainer);
    if (value.ItemType != TWTY_UINT16) return Fail(TWCC_BADVALUE);
    switch (cap->Cap) {
    case ICAP_XFERMECH:
        if (value.Item > TWSX_MEMORY) return Fail(TWCC_BADVALUE);
        // The mechanism is only recorded. Which transfer runs depends on the call the program
        // makes later.
        MutableLog().xfer_mech = static_cast<int>(value.Item);
        return TWRC_SUCCESS;
    case ICAP_COMPRESSION:
        // Counted before the checks, so refused requests show in the log too.
        ++MutableLog().compression_requests;
        if (value.Item != TWCP_NONE || !script_.accepts_uncompressed) return Fail(TWCC_BADVALUE);
        uncompressed_requested_ = true;
        return TWRC_SUCCESS;
    default: return Fail(TWCC_BADCAP);
    }
}

TW_UINT16 TestSource::UserInterface(TW_UINT16 msg, TW_USERINTERFACE* ui) {
    if (msg == MSG_ENABLEDS) {
        if (state_ != 4) return Fail(TWCC_SEQERROR);
        // Current() indexes the images without a check, so an empty script must not get past state
        // 4.
        if (script_.images.empty()) return Fail(TWCC_OPERATIONERROR);
        state_ = 5;
        image_index_ = 0;
        announced_ = false;
        // Without a QApplication no widget can exist; the source is then enabled without a dialog,
        // and ui_action still applies.
        if (ui->ShowUI && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            dialog_ = new QDialog;
            dialog_->setObjectName("twain_test_source_ui");
            dialog_->setWindowTitle("Vuma test source");
            auto* layout = new QVBoxLayout(dialog_);
            layout->addWidget(new QLabel("Test image source of the stand-in source manager", dialog_));
            auto* buttons = new QHBoxLayout;
            auto* scan = new QPushButton("Scan", dialog_);
            scan->setObjectName("scan");
            auto* close = new QPushButton("Close", dialog_);
            close->setObjectName("close");
            buttons->addWidget(scan);
            buttons->addWidget(close);
            layout->addLayout(buttons);
            // Slots run in the event loop: nothing may escape them.
            QObject::connect(scan, &QPushButton::clicked, dialog_,
                             [this] { LoggedOnFailure("Scan", [this] { RequestTransfer(); }); });
            // Serves both the Close button and a rejected dialog, such as one dismissed with
            // Escape. It only asks the program to close; the dialog is deleted when MSG_DISABLEDS
            // arrives.
            auto close_request = [this] { LoggedOnFailure("Close", [this] { RequestClose(); }); };
            QObject::connect(close, &QPushButton::clicked, dialog_, close_request);
            QObject::connect(dialog_, &QDialog::rejected, dialog_, close_request);
            dialog_->show();
            ++MutableLog().ui_shown;
        }
        // The scripted action only posts an event, so state_ is still 5 when this call returns and
        // the program learns of it from its event loop.
        switch (script_.ui_action) {
        case UiAction::Scan: RequestTransfer(); break;
        case UiAction::Close: RequestClose(); break;
        case UiAction::None: break;
        }
        return script_.enable_checkstatus ? TWRC_CHECKSTATUS : TWRC_SUCCESS;
    }
    if (msg == MSG_DISABLEDS) {
        // From 6 or 7 the program first has to end or reset its transfers to come back to 5.
        if (state_ != 5) return Fail(TWCC_SEQERROR);
        HideDialog();
        state_ = 4;
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADPROTOCOL);
}

void TestSource::HideDialog() {
    if (!dialog_) return;
    // dialog_ is cleared before the dialog is touched, so a nested call finds nothing left to do.
    QDialog* dialog = dialog_;
    dialog_ = nullptr;
    dialog->hide();
    delete dialog;
}

void TestSource::Post(TW_UINT16 message) {
    // Qt owns the posted event and deletes it after delivery. The mailbox is only its receiver;
    // the effect comes when the program passes the event to ProcessEvent.
    QCoreApplication::postEvent(mailbox_.get(), new SourceEvent(this, message));
}

void TestSource::RequestTransfer() {
    // One announcement at a time: a second click on Scan is ignored until the first event has been
    // offered back.
    if (state_ != 5 || announced_) return;
    announced_ = true;
    Post(MSG_XFERREADY);
}

void TestSource::RequestClose() {
    if (state_ < 5) return;
    Post(MSG_CLOSEDSREQ);
}

TW_UINT16 TestSource::ProcessEvent(TW_EVENT* event) {
    // Set before any return, so a foreign or refused event never carries an old message.
    event->TWMessage = MSG_NULL;
    if (state_ < 5) return Fail(TWCC_SEQERROR);
    auto* qt_event = static_cast<QEvent*>(event->pEvent);
    // The type has to be checked before the cast below, since the program offers events of every
    // kind.
    if (!qt_event || qt_event->type() != SourceEvent::EventType()) return TWRC_NOTDSEVENT;
    const auto* ours = static_cast<const SourceEvent*>(qt_event);
    if (ours->source() != this) return TWRC_NOTDSEVENT;
    if (ours->message() == MSG_XFERREADY) {
        announced_ = false;
        // The event is still claimed as the source's own, but with MSG_NULL, because transfers are
        // already under way.
        if (state_ != 5) return TWRC_DSEVENT;
        state_ = 6;
        next_row_ = 0;
        done_rows_ = false;
    }
    event->TWMessage = ours->message();
    return TWRC_DSEVENT;
}

TW_UINT16 TestSource::PendingXfers(TW_UINT16 msg, TW_PENDINGXFERS* pending) {
    const std::size_t count = script_.images.size();
    if (msg == MSG_ENDXFER) {
        if (state_ != 6 && state_ != 7) return Fail(TWCC_SEQERROR);
        // Moves on even when the image was not transferred, so ending in state 6 skips it. With 3
        // images, the first call leaves 2 and state 6; the third leaves 0, returns to state 5 and
        // rewinds to the first image.
        ++image_index_;
        next_row_ = 0;
        done_rows_ = false;
        const std::size_t left = image_index_ < count ? count - image_index_ : 0;
        // Count has 16 bits, so larger numbers are capped; state_ follows the uncapped value.
        pending->Count = static_cast<TW_UINT16>(std::min<std::size_t>(left, 0xFFFF));
        pending->EOJ = 0;
        state_ = left ? 6 : 5;
        if (!left) image_index_ = 0;
        return TWRC_SUCCESS;
    }
    if (msg == MSG_RESET) {
        // An image in transfer (state 7) has to be ended with MSG_ENDXFER before the rest can be
        // dropped.
        if (state_ != 6) return Fail(TWCC_SEQERROR);
        pending->Count = 0;
        pending->EOJ = 0;
        image_index_ = 0;
        state_ = 5;
        return TWRC_SUCCESS;
    }
    if (msg == MSG_GET) {
        if (state_ < 4) return Fail(TWCC_SEQERROR);
        pending->Count = static_cast<TW_UINT16>(state_ >= 6 ? count - image_index_ : 0);
        pending->EOJ = 0;
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 TestSource::ImageInfo(TW_IMAGEINFO* info) {
    // Available only before the image's transfer starts, since each transfer moves on to state 7.
    if (state_ != 6) return Fail(TWCC_SEQERROR);
    const TestImage& image = Current();
    std::memset(info, 0, sizeof *info);
    info->XResolution.Whole = 300;
    info->YResolution.Whole = 300;
    info->ImageWidth = image.width;
    info->ImageLength = image.length;
    info->SamplesPerPixel = image.samples_per_pixel;
    // Splits the pixel evenly: 24 bits over 3 samples gives 8 each. No more than eight entries are
    // filled.
    for (int s = 0; s < image.samples_per_pixel && s < 8; ++s)
        info->BitsPerSample[s] = static_cast<TW_INT16>(image.bits_per_pixel / std::max<int>(image.samples_per_pixel, 1));
    info->BitsPerPixel = image.bits_per_pixel;
    info->Planar = image.planar;
    info->PixelType = image.pixel_type;
    info->Compression = EffectiveCompression();
    return TWRC_SUCCESS;
}

// Delivers the current image in blocks, one per call, with next_row_ carrying the position between
// calls. The caller supplies the buffer, and the block's other fields are filled in here.
TW_UINT16 TestSource::MemoryTransfer(TW_IMAGEMEMXFER* block) {
    if (state_ != 6 && state_ != 7) return Fail(TWCC_SEQERROR);
    if (script_.refuse_transfers) return Fail(TWCC_BUMMER);
    const TestImage& image = Current();
    const std::uint32_t row_bytes = BytesPerRow();
    if (image.length <= 0 || row_bytes == 0) return Fail(TWCC_OPERATIONERROR);
    if (!(block->Memory.Flags & TWMF_POINTER) || !block->Memory.TheMem) return Fail(TWCC_BADVALUE);
    // Set before the cancel and buffer checks, so after either of those the image counts as
    // started and needs MSG_ENDXFER.
    state_ = 7;
    // The user cancelled this image at the source: it still has to be ended.
    if (script_.cancel_image >= 0 && image_index_ == static_cast<std::size_t>(script_.cancel_image)) return TWRC_CANCEL;
    // The rows really sent. stop_after_rows can end the image earlier than the length ImageInfo
    // reported; 0 means no cut.
    std::uint32_t limit = static_cast<std::uint32_t>(image.length);
    if (script_.stop_after_rows) limit = std::min(limit, script_.stop_after_rows);
    block->Compression = EffectiveCompression();
    block->BytesPerRow = row_bytes;
    block->Columns = static_cast<TW_UINT32>(image.width);
    block->XOffset = 0;
    block->YOffset = next_row_;
    // Reached when the last rows went out with TWRC_SUCCESS: this further call brings no rows,
    // only the end of the image.
    if (done_rows_ || next_row_ >= limit) {
        block->Rows = 0;
        block->BytesWritten = 0;
        return TWRC_XFERDONE;
    }
    // Only whole rows are delivered, so a buffer smaller than one row cannot be used.
    const std::uint32_t fit = block->Memory.Length / row_bytes;
    if (fit == 0) return Fail(TWCC_LOWMEMORY);
    // The smallest of three bounds. Rows of 300 bytes in a 1000-byte buffer fit 3 times, so 10
    // rows at up to 8 a block go out as 3, 3, 3 and 1.
    const std::uint32_t n = std::min({fit, std::max<std::uint32_t>(script_.rows_per_block, 1), limit - next_row_});
    auto* out = static_cast<std::uint8_t*>(block->Memory.TheMem);
    for (std::uint32_t r = 0; r < n; ++r)
        for (std::uint32_t k = 0; k < row_bytes; ++k) out[std::size_t(r) * row_bytes + k] = ImageByte(next_row_ + r, k);
    std::uint32_t rows = n, written_rows = n;
    next_row_ += n;
    const bool last = next_row_ >= limit;
    if (last && script_.extra_rows_last_block) {
        // Rows beyond the image: claimed in full, filled as far as the buffer holds them.
        rows += script_.extra_rows_last_block;
        // With room for 3 rows, 1 real row and 5 extra ones, Rows says 6 but only 2 extra rows are
        // written, which makes BytesWritten 900 at 300 bytes a row.
        const std::uint32_t extra_written = std::min(script_.extra_rows_last_block, fit - n);
        std::memset(out + std::size_t(n) * row_bytes, 0xEE, std::size_t(extra_written) * row_bytes);
        written_rows += extra_written;
    }
    block->Rows = rows;
    // Cannot overflow, as the written rows never exceed what fits in the buffer's 32-bit length.
    block->BytesWritten = written_rows * row_bytes;
    // The script picks how the image ends: with its last rows, or by the empty block of the next
    // call, which done_rows_ prepares.
    if (last && script_.xferdone_on_last_block) return TWRC_XFERDONE;
    if (last) done_rows_ = true;
    return TWRC_SUCCESS;
}

// Delivers the whole image as bare rows in one allocated block. The handle is cleared first, so
// every failure leaves it null; on success the block is the caller's to free.
TW_UINT16 TestSource::NativeTransfer(TW_HANDLE* handle) {
    *handle = nullptr;
    if (state_ != 6) return Fail(TWCC_SEQERROR);
    if (script_.refuse_transfers) return Fail(TWCC_BUMMER);
    const TestImage& image = Current();
    // Worked out in 64 bits, with a negative length taken as 0, so that empty images and those
    // beyond 32 bits are refused before the allocation.
    const std::uint64_t size = std::uint64_t(BytesPerRow()) * std::uint64_t(std::max(image.length, 0));
    if (size == 0 || size > UINT32_MAX) return Fail(TWCC_OPERATIONERROR);
    TW_HANDLE block = twain_memory::Alloc(static_cast<std::size_t>(size));
    if (!block) return Fail(TWCC_LOWMEMORY);
    auto* out = static_cast<std::uint8_t*>(twain_memory::Lock(block));
    const std::uint32_t row_bytes = BytesPerRow();
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(image.length); ++y)
        for (std::uint32_t k = 0; k < row_bytes; ++k) out[std::size_t(y) * row_bytes + k] = ImageByte(y, k);
    twain_memory::Unlock(block);
    *handle = block;
    state_ = 7;
    return TWRC_XFERDONE;
}

TW_UINT16 TestSource::FileTransfer() {
    if (state_ != 6) return Fail(TWCC_SEQERROR);
    // The name is empty until the program sets one through DAT_SETUPFILEXFER.
    if (script_.refuse_transfers || file_setup_.FileName[0] == 0) return Fail(TWCC_BUMMER);
    std::FILE* file = std::fopen(file_setup_.FileName, "wb");
    if (!file) return Fail(TWCC_OPERATIONERROR);
    const TestImage& image = Current();
    const std::uint32_t row_bytes = BytesPerRow();
    bool ok = true;
    // The first failed write ends both loops.
    for (std::uint32_t y = 0; ok && y < static_cast<std::uint32_t>(std::max(image.length, 0)); ++y)
        for (std::uint32_t k = 0; ok && k < row_bytes; ++k) ok = std::fputc(ImageByte(y, k), file) != EOF;
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, because buffered bytes may fail only at this point.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) return Fail(TWCC_OPERATIONERROR);
    // Reached only on success; after a failure the state stays 6 and the transfer can be tried
    // again.
    state_ = 7;
    return TWRC_XFERDONE;
}

}  // namespace twain_stand_in
