// What a load costs, as a property of every reader but DICOM's: a file that
// claims more than it holds, or repeats what costs a reader or its library
// work or memory, loads or is refused within 1 s plus 0.1 s per MB of the
// file and 256 MB over the idle process beyond the image it yields, and the
// cost of 8 N repetitions stays near eight times that of N. Measured in a
// child process through the chain of readers: its peak resident memory and
// its processor time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "child_cost.h"
#include "foundation/exceptions.h"
#include "image_input/load_image.h"
#include "reader_fixtures.h"
#include "support/test_support.h"

namespace {

using namespace reader_test;
using testing_support::TempDir;

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

std::string PngChunk(const char* type, const std::string& data, std::uint32_t length) {
    const std::string body = std::string(type, 4) + data;
    return Bytes().be32(length).text(body).be32(Crc32(body));
}

std::string PngChunk(const char* type, const std::string& data) {
    return PngChunk(type, data, std::uint32_t(data.size()));
}

// A grey 8-bit PNG of width x height whose rows are all 0, stored (deflate
// blocks without compression), with `middle` between IHDR and IDAT.
std::string Png(std::uint32_t width, std::uint32_t height, const std::string& middle,
                const std::string& idat_override = "") {
    const std::string ihdr = Bytes().be32(width).be32(height).u8(8).u8(0).u8(0).u8(0).u8(0);
    std::string idat = idat_override;
    if (idat.empty()) {
        const std::string raw(std::size_t(width + 1) * height, '\0');
        Bytes z;
        z.u8(0x78).u8(0x01);
        std::uint32_t adler_a = 1, adler_b = 0;
        for (unsigned char c : raw) {
            adler_a = (adler_a + c) % 65521;
            adler_b = (adler_b + adler_a) % 65521;
        }
        std::size_t at = 0;
        bool last = false;
        do {
            const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
            last = at + n == raw.size();
            z.u8(last ? 1 : 0).le16(unsigned(n)).le16(unsigned(~n & 0xFFFF)).text(raw.substr(at, n));
            at += n;
        } while (!last);
        z.be32((adler_b << 16) | adler_a);
        idat = PngChunk("IDAT", z);
    }
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + middle + idat + PngChunk("IEND", "");
}

// A little-endian TIFF of one directory: entries (tag, type, count, value
// or offset) as given, sorted by the caller, and data bytes after it.
struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};

std::string Tiff(const std::vector<Entry>& entries, const std::string& data, std::uint32_t next = 0) {
    Bytes b;
    b.text("II").le16(42).le32(8).le16(unsigned(entries.size()));
    for (const Entry& e : entries) b.le16(e.tag).le16(e.type).le32(e.count).le32(e.value);
    b.le32(next);
    return b.text(data);
}

std::uint32_t TiffDataAt(std::size_t entries) { return std::uint32_t(8 + 2 + 12 * entries + 4); }

// width x height 8-bit grey, rows_per_strip rows a strip, uncompressed,
// with extra entries. With claim_only, neither the strip arrays nor the rows
// are written: the header claims them and the file ends.
std::string GreyTiff(std::uint32_t width, std::uint32_t height, std::uint32_t rows_per_strip,
                     std::vector<Entry> extra = {}, bool claim_only = false) {
    const std::uint32_t strips = (height + rows_per_strip - 1) / rows_per_strip;
    const std::uint32_t strip_bytes = width * rows_per_strip;
    std::vector<Entry> e = {{256, 4, 1, width}, {257, 4, 1, height},         {258, 3, 1, 8},
                            {259, 3, 1, 1},     {262, 3, 1, 1},              {273, 4, strips, 0},
                            {277, 3, 1, 1},     {278, 4, 1, rows_per_strip}, {279, 4, strips, strip_bytes}};
    e.insert(e.end(), extra.begin(), extra.end());
    std::sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    const std::uint32_t data = TiffDataAt(e.size());
    Bytes arrays;
    const std::uint32_t rows_at = strips > 1 ? data + 8 * strips : data;
    if (strips > 1 && !claim_only) {
        for (std::uint32_t i = 0; i < strips; ++i) arrays.le32(rows_at + i * strip_bytes);
        for (std::uint32_t i = 0; i < strips; ++i) arrays.le32(strip_bytes);
    }
    for (Entry& x : e) {
        if (x.tag == 273) x.value = strips > 1 ? data : rows_at;
        if (x.tag == 279 && strips > 1) x.value = data + 4 * strips;
    }
    std::string rows;
    if (!claim_only) rows.assign(std::size_t(width) * height, '\x05');
    return Tiff(e, std::string(arrays) + rows);
}

