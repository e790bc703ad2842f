#include "image_input/twain/acquire.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "foundation/exceptions.h"
#include "platform/app_message_hook.h"
#include "platform/dialog_service.h"

AcquireImageViaTwain TwainAcquirer;

namespace {

void ShowMessage(const char* text) { platform::Dialogs().Show(platform::MessageKind::Plain, text); }

// Bytes that one pixel of a row takes in the transfer buffer.
std::uint32_t RowBytesPerPixel(int bits_per_pixel) {
    switch (bits_per_pixel) {
    case 8: return 1;
    case 12:
    case 16: return 2;
    case 24: return 3;
    case 48: return 6;
    default: return 0;
    }
}

}  // namespace

bool AcquireImageViaTwain::Proceed(const char* question) {
    return platform::Dialogs().Ask(platform::MessageKind::Plain, question, platform::Buttons::YesNo) !=
           platform::Answer::No;
}

void AcquireImageViaTwain::Acquire(ip::RasterImage<unsigned short>* target, ubrix::ProgressInterface* sink) {
    if (!IsAvailable()) {
        ShowMessage("TWAIN unavailable!");
        return;
    }
    if (!target) return;
    image = target;
    progress = sink;
    try {
        SetShowUI(1);
        nXferMode = XFER_MEMORY;
        bDone = 0;
        OpenSource(ParentWindow(nullptr));
        if (!bDone && QCoreApplication::instance()) {
            // The transfer runs inside this loop, from the application-message
            // hook. The flag is set deep inside nested processing, where a quit
            // request can be swallowed by an inner round, so a short timer checks it.
            QEventLoop wait;
            QTimer check;
            QObject::connect(&check, &QTimer::timeout, &wait, [this, &wait] {
                if (bDone) wait.quit();
            });
            check.start(20);
            wait.exec();
        }
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    } catch (...) {
        // A box that throws on the way up must not leave the source enabled,
        // delivering later into a sink the caller is about to delete.
        progress = nullptr;
        bDone = 1;
        try {
            DropToState(SOURCE_MANAGER_OPEN, nullptr);
            UnloadSourceManager();
        } catch (...) {
        }
        throw;
    }
    CloseSource();
    UnloadSourceManager();
    progress = nullptr;
}

bool AcquireImageViaTwain::SelectSource() { return TTwain::SelectSource(nullptr); }

void AcquireImageViaTwain::OnApplicationMessage(QEvent* message, bool& handled) { handled = FilterMessage(message); }

// Sent once the source is open, where it can still take effect.
bool AcquireImageViaTwain::NegotiateCapabilities() {
    SetCapOneValue(ICAP_COMPRESSION, TWTY_UINT16, TWCP_NONE);
    return true;
}

void AcquireImageViaTwain::CloseSourceRequest() {
    bDone = 1;
    CloseSource();
}

void AcquireImageViaTwain::TransferDone(bool) { bDone = 1; }

bool AcquireImageViaTwain::ImageInfo(TW_IMAGEINFO info) {
    // A further pending image after the first would replace the stored one.
    if (bDone || !image) return false;
    image_info = info;
    return AcceptsLayout(info) && AcceptsDepth(info) && MakeImage(info) && StartProgress(info);
}

// Refusals are shown; a doubtful layout is asked about, and a No refuses it.
bool AcquireImageViaTwain::AcceptsLayout(const TW_IMAGEINFO& info) {
    if (info.Planar != 0) {
        ShowMessage("ERROR: Can`t accept planar pixels (red plane, green plane, ...)");
        return false;
    }
    if (info.Compression != TWCP_NONE) {
        ShowMessage("ERROR: Can`t accept compressed data");
        return false;
    }
    if (info.ImageWidth == -1 || info.ImageLength == -1) {
        ShowMessage("ERROR: unknown image size");
        return false;
    }
    return info.PixelType != TWPT_GRAY || info.SamplesPerPixel == 1 ||
           Proceed("WARNING: Grayscale image has SamplesPerPixel != 1. Process anyway?");
}

bool AcquireImageViaTwain::AcceptsDepth(const TW_IMAGEINFO& info) {
    switch (info.BitsPerPixel) {
    case 1: ShowMessage("ERROR: B&W 1-BitsPerPixel images does not supported"); return false;
    case 8:
        if (info.PixelType != TWPT_GRAY && !Proceed("WARNING: 8-BitsPerPixel image has non-grayscale type. Process anyway?"))
            return false;
        return info.SamplesPerPixel == 1 ||
               Proceed("WARNING: 8-BitsPerPixel image has SamplesPerPixel != 1. Process anyway?");
    case 12:
    case 16:
        return info.PixelType == TWPT_GRAY || Proceed("WARNING: non-grayscale image has 12 or 16 bpp. Process anyway?");
    case 24:
        return info.SamplesPerPixel == 3 ||
               Proceed("WARNING: 24-BitsPerPixel image has SamplesPerPixel != 3. Process anyway?");
    case 48:
        return info.SamplesPerPixel == 3 ||
               Proceed("WARNING: 48-BitsPerPixel image has SamplesPerPixel != 3. Process anyway?");
    default: return false;
    }
}

