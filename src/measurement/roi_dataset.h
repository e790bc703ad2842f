// The measurement part of a dataset file: the region count in [general_data]
// and one [roi_N] section per region, read and written.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "measurement/roi.h"
#include "platform/ui_locale.h"

class InternationalIniFile;

namespace measurement {

// The most regions the list holds.
inline constexpr std::uint32_t kMaxRois = 65535;

// A region with the three cells of its row in the ROI list.
struct RoiRecord {
    ROI roi;
    std::string id;
    std::string description;
    std::string value;

    bool operator==(const RoiRecord&) const = default;
};

// "roi_" and the region's number, counting from 1 for index 0.
std::string RoiSectionName(std::size_t index);

// [general_data] rois_count: a missing count, one that is not an integer and
// any below 1 give 1; a count above kMaxRois is ubrix::format_error.
std::uint32_t ReadRoiCount(InternationalIniFile& ini);

// Refuses a dataset whose regions cannot all be loaded, before anything is
// read into a list: the count as ReadRoiCount does, and the sampling grids of
// all its profiles together above kMaxSamplePoints (ubrix::invalid_operation
// with the sampling limit's text), so a small file cannot demand gigabytes.
void CheckRoiDataset(InternationalIniFile& ini);

// Replaces *records by the dataset's regions: first the count of default
// records, then each region and its cells in turn (an annotation's Value cell
// is its own text). CheckRoiDataset runs first and leaves *records as it was
// when it refuses. When a region's reading fails, the ones before it stay
// read and the exception passes on.
void LoadRoiDataset(InternationalIniFile& ini, std::vector<RoiRecord>* records);

// The measurement lines of [general_data] ("rois_count=N"), to be written
// inside the caller's general section.
void WriteRoiGeneralKeys(std::ostream& out, const std::vector<RoiRecord>& records);
// One [roi_N] section per record: its kind, its cells and the keys of the part
// its kind selects, in the C locale, so that LoadRoiDataset reads them back.
// The texts the program made (the Value cells, an annotation's text unless
// the user wrote it) hold their numbers with '.' where the windows show
// decimal_separator.
void WriteRoiSections(std::ostream& out, const std::vector<RoiRecord>& records,
                      char decimal_separator = platform::UiDecimalSeparator());

}  // namespace measurement
