// Helpers for the image reader tests: a byte-string builder for fixture
// writers, a progress sink that records its reports and can ask to stop, and
// the images and outcome capture that every reader's contract tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/image.h"
#include "foundation/progress_interface.h"

namespace reader_test {

// Appends little- and big-endian numbers and text to a byte string.
class Bytes {
public:
    Bytes& u8(unsigned v) {
        s_.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& le16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& be16(unsigned v) { return u8(v >> 8).u8(v); }
    Bytes& le32(std::uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
    Bytes& be32(std::uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
    Bytes& lef32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        return le32(v);
    }
    Bytes& text(const std::string& t) {
        s_ += t;
        return *this;
    }
    Bytes& zeros(std::size_t n) {
        s_.append(n, '\0');
        return *this;
    }
    // Pads with zeros up to size bytes (the offset of the next field).
    Bytes& pad_to(std::size_t size) {
        if (s_.size() < size) s_.append(size - s_.size(), '\0');
        return *this;
    }
    // Overwrites bytes at an offset (grows the string when needed).
    Bytes& put(std::size_t at, const std::string& bytes) {
        if (s_.size() < at + bytes.size()) s_.resize(at + bytes.size(), '\0');
        s_.replace(at, bytes.size(), bytes);
        return *this;
    }
    std::size_t size() const { return s_.size(); }
    const std::string& str() const { return s_; }
    operator const std::string&() const { return s_; }

private:
    std::string s_;
};

// Records every report; answers true until `stop_after` reports have been made.
class RecordingProgress : public ubrix::ProgressInterface {
public:
    struct Report {
        std::string line1, line2;
        unsigned done, total;
    };
    explicit RecordingProgress(int stop_after = -1) : stop_after_(stop_after) {}

    bool ReportBytes(const char* l1, const char* l2, unsigned done, unsigned total) override {
        return Record(l1, l2, done, total);
    }
    bool ReportPixels(const char* l1, const char* l2, unsigned done, unsigned total) override {
        return Record(l1, l2, done, total);
    }
    bool ReportPercent(const char* l1, const char* l2, float, float) override { return Record(l1, l2, 0, 0); }
    bool ReportCount(const char* l1, const char* l2, unsigned done, unsigned total) override {
        return Record(l1, l2, done, total);
    }
    bool ReportUnknown(const char* l1, const char* l2) override { return Record(l1, l2, 0, 0); }

    std::vector<Report> reports;

private:
    bool Record(const char* l1, const char* l2, unsigned done, unsigned total) {
        reports.push_back({l1 ? l1 : "", l2 ? l2 : "", done, total});
        return stop_after_ < 0 || static_cast<int>(reports.size()) < stop_after_;
    }
    int stop_after_;
};

// The destination types every reader is instantiated for.
using PixelTypes = ::testing::Types<unsigned short, unsigned char, float>;

template <class T>
std::vector<double> Pixels(const ip::RasterImage<T>& image) {
    return std::vector<double>(image.data.begin(), image.data.end());
}

// The expected values of a table row for the destination type T; the row
// holds them as `u16`, `u8` and `f32`.
template <class T, class Case>
const std::vector<double>& Pick(const Case& c) {
    if constexpr (std::is_same_v<T, unsigned short>) return c.u16;
    else if constexpr (std::is_same_v<T, unsigned char>) return c.u8;
    else return c.f32;
}

// An image with content of its own, to see whether a reader touched it.
template <class T>
ip::RasterImage<T> Sentinel() {
    ip::RasterImage<T> image;
    image.resize(2, 2);
    for (std::uint32_t i = 0; i < 4; ++i) image.data[i] = T(i + 7);
    image.pixel_size_x = 11;
    image.pixel_size_y = 13;
    image.metadata.push_back(ip::MetaPiece(0, "key", 1, "value"));
    return image;
}

// As a condition, for tables that expect either the sentinel or a cleared image.
template <class T>
bool IsSentinel(const ip::RasterImage<T>& image) {
    if (image.width != 2 || image.height != 2 || image.pixel_size_x != 11 || image.metadata.size() != 1)
        return false;
    for (std::uint32_t i = 0; i < 4; ++i)
        if (image.data[i] != T(i + 7)) return false;
    return true;
}

template <class T>
bool IsCleared(const ip::RasterImage<T>& image) {
    return image.width == 0 && image.height == 0 && image.data.size() == 0 && image.pixel_size_x == 0 &&
           image.pixel_size_y == 0 && image.metadata.empty();
}

// The same checks field by field, so a failure says which one differs.
template <class T>
void ExpectSentinel(const ip::RasterImage<T>& image) {
    ASSERT_EQ(image.width, 2u);
    ASSERT_EQ(image.height, 2u);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(image.data[i], T(i + 7));
    EXPECT_EQ(image.pixel_size_x, 11);
    EXPECT_EQ(image.pixel_size_y, 13);
    EXPECT_EQ(image.metadata.size(), 1u);
}

template <class T>
void ExpectCleared(const ip::RasterImage<T>& image) {
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_TRUE(image.data.empty());
    EXPECT_EQ(image.pixel_size_x, 0.0f);
    EXPECT_EQ(image.pixel_size_y, 0.0f);
    EXPECT_TRUE(image.metadata.empty());
}

// A 3 x 1 image of `value` with a pixel size and a record; the TIFF and PNG
// tests fill it with 9, which ExpectUntouched checks.
template <class T>
ip::RasterImage<T> Filled(T value) {
    ip::RasterImage<T> image;
    image.resize(3, 1);
    image.data.fill(value);
    image.pixel_size_x = 7;
    image.metadata.emplace_back(0, "old", 1, "record");
    return image;
}

template <class T>
void ExpectUntouched(const ip::RasterImage<T>& image) {
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(image.at(0, 0), T(9));
    EXPECT_EQ(image.pixel_size_x, 7.0f);
    EXPECT_EQ(image.metadata.size(), 1u);
}

// Which of the reader exceptions a call threw, if any.
enum class Kind { none, mismatch, format, io, allocation, other };

// Runs `load` and returns the kind and text of what it threw ({none, ""}
// when it returned).
template <class Load>
std::pair<Kind, std::string> Outcome(Load&& load) {
    try {
        load();
    } catch (const ubrix::format_mismatch& e) {
        return {Kind::mismatch, e.what()};
    } catch (const ubrix::format_error& e) {
        return {Kind::format, e.what()};
    } catch (const ubrix::io_error& e) {
        return {Kind::io, e.what()};
    } catch (const std::bad_alloc& e) {
        return {Kind::allocation, e.what()};
    } catch (const std::exception& e) {
        return {Kind::other, e.what()};
    }
    return {Kind::none, ""};
}

}  // namespace reader_test