// One shape: the file of n repetitions, and where its samples are (for a
// DXML-like companion none is needed here).
struct Shape {
    const char* name;
    unsigned n;  // the smaller count; the larger is 8 n (1: a claim, no count)
    std::function<std::string(unsigned)> file;
    // The larger count, where the library caps it below 8 n and its cost
    // grows faster than the count up to the cap.
    unsigned capped_at = 0;
};

std::string Repeat(const std::string& piece, unsigned n) {
    std::string s;
    s.reserve(piece.size() * n);
    for (unsigned i = 0; i < n; ++i) s += piece;
    return s;
}

std::vector<Shape> Shapes() {
    const Samples few(16, 7);
    const std::string row100 = Repeat("1 ", 99) + "1\n";
    return {
        // Claims of 65535 x 65535 (or as near as the format goes) in a few bytes.
        {"AVS claim", 1, [=](unsigned) { return AvsFile("short", 65535, 65535, Be16Samples(few)); }},
        {"XYZ claim", 1, [=](unsigned) { return XyzFile(65535, 65535, few); }},
        {"HIS claim", 1, [=](unsigned) { return HisFile(0, 0, 65534, 65534, few); }},
        {"LMG claim", 1, [=](unsigned) { return LmgFile(65535, 65535, 16, few); }},
        {"LMG data offset past the end", 1,
         [=](unsigned) { return Bytes().u8(0x01).u8(0xD0).le16(65535).le16(4).le16(4).le16(16).text(Le16Samples(few)); }},
        {"DBA claim", 1, [=](unsigned) { return DbaDividedFile(65535, 65535, 65536, 65536, few); }},
        {"DBA gap past the end", 1,
         [=](unsigned) {
             Bytes b = DbaHeader(2);
             b.put(116, Bytes().be16(65535).be16(65535));
             return b.text("x");
         }},
        {"VFF claim", 1, [=](unsigned) { return VffFile(65535, 65535, 16, few); }},
        {"BMP claim", 1,
         [=](unsigned) {
             BmpLayout l;
             l.width = 1;
             l.height = 1;
             l.bits = 24;
             l.colours = {{0, 0, 0}};
             std::string f = BmpFile(l);
             f.replace(18, 8, Bytes().le32(65535).le32(65535));
             return f;
         }},
        {"ASCII claim", 1, [=](unsigned) { return std::string("65535 65535\n1 2 3\n"); }},
        {"PNG claim", 1, [=](unsigned) { return Png(65535, 65535, "", PngChunk("IDAT", "\x78\x01", 2)); }},
        {"PNG text chunk claiming 60 MB", 1,
         [=](unsigned) { return Png(4, 4, PngChunk("tEXt", std::string("Title\0x", 7), 60u << 20)); }},
        {"TIFF claim", 1, [=](unsigned) { return GreyTiff(65535, 65535, 65535, {}, true) + "xyz"; }},
        {"TIFF strip arrays claiming 2^28 strips", 1,
         [=](unsigned) { return GreyTiff(1, 1u << 28, 1, {}, true) + "xyz"; }},
        // Repetitions.
        {"AVS comment lines", 20000,
         [=](unsigned n) {
             const std::string field = AvsFile("short", 4, 4, Be16Samples(few));
             const std::size_t first_line = field.find('\n') + 1;
             return field.substr(0, first_line) + Repeat("# a comment line\n", n) + field.substr(first_line);
         }},
        {"AVS header lines", 20000,
         [=](unsigned n) {
             return AvsFile("short", 4, 4, Be16Samples(few), Repeat("ndim=2\n", n));
         }},
        // Rows of the fixed-header formats: their samples, read in pieces.
        {"XYZ rows", 8000, [=](unsigned n) { return XyzFile(4, n, Samples(std::size_t(4) * n, 9)); }},
        {"HIS rows", 8000, [=](unsigned n) { return HisFile(0, 0, 3, n - 1, Samples(std::size_t(4) * n, 9)); }},
        {"LMG rows", 8000, [=](unsigned n) { return LmgFile(4, n, 16, Samples(std::size_t(4) * n, 9)); }},
        {"DBA rows", 8000, [=](unsigned n) { return DbaGapFile(2, 4, n, Samples(std::size_t(4) * n, 9)); }},
        {"VFF header lines", 20000, [=](unsigned n) { return VffFile(4, 4, 16, few, Repeat("origin=0 0;\n", n)); }},
        {"VFF long header line", 100000,
         [=](unsigned n) { return VffFile(4, 4, 16, few, "title=" + std::string(n, 'x') + ";\n"); }},
        {"ASCII rows", 2000, [=](unsigned n) { return "100 " + std::to_string(n) + "\n" + Repeat(row100, n); }},
        {"ASCII one long row", 100000,
         [=](unsigned n) { return std::to_string(n) + " 1\n" + Repeat("7 ", n) + "\n"; }},
        // A row is held whole while it is read: no row line is longer than
        // 64 MB, whatever the width allows (64 characters a value).
        {"ASCII row line of 70 MB", 1,
         [=](unsigned) { return "2000000 1\n" + std::string(70u << 20, ' ') + "1\n"; }},
        {"ASCII long first line", 100000,
         [=](unsigned n) { return "4 1" + std::string(n, ' ') + "\n1 2 3 4\n"; }},
        {"BMP rows", 20000,
         [=](unsigned n) {
             BmpLayout l;
             l.width = 4;
             l.height = std::int32_t(n);
             l.bits = 24;
             l.colours.assign(std::size_t(4) * n, {1, 2, 3});
             return BmpFile(l);
         }},
        {"PNG text chunks", 2000,
         [=](unsigned n) { return Png(4, 4, Repeat(PngChunk("tEXt", std::string("Title\0Weld 7", 12)), n)); }},
        {"PNG unknown chunks", 2000, [=](unsigned n) { return Png(4, 4, Repeat(PngChunk("vuMa", "abc"), n)); }},
        {"PNG empty image data chunks", 2000,
         [=](unsigned n) {
             const std::string whole = Png(4, 4, "");
             const std::size_t idat = whole.find("IDAT") - 4;
             return whole.substr(0, idat) + Repeat(PngChunk("IDAT", ""), n) + whole.substr(idat);
         }},
        // The library merges each tag it does not know into its sorted list
        // of fields, a cost that grows with the square of their count; its
        // limit of 4096 entries a directory holds that to about half a
        // second (0.5 s for 4086 tags in a Release build here).
        {"TIFF private tags", 512,
         [=](unsigned n) {
             std::vector<Entry> tags;
             for (unsigned i = 0; i < n; ++i) tags.push_back({std::uint16_t(33000 + i), 2, 4, 0x00636261});
             return GreyTiff(4, 4, 4, tags);
         },
         4096 - 10},
        {"TIFF directories", 2000,
         [=](unsigned n) {
             // n - 1 further directories after the first, each of one entry.
             std::string first = GreyTiff(4, 4, 4);
             const std::uint32_t next_at = TiffDataAt(9) - 4;
             std::string more;
             std::uint32_t at = std::uint32_t(first.size());
             first.replace(next_at, 4, Bytes().le32(at));
             for (unsigned i = 1; i < n; ++i) {
                 const std::uint32_t following = i + 1 < n ? at + 18 : 0;
                 more += Bytes().le16(1).le16(256).le16(4).le32(1).le32(4).le32(following);
                 at += 18;
             }
             return first + more;
         }},
        {"TIFF rows, one strip each", 20000,
         [=](unsigned n) { return GreyTiff(16, n, 1); }},
    };
}

