// The profiler role: what the profiler's words ask of the profiler window's
// model once the word has been logged and its arguments read and checked.
#pragma once

#include <cstdint>

namespace shell {

// The six on/off words, in the order of the word table.
enum class ProfileSwitch : std::uint8_t { Derivative, Fourier, SubTrend, Integration, LogY, Osd };

class ProfilerOperations {
public:
    virtual ~ProfilerOperations() = default;
    // A region is bound; without one the words are not the profiler's.
    virtual bool HasBoundRegion() = 0;
    // Each applies its change when the region is not a profile or the value
    // differs from the stored one, and does nothing otherwise.
    virtual void ApplyStartEnd(int x0, int y0, int x1, int y1) = 0;
    virtual void ApplyWidth(std::uint16_t width) = 0;
    virtual void ApplySmooth(std::uint16_t window) = 0;
    virtual void ApplySwitch(ProfileSwitch which, bool on) = 0;
    virtual void ApplyMarkers(float a, float b) = 0;
    // mode 0 to 6.
    virtual void ApplyAutomation(int mode) = 0;
};

}  // namespace shell
