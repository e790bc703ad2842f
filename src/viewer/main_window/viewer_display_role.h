// The display role the command words drive: the display control's zoom and
// pan and the levers window's mapping, over the main window's state. Made
// per command by the main window; holds nothing of its own.
#pragma once

#include "shell/display_operations.h"

class TLeversForm;
class TViewerForm;

class ViewerDisplayRole final : public shell::DisplayOperations {
public:
    // levers: null while there is no levers window.
    ViewerDisplayRole(TViewerForm& form, TLeversForm* levers) : form_(form), levers_(levers) {}

    float DisplayZoom() const override;
    int DisplayWidth() const override;
    int DisplayHeight() const override;
    int DisplayOffsetX() const override;
    int DisplayOffsetY() const override;
    long long ViewedImageWidth() const override;
    long long ViewedImageHeight() const override;
    void SetZoom(float zoom, int x, int y) override;
    void Pan(int dx, int dy) override;
    void Pan3D(int dx, int dy, float factor) override;
    void ResetLevers() override;
    void OptimizeFull() override;
    void OptimizeView() override;
    void OptimizeWindow(int x0, int y0, int x1, int y1) override;
    void SetBlackWhiteGamma(int black, int white, float gamma) override;
    void SetBlackPoint(int value) override;
    void SetWhitePoint(int value) override;
    void SetGamma(float value) override;
    void SetBlackWhite(int black, int white) override;
    bool GetBlackWhite(int* black, int* white) const override;
    void SetNegativeRepresentation(bool on) override;
    void SetLatitudeWarning(bool on) override;

private:
    TViewerForm& form_;
    TLeversForm* levers_;
};
