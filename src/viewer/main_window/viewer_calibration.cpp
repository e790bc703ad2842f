// The main window's adjust_pixels: the detector calibration as one of the
// image operations over the main window's host.
#include "viewer/main_window/viewer_form.h"
#include "viewer/main_window/viewer_processing.h"

void TViewerForm::AdjustPixels(const std::string& configuration) {
    ViewerOperationHost host(*this);
    operations::ImageOperations(host).AdjustPixels(configuration);
}
