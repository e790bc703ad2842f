// ROI: one measurement region. It carries one part for every kind of
// measurement at once; its kind says which part counts (is read from a
// dataset, drawn and shown by the tools).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/mouse_mode.h"
#include "measurement/anotation.h"
#include "measurement/penetro_data.h"
#include "measurement/profile.h"
#include "measurement/statistics_window.h"

class InternationalIniFile;

namespace measurement {

enum class RoiKind : std::uint8_t {
    none = 0,
    profiling = 1,
    relative_penetrametry = 2,
    statistics_in_window = 3,
    rectangular_anotation = 4,
    circular_anotation = 5,
};

// The kind of a dataset's "roi_type" word, matched exactly; none for any other word.
RoiKind RoiKindFromWord(const std::string& word);
// The word a dataset stores for a kind ("" for none).
const char* RoiKindWord(RoiKind kind);
// The mouse tool that selecting a region of this kind switches to.
viewer::MouseMode ToolOfRoiKind(RoiKind kind);

// A value-initialised ROI is the default region.
struct ROI {
    RoiKind kind = RoiKind::none;
    Profile profile;
    PenetroData penetro_data;
    StatisticsWindow statistics_window;
    Anotation anotation;
    CircAnotation circ_anotation;

    // Every part, whatever the kind.
    bool operator==(const ROI&) const = default;

    // Resets the region, then reads its kind and the part of that kind from the
    // section; the other parts keep their defaults. Missing keys give defaults;
    // a profile whose line cannot be sampled passes its failure on.
    void Load(InternationalIniFile& ini, const std::string& section);
};

}  // namespace measurement
