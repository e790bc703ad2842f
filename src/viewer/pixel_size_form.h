// TPixelSizeForm: direct input of the pixel size and the basic spatial
// resolution, whose shown texts the main window's status bar repeats.
#pragma once

#include "viewer/tool_window.h"

class VisualEditableFloat;
class Registrator;

class TPixelSizeForm : public ToolWindow {
public:
    TPixelSizeForm();
    void SavePlacement(Registrator* store);

    VisualEditableFloat* PixelSize = nullptr;
    VisualEditableFloat* BasicSR = nullptr;
};

extern TPixelSizeForm* PixelSizeForm;
