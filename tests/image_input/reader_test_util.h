// Helpers for the image reader tests: a byte-string builder for fixture
// writers and a progress sink that records its reports and can ask to stop.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

}  // namespace reader_test