struct Measured {
    ChildCost cost;
    std::uint64_t file_bytes = 0;
    std::uint64_t image_bytes = 0;
};

Measured LoadAndMeasure(const std::string& path, std::uint64_t file_bytes) {
    Measured m;
    m.file_bytes = file_bytes;
    m.cost = CostInChild([&] {
        testing_support::RecordingDialogs dialogs;
        ip::RasterImage<unsigned short> image;
        try {
            LoadImage<unsigned short>(path.c_str(), &image, nullptr);
        } catch (const std::exception& e) {
            return std::string("refused: ") + e.what();
        }
        return "loaded " + std::to_string(image.width) + " " + std::to_string(image.height);
    });
    unsigned long long w = 0, h = 0;
    if (std::sscanf(m.cost.answer.c_str(), "loaded %llu %llu", &w, &h) == 2) m.image_bytes = w * h * 2;
    return m;
}

// The sanitizers make the processor time a few times longer, and keep
// freed blocks in quarantine, resident, up to 256 MB.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlowdown = 4;
constexpr std::uint64_t kQuarantine = std::uint64_t(256) << 20;
#else
constexpr double kSlowdown = 1;
constexpr std::uint64_t kQuarantine = 0;
#endif

void ExpectWithinThePromise(const Measured& m, bool capped) {
    const double megabytes = double(m.file_bytes) / 1e6;
    EXPECT_LE(m.cost.seconds, (1.0 + 0.1 * megabytes) * (capped ? kSlowdown : 1.0)) << m.cost.answer;
    EXPECT_LE(m.cost.peak_bytes, m.image_bytes + (std::uint64_t(256) << 20) + (capped ? kQuarantine : 0))
        << m.cost.answer;
}