// The image sized, zeroed (rows the source never delivers stay zero) and
// stripped of the previous one's attributes. Only what the image model
// cannot hold is refused; the byte total may pass 32 bits (progress scales it).
bool AcquireImageViaTwain::MakeImage(const TW_IMAGEINFO& info) {
    const std::uint64_t bytes_per_pixel = std::uint64_t(info.BitsPerPixel / 8);
    if (info.ImageWidth <= 0 || info.ImageLength <= 0 ||
        std::uint64_t(info.ImageWidth) * std::uint64_t(info.ImageLength) > UINT32_MAX) {
        ShowMessage("ERROR: unsupported image size");
        return false;
    }
    const auto width = static_cast<std::uint32_t>(info.ImageWidth);
    const auto length = static_cast<std::uint32_t>(info.ImageLength);
    try {
        image->resize(width, length);
    } catch (const std::bad_alloc&) {
        ShowMessage(ubrix::memory_allocation_fault_message);
        return false;
    }
    image->data.fill(0);
    image->pixel_size_x = 0;
    image->pixel_size_y = 0;
    image->metadata.clear();
    total = std::uint64_t(width) * length * bytes_per_pixel;
    return true;
}

// The first report; a stop there cancels the transfers.
bool AcquireImageViaTwain::StartProgress(const TW_IMAGEINFO& info) {
    if (!progress) return true;
    std::snprintf(progress_text, sizeof progress_text, "Loading %lu x %lu, %i bpp, %i samples per pixel image",
                  static_cast<unsigned long>(image->width), static_cast<unsigned long>(image->height),
                  static_cast<int>(info.BitsPerPixel), static_cast<int>(info.SamplesPerPixel));
    if (ubrix::ReportBytes64(progress, progress_text, "", 0, total)) return true;
    CancelXfers();
    bDone = 1;
    return false;
}

bool AcquireImageViaTwain::RowReceived(int row, const std::uint8_t* bytes, TW_IMAGEMEMXFER* block) {
    if (bDone) return false;
    // Rows beyond the image are dropped; a row is read only as far as the
    // block really holds bytes.
    if (!image || row < 0 || static_cast<std::uint32_t>(row) >= image->height) return true;
    const auto* base = static_cast<const std::uint8_t*>(block->Memory.TheMem);
    const std::uint64_t held = std::min<std::uint64_t>(block->BytesWritten, block->Memory.Length);
    const std::uint64_t offset = static_cast<std::uint64_t>(bytes - base);
    const std::uint64_t available = offset < held ? std::min<std::uint64_t>(held - offset, block->BytesPerRow) : 0;
    const std::uint32_t bytes_per_pixel = RowBytesPerPixel(image_info.BitsPerPixel);
    const std::uint32_t width = image->width;
    const std::uint32_t pixels =
        bytes_per_pixel ? static_cast<std::uint32_t>(std::min<std::uint64_t>(width, available / bytes_per_pixel)) : 0;
    unsigned short* out = image->row(static_cast<std::uint32_t>(row));
    switch (image_info.BitsPerPixel) {
    case 8:
        for (std::uint32_t x = 0; x < pixels; ++x) out[x] = bytes[x];
        break;
    case 12:
    case 16: std::memcpy(out, bytes, std::size_t(pixels) * 2); break;
    case 24:
        for (std::uint32_t x = 0; x < pixels; ++x) {
            const std::uint8_t* p = bytes + std::size_t(x) * 3;
            out[x] = static_cast<unsigned short>((unsigned(p[0]) + p[1] + p[2]) / 3);
        }
        break;
    case 48:
        for (std::uint32_t x = 0; x < pixels; ++x) {
            std::uint16_t w[3];
            std::memcpy(w, bytes + std::size_t(x) * 6, sizeof w);
            out[x] = static_cast<unsigned short>((std::uint32_t(w[0]) + w[1] + w[2]) / 3);
        }
        break;
    default: break;
    }
    if (progress) {
        const std::uint64_t done = std::uint64_t(image_info.BitsPerPixel / 8) * width * (std::uint64_t(row) + 1);
        if (!ubrix::ReportBytes64(progress, progress_text, "", done, total)) {
            CancelXfers();
            bDone = 1;
            return false;
        }
    }
    return true;
}

bool TwainMessageFilter::eventFilter(QObject*, QEvent* event) {
    std::string failure;
    try {
        bool handled = false;
        session_.OnApplicationMessage(event, handled);
        return handled;
    } catch (const std::exception& e) {
        failure = ubrix::FailureText(e);
    } catch (...) {
        failure = "Unknown error during image acquisition.";
    }
    // A transfer broken off by an exception ends like a cancelled one, so a
    // waiting acquisition returns; the failure is shown whatever the drop does.
    try {
        session_.DropToState(TTwain::SOURCE_ENABLED, nullptr);
    } catch (const std::exception& e) {
        failure = failure + "\n\n" + ubrix::FailureText(e);
    } catch (...) {
        failure += "\n\nThe source could not be brought back to its enabled state.";
    }
    try {
        platform::Dialogs().Show(platform::MessageKind::Error, failure);
    } catch (...) {
        // The box itself failed; an event filter must not throw: the log has it.
        std::fprintf(stderr, "%s\n", failure.c_str());
    }
    session_.bDone = 1;
    return false;
}

bool InstallTwainMessageHook() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    auto* filter = new TwainMessageFilter(TwainAcquirer);
    filter->setParent(app);  // goes with the application
    if (platform::InstallApplicationMessageHook(filter)) return true;
    delete filter;
    return false;
}
