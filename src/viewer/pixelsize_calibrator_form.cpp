/*
 * Sets up a tool window with a caption and initial dimensions and puts no widgets into it.
 */
#include "viewer/pixelsize_calibrator_form.h"

TPixelsizeCalibratorForm* PixelsizeCalibratorForm = nullptr;

TPixelsizeCalibratorForm::TPixelsizeCalibratorForm() : ToolWindow("Pixelsize Calibrator", 320, 200) {}
