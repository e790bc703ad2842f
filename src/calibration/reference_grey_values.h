// Target grey values of a calibration's reference images: every missing or
// unusable target becomes the median grey value of its own reference.
#pragma once

#include <vector>

#include "foundation/image.h"
#include "foundation/progress_interface.h"

// A target is usable when it lies in 0..65535 (both ends included); a NaN is not.
bool IsUsableTargetGreyValue(float target);

// Makes `targets` as long as `references` (missing entries 0, surplus dropped)
// and replaces every unusable target by the median of its reference (0 for an
// image without pixels). With a sink and at least two estimates, one count
// report "Estimating reference grey values" per estimate; Restart at the end
// whenever a sink is given. False when a report stopped it: the targets
// estimated so far keep their new values, the others their old ones.
bool EstimateReferenceGreyValues(const std::vector<ip::RasterImage<unsigned short>>& references,
                                 std::vector<float>& targets, ubrix::ProgressInterface* progress);
