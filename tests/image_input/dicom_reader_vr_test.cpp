// Values stored with VR UN, as converters from implicit-VR files write them:
// a tag the dictionary knows is read as the dictionary's VR. The records of
// text values, which the reader makes in one pass of its own, are the
// library's text of them.
#include "image_input/dicom_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcvrobow.h>

#include "dicom_bytes.h"
#include "dicom_fixture.h"
#include "platform/c_locale.h"
#include "reader_test_util.h"
#include "support/test_support.h"

using dicom_test::DicomWriter;
using reader_test::Pixels;
using testing_support::RecordingDialogs;
using testing_support::TempDir;

namespace {

// Replaces the element of `key` by one of VR UN holding `bytes`, as a
// converter writes it: the value's bytes as an implicit-VR file holds them.
void AsUnknown(DcmDataset* ds, const DcmTagKey& key, const std::string& bytes) {
    ds->findAndDeleteElement(key, OFFalse, OFFalse);
    auto* e = new DcmOtherByteOtherWord(DcmTag(key, EVR_UN));
    e->putUint8Array(reinterpret_cast<const Uint8*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    ASSERT_TRUE(ds->insert(e, OFTrue).good());
}

std::string Le16(std::uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }

const ip::MetaPiece* Record(const std::vector<ip::MetaPiece>& records, const std::string& key) {
    for (const ip::MetaPiece& r : records)
        if (r.key == key) return &r;
    return nullptr;
}

TEST(DicomUnknownVR, KnownTagsReadAsTheDictionarysVR) {
    TempDir dir;
    RecordingDialogs dialogs;
    DicomWriter w;
    w.Grey(1, 1, 16).Put(DCM_Modality, EVR_CS, "DX").Pixels16({10, 20, 30, 40, 50, 60});
    DcmDataset* ds = w.dataset();
    AsUnknown(ds, DCM_Rows, Le16(2));
    AsUnknown(ds, DCM_Columns, Le16(3));
    AsUnknown(ds, DCM_PixelSpacing, "0.5\\0.25");
    AsUnknown(ds, DCM_Modality, "CR");
    AsUnknown(ds, DcmTagKey(0x0009, 0x1001), "AB");  // private, no dictionary entry: stays UN
    const std::string path = dir.file("un.dcm");
    ASSERT_TRUE(w.Save(path));

    ip::RasterImage<unsigned short> image;
    LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(Pixels(image), (std::vector<double>{10, 20, 30, 40, 50, 60}));
    EXPECT_FLOAT_EQ(image.pixel_size_x, 250);
    EXPECT_FLOAT_EQ(image.pixel_size_y, 500);
    EXPECT_TRUE(dialogs.boxes.empty());

    struct Want {
        const char* key;
        std::uint8_t type;
        const char* value;
    };
    const Want wants[] = {
        {"0x0028:0x0030", ip::MetaPiece::text_value, "0.5\\0.25"},
        {"0x0008:0x0060", ip::MetaPiece::text_value, "CR"},
        {"0x0009:0x1001", ip::MetaPiece::other_value, "41\\42"},
    };
    for (const Want& want : wants) {
        SCOPED_TRACE(want.key);
        const ip::MetaPiece* r = Record(image.metadata, want.key);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->value_type, want.type);
        EXPECT_EQ(r->value, want.value);
    }
    EXPECT_EQ(Record(image.metadata, "0x0028:0x0010"), nullptr);  // an image attribute, as ever
}

// A public CT image whose Pixel Spacing a converter wrote as UN: the size and
// the record it has with the dictionary's VR, and no question to anyone.
TEST(DicomUnknownVR, RealDataPixelSpacingAsUnknown) {
    const std::string root = testing_support::RealDataDir();
    if (root.empty()) GTEST_SKIP() << "no realdata";
    TempDir dir;
    RecordingDialogs dialogs;
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile((root + "/dicom/CT_small.dcm").c_str()).good());
    AsUnknown(file.getDataset(), DCM_PixelSpacing, "0.661468\\0.661468");
    const std::string path = dir.file("ct_un.dcm");
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());

    ip::RasterImage<unsigned short> image, original;
    LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
    LoadDICOM<unsigned short>((root + "/dicom/CT_small.dcm").c_str(), &original, nullptr);
    EXPECT_FLOAT_EQ(image.pixel_size_x, 661.468f);
    EXPECT_FLOAT_EQ(image.pixel_size_y, 661.468f);
    const ip::MetaPiece* r = Record(image.metadata, "0x0028:0x0030");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->value, "0.661468\\0.661468");
    EXPECT_EQ(r->value_type, ip::MetaPiece::text_value);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(Pixels(image), Pixels(original));
}

