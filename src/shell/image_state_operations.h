// What the file commands ask of the viewed image's state: clearing it, its
// calibration, its overlay mask, the lock of image operations and the mark of
// a calibration change. FileOperations and the main window's state
// (viewer::ViewerCore) both derive from it virtually, so the main window
// carries out each of them once.
#pragma once

namespace shell {

class ImageStateOperations {
public:
    virtual ~ImageStateOperations() = default;

    virtual void ClearImage() = 0;
    virtual void DiscardOverlayMask() = 0;
    // Millimetres; 0 or less empties the value.
    virtual void SetPixelSize(float mm) = 0;
    virtual void SetBasicSpatialResolution(float mm) = 0;
    // clear and the saves refuse while a long image operation runs.
    virtual bool ImageOperationsAllowed() const = 0;
    // set_pixelsize and set_basicspatialresolution change the image's calibration.
    virtual void MarkCalibrationChanged() = 0;
};

}  // namespace shell
