/*
 * Replaces target grey values outside 0 to 65535, or NaN, by the median of the reference with the
 * same index, counting them first so that progress can be reported against a fixed total.
 */
#include "calibration/reference_grey_values.h"

#include <cstdint>

#include "calibration/calibration_support.h"

bool IsUsableTargetGreyValue(float target) { return target >= 0.0f && target <= 65535.0f; }

bool EstimateReferenceGreyValues(const std::vector<ip::RasterImage<unsigned short>>& references,
                                 std::vector<float>& targets, ubrix::ProgressInterface* progress) {
    targets.resize(references.size(), 0.0f);
    unsigned total = 0;
    for (float t : targets)
        if (!IsUsableTargetGreyValue(t)) ++total;
    unsigned done = 0;
    for (std::size_t k = 0; k < references.size(); ++k) {
        if (IsUsableTargetGreyValue(targets[k])) continue;
        targets[k] = static_cast<float>(calibration_detail::ImageMedian(references[k]));
        // The new target is already stored when its report is made, so a stop keeps it and skips
        // the final Restart.
        ++done;
        // A single estimate is quick enough to show nothing.
        if (progress && total >= 2 && !progress->ReportCount("Estimating reference grey values", "", done, total))
            return false;
    }
    if (progress) progress->Restart();
    return true;
}
