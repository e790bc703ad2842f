#include "metainfo/shown_value.h"

#include "platform/c_locale.h"

namespace metainfo {

std::string ShownValue(const std::string& value) {
    if (!ValueIsShownCut(value)) return value;
    std::size_t end = kLongestShownValue;
    // A cut inside a character would show as a replacement character.
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    return value.substr(0, end) + ubrix::FormatC("... (%llu bytes)", static_cast<unsigned long long>(value.size()));
}

}  // namespace metainfo
