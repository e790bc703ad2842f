// Which part of a filtered image holds filtered values: an interrupted
// median finishes whole rows, or whole columns when it walks down them.
#pragma once

#include <cstdint>

struct FilteredRange {
    bool by_columns = false;
    std::uint32_t count = UINT32_MAX;  // rows (columns) from the first; beyond the size: all
    static FilteredRange Whole() { return {}; }
    static FilteredRange Rows(std::uint32_t n) { return {false, n}; }
    static FilteredRange Columns(std::uint32_t n) { return {true, n}; }
};
