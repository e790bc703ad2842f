// What a DICOM load may cost: its processor time grows with the bytes it
// reads, for every run of elements the library walks lists for (creators
// then private elements, elements repeated or out of order, items, values
// whose VR depends on Pixel Representation) and for values of many values,
// whether a file of 8N loads or is refused within the promise's rate; a file
// whose walks would cost more than their model allows is refused at once;
// and the parse stays within the stack of its thread, however deep the nest
// or whatever the encoding.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include "dicom_bytes.h"
#include "dicom_deflate.h"
#include "foundation/regular_file.h"
#include "image_input/dicom_parse.h"
#include "image_input/dicom_reader.h"
#include "platform/c_locale.h"
#include "reader_test_util.h"
#include "support/test_support.h"

namespace {

using namespace dicom_bytes;
using reader_test::Kind;
using reader_test::Outcome;
using reader_test::Pixels;

constexpr Encoding kEL{true, false}, kIL{false, false}, kEB{true, true};

// `n` private creators of one block, then `n` private elements of another
// (each looked up through every creator), then the image.
std::string CreatorsThenPrivate(Encoding e, std::uint32_t n) {
    Stream s(e);
    for (std::uint32_t i = 0; i < n; ++i) s.Text(0x0009, 0x0010, "LO", "AB");
    for (std::uint32_t i = 0; i < n; ++i) s.Header(0x0009, 0x1100, "LO", 0);
    return s.bytes();
}

std::string InOneItem(Encoding e, const std::string& elements) {
    Stream s(e);
    s.Header(0x0040, 0xA730, "SQ", kUndefined).Item().Raw(elements).ItemEnd().SequenceEnd();
    return s.bytes();
}

// A shape of file: its dataset for a count n (and its Part 10 file).
struct Shape {
    const char* name;
    const char* transfer_syntax;
    std::function<std::string(std::uint32_t n)> dataset;
    std::uint32_t n = 5000;  // N
};

std::string FileOf(const Shape& shape, std::uint32_t n) {
    const std::string dataset = shape.dataset(n);
    return Part10(shape.transfer_syntax, shape.transfer_syntax == std::string(kDeflated) ? Deflate(dataset) : dataset);
}

// n empty private elements, the image attributes, then n values of a VR the
// library takes from Pixel Representation (Smallest Image Pixel Value), in
// implicit VR: for each of those it looks that attribute up from the first
// element of the list.
std::string PixelValueLookups(std::uint32_t n, const std::string& big_value = {}) {
    Stream s(kIL);
    for (std::uint32_t i = 0; i < n; ++i)
        s.Header(std::uint16_t(0x0019 + 2 * (i / 0xF000)), std::uint16_t(0x1000 + i % 0xF000), "", 0);
    if (!big_value.empty()) s.Header(0x0021, 0x1000, "", std::uint32_t(big_value.size())).Raw(big_value);
    s.Raw(Stream(kIL).Image(3).bytes());
    for (std::uint32_t i = 0; i < n; ++i) s.Header(0x0028, 0x0106, "", 2).U16(0);
    return s.bytes() + Stream(kIL).Pixels(3).bytes();
}

// n values "1" in each of eight standard DS and IS elements (of at most
// 32 767 values in explicit VR, whose lengths are 16-bit).
std::string ManyValues(Encoding e, std::uint32_t n) {
    if (e.explicit_vr) n = std::min<std::uint32_t>(n, 32767);
    std::string values = "1";
    for (std::uint32_t i = 1; i < n; ++i) values += "\\1";
    const struct {
        std::uint16_t group, element;
        const char* vr;
    } tags[] = {{0x0018, 0x0050, "DS"}, {0x0018, 0x0060, "DS"}, {0x0018, 0x0088, "DS"}, {0x0018, 0x1150, "IS"},
                {0x0020, 0x0013, "IS"}, {0x0020, 0x0032, "DS"}, {0x0020, 0x0037, "DS"}, {0x0020, 0x1041, "DS"}};
    Stream s(e);
    for (const auto& t : tags) s.Text(t.group, t.element, t.vr, values);
    return s.bytes() + NestedImage(e, 0, false);
}

std::vector<Shape> Shapes() {
    const auto image = [](Encoding e) { return Stream(e).Image(3).bytes(); };
    const auto pixels = [](Encoding e) { return Stream(e).Pixels(3).bytes(); };
    return {
        {"creators then private elements, implicit", kImplicitLittle,
         [=](std::uint32_t n) { return CreatorsThenPrivate(kIL, n) + NestedImage(kIL, 0, false); }, 2500},
        {"creators then private elements in an item", kImplicitLittle,
         [=](std::uint32_t n) { return InOneItem(kIL, CreatorsThenPrivate(kIL, n)) + NestedImage(kIL, 0, false); },
         2500},
        {"creators then private elements, deflated", kDeflated,
         [=](std::uint32_t n) { return CreatorsThenPrivate(kEL, n) + NestedImage(kEL, 0, false); }, 2500},
        {"creators then private elements, big endian", kExplicitBig,
         [=](std::uint32_t n) { return CreatorsThenPrivate(kEB, n) + NestedImage(kEB, 0, false); }, 2500},
        {"one element repeated", kExplicitLittle,
         [=](std::uint32_t n) {
             Stream s(kEL);
             s.Raw(image(kEL));
             for (std::uint32_t i = 0; i < n; ++i) s.Text(0x0029, 0x0010, "LO", "AB");
             return s.bytes() + pixels(kEL);
         }},
        {"an ascending block after the image attributes", kImplicitLittle,
         [=](std::uint32_t n) {
             Stream s(kIL);
             s.Raw(image(kIL));
             for (std::uint32_t i = 0; i < n; ++i) s.Text(0x0029, std::uint16_t(0x1000 + i), "LO", "x");
             return s.bytes() + pixels(kIL);
         }},
        {"elements in falling order", kExplicitLittle,
         [=](std::uint32_t n) {
             Stream s(kEL);
             for (std::uint32_t i = 0; i < n; ++i) s.Text(0x0009, std::uint16_t(0xFFFF - i), "LO", "x");
             return s.bytes() + NestedImage(kEL, 0, false);
         }},
        {"items of a sequence, deflated", kDeflated,
         [=](std::uint32_t n) {
             Stream s(kEL);
             s.Raw(image(kEL)).Header(0x5200, 0x9230, "SQ", kUndefined);
             for (std::uint32_t i = 0; i < n; ++i) s.Item().Text(0x0020, 0x9157, "UL", "").ItemEnd();
             s.SequenceEnd();
             return s.bytes() + pixels(kEL);
         }},
        {"pixel value lookups, implicit", kImplicitLittle, [](std::uint32_t n) { return PixelValueLookups(n); }, 2500},
        {"pixel value lookups after a value of 1 MB, implicit", kImplicitLittle,
         [](std::uint32_t n) { return PixelValueLookups(n, std::string(std::size_t(1) << 20, '\0')); }, 2500},
        {"pixel value lookups, deflated", kDeflated,
         [=](std::uint32_t n) {
             // The deflated syntax is explicit VR: the same lookups through UN
             // values of undefined length are not built here; explicit VR gives
             // the VR, so this is the linear case beside the implicit one.
             Stream s(kEL);
             for (std::uint32_t i = 0; i < n; ++i) s.Header(0x0019, std::uint16_t(0x1000 + i % 0xF000), "LO", 0);
             s.Raw(image(kEL));
             for (std::uint32_t i = 0; i < n; ++i) s.Header(0x0028, 0x0106, "US", 2).U16(0);
             return s.bytes() + pixels(kEL);
         }},
        {"DS and IS elements of n values, explicit", kExplicitLittle, [](std::uint32_t n) { return ManyValues(kEL, n); }},
        {"DS and IS elements of n values, implicit", kImplicitLittle, [](std::uint32_t n) { return ManyValues(kIL, n); }},
        {"DS and IS elements of n values, deflated", kDeflated, [](std::uint32_t n) { return ManyValues(kEL, n); }},
    };
}

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The least processor time of `times` loads, and the outcome of the last.
std::pair<double, std::string> LoadSeconds(const std::string& path, int times = 3) {
    double least = 1e9;
    std::string outcome;
    for (int i = 0; i < times; ++i) {
        ip::RasterImage<unsigned short> image;
        const double start = ProcessSeconds();
        outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); }).second;
        least = std::min(least, ProcessSeconds() - start);
    }
    return {least, outcome};
}

