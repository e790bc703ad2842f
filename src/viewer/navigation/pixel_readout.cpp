/*
 * Builds the readout in two stages: the position and grey value for a point inside the image,
 * then, when an SNR mode is set, an SNR part from two windows turned by 90 degrees to each other.
 * SnrText words that part for both directions or for the one the mode picks. PixelReadoutText
 * falls from the normalised to the unnormalised SNR by the horizontal result alone, and leaves the
 * part out when neither is at least 0.
 */
#include "viewer/navigation/pixel_readout.h"

#include <cstdint>

#include "measurement/window_statistics.h"
#include "platform/c_locale.h"

namespace viewer {

namespace {

// The SNR part for one pair of values (horizontal h, vertical v); ties show (v).
std::string SnrText(const char* label, SnrReadout mode, float h, float v) {
    if (mode == SnrReadout::Both) return ubrix::FormatC("%s: (%.0f,%.0f)", label, double(h), double(v));
    if (mode == SnrReadout::Smaller) {
        if (h >= v) return ubrix::FormatC("%s: %.0f (v)", label, double(v));
        return ubrix::FormatC("%s: %.0f (h)", label, double(h));
    }
    if (h > v) return ubrix::FormatC("%s: %.0f (h)", label, double(h));
    return ubrix::FormatC("%s: %.0f (v)", label, double(v));
}

}  // namespace

std::string PixelReadoutText(const ip::RasterImage<unsigned short>& image,
                             const ip::Lut<unsigned short, unsigned short>& lut, bool lut_loaded, SnrReadout snr_mode,
                             float srb_mm, int x, int y) {
    const std::int64_t W = image.width, H = image.height;
    if (x < 0 || x >= W || y < 0 || y >= H || image.data.size() == 0) return " ";
    const unsigned v = image.at(std::uint32_t(x), std::uint32_t(y));
    std::string text =
        lut_loaded ? ubrix::FormatC("  (%u,%u)     GV: %u (raw: %u)     ", unsigned(x), unsigned(y),
                                       unsigned(lut.table[v]), v)
                   : ubrix::FormatC("  (%u,%u)     GV: %u     ", unsigned(x), unsigned(y), v);
    if (snr_mode == SnrReadout::None) return text;
    measurement::LineSnr h, vert;
    // The far ends are exclusive: at x = 27 the long window runs from 0 to 55, and at x = W - 28
    // it ends exactly at W. Signed 64-bit W and H keep W - 27 from wrapping in an image narrower
    // than that.
    if (x >= 27 && x < W - 27 && y >= 27 && y < H - 27) {
        // The measurement values: through the LUT while it is in use (not linear).
        const measurement::ValueLut* values = lut.linear ? nullptr : &lut;
        h = measurement::ComputeLineSnr(image, {x - 10, y - 27, x + 10, y + 28}, values, true, srb_mm);
        vert = measurement::ComputeLineSnr(image, {x - 27, y - 10, x + 28, y + 10}, values, false, srb_mm);
    }
    if (h.normalised_snr >= 0)
        text += SnrText("SNR_en14784", snr_mode, h.normalised_snr, vert.normalised_snr);
    else if (h.unnormalised_snr >= 0)
        text += SnrText("SNR", snr_mode, h.unnormalised_snr, vert.unnormalised_snr);
    return text;
}

}  // namespace viewer
