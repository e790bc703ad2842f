// What a DICOM parse may cost: its work grows with the bytes it reads, for
// every run of elements the library walks lists for (creators then private
// elements, elements repeated or out of order, items), whether a file of 8N
// loads or is refused; a file whose walks would cost more than the ceiling
// is refused as too costly; and the parse stays within the stack of its
// thread, however deep the nest or whatever the encoding.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include "dicom_bytes.h"
#include "dicom_deflate.h"
#include "foundation/regular_file.h"
#include "image_input/dicom_parse.h"
#include "image_input/dicom_reader.h"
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

struct Shape {
    const char* name;
    std::function<std::string(std::uint32_t n)> file;
};

std::vector<Shape> Shapes() {
    const auto image = [](Encoding e) { return Stream(e).Image(3).bytes(); };
    const auto pixels = [](Encoding e) { return Stream(e).Pixels(3).bytes(); };
    return {
        {"creators then private elements, implicit",
         [=](std::uint32_t n) {
             return Part10(kImplicitLittle, CreatorsThenPrivate(kIL, n) + NestedImage(kIL, 0, false));
         }},
        {"creators then private elements in an item",
         [=](std::uint32_t n) {
             return Part10(kImplicitLittle, InOneItem(kIL, CreatorsThenPrivate(kIL, n)) + NestedImage(kIL, 0, false));
         }},
        {"creators then private elements, deflated",
         [=](std::uint32_t n) {
             return Part10(kDeflated, Deflate(CreatorsThenPrivate(kEL, n) + NestedImage(kEL, 0, false)));
         }},
        {"creators then private elements, big endian",
         [=](std::uint32_t n) {
             return Part10(kExplicitBig, CreatorsThenPrivate(kEB, n) + NestedImage(kEB, 0, false));
         }},
        {"one element repeated",
         [=](std::uint32_t n) {
             Stream s(kEL);
             s.Raw(image(kEL));
             for (std::uint32_t i = 0; i < n; ++i) s.Text(0x0029, 0x0010, "LO", "AB");
             return Part10(kExplicitLittle, s.bytes() + pixels(kEL));
         }},
        {"an ascending block after the image attributes",
         [=](std::uint32_t n) {
             Stream s(kIL);
             s.Raw(image(kIL));
             for (std::uint32_t i = 0; i < n; ++i) s.Text(0x0029, std::uint16_t(0x1000 + i), "LO", "x");
             return Part10(kImplicitLittle, s.bytes() + pixels(kIL));
         }},
        {"elements in falling order",
         [=](std::uint32_t n) {
             Stream s(kEL);
             for (std::uint32_t i = 0; i < n; ++i) s.Text(0x0009, std::uint16_t(0xFFFF - i), "LO", "x");
             return Part10(kExplicitLittle, s.bytes() + NestedImage(kEL, 0, false));
         }},
        {"items of a sequence, deflated",
         [=](std::uint32_t n) {
             Stream s(kEL);
             s.Raw(image(kEL)).Header(0x5200, 0x9230, "SQ", kUndefined);
             for (std::uint32_t i = 0; i < n; ++i) s.Item().Text(0x0020, 0x9157, "UL", "").ItemEnd();
             s.SequenceEnd();
             return Part10(kDeflated, Deflate(s.bytes() + pixels(kEL)));
         }},
    };
}

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The least processor time of three loads.
double LoadSeconds(const std::string& path) {
    double least = 1e9;
    for (int i = 0; i < 3; ++i) {
        ip::RasterImage<unsigned short> image;
        const double start = ProcessSeconds();
        Outcome([&] { LoadDICOM<unsigned short>(path.c_str(), &image, nullptr); });
        least = std::min(least, ProcessSeconds() - start);
    }
    return least;
}

// N is where a quadratic walk would take a tenth of a second or more; at 8N
// it would take sixty-four times as long. Linear work takes eight times as
// long at most, plus what every load costs; the margin is wide, so a busy
// machine cannot fail it.
TEST(DicomParseCost, TheWorkOfALoadGrowsWithTheBytesItReads) {
    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    constexpr std::uint32_t kN = 5000;
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        const std::string small = dir.file("small.dcm"), large = dir.file("large.dcm");
        testing_support::WriteFile(small, shape.file(kN));
        testing_support::WriteFile(large, shape.file(8 * kN));
        const double t_small = LoadSeconds(small), t_large = LoadSeconds(large);
        EXPECT_LT(t_large, 20 * t_small + 0.05) << t_small << " s for N, " << t_large << " s for 8N";
    }
}

// The guard's own count of what the library walks, for the files of 8N
// that load, is a step or so an element.
TEST(DicomParseCost, WalksOfFilesThatLoadAreAFewStepsAnElement) {
    testing_support::TempDir dir;
    testing_support::RecordingDialogs dialogs;
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        const std::string path = dir.file("walks.dcm");
        testing_support::WriteFile(path, shape.file(40000));
        try {
            const image_input::DicomParse parse = image_input::ParseDicomFile(ubrix::OpenRegularFile(path), 4096);
            EXPECT_LE(parse.counts.walk_steps, 2 * 40000u);
            EXPECT_GT(parse.counts.bytes_read, 40000u * 8);
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), image_input::TooCostlyText());
        }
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