// What the promise allows a load that reads `bytes`: a second and a tenth of
// a second a MB, with room for what follows the last check (the library
// destroying what it built) and a busy machine.
double AllowedSeconds(std::uint64_t bytes) { return 1.25 * (1.0 + 1e-7 * double(bytes)) + 0.25; }

// N is where a quadratic walk would take a tenth of a second or more in
// the sanitizers' build (or counts the values of an element); at 8N it would take sixty-four times as
// long. A file of 8N that loads takes eight times as long as N at most,
// plus what every load costs; one that is refused is refused as too costly
// within the promise's own rate for what the file holds, well before the
// 2 s a ceiling of older days allowed (so the ceiling itself is tested).
TEST(DicomParseCost, TheWorkOfALoadGrowsWithTheBytesItReads) {
    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        const std::uint32_t kN = shape.n;
        const std::string small = dir.file("small.dcm"), large = dir.file("large.dcm");
        testing_support::WriteFile(small, FileOf(shape, kN));
        testing_support::WriteFile(large, FileOf(shape, 8 * kN));
        const auto [t_small, small_outcome] = LoadSeconds(small);
        const auto [t_large, large_outcome] = LoadSeconds(large, 1);
        EXPECT_EQ(small_outcome, "") << t_small << " s";
        std::printf("%s: %.3f s for N, %.3f s for 8N (%s)\n", shape.name, t_small, t_large,
                    large_outcome.empty() ? "loads" : large_outcome.c_str());
        if (large_outcome.empty()) {
            EXPECT_LT(t_large, 12 * t_small + 0.05) << t_small << " s for N, " << t_large << " s for 8N";
        } else {
            EXPECT_EQ(large_outcome, image_input::TooCostlyText());
            // What the library reads: the file, inflated.
            const std::uint64_t bytes = shape.dataset(8 * kN).size() + 1024;
            EXPECT_LT(t_large, AllowedSeconds(bytes)) << bytes << " bytes";
        }
    }
}