// Every text VR, with values that its trim rules tell apart (blanks before,
// after and alone, empty values, zero characters, a value of one
// character) and random ones: each record is what the library's own
// normalised text of the element gives, up to its first zero character.
TEST(DicomTextValues, RecordsAreTheLibrarysTextOfEveryTextVR) {
    TempDir dir;
    RecordingDialogs dialogs;
    const char* const vrs[] = {"AE", "AS", "CS", "DA", "DS", "DT", "IS", "LO", "LT", "PN",
                               "SH", "ST", "TM", "UC", "UI", "UR", "UT"};
    std::vector<std::string> values = {
        "",        " ",         "  ",          "a",          " a",       "a ",       "  a b  ",   "\\",
        " \\ ",    "  \\  \\ ", "x\\ ",        "\\\\a\\",    "a\\b\\c",  " 1 \\ 2 ", std::string("a\0b", 3),
        std::string("\0\0\\a", 4), std::string(" \0 \\b", 5), std::string("ab\0\0\\c\0", 7),
    };
    std::mt19937 random(86);
    const char alphabet[] = {' ', '\\', 'a', '\t', '\0', '1'};
    for (int i = 0; i < 300; ++i) {
        std::string v(random() % 12, ' ');
        for (char& c : v) c = alphabet[random() % sizeof alphabet];
        values.push_back(v);
    }
    for (const char* vr : vrs) {
        SCOPED_TRACE(vr);
        dicom_bytes::Stream s;
        s.Text(0x0009, 0x0010, "LO", "ACME");
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::string v = values[i];
            if (v.size() % 2) v += std::string(vr) == "UI" ? '\0' : ' ';
            const bool long_length = std::string(vr) == "UC" || std::string(vr) == "UR";
            s.Header(0x0009, std::uint16_t(0x1000 + i), long_length ? "UT" : vr, std::uint32_t(v.size()));
            if (long_length) {  // the writer's long form, under the VR's own name
                std::string b = s.bytes();
                b.replace(b.size() - 12 + 4, 2, vr);
                s = dicom_bytes::Stream();
                s.Raw(b);
            }
            s.Raw(v);
        }
        const std::string path = dir.file("texts.dcm");
        testing_support::WriteFile(path, dicom_bytes::Part10(dicom_bytes::kExplicitLittle,
                                                             s.bytes() + dicom_bytes::NestedImage({}, 0, false)));
        ip::RasterImage<unsigned short> image;
        LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good());
        for (std::size_t i = 0; i < values.size(); ++i) {
            DcmElement* element = nullptr;
            const auto element_number = static_cast<unsigned short>(0x1000 + i);
            ASSERT_TRUE(file.getDataset()->findAndGetElement(DcmTagKey(0x0009, element_number), element).good());
            OFString text;
            ASSERT_TRUE(element->getOFStringArray(text, OFTrue).good());
            const ip::MetaPiece* r =
                Record(image.metadata, ubrix::FormatC("%#06hx:%#06hx", static_cast<unsigned short>(0x0009), element_number));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->value, std::string(text.c_str())) << "value " << i;
        }
    }
}

}  // namespace
