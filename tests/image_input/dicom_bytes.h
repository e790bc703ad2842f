// Byte-exact DICOM streams, for what the library's own writer cannot make:
// sequences nested thousands deep (its writer recurses too), first elements
// that no dataset starts with, meta groups that lie about their length.
// Explicit or implicit VR, either byte order; a thread of a chosen stack to
// run a load on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "image_input/stack_thread.h"

namespace dicom_bytes {

inline constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;
inline constexpr const char* kExplicitLittle = "1.2.840.10008.1.2.1";
inline constexpr const char* kImplicitLittle = "1.2.840.10008.1.2";
inline constexpr const char* kExplicitBig = "1.2.840.10008.1.2.2";
inline constexpr const char* kDeflated = "1.2.840.10008.1.2.1.99";

struct Encoding {
    bool explicit_vr = true;
    bool big_endian = false;
};

class Stream {
public:
    explicit Stream(Encoding e = {}) : e_(e) {}

    Stream& U16(std::uint16_t v) {
        if (e_.big_endian)
            bytes_ += {char(v >> 8), char(v)};
        else
            bytes_ += {char(v), char(v >> 8)};
        return *this;
    }
    Stream& U32(std::uint32_t v) {
        return e_.big_endian ? U16(std::uint16_t(v >> 16)).U16(std::uint16_t(v))
                             : U16(std::uint16_t(v)).U16(std::uint16_t(v >> 16));
    }
    Stream& Raw(const std::string& b) {
        bytes_ += b;
        return *this;
    }
    // An element header; vr is ignored in implicit VR.
    Stream& Header(std::uint16_t group, std::uint16_t element, const char* vr, std::uint32_t length) {
        U16(group).U16(element);
        if (!e_.explicit_vr) return U32(length);
        bytes_ += vr;
        const std::string v = vr;
        if (v == "OB" || v == "OW" || v == "SQ" || v == "UN" || v == "UT") return U16(0).U32(length);
        return U16(std::uint16_t(length));
    }
    Stream& Text(std::uint16_t group, std::uint16_t element, const char* vr, std::string value) {
        if (value.size() % 2) value += std::string(vr) == "UI" ? '\0' : ' ';
        return Header(group, element, vr, std::uint32_t(value.size())).Raw(value);
    }
    Stream& US(std::uint16_t group, std::uint16_t element, std::uint16_t v) {
        return Header(group, element, "US", 2).U16(v);
    }
    Stream& Item(std::uint32_t length = kUndefined) { return U16(0xFFFE).U16(0xE000).U32(length); }
    Stream& ItemEnd() { return U16(0xFFFE).U16(0xE00D).U32(0); }
    Stream& SequenceEnd() { return U16(0xFFFE).U16(0xE0DD).U32(0); }

    // A width x 1 8-bit MONOCHROME2 image's attributes (group 0028).
    Stream& Image(std::uint16_t width) {
        US(0x0028, 0x0002, 1).Text(0x0028, 0x0004, "CS", "MONOCHROME2");
        US(0x0028, 0x0010, 1).US(0x0028, 0x0011, width);
        US(0x0028, 0x0100, 8).US(0x0028, 0x0101, 8).US(0x0028, 0x0102, 7).US(0x0028, 0x0103, 0);
        return *this;
    }
    // Pixel Data of the bytes 1, 2, ...
    Stream& Pixels(std::uint16_t width) {
        std::string p;
        for (std::uint16_t i = 0; i < width; ++i) p += char(i + 1);
        if (p.size() % 2) p += '\0';
        return Header(0x7FE0, 0x0010, "OB", std::uint32_t(p.size())).Raw(p);
    }

    // `pairs` Content Sequences (0040,A730) or others, each holding one item
    // that holds the next, the innermost item holding Patient ID; of
    // undefined length, closed by their delimiters, or of defined length.
    Stream& Nested(std::uint32_t pairs, bool defined, std::uint16_t group = 0x0040, std::uint16_t element = 0xA730) {
        const std::uint32_t sequence_header = e_.explicit_vr ? 12 : 8, item_header = 8, inner = 10;
        for (std::uint32_t k = 0; k < pairs; ++k) {
            const std::uint32_t below = (pairs - k - 1) * (sequence_header + item_header) + inner;
            Header(group, element, "SQ", defined ? below + item_header : kUndefined);
            Item(defined ? below : kUndefined);
        }
        Text(0x0010, 0x0020, "LO", "ID");
        if (!defined)
            for (std::uint32_t k = 0; k < pairs; ++k) ItemEnd().SequenceEnd();
        return *this;
    }

    const std::string& bytes() const { return bytes_; }

private:
    Encoding e_;
    std::string bytes_;
};

// The preamble, "DICM" and a meta group of the given elements (explicit
// little endian) whose (0002,0000) claims their size plus `extra` bytes.
inline std::string Part10Of(const std::string& elements, const std::string& dataset, std::int64_t extra = 0) {
    Stream meta;
    meta.Header(0x0002, 0x0000, "UL", 4).U32(std::uint32_t(std::int64_t(elements.size()) + extra));
    return std::string(128, '\0') + "DICM" + meta.bytes() + elements + dataset;
}

// The meta group's version and Transfer Syntax UID.
inline std::string MetaElements(const std::string& transfer_syntax) {
    Stream body;
    body.Header(0x0002, 0x0001, "OB", 2).Raw(std::string("\0\1", 2));
    body.Text(0x0002, 0x0010, "UI", transfer_syntax);
    return body.bytes();
}

// The preamble, "DICM" and the meta group naming the transfer syntax.
inline std::string Part10(const char* transfer_syntax, const std::string& dataset) {
    return Part10Of(MetaElements(transfer_syntax), dataset);
}

// Runs work on a thread with a stack of the given size, waiting for it; its
// exception is thrown here.
inline void OnThread(std::size_t stack_bytes, const std::function<void()>& work) {
    image_input::RunWithStack(stack_bytes, work);
}

// A width x 1 image whose dataset nests `pairs` sequences between its
// attributes and its pixels.
inline std::string NestedImage(Encoding e, std::uint32_t pairs, bool defined, std::uint16_t width = 3) {
    Stream s(e);
    s.Image(width).Nested(pairs, defined).Pixels(width);
    return s.bytes();
}

}  // namespace dicom_bytes
