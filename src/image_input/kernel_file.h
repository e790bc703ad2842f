// Convolution kernel files: a first line of width, height and an optional
// divisor and offset, then the rows as an ASCII matrix.
#pragma once

#include <string>

#include "foundation/image.h"

struct KernelFile {
    ip::RasterImage<float> kernel;
    float divisor = 1.0f;
    float offset = 0.0f;
};

// File errors raise ubrix::io_error (and the ASCII matrix reader's own).
// Numbers are read in the C locale.
KernelFile ReadKernelFile(const std::string& name);
