// The zooms the display control takes: every zoom that reaches it is held
// in [kSmallestZoom, kLargestZoom]; zoom_in and the wheel stop at the top.
#pragma once

namespace shell {

inline constexpr float kSmallestZoom = 1e-5f;
inline constexpr float kLargestZoom = 64.0f;

}  // namespace shell
