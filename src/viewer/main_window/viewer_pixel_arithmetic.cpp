// pixel_arithmetics on the main window: the image operation over the main
// window's host.
#include "viewer/main_window/viewer_form.h"
#include "viewer/main_window/viewer_processing.h"

void TViewerForm::PixelArithmetics(int operation, int operand_kind, float value, const std::string& image_name,
                                   float scale, float offset) {
    ViewerOperationHost host(*this);
    operations::ImageOperations(host).PixelArithmetics(operation, operand_kind, value, image_name, scale, offset);
}
