// What an image operation needs from the window that shows the image: the
// image, its display, the change notices, a progress window, the hourglass
// and the system pixel size. The main window provides it; tests record it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/image.h"
#include "foundation/messaging_interface.h"
#include "foundation/progress_interface.h"

namespace operations {

// The one change notice an operation raises.
enum class ChangeNotice : std::uint8_t {
    PixelValues,  // values changed: levers, profiler, penetrameter and statistics refresh
    Geometry,     // size or orientation: mask dropped, ROI list cleared, caption, crop window reset
    Replaced,     // a new picture: as Geometry, and the histogram and metadata anew
};

class OperationHost {
public:
    virtual ~OperationHost() = default;

    virtual bool ImageOperationsAllowed() const = 0;
    // false while a long operation runs: locks the File and Image menus,
    // Reload and the ROI list.
    virtual void AllowImageOperations(bool allow) = 0;

    // The viewed image. Anything that runs events (a box, a progress report)
    // may change or replace it: ask again afterwards, hold nothing across.
    virtual ip::RasterImage<unsigned short>& Image() = 0;
    // The display control takes over the image's pixels and size.
    virtual void ShowImage() = 0;
    virtual void Notify(ChangeNotice notice) = 0;

    // A progress window for one run; null when none can be made.
    virtual std::unique_ptr<ubrix::ProgressInterface> CreateProgress() = 0;
    // The hourglass over the current cursor, and back to that cursor.
    virtual void ShowHourglass() = 0;
    virtual void RestoreCursor() = 0;
    // Notes the current cursor for RestoreCursor without changing it. Scoped
    // override cursors need nothing noted, hence the empty default.
    virtual void SaveCursor() {}

    // The system pixel size in millimetres, 0 when not given; setting it also
    // sets the image's pixel sizes.
    virtual double GetPixelSize() const = 0;
    virtual void SetPixelSize(double millimetres) = 0;
    // A modal warning with one button (runs events).
    virtual void Warning(const std::string& text) = 0;
    // Where compute code sends its errors and warnings (modal boxes that run
    // events); null: they are not shown.
    virtual ubrix::MessagingInterface* Messages() { return nullptr; }
};

}  // namespace operations
