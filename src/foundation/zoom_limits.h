// The zooms the display control takes: every zoom that reaches it is held
// in [kSmallestZoom, kLargestZoom]; zoom_in and the wheel stop at the top.
// Below both the command words and the display, which share them.
#pragma once

inline constexpr float kSmallestZoom = 1e-5f;
inline constexpr float kLargestZoom = 64.0f;