TEST(ReaderCost, EveryShapeStaysWithinThePromiseAndScalesWithItsCount) {
    TempDir dir;
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        Measured at[2];
        const unsigned counts[2] = {shape.n, shape.capped_at ? shape.capped_at : shape.n * 8};
        for (int i = 0; i < 2; ++i) {
            const std::string path = dir.file("shape.bin");
            const std::string bytes = shape.file(counts[i]);
            testing_support::WriteFile(path, bytes);
            at[i] = LoadAndMeasure(path, bytes.size());
            ASSERT_TRUE(at[i].cost.ran) << at[i].cost.answer;
            ExpectWithinThePromise(at[i], shape.capped_at != 0);
            std::printf("%-40s n=%-7u %9zu bytes  %7.3f s  %8.1f MB  %s\n", shape.name, counts[i], bytes.size(),
                        at[i].cost.seconds, double(at[i].cost.peak_bytes) / 1048576.0,
                        at[i].cost.answer.substr(0, 90).c_str());
            if (shape.n == 1) break;  // a claim: no count to scale
        }
        if (shape.n == 1 || shape.capped_at) continue;
        // Eight times the repetitions: about eight times the work and the
        // memory beyond the image, not sixty-four; small costs are noise.
        EXPECT_LE(at[1].cost.seconds, 16 * at[0].cost.seconds + 0.05);
        const auto beyond = [](const Measured& m) {
            return m.cost.peak_bytes > m.image_bytes ? m.cost.peak_bytes - m.image_bytes : 0;
        };
        EXPECT_LE(beyond(at[1]), 16 * beyond(at[0]) + (std::uint64_t(16) << 20));
    }
}

}  // namespace
