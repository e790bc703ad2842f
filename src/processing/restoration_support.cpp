/*
 * Computes a box mean and a square-window median for every pixel by sliding a window instead of
 * gathering it afresh. Both functions settle empty sources, oversized windows and zero sizes
 * first, then copy the source into a mirrored, bordered image and read only that copy. Bordered
 * row y and column x are therefore the top left corner of the window for output pixel (x, y), and
 * resizing or overwriting dst cannot disturb the input even when it is src.
 */
#include "processing/restoration_support.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "foundation/mirrored_border.h"

namespace restoration {

void LocalMean(const ip::RasterImage<unsigned short>& src, std::uint32_t wx, std::uint32_t wy,
               ip::RasterImage<unsigned short>* dst) {
    if (dst == nullptr) return;
    if (src.empty()) {
        dst->resize(0, 0);
        return;
    }
    if (wx > src.width || wy > src.height) throw std::invalid_argument("Averaging window is biger than the image.");
    const std::uint32_t W = src.width, H = src.height;
    const std::uint64_t area = std::uint64_t(wx) * wy;
    // A zero in either dimension gives a black image and never reaches the division; a 1 x 1
    // window is a plain copy.
    if (area <= 1) {
        if (area == 0) {
            dst->resize(W, H);
            dst->data.fill(0);
        } else if (dst != &src) {
            *dst = src;
        }
        return;
    }
    // Even sizes reach one pixel further after the centre than before it: wx = 4 gives 1 on the
    // left and 2 on the right.
    const std::uint32_t left = (wx - 1) / 2, top = (wy - 1) / 2;
    ip::RasterImage<unsigned short> bordered;
    AddMirroredBorder(src, left, wx - 1 - left, top, wy - 1 - top, &bordered);
    dst->resize(W, H);
    const std::uint32_t BW = bordered.width;
    // Column sums over the window's rows, slid down one row per output row.
    std::vector<std::uint64_t> column(BW, 0);
    // Only wy - 1 rows go in here, because each output row first adds its own last row and finally
    // removes its first.
    for (std::uint32_t r = 0; r + 1 < wy; ++r) {
        const unsigned short* row = bordered.row(r);
        for (std::uint32_t c = 0; c < BW; ++c) column[c] += row[c];
    }
    for (std::uint32_t y = 0; y < H; ++y) {
        const unsigned short* entering = bordered.row(y + wy - 1);
        for (std::uint32_t c = 0; c < BW; ++c) column[c] += entering[c];
        std::uint64_t sum = 0;
        for (std::uint32_t c = 0; c + 1 < wx; ++c) sum += column[c];
        unsigned short* out = dst->row(y);
        for (std::uint32_t x = 0; x < W; ++x) {
            // Before this line sum holds columns x to x + wx - 2, so adding one completes the
            // window.
            sum += column[x + wx - 1];
            out[x] = static_cast<unsigned short>(sum / area);
            sum -= column[x];
        }
        const unsigned short* leaving = bordered.row(y);
        for (std::uint32_t c = 0; c < BW; ++c) column[c] -= leaving[c];
    }
}

void BackgroundMedian(const ip::RasterImage<unsigned short>& src, std::uint32_t side,
                      ip::RasterImage<unsigned short>* dst) {
    if (dst == nullptr) return;
    if (src.empty()) {
        dst->resize(0, 0);
        return;
    }
    if (side > src.width || side > src.height)
        throw std::invalid_argument("Median window is larger as the image itself.");
    const std::uint32_t W = src.width, H = src.height;
    if (side == 0) {
        dst->resize(W, H);
        dst->data.fill(0);
        return;
    }
    const std::uint32_t before = (side - 1) / 2, after = side - 1 - before;
    ip::RasterImage<unsigned short> bordered;
    AddMirroredBorder(src, before, after, before, after, &bordered);
    dst->resize(W, H);
    // A histogram slid along each row, with the median and the count below it
    // tracked as columns leave and enter (the median moves little between
    // neighbours).
    std::vector<std::uint32_t> histogram(65536, 0);
    // The median is the smallest value whose count, added to below, exceeds target. For side = 3,
    // target is 4, which selects the fifth smallest of 9; for side = 2 it is the third of 4. The
    // upward scans end within the table because the window holds more than target values.
    const std::uint64_t target = std::uint64_t(side) * side / 2;
    const std::size_t stride = bordered.width;
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t r = y; r < y + side; ++r) {
            const unsigned short* row = bordered.row(r);
            for (std::uint32_t c = 0; c < side; ++c) ++histogram[row[c]];
        }
        std::uint32_t median = 0;
        std::uint64_t below = 0;
        while (below + histogram[median] <= target) below += histogram[median++];
        unsigned short* out = dst->row(y);
        out[0] = static_cast<unsigned short>(median);
        for (std::uint32_t x = 1; x < W; ++x) {
            const unsigned short* column = bordered.row(y) + (x - 1);
            for (std::uint32_t r = 0; r < side; ++r, column += stride) {
                // Both pixels lie in one bordered row, side columns apart. below is adjusted
                // against the old median, which moves only after the whole column is exchanged.
                const unsigned short leaving = column[0], entering = column[side];
                --histogram[leaving];
                below -= leaving < median;
                ++histogram[entering];
                below += entering < median;
            }
            while (below > target) below -= histogram[--median];
            while (below + histogram[median] <= target) below += histogram[median++];
            out[x] = static_cast<unsigned short>(median);
        }
        // Empty the histogram for the next row by taking the last window out.
        for (std::uint32_t r = y; r < y + side; ++r) {
            const unsigned short* row = bordered.row(r);
            // The last window starts at bordered column W - 1, also when W is 1 and no slide took
            // place.
            for (std::uint32_t c = W - 1; c < W - 1 + side; ++c) --histogram[row[c]];
        }
    }
}

}  // namespace restoration
