// What a tool window asks of the measurement dataset: its bound region by
// index, resolved at every access, and that region's Value cell. No pointer
// from here outlives an add, delete, clear or load of the list.
#pragma once

#include <string>

#include "measurement/roi.h"

namespace roi_list {

class RegionAccess {
public:
    virtual ~RegionAccess() = default;
    // The region at index, or null for an index outside the list (-1 included).
    virtual measurement::ROI* Region(int index) = 0;
    virtual int ActiveIndex() const = 0;
    // Value cells; an index outside the list is ignored ("" from GetRoiValue).
    virtual void SetRoiValue(int index, const std::string& text) = 0;
    virtual void SetRoiValueNumber(int index, float value, const std::string& unit) = 0;
    virtual void SetRoiValuePair(int index, float a, const std::string& unit_a, float b, const std::string& unit_b) = 0;
    virtual std::string GetRoiValue(int index) const = 0;
    // A tool changed a region: the discard question asks again.
    virtual void MarkDatasetModified() = 0;
};

}  // namespace roi_list
