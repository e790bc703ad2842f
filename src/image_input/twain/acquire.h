// AcquireImageViaTwain: one image from the user's default image source, by
// memory transfer, into a 16-bit grey image (colour becomes the mean of its
// samples), with progress; TwainAcquirer is the program's one session.
#pragma once

#include <QObject>
#include <cstdint>

#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "image_input/twain/ttwain.h"

class AcquireImageViaTwain : public TTwain {
public:
    AcquireImageViaTwain() = default;
    ~AcquireImageViaTwain() override = default;

    // Returns when the transfer has ended, failed or was cancelled, or at
    // once when no source manager is available. image must not be null.
    void Acquire(ip::RasterImage<unsigned short>* image, ubrix::ProgressInterface* progress);
    bool SelectSource();
    // The application-message hook: handled is true when the event was the
    // source's and must not be delivered.
    void OnApplicationMessage(QEvent* message, bool& handled);

protected:
    bool NegotiateCapabilities() override;
    void CloseSourceRequest() override;
    bool ImageInfo(TW_IMAGEINFO info) override;
    bool RowReceived(int row, const std::uint8_t* bytes, TW_IMAGEMEMXFER* block) override;
    void TransferDone(bool complete) override;

    ubrix::ProgressInterface* progress = nullptr;
    char progress_text[256] = {};
    std::uint64_t total = 0;  // bytes of the whole image
    ip::RasterImage<unsigned short>* image = nullptr;
    TW_IMAGEINFO image_info{};

private:
    bool Proceed(const char* question);
    // The steps of ImageInfo; false refuses the image.
    bool AcceptsLayout(const TW_IMAGEINFO& info);
    bool AcceptsDepth(const TW_IMAGEINFO& info);
    bool MakeImage(const TW_IMAGEINFO& info);
    bool StartProgress(const TW_IMAGEINFO& info);
};

extern AcquireImageViaTwain TwainAcquirer;

// The application-wide event filter that offers every event to a session
// before it is delivered. Exceptions never leave it.
class TwainMessageFilter : public QObject {
public:
    explicit TwainMessageFilter(AcquireImageViaTwain& session) : session_(session) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AcquireImageViaTwain& session_;
};

// Installs the filter bound to TwainAcquirer as the application-message hook
// (once, just before the main loop runs); false when no application exists or
// a hook is installed already.
bool InstallTwainMessageHook();
