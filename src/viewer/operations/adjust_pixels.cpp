// adjust_pixels: the calibration by configuration file as an image operation.
#include <string>

#include "calibration/calibrate_by_configuration.h"
#include "foundation/exceptions.h"
#include "viewer/operations/image_operations.h"
#include "viewer/operations/operation_frame.h"

namespace operations {

void ImageOperations::AdjustPixels(const std::string& configuration) {
    if (configuration.empty()) return;  // not even the guard
    OperationSteps steps;
    steps.compute = [this, &configuration](OperationRun& run) {
        using Pixels = ubrix::array2d<unsigned short>;
        // The raw image stays until the whole calibration has run: a stop at
        // any step, or a failure, leaves it as it was.
        ip::RasterImage<unsigned short> copy;
        static_cast<Pixels&>(copy) = static_cast<const Pixels&>(run.Image());
        if (!CalibrateByConfiguration(copy, configuration.c_str(), &copy, run.Progress(), host_.Messages())) return;
        // Only the pixels: pixel sizes and records edited meanwhile stay.
        static_cast<Pixels&>(run.Image()).swap(static_cast<Pixels&>(copy));
    };
    RunOperation(host_, OperationRowId::AdjustPixels, steps);
}

}  // namespace operations
