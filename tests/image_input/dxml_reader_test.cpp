// LoadDXML<T>: the XML description with its companion raw file, the
// attributes read, the companion names, the per-type values and the reader
// contract for the three pixel types.
#include "image_input/dxml_reader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"
#include "image_input/load_image.h"
#include "image_input/xml_outline.h"
#include "peak_memory.h"
#include "reader_test_util.h"
#include "support/test_support.h"

namespace {

using reader_test::Bytes;
using reader_test::IsCleared;
using reader_test::IsSentinel;
using reader_test::Kind;
using reader_test::Outcome;
using reader_test::PixelTypes;
using reader_test::RecordingProgress;
using reader_test::Sentinel;
using testing_support::OpenDescriptorCount;
using testing_support::TempDir;
using testing_support::WriteFile;

using Attributes = std::vector<std::pair<std::string, std::string>>;

// What the reader's scans found, as counts of how far each went.
std::vector<image_input::XmlOutline> g_scans;

}  // namespace

void image_input::XmlOutlineHookForTesting(const XmlOutline& outline) { g_scans.push_back(outline); }

namespace {

// A description with one DICOM_ATTRIBUTE element per (tag, text) pair.
std::string DxmlFile(const Attributes& attributes, const std::string& extra = "") {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DICOM_DATASET>\n" + extra;
    for (const auto& [tag, value] : attributes)
        x += "  <DICOM_ATTRIBUTE TAG=\"" + tag + "\" VR=\"US\">" + value + "</DICOM_ATTRIBUTE>\n";
    return x + "</DICOM_DATASET>\n";
}

Attributes Geometry(unsigned columns, unsigned rows, unsigned bits, const std::string& spacing = "") {
    Attributes a = {{"0028:0010", std::to_string(rows)},
                    {"0028:0011", std::to_string(columns)},
                    {"0028:0100", std::to_string(bits)},
                    {"0028:0101", std::to_string(bits)}};
    if (!spacing.empty()) a.push_back({"0028:0030", spacing});
    return a;
}

std::string Counting(unsigned n) {
    std::string s;
    for (unsigned i = 1; i <= n; ++i) s.push_back(static_cast<char>(i));
    return s;
}

template <class T>
std::pair<Kind, std::string> RunDxml(const std::string& path, ip::RasterImage<T>* image,
                                     ubrix::ProgressInterface* progress = nullptr) {
    return Outcome([&] { LoadDXML<T>(path.c_str(), image, progress); });
}

template <class T>
class DxmlContract : public ::testing::Test {};
TYPED_TEST_SUITE(DxmlContract, PixelTypes);

// Rows 2, Columns 3, 16-bit little-endian samples 01 02 .. 0C; the spacing is
// millimetres and becomes micrometres.
TYPED_TEST(DxmlContract, ReadsTheCompanionRowByRowWithSpacingInMicrometres) {
    TempDir dir;
    const std::string path = dir.file("weld.xml");
    WriteFile(path, DxmlFile(Geometry(3, 2, 16, "0.1 0.2")));
    WriteFile(dir.file("weld.raw"), Counting(12) + "trailing bytes are not read");
    auto image = Sentinel<TypeParam>();
    RecordingProgress progress;
    const int before = OpenDescriptorCount();
    LoadDXML<TypeParam>(path.c_str(), &image, &progress);
    EXPECT_EQ(OpenDescriptorCount(), before);
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    const unsigned samples[] = {0x0201, 0x0403, 0x0605, 0x0807, 0x0A09, 0x0C0B};
    for (int i = 0; i < 6; ++i) {
        if constexpr (std::is_same_v<TypeParam, unsigned char>)
            EXPECT_EQ(image.data[i], 2 * i + 1) << i;  // the first byte of each sample
        else
            EXPECT_EQ(image.data[i], TypeParam(samples[i])) << i;
    }
    EXPECT_FLOAT_EQ(image.pixel_size_x, 100.0f);
    EXPECT_FLOAT_EQ(image.pixel_size_y, 200.0f);
    EXPECT_TRUE(image.metadata.empty());
    ASSERT_EQ(progress.reports.size(), 2u);
    EXPECT_EQ(progress.reports[0].line1, "Loading 3 x 2 DICOM image");
    EXPECT_EQ(progress.reports[0].line2, path);
    EXPECT_EQ(progress.reports[0].done, 6u);
    EXPECT_EQ(progress.reports[1].done, 12u);
    EXPECT_EQ(progress.reports[1].total, 12u);
}

TYPED_TEST(DxmlContract, FailuresLeaveTheImageUntouchedOrClearedAndCloseFiles) {
    struct Case {
        const char* name;
        std::string xml;
        std::string raw;  // companion content; "-" for none
        Kind kind;
        std::string text;
        bool cleared;
    };
    const std::string not_dxml = "The file is not a DXML (DICOM XML) image.";
    const std::string empty = "Empty DXML image (one of dimentions or 'bits_alocated' are zero).";
    const std::string depth = "Unsupported gray value depth in DXML image.";
    const std::string io = ubrix::io_error_message;
    const std::string ok_raw = Counting(4);
    const std::vector<Case> cases = {
        {"empty file", "", ok_raw, Kind::mismatch, not_dxml, false},
        {"not XML", "2 2\n1 2\n3 4\n", ok_raw, Kind::mismatch, not_dxml, false},
        {"binary", std::string("BM\0\0\x10", 5), ok_raw, Kind::mismatch, not_dxml, false},
        {"other top element", "<DATASET><DICOM_DATASET/></DATASET>", ok_raw, Kind::mismatch, not_dxml, false},
        {"lower case", "<dicom_dataset></dicom_dataset>", ok_raw, Kind::mismatch, not_dxml, false},
        {"no entries", "<DICOM_DATASET></DICOM_DATASET>", ok_raw, Kind::format, empty, false},
        {"values in attributes",
         "<DICOM_DATASET><DICOM_ATTRIBUTE TAG=\"0028:0010\" VALUE=\"2\"/><DICOM_ATTRIBUTE TAG=\"0028:0011\" "
         "VALUE=\"2\"/><DICOM_ATTRIBUTE TAG=\"0028:0100\" VALUE=\"8\"/></DICOM_DATASET>",
         ok_raw, Kind::format, empty, false},
        {"values nested", DxmlFile({{"0028:0010", "<v>2</v>"}, {"0028:0011", "<v>2</v>"}, {"0028:0100", "<v>8</v>"}}),
         ok_raw, Kind::format, empty, false},
        {"tags not exact", DxmlFile({{"0028:0010 ", "2"}, {"(0028,0011)", "2"}, {"0028:0100", "8"}}), ok_raw,
         Kind::format, empty, false},
        {"no bits allocated", DxmlFile({{"0028:0010", "2"}, {"0028:0011", "2"}}), ok_raw, Kind::format, empty, false},
        {"negative rows", DxmlFile({{"0028:0010", "-2"}, {"0028:0011", "2"}, {"0028:0100", "8"}}), ok_raw,
         Kind::format, "Invalid DXML image (negative number of rows or columns).", false},
        {"missing companion", DxmlFile(Geometry(2, 2, 8)), "-", Kind::io, io, false},
        {"bits 12, no companion", DxmlFile(Geometry(2, 2, 12)), "-", Kind::io, io, false},
        {"bits 12", DxmlFile(Geometry(2, 2, 12)), ok_raw, Kind::format, depth, true},
        {"companion one byte short", DxmlFile(Geometry(2, 2, 16)), Counting(7), Kind::io, io, true},
        {"companion one row short", DxmlFile(Geometry(2, 2, 8)), Counting(2), Kind::io, io, true},
        {"more pixels than the image model counts", DxmlFile(Geometry(70000, 70000, 8)), ok_raw, Kind::allocation,
         std::bad_alloc().what(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.file("d.xml"), c.xml);
        if (c.raw != "-") WriteFile(dir.file("d.raw"), c.raw);
        auto image = Sentinel<TypeParam>();
        const int before = OpenDescriptorCount();
        const auto [kind, text] = RunDxml(dir.file("d.xml"), &image);
        EXPECT_EQ(OpenDescriptorCount(), before);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(c.cleared ? IsCleared(image) : IsSentinel(image));
    }
}

TYPED_TEST(DxmlContract, MissingDescriptionIsDeclined) {
    TempDir dir;
    auto image = Sentinel<TypeParam>();
    const auto [kind, text] = RunDxml(dir.file("absent.xml"), &image);
    EXPECT_EQ(kind, Kind::mismatch);
    EXPECT_TRUE(IsSentinel(image));
}

// Through the whole chain the description is taken by its own slot, and a
// description whose companion is missing ends the chain with the I/O error.
TYPED_TEST(DxmlContract, TakenByItsOwnSlotInTheChain) {
    TempDir dir;
    const std::string path = dir.file("image.dat");
    WriteFile(path, DxmlFile(Geometry(2, 3, 8, "0.2 0.2")));
    WriteFile(dir.file("image.raw"), Counting(6));
    ip::RasterImage<TypeParam> image;
    RecordingProgress progress;
    LoadImage<TypeParam>(path.c_str(), &image, &progress);
    ASSERT_EQ(image.width, 2u);
    ASSERT_EQ(image.height, 3u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.data[i], TypeParam(i + 1));
    EXPECT_FLOAT_EQ(image.pixel_size_x, 200.0f);
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports[0].line1, "Loading 2 x 3 DICOM image");

    std::filesystem::remove(dir.file("image.raw"));
    EXPECT_THROW(LoadImage<TypeParam>(path.c_str(), &image, nullptr), ubrix::io_error);
}

// A stop at the first report: full size, first row read, the rest zero, the
// pixel sizes set all the same.
TYPED_TEST(DxmlContract, StopAtFirstReportKeepsFullSizeAndSetsPixelSize) {
    TempDir dir;
    WriteFile(dir.file("s.xml"), DxmlFile(Geometry(2, 3, 8, "0.05 0.05")));
    WriteFile(dir.file("s.raw"), Counting(6));
    auto image = Sentinel<TypeParam>();
    RecordingProgress progress(1);
    LoadDXML<TypeParam>(dir.file("s.xml").c_str(), &image, &progress);
    EXPECT_EQ(progress.reports.size(), 1u);
    ASSERT_EQ(image.width, 2u);
    ASSERT_EQ(image.height, 3u);
    const TypeParam expected[] = {1, 2, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.data[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(image.pixel_size_x, 50.0f);
    EXPECT_FLOAT_EQ(image.pixel_size_y, 50.0f);
}

// Samples of each depth and what each pixel type keeps of them.
TYPED_TEST(DxmlContract, DepthsGiveTheTypesValues) {
    struct Case {
        unsigned bits;
        std::string raw;
        std::vector<double> u16, u8, f;
    };
    const Case cases[] = {
        {8, Bytes().u8(0).u8(128).u8(255), {0, 128, 255}, {0, 128, 255}, {0, 128, 255}},
        {16, Bytes().u8(0x34).u8(0x12).le16(65535).le16(1000), {4660, 65535, 1000}, {0x34, 255, 232},
         {4660, 65535, 1000}},
        {32, Bytes().le32(70000).le32(16777217).le32(4294967295u), {4464, 1, 65535}, {112, 1, 255},
         {70000, 16777216.0, 4294967296.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        TempDir dir;
        WriteFile(dir.file("v.xml"), DxmlFile(Geometry(3, 1, c.bits)));
        WriteFile(dir.file("v.raw"), c.raw);
        ip::RasterImage<TypeParam> image;
        LoadDXML<TypeParam>(dir.file("v.xml").c_str(), &image, nullptr);
        ASSERT_EQ(image.width, 3u);
        const auto& expected = std::is_same_v<TypeParam, unsigned short> ? c.u16
                               : std::is_same_v<TypeParam, unsigned char> ? c.u8
                                                                         : c.f;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(image.data[i], TypeParam(expected[i])) << i;
    }
}

std::string Nested(const std::string& name, unsigned levels, const std::string& inside = "") {
    std::string s;
    for (unsigned i = 0; i < levels; ++i) s += "<" + name + ">";
    s += inside;
    for (unsigned i = 0; i < levels; ++i) s += "</" + name + ">";
    return s;
}

// The one scan the last load made.
image_input::XmlOutline OnlyScan() {
    EXPECT_EQ(g_scans.size(), 1u);
    return g_scans.empty() ? image_input::XmlOutline() : g_scans.back();
}

// The parser recurses once a level: beyond 256 levels (the data set being
// the first) a description is declined as a damaged one is, at once, and
// never parsed; up to them it loads. What follows the data set is never
// parsed, however deep. "At once": the scan stops at the first element past
// a limit, or at the data set's end, having met a few hundred nodes at most.
TEST(DxmlNesting, DeclinedBeyondTheLimitLoadedUpToIt) {
    struct Case {
        const char* name;
        std::string xml;
        bool loads;
    };
    const Attributes image = Geometry(2, 1, 8);
    const auto sequence = [](unsigned levels) {
        return "<DICOM_ATTRIBUTE TAG=\"0040:A730\" VR=\"SQ\">" + Nested("v", levels, "1") + "</DICOM_ATTRIBUTE>\n";
    };
    std::string attributes_64 = "<DICOM_ATTRIBUTE TAG=\"0008:0008\"";
    for (int i = 1; i < 64; ++i) attributes_64 += " a" + std::to_string(i) + "=\"\"";
    const std::string attributes_65 = attributes_64 + " a64=\"\"";
    const Case cases[] = {
        {"256 levels", DxmlFile(image, sequence(254)), true},
        {"257 levels", DxmlFile(image, sequence(255)), false},
        {"50000 levels inside the data set", DxmlFile(image, sequence(50000)), false},
        {"50000 levels of anything", Nested("a", 50000), false},
        {"50000 levels before the data set", Nested("a", 50000) + DxmlFile(image), false},
        {"50000 levels after the data set", DxmlFile(image) + Nested("a", 50000), true},
        {"64 attributes in a tag", DxmlFile(image, attributes_64 + ">1</DICOM_ATTRIBUTE>\n"), true},
        {"65 attributes in a tag", DxmlFile(image, attributes_65 + ">1</DICOM_ATTRIBUTE>\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.file("n.xml"), c.xml);
        WriteFile(dir.file("n.raw"), "\x05\x06");
        auto image = Sentinel<unsigned short>();
        g_scans.clear();
        const auto [kind, text] = RunDxml(dir.file("n.xml"), &image);
        const image_input::XmlOutline scan = OnlyScan();
        EXPECT_LE(scan.deepest, 257u);
        EXPECT_LE(scan.nodes, 300u);
        if (c.loads) {
            EXPECT_EQ(kind, Kind::none) << text;
            EXPECT_EQ(image.width, 2u);
        } else {
            EXPECT_EQ(kind, Kind::mismatch);
            EXPECT_EQ(text, "The file is not a DXML (DICOM XML) image.");
            EXPECT_TRUE(IsSentinel(image));
        }
    }
}

// The budget of the parser's walks: the levels of all nodes the parse
// makes at a '<', added up, as the README states it.
constexpr std::uint64_t kLevelBudget = std::uint64_t(1) << 25;

// `attributes` attributes `levels` deep (the data set being the first), in
// sequences of items, before the image's own attributes: large, deep and
// valid, as descriptions of a multi-frame data set can be.
std::string DeepDescription(unsigned levels, unsigned attributes) {
    std::string open, close;
    unsigned level = 2;  // of the next element
    for (; level + 1 < levels; level += 2) {
        open += "<DICOM_ATTRIBUTE TAG=\"5200:9230\" VR=\"SQ\">\n<Item number=\"1\">\n";
        close = "</Item>\n</DICOM_ATTRIBUTE>\n" + close;
    }
    if (level < levels) {
        open += "<Item number=\"1\">\n";
        close = "</Item>\n" + close;
    }
    std::string deep = open;
    for (unsigned i = 0; i < attributes; ++i)
        deep += "<DICOM_ATTRIBUTE TAG=\"0020:9157\" VR=\"UL\">" + std::to_string(i) + "</DICOM_ATTRIBUTE>\n";
    return DxmlFile(Geometry(3, 2, 16, "0.1 0.2"), deep + close);
}

// `<!>` nodes 257 levels deep (each inside 255 nested elements in the data
// set, so within the depth limit), the parser's costliest walk for the
// fewest bytes; the levels of all nodes add up to `levels` exactly, the rest
// made up of `<!>` nodes at the top.
std::string DeepNodes(std::uint64_t levels) {
    const std::uint64_t around = 1 + 1 + 4 * 2 + (2 + 256) * 255 / 2;  // declaration, data set, image, nest
    const std::uint64_t deep = (levels - around) / 257;
    std::string nodes;
    nodes.reserve(std::size_t(deep) * 3);
    for (std::uint64_t i = 0; i < deep; ++i) nodes += "<!>";
    std::string top;
    for (std::uint64_t i = around + deep * 257; i < levels; ++i) top += "<!>";
    return top + DxmlFile(Geometry(2, 1, 8), Nested("a", 255, nodes));
}

// Large deep descriptions load; a mean level per node refused both. Nodes
// deep throughout are refused at the first node past the budget, however
// much of the file follows.
TEST(DxmlNesting, WalksWithinTheBudgetLoadWhateverTheirMeanLevel) {
    struct Valid {
        const char* name;
        unsigned levels, attributes;
    };
    const Valid valid[] = {
        {"200000 attributes 42 levels deep", 42, 200000},
        {"60000 attributes 60 levels deep", 60, 60000},
    };
    for (const Valid& v : valid) {
        SCOPED_TRACE(v.name);
        TempDir dir;
        WriteFile(dir.file("d.xml"), DeepDescription(v.levels, v.attributes));
        WriteFile(dir.file("d.raw"), Counting(12));
        ip::RasterImage<unsigned short> image;
        g_scans.clear();
        LoadDXML<unsigned short>(dir.file("d.xml").c_str(), &image, nullptr);
        ASSERT_EQ(image.width, 3u);
        ASSERT_EQ(image.height, 2u);
        EXPECT_EQ(image.data[0], 0x0201);
        EXPECT_EQ(image.data[5], 0x0C0B);
        EXPECT_FLOAT_EQ(image.pixel_size_x, 100.0f);
        EXPECT_FLOAT_EQ(image.pixel_size_y, 200.0f);
        ASSERT_EQ(g_scans.size(), 1u);
        const image_input::XmlOutline& scan = g_scans[0];
        EXPECT_EQ(scan.deepest, v.levels);
        EXPECT_GT(scan.levels_total, 32 * scan.nodes + (1u << 20));
        EXPECT_LT(scan.levels_total, kLevelBudget / 3);
    }

    struct Hostile {
        const char* name;
        std::uint64_t levels;
        bool loads;
    };
    const Hostile hostile[] = {
        {"levels at the budget", kLevelBudget, true},
        {"one level beyond", kLevelBudget + 1, false},
        {"four times the budget", 4 * kLevelBudget, false},
    };
    for (const Hostile& h : hostile) {
        SCOPED_TRACE(h.name);
        TempDir dir;
        WriteFile(dir.file("h.xml"), DeepNodes(h.levels));
        WriteFile(dir.file("h.raw"), "\x05\x06");
        auto image = Sentinel<unsigned short>();
        g_scans.clear();
        const auto [kind, text] = RunDxml(dir.file("h.xml"), &image);
        const image_input::XmlOutline scan = OnlyScan();
        if (h.loads) {
            EXPECT_EQ(kind, Kind::none) << text;
            EXPECT_EQ(image.width, 2u);
            EXPECT_EQ(scan.levels_total, h.levels);
        } else {
            EXPECT_EQ(kind, Kind::mismatch);
            EXPECT_TRUE(IsSentinel(image));
            // Stopped at the node that took the total past the budget.
            EXPECT_GT(scan.levels_total, kLevelBudget);
            EXPECT_LE(scan.levels_total, kLevelBudget + 257);
        }
    }
}

// How the attribute texts convert: %i bases, white space, repeated tags,
// DICOM's backslash between the two spacings, nodes that only look like
// entries.
TEST(DxmlAttributes, ConversionsAndRepeats) {
    struct Case {
        const char* name;
        std::string xml;
        unsigned width, height;
        float size_x, size_y;
    };
    const std::string dicom_text = "DICOM_ATTRIBUTE<!--DICOM_ATTRIBUTE-->";
    Attributes with_second_spacing = Geometry(4, 2, 8, "0.3 0.4");
    with_second_spacing.push_back({"0028:0030", "0.6"});
    const Case cases[] = {
        {"hex rows, octal columns", DxmlFile({{"0028:0010", "0x3"}, {"0028:0011", "010"}, {"0028:0100", "8"}}), 8, 3,
         0, 0},
        {"leading blanks", DxmlFile({{"0028:0010", "\n   2"}, {"0028:0011", " 4 "}, {"0028:0100", "8"}}), 4, 2, 0,
         0},
        {"later entry wins",
         DxmlFile({{"0028:0010", "7"}, {"0028:0011", "4"}, {"0028:0100", "8"}, {"0028:0010", "2"}}), 4, 2, 0, 0},
        {"unconvertible later entry keeps the earlier",
         DxmlFile({{"0028:0010", "2"}, {"0028:0011", "4"}, {"0028:0100", "8"}, {"0028:0010", "two"}}), 4, 2, 0, 0},
        {"spacing pair", DxmlFile(Geometry(4, 2, 8, "0.1 0.2")), 4, 2, 100, 200},
        {"spacing without blank", DxmlFile(Geometry(4, 2, 8, "0.1\t\n0.25")), 4, 2, 100, 250},
        {"spacing with backslash", DxmlFile(Geometry(4, 2, 8, "0.1\\0.2")), 4, 2, 100, 0},
        {"later spacing with one number", DxmlFile(with_second_spacing), 4, 2, 600, 400},
        {"look-alike nodes are skipped", DxmlFile(Geometry(4, 2, 8, "0.5 0.5"), dicom_text), 4, 2, 500, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.file("a.xml"), c.xml);
        WriteFile(dir.file("a.raw"), Counting(c.width * c.height));
        ip::RasterImage<unsigned short> image;
        LoadDXML<unsigned short>(dir.file("a.xml").c_str(), &image, nullptr);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_FLOAT_EQ(image.pixel_size_x, c.size_x);
        EXPECT_FLOAT_EQ(image.pixel_size_y, c.size_y);
        if (image.data.size() > 0) {
            EXPECT_EQ(image.data[image.data.size() - 1], c.width * c.height);
        }
    }
}

// The companion file beside the description, whatever the length of the path.
TEST(DxmlCompanion, NamesFromTheDescriptionPath) {
    const std::string long_stem(200, 'w');
    const std::pair<std::string, std::string> cases[] = {
        {"weld.xml", "weld.raw"},
        {"weld", "weld.raw"},
        {"weld.", "weld.raw"},
        {"weld.tar.xml", "weld.tar.raw"},
        {".xml", ".raw"},
        {"scans.old/weld", "scans.old/weld.raw"},
        {"scans.old/weld.dxml", "scans.old/weld.raw"},
        {"a/" + long_stem + ".xml", "a/" + long_stem + ".raw"},
    };
    for (const auto& [description, companion] : cases) {
        SCOPED_TRACE(description);
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "scans.old");
        std::filesystem::create_directories(dir.path() / "a");
        WriteFile(dir.file(description), DxmlFile(Geometry(2, 1, 8)));
        WriteFile(dir.file(companion), "\x05\x06");
        ip::RasterImage<unsigned char> image;
        LoadDXML<unsigned char>(dir.file(description).c_str(), &image, nullptr);
        ASSERT_EQ(image.width, 2u);
        EXPECT_EQ(image.data[0], 5);
        EXPECT_EQ(image.data[1], 6);
    }
}

TEST(DxmlLocale, CommaLocaleReadsTheSameSpacing) {
    TempDir dir;
    WriteFile(dir.file("a.xml"), DxmlFile(Geometry(1, 1, 8, "0.5 0.25")));
    WriteFile(dir.file("a.raw"), "\x01");
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ip::RasterImage<float> image;
    LoadDXML<float>(dir.file("a.xml").c_str(), &image, nullptr);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_FLOAT_EQ(image.pixel_size_x, 500.0f);
    EXPECT_FLOAT_EQ(image.pixel_size_y, 250.0f);
}

// What the library's document of a description costs, for the shapes of
// markup that cost it the most a byte and for an ordinary one: in a child
// process, a description of 512 KB loads within the bound counted for it
// before the parse (the sanitizers' padding aside); one whose bound passes
// the allowance (a 30 MB description of a 4 x 4 image once took 305 MB) is
// refused with its text before the library sees it, at a few MB.
TEST(DxmlMemory, TheDocumentIsBoundedBeforeTheParse) {
    struct Shape {
        const char* name;
        std::string unit;
        std::size_t large;  // bytes whose bound passes the allowance; 0: none within reach
    };
    constexpr std::size_t kMb = std::size_t(1) << 20;
    const Shape shapes[] = {
        {"empty elements", "<a/>", 6 * kMb},
        {"text between elements", "x<a/>", 6 * kMb},
        {"attributes", "<a b='' c='' d='' e='' f='' g=''/>", 6 * kMb},
        {"unquoted attributes", "<a b=c d=e f=g h=i/>", 6 * kMb},
        {"comments", "<!---->", 6 * kMb},
        {"declarations", "<!x>", 6 * kMb},
        {"ordinary entries", "<DICOM_ATTRIBUTE TAG=\"0008:0020\">20200101</DICOM_ATTRIBUTE>\n", 20 * kMb},
        {"long text", "<a>" + std::string(1000, 'x') + "</a>", 0},  // 32 MB are within the bound
    };
    for (const Shape& shape : shapes) {
        for (const std::size_t bytes : {std::size_t(512) << 10, shape.large}) {
            if (bytes == 0) continue;
            SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(bytes >> 10) + " KB");
            std::string body;
            body.reserve(bytes + shape.unit.size());
            while (body.size() < bytes) body += shape.unit;
            TempDir dir;
            WriteFile(dir.file("m.xml"), DxmlFile(Geometry(4, 4, 8), body));
            WriteFile(dir.file("m.raw"), Counting(16));
            g_scans.clear();
            const auto [peak, outcome] = peak_memory::PeakAboveIdle([&] {
                ip::RasterImage<unsigned short> image;
                const std::string text = RunDxml(dir.file("m.xml"), &image).second;
                // The bound the reader counted, told back beside the outcome.
                const std::uint64_t bound = g_scans.empty() ? 0 : image_input::DocumentBytesBound(g_scans[0]);
                return std::to_string(bound) + " " + text;
            });
            const std::size_t space = outcome.find(' ');
            const std::uint64_t bound = std::strtoull(outcome.c_str(), nullptr, 10);
            const std::string text = outcome.substr(space + 1);
            std::printf("%s, %zu KB: bound %llu MB, peak %llu MB, %s\n", shape.name, bytes >> 10,
                        static_cast<unsigned long long>(bound >> 20), static_cast<unsigned long long>(peak >> 20),
                        text.empty() ? "loads" : text.c_str());
            const std::uint64_t few_mb = std::uint64_t(8) << 20;
            if (bound <= (std::uint64_t(224) << 20)) {
                EXPECT_EQ(text, "");
                EXPECT_LT(peak, std::uint64_t(peak_memory::kResidentPerByte * double(bound)) + few_mb);
            } else {
                EXPECT_EQ(text, "The file cannot be treated as a DXML image (it is too costly to read)");
                EXPECT_LT(peak, few_mb);
            }
            EXPECT_EQ(text.empty(), bytes < kMb);
        }
    }
}

}  // namespace
