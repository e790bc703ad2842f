// TPixelSizeForm: direct input of the pixel size and the basic spatial
// resolution, whose shown texts the main window's status bar repeats. The
// rules live in PixelSizeEditors; the window forwards its editors' events.
#pragma once

#include <memory>

#include "viewer/loading/pixel_size.h"
#include "viewer/widgets/tool_window.h"

class QPushButton;
class VisualEditableFloat;
class Registrator;
namespace viewer {
class CommandRoad;
}

class TPixelSizeForm : public ToolWindow {
public:
    // Its lines and failures take the road.
    explicit TPixelSizeForm(viewer::CommandRoad& road, QWidget* main_window = nullptr);
    ~TPixelSizeForm() override;

    // Leaving an editor; from_user for the user's (or the calibrator's) edit,
    // which issues the command of a changed value.
    void OnPixelsizeChange(bool from_user);
    void OnBsrChange(bool from_user);

    VisualEditableFloat* PixelSize = nullptr;
    VisualEditableFloat* BasicSR = nullptr;
    QPushButton* CloseButton = nullptr;
    PixelSizeEditors& Editors() { return *editors_; }

protected:

private:
    viewer::CommandRoad& road_;
    std::unique_ptr<PixelSizeEditors> editors_;
};
