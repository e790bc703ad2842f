// Small images from row lists, random images, brute-force references and a
// progress sink that stops after a given number of row reports.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/progress_interface.h"

namespace fixtures {

using Image = ip::RasterImage<unsigned short>;

inline Image FromRows(std::initializer_list<std::initializer_list<int>> rows) {
    Image im;
    im.resize(std::uint32_t(rows.begin()->size()), std::uint32_t(rows.size()));
    std::uint32_t y = 0;
    for (const auto& r : rows) {
        std::uint32_t x = 0;
        for (int v : r) im.row(y)[x++] = static_cast<unsigned short>(v);
        ++y;
    }
    return im;
}

inline std::vector<std::vector<int>> Rows(const ubrix::array2d<unsigned short>& im) {
    std::vector<std::vector<int>> out(im.height);
    for (std::uint32_t y = 0; y < im.height; ++y) out[y].assign(im.row(y), im.row(y) + im.width);
    return out;
}

// Values in [lo, hi]; a narrow range gives many ties.
inline Image Random(std::uint32_t w, std::uint32_t h, unsigned seed, int lo = 0, int hi = 65535) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    Image im;
    im.resize(w, h);
    for (auto& v : im.data) v = static_cast<unsigned short>(d(rng));
    return im;
}

inline Image WithAttributes(Image im) {
    im.pixel_size_x = 12.5f;
    im.pixel_size_y = 25.0f;
    im.metadata.push_back(ip::MetaPiece(ip::MetaPiece::plain_key, "Key", ip::MetaPiece::text_value, "Value"));
    return im;
}

// Mirrored without repeating the edge pixel.
inline int Mirror(long long i, long long n) {
    if (i < 0) return int(-i);
    if (i >= n) return int(2 * (n - 1) - i);
    return int(i);
}

inline unsigned short At(const Image& im, long long x, long long y) {
    return im.row(std::uint32_t(Mirror(y, im.height)))[Mirror(x, im.width)];
}

// The values a window or mask of the given size covers for pixel (x, y).
template <class Member>
std::vector<unsigned short> Neighbourhood(const Image& im, std::uint32_t w, std::uint32_t h, std::uint32_t x,
                                          std::uint32_t y, Member member) {
    std::vector<unsigned short> v;
    const long long left = (w - 1) / 2, top = (h - 1) / 2;
    for (std::uint32_t i = 0; i < h; ++i)
        for (std::uint32_t j = 0; j < w; ++j)
            if (member(j, i)) v.push_back(At(im, x - left + j, y - top + i));
    return v;
}

// Reductions of a sorted list of values.
inline unsigned short MedianOf(const std::vector<unsigned short>& v) { return v[v.size() / 2]; }
inline unsigned short MeanOf(const std::vector<unsigned short>& v) {
    std::uint64_t s = 0;
    for (auto p : v) s += p;
    return static_cast<unsigned short>(s / v.size());
}

// Every pixel reduced over the members of its w x h neighbourhood.
template <class Member, class Reduce>
Image ReferenceFilter(const Image& im, std::uint32_t w, std::uint32_t h, Member member, Reduce reduce) {
    Image out;
    out.resize(im.width, im.height);
    for (std::uint32_t y = 0; y < im.height; ++y)
        for (std::uint32_t x = 0; x < im.width; ++x) {
            auto v = Neighbourhood(im, w, h, x, y, member);
            std::sort(v.begin(), v.end());
            out.row(y)[x] = reduce(v);
        }
    return out;
}

inline Image ReferenceMedian(const Image& im, std::uint32_t a, std::uint32_t b) {
    return ReferenceFilter(im, a, b, [](auto, auto) { return true; }, MedianOf);
}

inline Image ReferenceMean(const Image& im, std::uint32_t a, std::uint32_t b) {
    return ReferenceFilter(im, a, b, [](auto, auto) { return true; }, MeanOf);
}

template <class Reduce>
Image ReferenceMasked(const Image& im, const ip::RasterImage<unsigned char>& mask, Reduce reduce) {
    return ReferenceFilter(im, mask.width, mask.height,
                           [&](std::uint32_t j, std::uint32_t i) { return mask.row(i)[j] != 0; }, reduce);
}

// An 8-bit mask from rows of entries.
inline ip::RasterImage<unsigned char> Mask(std::initializer_list<std::initializer_list<int>> rows) {
    const Image m = FromRows(rows);
    ip::RasterImage<unsigned char> out;
    out.resize(m.width, m.height);
    for (std::size_t i = 0; i < m.data.size(); ++i) out.data[i] = static_cast<unsigned char>(m.data[i]);
    return out;
}

// Answers "go on" until `stop_after` reports after the first one have been
// made (negative: never stops); records every report.
class StoppingSink : public ubrix::ProgressInterface {
public:
    explicit StoppingSink(int stop_after = -1) : stop_after_(stop_after) {}
    bool ReportBytes(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPixels(const char* l1, const char* l2, unsigned done, unsigned total) override {
        reports.push_back({l1, l2, done, total});
        if (reports.size() == 1) return true;
        return stop_after_ < 0 || int(reports.size() - 1) < stop_after_;
    }
    bool ReportPercent(const char*, const char*, float, float) override { return true; }
    bool ReportCount(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportUnknown(const char*, const char*) override { return true; }

    struct Report {
        std::string line1, line2;
        unsigned done, total;
    };
    std::vector<Report> reports;

private:
    int stop_after_;
};

}  // namespace fixtures
