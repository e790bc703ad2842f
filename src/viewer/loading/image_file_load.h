// The order of a load of the viewed image from a file and what each kind of
// failure leaves behind, over the few things the main window does for it.
#pragma once

#include <string>

#include "foundation/image.h"
#include "foundation/regular_file.h"
#include "viewer/loading/pixel_size.h"

// What a file load needs from the window that shows the image.
class ImageFileLoadHost {
public:
    virtual ~ImageFileLoadHost() = default;
    virtual bool ImageOperationsAllowed() = 0;
    // Takes (false) or gives back (true) one hold of image operations, the
    // user interface disabled while the load holds it; holds nest.
    virtual void AllowImageOperations(bool allow) = 0;
    // Reads the file into the viewed image (under a progress window, which
    // runs events: nothing may be held across it).
    virtual void ReadImage(const ubrix::RegularFile& file) = 0;
    virtual const ip::RasterImage<unsigned short>& Image() = 0;
    // Shows the freshly read image and records it: pixel size, display,
    // counter, names, recent lists, the change notice.
    virtual void PresentLoadedImage(const std::string& name, const FilePixelSize& pixel_size) = 0;
    // The LUT controls for the new image, once operations are allowed again.
    virtual void ShowLutControls() = 0;
    virtual void ClearImage() = 0;
    virtual void RemoveFromRecentData(const std::string& name) = 0;
};

// Loads name (made absolute) through host, image operations held until the
// image is presented. Raises:
// - ubrix::invalid_operation while image operations are not allowed; nothing done;
// - ubrix::io_error for a missing file, which leaves the image and is removed
//   from the recent-data list;
// - the readers' ubrix::format_mismatch, which leaves the image and the list;
// - a reader's ubrix::io_error, or one for a name that is no regular file,
//   which empties the image and removes the name;
// - anything else, which empties the image and leaves the list.
void LoadImageFileThrough(ImageFileLoadHost& host, const std::string& name);
// The same for a file opened already, its name as it stands.
void LoadImageFileThrough(ImageFileLoadHost& host, const ubrix::RegularFile& file);
