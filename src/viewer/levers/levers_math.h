// The arithmetic of the data-to-screen mapping, without state: the histogram
// cut of the optimisations, windows and views as image rectangles, the gamma
// track bar's scale, the plot's columns and the mapping curve.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/image.h"

namespace levers {

// Pixels cut off at each end of the histogram: 0 for a keep fraction of 1 or
// more, else (1 - keep) * n / 2 rounded half up.
std::uint64_t CutCount(float keep, std::uint64_t n);

// Black: the smallest value with more than the cut count at or below it;
// white: the largest with more than the cut count at or above it. An empty
// histogram gives 0 and 65535.
void HistogramCut(const unsigned int* bins, std::uint64_t n, float keep, std::uint16_t* black,
                  std::uint16_t* white);

// Two inclusive corners in any order as a clipped rectangle (right and bottom
// exclusive), computed in 64 bits so that corners at the int limits cannot
// overflow. True when a pixel is left.
bool WindowToRect(const ip::RasterImage<unsigned short>& image, int x0, int y0, int x1, int y1, int* rect);
// The rectangle's pixel count (0 for an empty one).
std::int64_t RectArea(const int* rect);

// The image part under a display of width x height screen pixels (unclipped).
void VisibleRect(float zoom, int offset_x, int offset_y, int width, int height, int* rect);

// The gamma track bar: position 256 - round(256 * 0.5^gamma) kept in 18..255,
// and the gamma of a position, ln((256 - p) / 256) / ln 0.5.
inline constexpr int kGammaTrackMin = 18;
inline constexpr int kGammaTrackMax = 255;
int GammaToTrackPosition(float gamma);
float TrackPositionToGamma(int position);

// The grey value at plot column x: first + x * (last - first + 1) / width,
// in integers; a plot of width 0 or less shows first.
int PlotXToGreyValue(int first, int last, int x, int width);

// Where g lies between black (0) and white (1) under the gamma of the track
// bar position; the negative view plays no part.
float MappedFraction(int g, int black, int white, int gamma_position);

// "%.15g" with '.' as the decimal separator.
std::string ShortestNumber(double v);

}  // namespace levers
