// The crop window: the crop rectangle of mouse mode 8, its six linked edits
// and its Crop button. The logic is viewer/crop's model.
#pragma once

#include <memory>
#include <functional>
#include <string>

#include "controls/range_edit_grid.h"
#include "foundation/image.h"
#include "viewer/crop/crop_model.h"
#include "viewer/widgets/tool_window.h"

class Glimmet;
class Registrator;
class QPushButton;
class VisualEditableInt;
struct MainWindowParts;

// Crop window (mouse mode 8).
class TCropForm : public ToolWindow {
public:
    // Its lines and failures take the main window's road.
    explicit TCropForm(const MainWindowParts& main);
    ~TCropForm() override;
    void ResetWindow();
    void UpdateLimits();
    // The mouse side, in image pixels: each set corner clamped into the image
    // (UndefinedInt leaves a corner unset).
    void SetWindow(int x0, int y0, int x1, int y1);

    struct Window {
        int x0, y0, x1, y1;
    };
    // The rectangle's inclusive corners; UndefinedInt: unset.
    Window Corners() const;
    // The main window's Image menu state: off disables Crop, on gives it back
    // only while all six edits are valid.
    void EnableCrop(bool on);
    // Cropping is an item of the Image menu: its button follows the menu.
    void ImageMenuEnabled(bool on) override { EnableCrop(on); }

    // A new image or geometry resets the rectangle; mode 8 draws it.
    void ImageReplaced() override;
    void ImageGeometryChanged() override { ImageReplaced(); }
    void EnableWindow(bool on) override { setEnabled(on); }
    bool DrawOverlay(viewer::MouseMode mode, viewer::OverlayCanvas& canvas) override;

    ip::RasterImage<unsigned short>* image = nullptr;
    Glimmet* display = nullptr;
    VisualEditableInt* xStart = nullptr;
    VisualEditableInt* xSize = nullptr;
    VisualEditableInt* xEnd = nullptr;
    VisualEditableInt* yStart = nullptr;
    VisualEditableInt* ySize = nullptr;
    VisualEditableInt* yEnd = nullptr;
    QPushButton* CropButton = nullptr;
    QPushButton* CancelButton = nullptr;
    // Closing the window goes back to histogram optimisation; the program sets it.
    std::function<void()> on_close;

    crop::CropModel& Model() { return *model_; }
    controls::RangeEditWidgets RangeEdits() const { return {xStart, xSize, xEnd, yStart, ySize, yEnd}; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Host;
    std::unique_ptr<Host> host_;
    std::unique_ptr<crop::CropModel> model_;
};
