/*
 * Translates a region's kind between the dataset word, the enum and the mouse tool, and reads a
 * region from its dataset section. Load turns the roi_type word into a kind, and that kind picks
 * the one part whose own Load reads further keys from the same section. RoiKindFromWord and
 * RoiKindWord must stay in step, because the dataset writer stores the word of one and loading
 * matches it with the other.
 */
#include "measurement/roi.h"

#include "services/international_ini_file.h"

namespace measurement {

RoiKind RoiKindFromWord(const std::string& word) {
    if (word == "profiling") return RoiKind::profiling;
    if (word == "relative_penetrametry") return RoiKind::relative_penetrametry;
    if (word == "statistics_in_window") return RoiKind::statistics_in_window;
    // "anotation" is the word of the first datasets with annotations.
    if (word == "rectangular_anotation" || word == "anotation") return RoiKind::rectangular_anotation;
    if (word == "circular_anotation") return RoiKind::circular_anotation;
    return RoiKind::none;
}

const char* RoiKindWord(RoiKind kind) {
    switch (kind) {
    case RoiKind::profiling:
        return "profiling";
    case RoiKind::relative_penetrametry:
        return "relative_penetrametry";
    case RoiKind::statistics_in_window:
        return "statistics_in_window";
    case RoiKind::rectangular_anotation:
        // Also the word for a region that was read as "anotation", so saving such a dataset again
        // changes its roi_type.
        return "rectangular_anotation";
    case RoiKind::circular_anotation:
        return "circular_anotation";
    case RoiKind::none:
        break;
    }
    // The empty word matches nothing in RoiKindFromWord, so none survives a save and load.
    return "";
}

viewer::MouseMode ToolOfRoiKind(RoiKind kind) {
    using viewer::MouseMode;
    switch (kind) {
    case RoiKind::profiling:
        return MouseMode::Profiler;
    case RoiKind::relative_penetrametry:
        return MouseMode::Densitometry;
    case RoiKind::statistics_in_window:
        return MouseMode::Statistics;
    case RoiKind::rectangular_anotation:
        return MouseMode::RectAnotation;
    case RoiKind::circular_anotation:
        return MouseMode::CircAnotation;
    case RoiKind::none:
        break;
    }
    return MouseMode::HistogramOptimization;
}

void ROI::Load(InternationalIniFile& ini, const std::string& section) {
    *this = ROI();
    // A missing roi_type reads as "", which gives none and leaves the region at its defaults. The
    // kind is set before the part loads, so a profile that throws leaves a region of kind
    // profiling.
    kind = RoiKindFromWord(ini.ReadString(section, "roi_type", ""));
    switch (kind) {
    case RoiKind::profiling:
        profile.Load(ini, section);
        break;
    case RoiKind::relative_penetrametry:
        penetro_data.Load(ini, section);
        break;
    case RoiKind::statistics_in_window:
        statistics_window.Load(ini, section);
        break;
    case RoiKind::rectangular_anotation:
        anotation.Load(ini, section);
        break;
    case RoiKind::circular_anotation:
        circ_anotation.Load(ini, section);
        break;
    case RoiKind::none:
        break;
    }
}

}  // namespace measurement
