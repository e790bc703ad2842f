// The text a window shows of a record's value: the whole value up to 16 KiB,
// beyond that its first 16 KiB and its length, as long binary values are read.
#pragma once

#include <cstddef>
#include <string>

namespace metainfo {

// Longer values are shown cut. A text layout of a 30 MB value keeps the
// window from answering for a minute; an edit field holds 32767 characters.
inline constexpr std::size_t kLongestShownValue = std::size_t(16) << 10;

// The value itself when it is no longer than kLongestShownValue; else its
// first kLongestShownValue bytes (back to a whole UTF-8 character) and its
// length, "Weld seam 7, ...... (31457280 bytes)".
std::string ShownValue(const std::string& value);
inline bool ValueIsShownCut(const std::string& value) { return value.size() > kLongestShownValue; }

}  // namespace metainfo
