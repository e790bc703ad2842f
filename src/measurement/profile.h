// Profile: the line-profile part of a measurement region (line, integration
// width, sampling grid, post-processing switches, the two markers and their
// automation), with its settings-store and dataset forms and line sampling.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/array2d.h"
#include "foundation/constants.h"
#include "foundation/image.h"

class Registrator;
class InternationalIniFile;

namespace measurement {

// The marker automations: Profile::marks_automation, the profiler's list of
// automations in this order, and profile_automation's number.
enum MarksAutomation : std::int32_t {
    kManualMarks = 0,
    kOuterDiameter = 1,  // outer-outer walls
    kInnerDiameter = 2,  // pipe inner-inner walls
    kWallThickness = 3,  // pipe inner-outer walls
    kEdge16To84 = 4,     // 16%-84% edge unsharpness
    kEdge50To90 = 5,     // 50%-90% edge unsharpness
    kEdge50To84 = 6,     // 50%-84% edge unsharpness
};

// The largest sampling grid a profile may have; a longer or wider line from a
// script or a dataset is a sampling failure instead of a multi-gigabyte grid.
inline constexpr std::uint64_t kMaxSamplePoints = 100000000;

struct Profile {
    std::int32_t start_x = UndefinedInt;
    std::int32_t start_y = UndefinedInt;
    std::int32_t end_x = UndefinedInt;
    std::int32_t end_y = UndefinedInt;
    std::uint16_t width = 1;
    // Element (i, k): image position of sample i along the line in row k across it.
    ubrix::array2d<ip::point<float> > sample_points;
    std::uint16_t smooth = 1;
    bool derivative = false;
    bool fourier_magnitude = false;
    bool bkg_correction = false;
    bool integration = false;
    bool log_y = false;
    float mark_a = -1.0f;
    float mark_b = -1.0f;
    std::int32_t marks_automation = kManualMarks;  // a MarksAutomation
    bool osd = true;

    // Every field, the sampling grid included.
    bool operator==(const Profile&) const = default;

    // The profiler's Mem and Recall: the "profile_" values of the settings store.
    void Store(Registrator& store) const;
    void Fetch(Registrator& store);
    // Reads the region's section of a dataset (missing keys give the dataset defaults).
    void Load(InternationalIniFile& ini, const std::string& section);
    // Rebuilds sample_points from the line and the width. On failure the whole
    // profile returns to its defaults and the exception passes on.
    void PrepareSampling();

    // Markers from the plotted values by marks_automation.
    void AutomateMarkers(const float* values, std::uint32_t count);
    // A sample index as the distance from the line's start (pixels, or mm for a
    // pixel size > 0), or as a spatial frequency with fourier_magnitude; -1 when
    // the index is outside the samples or the position has no value.
    float IndexToPosition(float index, float pixel_size_mm) const;
};

// Fills grid with the sample positions of the line (x1, y1)-(x2, y2) of the
// given width: whole pixels along the major axis (discrete method, step 1) or
// unrounded positions every `step` pixels (interpolating method). Nothing
// happens for a null grid. Throws ubrix::invalid_operation for a step other
// than 1 with the discrete method or a grid above kMaxSamplePoints, and
// std::bad_alloc; the grid is then 0 x 0.
void SampleLine(float x1, float y1, float x2, float y2, float width, float step, bool interpolate,
                ubrix::array2d<ip::point<float> >* grid);

// The number of points SampleLine would make for these arguments, computed
// without sampling: 0 where it makes none, and above kMaxSamplePoints
// (saturated) where it would refuse the grid as too large.
std::uint64_t SamplePointCount(float x1, float y1, float x2, float y2, float width, float step, bool interpolate);
// The points Profile::PrepareSampling makes for a profile's line and width.
std::uint64_t ProfileSamplePoints(std::int32_t start_x, std::int32_t start_y, std::int32_t end_x, std::int32_t end_y,
                                  std::uint16_t width);
// The sampling limit's refusal text.
extern const char* const kSamplingLimitText;

// A marks_automation value read from outside (settings, dataset): modes other
// than 0 to 6 read as manual.
std::int32_t SanitizedMarksAutomation(std::int32_t mode);

}  // namespace measurement