// What the parse's own measures see of N and 8N: for a file of 8N that
// loads, the memory the library held and its processor time grew about as
// much as its work (a quadratic walk would be 64 times); every other file
// of 8N is refused as too costly. The bytes read are the file's at most
// (inflated), and what the library skipped is not among them.
TEST(DicomParseCost, WhatTheMeasuresSeeGrowsWithTheWork) {
    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        image_input::ParseCounts counts[2];
        bool refused = false;
        for (int i = 0; i < 2; ++i) {
            const std::uint32_t n = i == 0 ? shape.n : 8 * shape.n;
            const std::string path = dir.file("measured.dcm");
            testing_support::WriteFile(path, FileOf(shape, n));
            try {
                counts[i] = image_input::ParseDicomFile(ubrix::OpenRegularFile(path), 4096).counts;
                EXPECT_LE(counts[i].bytes_read, shape.dataset(n).size() + 1024);
                EXPECT_GT(counts[i].bytes_read, 0u);
            } catch (const std::exception& e) {
                EXPECT_EQ(i, 1) << e.what();
                EXPECT_EQ(std::string(e.what()), image_input::TooCostlyText());
                refused = true;
            }
        }
        std::printf("%s: N %llu bytes held, %.3f s; 8N %s\n", shape.name,
                    static_cast<unsigned long long>(counts[0].memory), double(counts[0].nanoseconds) * 1e-9,
                    refused ? "refused"
                            : ubrix::FormatC("%llu bytes held, %.3f s", static_cast<unsigned long long>(counts[1].memory),
                                             double(counts[1].nanoseconds) * 1e-9)
                                  .c_str());
        if (refused) continue;
        EXPECT_LT(counts[1].memory, 10 * counts[0].memory + (std::uint64_t(1) << 20));
        // Eightfold work, in longer lists on a busy machine; a quadratic walk would be 64 times.
        EXPECT_LT(counts[1].nanoseconds, 16 * counts[0].nanoseconds + 50000000u);
    }
}

