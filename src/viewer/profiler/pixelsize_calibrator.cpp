/*
 * Derives the pixel size from a known object size and the distance between the profile's two
 * markers. Calibrate checks the profile, the markers, the size and the editor in turn and leaves
 * at the first that fails, with nothing changed. After that it writes the quotient into the host's
 * editor and has the host apply it.
 */
#include "viewer/profiler/pixelsize_calibrator.h"

#include <cmath>

#include "foundation/constants.h"
#include "measurement/profile.h"

namespace profiler {

const char* const kCalibratorInstruction =
    "Please  lay  a profile  over an object  of known size,\n"
    "mark  this  object  in  the  profiler window  and  enter\n"
    "its  size  in  the  field  below.   Thereby  the  effective\n"
    "pixelsize will be calculated (for the particular setup)\n"
    "and  used   for  the  subsequent   image  evaluation\n"
    "( direct   input   of   pixelsize   is   disabled   until   the \n"
    "calibration is finished )";

PixelsizeCalibrator::PixelsizeCalibrator(PixelsizeCalibratorHost& host, controls::EditableFloatModel& intended_size)
    : host_(host), intended_size_(intended_size) {
    intended_size_.Min = 0.001f;
    intended_size_.Max = UndefinedFloat;
    intended_size_.Value = UndefinedFloat;
}

void PixelsizeCalibrator::Calibrate() {
    const measurement::Profile* profile = host_.ProfilerProfile();
    if (!profile || profile->fourier_magnitude) return;
    const float a = profile->IndexToPosition(profile->mark_a, 0);
    const float b = profile->IndexToPosition(profile->mark_b, 0);
    // The negated comparisons also reject NaN, and equal positions would make the division below
    // one by zero.
    if (!(a >= 0) || !(b >= 0) || a == b) return;
    if (!intended_size_.HasValidValue()) return;
    controls::EditableFloatModel* editor = host_.PixelSizeEditor();
    if (!editor) return;
    // Markers at 120 and 320 around a 10 mm object give 10 / 200 = 0.05 mm per pixel. The absolute
    // value makes the order of the markers irrelevant.
    const float p = intended_size_.Value / std::fabs(a - b);
    if (p != editor->Value) {
        editor->Value = p;
        host_.UpdatePixelSizeText();
    }
    // Applied even when the editor already held this value.
    host_.ApplyPixelSizeEditor();
}

}  // namespace profiler
