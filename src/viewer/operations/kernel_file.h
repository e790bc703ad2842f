// A convolution kernel file: a first line with the kernel's width and height,
// then optionally its divisor and offset, followed by the rows of weights.
#pragma once

#include <string>

#include "foundation/image.h"

namespace operations {

struct KernelFile {
    ip::RasterImage<float> kernel;
    float divisor = 1.0f;
    float offset = 0.0f;
};

// ubrix::io_error (standard text) for a file that cannot be opened or is
// empty; the matrix reader's failures otherwise.
KernelFile ReadKernelFile(const std::string& path);

}  // namespace operations
