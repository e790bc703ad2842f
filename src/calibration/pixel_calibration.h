// Grey-value calibration of a raw detector image from reference images of the
// same detector and their target grey values (offset correction with one
// reference, a per-pixel mapping with several).
#pragma once

#include <vector>

#include "foundation/image.h"
#include "foundation/messaging_interface.h"
#include "foundation/progress_interface.h"

// Calibrates `source` into `*destination` (which may be the source itself).
// `refresh` is a later dark frame (empty: none); `adjust_black` subtracts the
// first target; `use_2d_order` maps through second-order curves (three or more
// references). Refusals are std::invalid_argument before the destination is
// touched: no references, a reference or the refresh image of another size,
// fewer targets than references. Warnings (surplus targets, a refresh level far
// from the dark frame's) go to `messages` (may be null). False for a null
// destination or when a report stopped a calibration with several references
// (rows done hold new values); a stopped offset correction keeps its rows and
// gives true.
bool CalibratePixels(const ip::RasterImage<unsigned short>& source,
                     const std::vector<ip::RasterImage<unsigned short>>& references,
                     const std::vector<float>& targets, const ip::RasterImage<unsigned short>& refresh,
                     bool adjust_black, bool use_2d_order, ip::RasterImage<unsigned short>* destination,
                     ubrix::ProgressInterface* progress, ubrix::MessagingInterface* messages);

// The refusals of CalibratePixels about its images: no references, a reference
// or the (non-empty) refresh image of another size than the source.
void CheckCalibrationImages(const ip::RasterImage<unsigned short>& source,
                            const std::vector<ip::RasterImage<unsigned short>>& references,
                            const ip::RasterImage<unsigned short>& refresh);

// Solves a1 x + a2 y + a3 z = b for three rows {a1, a2, a3, b} by elimination
// in row order without pivoting, every intermediate stored as float. False
// (nothing written) when a pivot is zero or not a number.
bool Solve3x3(const float row1[4], const float row2[4], const float row3[4], float* x, float* y, float* z);
