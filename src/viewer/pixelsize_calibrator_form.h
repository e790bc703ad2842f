// The pixel-size calibrator window.
#pragma once

#include "viewer/tool_window.h"

// Pixel-size calibrator; keeps no placement and does not follow the main window.
class TPixelsizeCalibratorForm : public ToolWindow {
public:
    TPixelsizeCalibratorForm();
};

extern TPixelsizeCalibratorForm* PixelsizeCalibratorForm;
