// Small builders and recording sinks the calibration tests share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/messaging_interface.h"

namespace calibration_test {

using Image = ip::RasterImage<unsigned short>;

inline Image Filled(std::uint32_t w, std::uint32_t h, unsigned short value) {
    Image im;
    im.resize(w, h);
    for (auto& v : im.data) v = value;
    return im;
}

// The list fills the pixels in storage order, row after row. It must hold no more than w * h
// values, because the index is not checked against the image size.
template <class T = unsigned short>
ip::RasterImage<T> FromValues(std::uint32_t w, std::uint32_t h, std::initializer_list<int> values) {
    ip::RasterImage<T> im;
    im.resize(w, h);
    std::uint32_t i = 0;
    for (int v : values) im.data[i++] = static_cast<T>(v);
    return im;
}

// Values base + uniform noise in [-spread, spread], clamped to 16 bits.
inline Image Noisy(std::uint32_t w, std::uint32_t h, int base, int spread, std::mt19937& rng) {
    Image im;
    im.resize(w, h);
    std::uniform_int_distribution<int> noise(-spread, spread);
    // The caller's generator advances with each pixel, so two calls in a row give different noise
    // and the order of the calls decides the images.
    for (auto& v : im.data) {
        const int x = base + noise(rng);
        // The clamp has to come before the cast: base 100 with spread 700 can draw -600, which the
        // cast alone would wrap to 64936.
        v = static_cast<unsigned short>(x < 0 ? 0 : x > 65535 ? 65535 : x);
    }
    return im;
}

// Keeps the messages of the three severities in one list, in the order they arrive, so a test can
// check count, kind and wording together.
class RecordingMessages : public ubrix::MessagingInterface {
public:
    struct Message {
        char kind;  // 'E', 'W' or 'I'
        std::string text;
        bool operator==(const Message&) const = default;
    };
    void Error(const char* text) override { messages.push_back({'E', text}); }
    void Warning(const char* text) override { messages.push_back({'W', text}); }
    void Information(const char* text) override { messages.push_back({'I', text}); }
    std::vector<Message> messages;
};

}  // namespace calibration_test
