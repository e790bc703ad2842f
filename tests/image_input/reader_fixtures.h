// Byte-exact writers of small raw-format and BMP files for the reader tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader_test_util.h"

namespace reader_test {

using Samples = std::vector<std::uint16_t>;

inline std::string Le16Samples(const Samples& s) {
    Bytes b;
    for (auto v : s) b.le16(v);
    return b;
}
inline std::string Be16Samples(const Samples& s) {
    Bytes b;
    for (auto v : s) b.be16(v);
    return b;
}

inline std::string XyzFile(unsigned w, unsigned h, const Samples& s) {
    return Bytes().le16(w).le16(h).text(Le16Samples(s));
}

// Header rectangle (ulx, uly) - (brx, bry); samples at byte 100.
inline std::string HisFile(unsigned ulx, unsigned uly, unsigned brx, unsigned bry, const Samples& s) {
    Bytes b;
    b.u8(0x00).u8(0x70).pad_to(12).le16(ulx).le16(uly).le16(brx).le16(bry).pad_to(100);
    return b.text(Le16Samples(s));
}

// pixel_size < 0: no trailing pixel-size byte.
inline std::string LmgFile(unsigned w, unsigned h, unsigned depth, const Samples& s, int pixel_size = -1,
                           unsigned data_offset = 16) {
    Bytes b;
    b.u8(0x01).u8(0xD0).le16(data_offset).le16(w).le16(h).le16(depth).pad_to(data_offset);
    b.text(Le16Samples(s));
    if (pixel_size >= 0) b.u8(unsigned(pixel_size));
    return b;
}

inline Bytes DbaHeader(unsigned mode) {
    Bytes b;
    b.pad_to(32).text("1234").pad_to(47).u8(mode).pad_to(1024);
    return b;
}
// Modes 2 and 3: size at 116/118, samples after a 150528-byte gap.
inline std::string DbaGapFile(unsigned mode, unsigned w, unsigned h, const Samples& s) {
    Bytes b = DbaHeader(mode);
    b.put(116, Bytes().be16(w).be16(h));
    b.zeros(150528).text(Be16Samples(s));
    return b;
}
// Other modes: width = a * 65536 / c, height = b * 65536 / d.
inline std::string DbaDividedFile(unsigned a, unsigned bb, std::uint32_t c, std::uint32_t d, const Samples& s,
                                  unsigned mode = 0) {
    Bytes b = DbaHeader(mode);
    b.put(84, Bytes().be16(a).be16(bb).be32(c).be32(d));
    b.text(Be16Samples(s));
    return b;
}

// A VFF header with the required lines; extra lines go before the terminator.
inline std::string VffHeader(const std::string& size_line, unsigned bits, const std::string& extra = "") {
    std::string h = "ncaa\nrank=2;\ntype=raster;\nformat=base;\nbands=1;\n";
    h += size_line;
    h += "bits=" + std::to_string(bits) + ";\n";
    h += extra;
    h += "\f\n";
    return h;
}
inline std::string VffFile(unsigned w, unsigned h, unsigned bits, const Samples& s, const std::string& extra = "") {
    std::string f = VffHeader("size=" + std::to_string(w) + " " + std::to_string(h) + ";\n", bits, extra);
    if (bits <= 8) {
        for (auto v : s) f.push_back(static_cast<char>(v));
    } else {
        f += Be16Samples(s);
    }
    return f;
}

// An AVS field of w x h samples of the data type: header lines (extra ones,
// such as a variable line naming a data file, last), the two form feeds,
// then what follows them in the same file.
inline std::string AvsFile(const std::string& data, unsigned w, unsigned h, const std::string& after_form_feeds,
                           const std::string& extra_lines = "") {
    return "# AVS field file\nndim=2\ndim1=" + std::to_string(w) + "\ndim2=" + std::to_string(h) +
           "\nnspace=2\nveclen=1\ndata=" + data + "\nfield=uniform\n" + extra_lines + "\f\f" + after_form_feeds;
}

struct Bgr {
    unsigned char b, g, r;
};

// A BMP picture: pixels top row first, palette indices at 1 to 8 bits, colours at 24 and 32.
struct BmpLayout {
    unsigned header_size = 40;  // 12, 40, 108 or 124
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: rows stored top-down
    unsigned bits = 8;
    unsigned planes = 1;
    std::uint32_t compression = 0;
    std::vector<Bgr> palette;
    std::vector<unsigned> indices;  // bits <= 8
    std::vector<Bgr> colours;       // bits 24 and 32
    unsigned char fourth = 0;       // the unused byte of a 32-bit pixel
};

inline std::string BmpFile(const BmpLayout& s) {
    const bool core = s.header_size < 40;
    const unsigned entry = core ? 3 : 4;
    const std::uint32_t data_offset = 14 + s.header_size + entry * std::uint32_t(s.palette.size());
    Bytes b;
    b.text("BM").le32(0).le32(0).le32(data_offset);
    if (core) {
        b.le32(s.header_size).le16(unsigned(s.width)).le16(unsigned(s.height)).le16(s.planes).le16(s.bits);
        b.pad_to(14 + s.header_size);
    } else {
        b.le32(s.header_size).le32(std::uint32_t(s.width)).le32(std::uint32_t(s.height)).le16(s.planes).le16(s.bits);
        b.le32(s.compression).le32(0).le32(2835).le32(2835).le32(0).le32(0);
        b.pad_to(14 + s.header_size);
    }
    for (const Bgr& p : s.palette) {
        b.u8(p.b).u8(p.g).u8(p.r);
        if (!core) b.u8(0);
    }
    const unsigned w = unsigned(s.width < 0 ? -s.width : s.width);
    const unsigned h = unsigned(s.height < 0 ? -s.height : s.height);
    for (unsigned i = 0; i < h; ++i) {
        const unsigned y = s.height < 0 ? i : h - 1 - i;
        std::string row;
        if (s.bits <= 8) {
            const unsigned per_byte = 8 / s.bits;
            row.assign((w + per_byte - 1) / per_byte, '\0');
            for (unsigned x = 0; x < w; ++x) {
                const unsigned shift = 8 - s.bits * (x % per_byte + 1);
                row[x / per_byte] = static_cast<char>(row[x / per_byte] | (s.indices[y * w + x] << shift));
            }
        } else {
            for (unsigned x = 0; x < w; ++x) {
                const Bgr& c = s.colours[y * w + x];
                row.push_back(char(c.b));
                row.push_back(char(c.g));
                row.push_back(char(c.r));
                if (s.bits == 32) row.push_back(char(s.fourth));
            }
        }
        while (row.size() % 4) row.push_back('\0');
        b.text(row);
    }
    return b;
}

}  // namespace reader_test
