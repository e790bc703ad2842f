// The fast median engines behind RunningMedianFilter: rank n / 2 of every
// window, bit-identical to a sort.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/image.h"

namespace processing_detail {

// Up to this many values a pruned sorting network beats the histogram.
inline constexpr std::uint32_t kMedianNetworkLimit = 128;

// Medians of the a x b windows of `work` (the source with its mirrored
// border, (W + a - 1) x (H + b - 1)) into out (W x H), rows in order;
// row_done(y) runs on the calling thread after row y, false stops. Returns
// the number of rows finished.
std::uint32_t FastMedianRows(const ip::RasterImage<unsigned short>& work, std::uint32_t a, std::uint32_t b,
                             ubrix::array2d<unsigned short>* out, const std::function<bool(std::uint32_t)>& row_done);

// A member of a mask: its row and column in the mask.
struct MaskMember {
    std::uint32_t row, column;
};

// As FastMedianRows over the members (m of them, at least 1) of a mw x mh
// mask instead of a window: the value at index m / 2 of each pixel's members,
// `work` bordered by the mask's placement. Networks up to 128 members, a
// sliding histogram above.
std::uint32_t FastMaskMedianRows(const ip::RasterImage<unsigned short>& work, std::uint32_t mw, std::uint32_t mh,
                                 const std::vector<MaskMember>& members, ubrix::array2d<unsigned short>* out,
                                 const std::function<bool(std::uint32_t)>& row_done);

// Rows [0, rows) of in become columns of out (resized to in.height x in.width).
void TransposeRows(const ubrix::array2d<unsigned short>& in, std::uint32_t rows, ubrix::array2d<unsigned short>* out);

// Compare-exchange pairs (min to first) whose slot `out` ends with rank n / 2
// of the n values in slots 0 .. n - 1; the rest of the sort is pruned away.
struct MedianNetwork {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
    std::uint16_t out = 0;
};
MedianNetwork BuildMedianNetwork(std::uint32_t n);

}  // namespace processing_detail
