// pixel_arithmetics in the operation frame: the numbers refused before the
// set-up; from the set-up on every failure shows the image and marks it, even
// when no pixel changed.
#include "pixel_arithmetic/pixel_arithmetic.h"
#include "viewer/operations/image_operations.h"
#include "viewer/operations/operation_frame.h"

namespace operations {

void ImageOperations::PixelArithmetics(int op, int kind, float value, const std::string& image_path, float scale,
                                       float offset) {
    OperationSteps steps;
    steps.check = [&](OperationHost&) { pixel_arithmetic::CheckNumbers(op, kind, value, scale, offset); };
    steps.compute = [&](OperationRun& run) {
        run.StartWriting();
        pixel_arithmetic::PixelArithmetics(&run.Image(), op, kind, value, image_path, scale, offset, run.Progress());
    };
    RunOperation(host_, OperationRowId::PixelArithmetic, steps);
}

}  // namespace operations
