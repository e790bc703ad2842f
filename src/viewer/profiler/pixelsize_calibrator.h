// The pixel-size calibrator's rules without widgets: the true size of an
// object the user marked in the profiler, divided by the marker distance in
// pixels, becomes the pixel size as if typed into the pixel size window.
#pragma once

#include "controls/editable_number_model.h"

namespace measurement {
struct Profile;
}

namespace profiler {

extern const char* const kCalibratorInstruction;  // the seven lines of the instruction memo

class PixelsizeCalibratorHost {
public:
    virtual ~PixelsizeCalibratorHost() = default;
    // The profiler's bound region's profile when that region is a profile; null otherwise.
    virtual const measurement::Profile* ProfilerProfile() = 0;
    // The pixel size window's editor; null when there is no window.
    virtual controls::EditableFloatModel* PixelSizeEditor() = 0;
    // Shows the editor's value anew (reading the rounded value back).
    virtual void UpdatePixelSizeText() = 0;
    // The editor was left by the user: applies its value as the pixel size.
    virtual void ApplyPixelSizeEditor() = 0;
    // The pixel size editor, the profiler's calibrate button and its spectrum switch.
    virtual void EnableDirectInput(bool on) = 0;
};

class PixelsizeCalibrator {
public:
    // intended_size: the true size editor (mm), given its limits here.
    PixelsizeCalibrator(PixelsizeCalibratorHost& host, controls::EditableFloatModel& intended_size);

    void OnFormShow() { host_.EnableDirectInput(false); }
    void OnFormHide() { host_.EnableDirectInput(true); }
    // Leaving the size editor.
    void OnIntendedSizeChange() { Calibrate(); }
    // Does nothing without a profile, with a marker unset or outside the
    // samples, equal marker positions, a size below 0.001 mm, or while the
    // profile shows its spectrum (the positions are frequencies then).
    void Calibrate();

private:
    PixelsizeCalibratorHost& host_;
    controls::EditableFloatModel& intended_size_;
};

}  // namespace profiler
