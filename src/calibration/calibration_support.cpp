/*
 * Builds the progress text, scales pixel counts for reporting and finds the median of a 16-bit
 * image. Small images go to a general median routine, while large ones are counted into value
 * tables on several threads and the tables are then read together in ascending order.
 */
#include "calibration/calibration_support.h"

#include <cstdio>
#include <vector>

#include "foundation/array_stats.h"
#include "processing/row_parallel.h"

namespace calibration_detail {

std::string CalibratingLine(std::uint32_t width, std::uint32_t height) {
    char text[64];
    std::snprintf(text, sizeof text, "Calibrating %u x %u image", unsigned(width), unsigned(height));
    return text;
}

bool ReportPixels64(ubrix::ProgressInterface* progress, const char* line1, const char* line2, std::uint64_t done,
                    std::uint64_t total) {
    // A total of 6442450944 needs one halving, to 3221225472, and a finished count equal to the
    // total stays equal to it.
    while (total > 0xFFFFFFFFull) {
        total >>= 1;
        done >>= 1;
    }
    return progress->ReportPixels(line1, line2, static_cast<unsigned>(done), static_cast<unsigned>(total));
}

unsigned short ImageMedian(const ip::RasterImage<unsigned short>& image) {
    const std::uint64_t n = image.data.size();
    if (n == 0) return 0;
    // Below a million pixels the threads and the 65536 bins per thread cost more than they save.
    if (n < (std::uint64_t(1) << 20)) {
        unsigned short m = 0;
        ArrayMedian(image.data.data(), static_cast<std::uint32_t>(n), &m);
        return m;
    }
    const unsigned bands = processing_detail::ProcessingThreads();
    std::vector<std::vector<std::uint32_t>> counts(bands);
    const unsigned short* p = image.data.data();
    processing_detail::RunRowBands(static_cast<std::uint32_t>(bands), bands, [&](std::uint32_t b0, std::uint32_t b1) {
        for (std::uint32_t b = b0; b < b1; ++b) {
            // Neighbouring bands share their bound, so each pixel is counted once: 10 pixels in 4
            // bands split at 0, 2, 5, 7 and 10. Each band fills only its own entry of counts, so
            // no lock is needed.
            const std::uint64_t i0 = n * b / bands, i1 = n * (b + 1) / bands;
            // Four tables, so that runs of equal values (a flat reference) do not
            // wait on each other's increments.
            std::vector<std::uint32_t> h(4 * 65536, 0);
            std::uint64_t i = i0;
            for (; i + 4 <= i1; i += 4) {
                ++h[p[i]];
                ++h[65536 + p[i + 1]];
                ++h[2 * 65536 + p[i + 2]];
                ++h[3 * 65536 + p[i + 3]];
            }
            for (; i < i1; ++i) ++h[p[i]];
            for (std::uint32_t v = 0; v < 65536; ++v) h[v] += h[65536 + v] + h[2 * 65536 + v] + h[3 * 65536 + v];
            h.resize(65536);
            counts[b] = std::move(h);
        }
    });
    // With an even count this picks the upper middle value: for 1, 2, 3, 4 the target is 2 and the
    // running count first passes it at 3.
    const std::uint64_t target = n / 2;
    std::uint64_t below = 0;
    for (std::uint32_t v = 0; v < 65536; ++v) {
        for (unsigned b = 0; b < bands; ++b) below += counts[b][v];
        if (below > target) return static_cast<unsigned short>(v);
    }
    return 65535;  // not reached: the counts add up to n > target
}

}  // namespace calibration_detail
