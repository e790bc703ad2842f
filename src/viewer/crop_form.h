// The crop window: the crop rectangle of mouse mode 8 and its Crop button.
#pragma once

#include <functional>
#include <string>

#include "foundation/image.h"
#include "viewer/tool_window.h"

class Glimmet;
class Registrator;
class QPushButton;

// Crop window (mouse mode 8).
class TCropForm : public ToolWindow {
public:
    TCropForm();
    void ResetWindow();
    void UpdateLimits();
    // The mouse side, in image pixels: each set corner clamped into the image
    // (UndefinedInt leaves a corner unset).
    void SetWindow(int x0, int y0, int x1, int y1);
    void SavePlacement(Registrator* store);

    // A new image or geometry resets the rectangle; mode 8 draws it.
    void ImageReplaced() override;
    void ImageGeometryChanged() override { ImageReplaced(); }
    void EnableWindow(bool on) override { setEnabled(on); }
    bool DrawOverlay(viewer::MouseMode mode, viewer::OverlayCanvas& canvas) override;

    ip::RasterImage<unsigned short>* image = nullptr;
    Glimmet* scope = nullptr;
    struct Window {
        int x0, y0, x1, y1;
    } crop_window;
    QPushButton* CropButton = nullptr;
    // Closing the window goes back to panning; the program sets it.
    std::function<void()> on_close;

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern TCropForm* CropForm;