// The files of the reports: 40 000 creators and private elements each took
// 3.5 to 11 s, 80 000 deflated 24 to 52 s; 20 000 elements falling, 6.8 s.
// Refused as too costly before the library walks their lists, in a small
// share of that (a few seconds would be the sanitizers' build on a busy
// machine; the walks alone would take minutes there).
TEST(DicomParseCost, FilesWhoseWalksCostTooMuchAreRefused) {
    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string falling;
    {
        Stream s(kEL);
        for (std::uint32_t i = 0; i < 20000; ++i) s.Text(0x0009, std::uint16_t(0xFFFF - i), "LO", "x");
        falling = s.bytes();
    }
    const Case cases[] = {
        {"40 000 creators and private elements, implicit",
         Part10(kImplicitLittle, CreatorsThenPrivate(kIL, 40000) + NestedImage(kIL, 0, false))},
        {"80 000 of each, deflated",
         Part10(kDeflated, Deflate(CreatorsThenPrivate(kEL, 80000) + NestedImage(kEL, 0, false)))},
        {"40 000 of each in one item",
         Part10(kImplicitLittle, InOneItem(kIL, CreatorsThenPrivate(kIL, 40000)) + NestedImage(kIL, 0, false))},
        {"20 000 elements falling", Part10(kExplicitLittle, falling + NestedImage(kEL, 0, false))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("costly.dcm");
        testing_support::WriteFile(path, c.bytes);
        auto image = reader_test::Sentinel<unsigned short>();
        const double start = ProcessSeconds();
        const auto outcome = Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
        EXPECT_LT(ProcessSeconds() - start, 4.0);
        EXPECT_EQ(outcome, std::make_pair(Kind::format, image_input::TooCostlyText()));
        reader_test::ExpectSentinel(image);
    }
}

// The parse's thread is painted, and whatever the nest (at the limit, one
// beyond, 6 000 or 100 000 deep; sequences and items, directory records),
// the encoding, or whether it loads or is refused, its deepest byte stays
// within the stack the parse runs with.
TEST(DicomParseCost, TheParseStaysWithinItsStack) {
    testing_support::TempDir dir;
    struct Form {
        const char* name;
        std::function<std::string(std::uint32_t pairs)> file;
    };
    const Form forms[] = {
        {"explicit little endian", [](std::uint32_t n) { return Part10(kExplicitLittle, NestedImage(kEL, n, false)); }},
        {"explicit, defined lengths", [](std::uint32_t n) { return Part10(kExplicitLittle, NestedImage(kEL, n, true)); }},
        {"implicit little endian", [](std::uint32_t n) { return Part10(kImplicitLittle, NestedImage(kIL, n, false)); }},
        {"explicit big endian", [](std::uint32_t n) { return Part10(kExplicitBig, NestedImage(kEB, n, false)); }},
        {"deflated", [](std::uint32_t n) { return Part10(kDeflated, Deflate(NestedImage(kEL, n, false))); }},
        {"directory records",
         [](std::uint32_t n) {
             Stream s(kEL);
             s.Nested(n, false, 0x0004, 0x1220);
             return Part10(kExplicitLittle, s.bytes());
         }},
    };
    for (const Form& form : forms) {
        for (const std::uint32_t pairs : {image_input::kMaxDicomNesting / 2, image_input::kMaxDicomNesting / 2 + 1,
                                          6000u, 50000u}) {
            SCOPED_TRACE(std::string(form.name) + ", " + std::to_string(pairs));
            const std::string path = dir.file("deep.dcm");
            testing_support::WriteFile(path, form.file(pairs));
            std::size_t used = 0;
            try {
                image_input::ParseDicomFile(ubrix::OpenRegularFile(path), 4096, &used);
            } catch (const std::exception&) {
            }
            EXPECT_GT(used, 0u);
            EXPECT_LT(used, image_input::kParseStack);
            std::printf("%s, %u pairs: %zu bytes of stack\n", form.name, pairs, used);
        }
    }
}

}  // namespace
