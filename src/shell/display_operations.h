// What the display and levers commands ask of the viewer: zoom, pan and the
// data-to-screen mapping. The main window implements it; tests fake it.
#pragma once

namespace shell {

class DisplayOperations {
public:
    virtual ~DisplayOperations() = default;

    // The display control's state.
    virtual float DisplayZoom() const = 0;
    virtual int DisplayWidth() const = 0;
    virtual int DisplayHeight() const = 0;
    virtual int DisplayOffsetX() const = 0;
    virtual int DisplayOffsetY() const = 0;
    // The viewed image's size (0 x 0 when empty).
    virtual long long ViewedImageWidth() const = 0;
    virtual long long ViewedImageHeight() const = 0;
    // Zoom about display point (x, y); UndefinedInt in either means the centre.
    virtual void SetZoom(float zoom, int x, int y) = 0;
    virtual void Pan(int dx, int dy) = 0;
    virtual void Pan3D(int dx, int dy, float factor) = 0;

    // The levers window.
    virtual void ResetLevers() = 0;
    virtual void OptimizeFull() = 0;
    virtual void OptimizeView() = 0;
    virtual void OptimizeWindow(int x0, int y0, int x1, int y1) = 0;
    virtual void SetBlackWhiteGamma(int black, int white, float gamma) = 0;
    virtual void SetBlackPoint(int value) = 0;
    virtual void SetWhitePoint(int value) = 0;
    virtual void SetGamma(float value) = 0;
    virtual void SetBlackWhite(int black, int white) = 0;
    // The black and white edits' values; false when either is not valid.
    virtual bool GetBlackWhite(int* black, int* white) const = 0;
    virtual void SetNegativeRepresentation(bool on) = 0;
    virtual void SetLatitudeWarning(bool on) = 0;
};

}  // namespace shell
