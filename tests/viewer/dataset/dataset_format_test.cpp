// The dataset file without windows: the magic, the metadata records, the
// stored names, and the writer read back through the dataset's INI reader.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/constants.h"
#include "foundation/exceptions.h"
#include "foundation/text_helpers.h"
#include "platform/ui_locale.h"
#include "services/international_ini_file.h"
#include "support/read_ini_file.h"
#include "support/test_support.h"
#include "viewer/dataset/dataset_format.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// The magic counts as found when its text lies within the first 1024 bytes and no zero byte comes
// before it. The heading and the key in front of it are not needed: the edge case has just the
// quoted words after spaces.
TEST(DatasetMagic, OnlyInTheFirstKilobyteAndBeforeAZeroByte) {
    TempDir dir;
    const std::string magic = "[identity]\nkey='Vuma!' Dataset\n";
    // The magic text has 15 characters. In edge.vms it follows 1008 spaces and ends at byte 1023,
    // so it still fits. In late.vms 1020 spaces and the 15 characters of heading and key put its
    // start at offset 1035, past the limit.
    struct Case {
        const char* name;
        std::string bytes;
        bool is_dataset;
    } const cases[] = {
        {"top.vms", magic + "[general_data]\n", true},
        {"late.vms", std::string(1020, ' ') + magic, false},
        {"edge.vms", std::string(1024 - 16, ' ') + "'Vuma!' Dataset", true},
        {"zero.vms", std::string("x\0", 2) + magic, false},
        {"other.vms", "[identity]\nkey='Vuma' Dataset\n", false},
    };
    for (const Case& c : cases) {
        WriteFile(dir.file(c.name), c.bytes);
        EXPECT_EQ(dataset::HasDatasetMagic(dir.file(c.name)), c.is_dataset) << c.name;
    }
    // A file that does not exist answers false and does not throw, so a caller can ask before it
    // knows that the file is there.
    EXPECT_FALSE(dataset::HasDatasetMagic(dir.file("missing.vms")));
}

// metainfos_count is an upper bound for the section numbers, not the number of records to expect.
// With a billion as the count, a reader that made a record for each number would not finish in
// reasonable time, so the sections present have to lead.
TEST(DatasetMetaInfos, WordsAreExactAndOnlyTheSectionsPresentMakeRecords) {
    TempDir dir;
    // Section 3 stands before section 1 to show that the numbers give the order. 999999999 lies
    // within the count and 1000000001 beyond it; a leading zero (02) or a trailing letter (2x)
    // makes the name no record section.
    WriteFile(dir.file("a.vms"),
              "[general_data]\nmetainfos_count=1000000000\n"
              "[metainfo_3]\nkey_type=Tiff\nkey=k3\nvalue_type=Float\nvalue=1.5\n"
              "[metainfo_1]\nkey_type=tiff\nkey=305\nvalue_type=ascii\nvalue=Scanner\n"
              "[metainfo_999999999]\nkey=last\n"
              "[metainfo_1000000001]\nkey=beyond the count\n"
              "[metainfo_02]\nkey=not a written number\n"
              "[METAINFO_2x]\nkey=ignored\n");
    InternationalIniFile ini = testing_support::ReadIniFile<InternationalIniFile>(dir.file("a.vms"));
    const std::vector<ip::MetaPiece> records = dataset::ReadMetaInfos(ini);
    ASSERT_EQ(records.size(), 3u);  // in the order of their numbers; no empty records for the gaps
    // A TIFF key comes in the one spelling however the file spells it.
    EXPECT_EQ(records[0], ip::MetaPiece(ip::MetaPiece::tiff_tag, "0x305", ip::MetaPiece::text_value, "Scanner"));
    // "Tiff" and "Float" are in neither accepted spelling, so the record falls back to a plain key
    // and an untyped value, while the texts k3 and 1.5 are kept.
    EXPECT_EQ(records[1], ip::MetaPiece(ip::MetaPiece::plain_key, "k3", ip::MetaPiece::other_value, "1.5"));
    EXPECT_EQ(records[2].key, "last");

    // Each word goes through both functions, so a key type word must give 0 as a value type and
    // the other way round. All-lower and all-upper spellings count; the mixed "Dicom" gives 0 in
    // both.
    struct Word {
        const char* word;
        int key_type;
        int value_type;
    } const words[] = {{"TIFF", 1, 0}, {"DICONDE", 2, 0}, {"dicom", 2, 0}, {"DICOM", 2, 0},
                       {"INT", 0, 2},  {"float", 0, 3},   {"ASCII", 0, 1}, {"Dicom", 0, 0}};
    for (const Word& w : words) {
        EXPECT_EQ(dataset::KeyTypeOfWord(w.word), w.key_type) << w.word;
        EXPECT_EQ(dataset::ValueTypeOfWord(w.word), w.value_type) << w.word;
    }

    // A negative count yields no records, even though a well-formed section 1 is there to be read.
    WriteFile(dir.file("b.vms"), "[general_data]\nmetainfos_count=-2\n[metainfo_1]\nkey=k\n");
    InternationalIniFile none = testing_support::ReadIniFile<InternationalIniFile>(dir.file("b.vms"));
    EXPECT_TRUE(dataset::ReadMetaInfos(none).empty());
}

// An image is stored relative when its path begins with the dataset's folder, the closing '/'
// included. Comparing without that slash would take /data/running/a.tif for a file under
// /data/run. FolderOf keeps the slash, and gives an empty text for a name without a folder.
TEST(DatasetNames, ImagesUnderTheDatasetFolderAreStoredRelative) {
    EXPECT_EQ(dataset::StoredImageName("/data/run/a.vms", "/data/run/img/a.tif"), "img/a.tif");
    EXPECT_EQ(dataset::StoredImageName("/data/run/a.vms", "/data/other/a.tif"), "/data/other/a.tif");
    EXPECT_EQ(dataset::StoredImageName("/data/run/a.vms", "/data/running/a.tif"), "/data/running/a.tif");
    EXPECT_EQ(FolderOf("/data/run/a.vms"), "/data/run/");
    EXPECT_EQ(FolderOf("a.vms"), "");

    TempDir dir;
    std::filesystem::create_directory(dir.path() / "img");
    WriteFile(dir.file("img/a.tif"), "x");
    // A name written with '\' separators is found with '/'.
    EXPECT_EQ(NameOnDisk(dir.path().string() + "/img\\a.tif"), dir.file("img/a.tif"));
    EXPECT_EQ(NameOnDisk("img/a.tif"), "img/a.tif");
}

TEST(DatasetWriter, WritesWhatTheReaderReadsUnderACommaLocale) {
    TempDir dir;
    const char* old = std::setlocale(LC_ALL, "de_DE.UTF-8");
    // The separator set below outlasts this test, so the present one is read first and put back at
    // the end.
    const char old_separator = platform::UiDecimalSeparator();
    platform::SetUiDecimalSeparator(',');

    // The vector counts from 0 and the file's sections from 1: the id given to rois[1] is looked
    // up in roi_2 below. The content holds a pointer to this vector, which must therefore live
    // until the file is written.
    std::vector<measurement::RoiRecord> rois(2);
    rois[1].id = "weld 2";
    dataset::DatasetContent c;
    c.image = dir.file("img.tif");
    c.lut = "linearise.lut";
    c.pixel_size = 0.05f;
    c.basic_spatial_resolution = 0.125f;
    c.negative_display = true;
    c.default_attenuation_k = 0.2303f;
    c.default_attenuation_k_precision = 0.001f;
    // Each record tries one spelling rule. "0020:4000" gains its prefixes, "282" becomes 0x282
    // because the digits are taken as hexadecimal already, and "0x02BC" becomes 0x2bc. The plain
    // key 0X02BC and the DICOM key that does not read as a tag stay as they are.
    c.metadata = {{ip::MetaPiece::dicom_tag, "0020:4000", ip::MetaPiece::text_value, "first line\r\nsecond \"line\""},
                  {ip::MetaPiece::tiff_tag, "282", ip::MetaPiece::float_value, "0.5"},
                  {ip::MetaPiece::tiff_tag, "0x02BC", ip::MetaPiece::text_value, "<x/>"},
                  {ip::MetaPiece::plain_key, "0X02BC", ip::MetaPiece::text_value, "plain"},
                  {ip::MetaPiece::dicom_tag, "not a tag", ip::MetaPiece::text_value, "kept"}};
    c.rois = &rois;
    const std::string file = dir.file("a.vms");
    dataset::WriteDataset(file, c);

    EXPECT_TRUE(dataset::HasDatasetMagic(file));
    InternationalIniFile ini = testing_support::ReadIniFile<InternationalIniFile>(file);
    EXPECT_EQ(ini.ReadString("identity", "key", ""), dataset::kMagic);
    // The image lies in the dataset's own folder, so its bare name is stored. The defaults passed
    // to these reads differ from the expected values, so a key that was not written fails the
    // check instead of passing by its default.
    EXPECT_EQ(ini.ReadString("general_data", "image", ""), "img.tif");
    EXPECT_EQ(ini.ReadString("general_data", "lut", ""), "linearise.lut");
    EXPECT_FLOAT_EQ(float(ini.ReadFloat("general_data", "pixelsize", 0)), 0.05f);
    EXPECT_FLOAT_EQ(float(ini.ReadFloat("general_data", "basic_spatial_resolution", 0)), 0.125f);
    EXPECT_TRUE(ini.ReadBool("general_data", "negative_display", false));
    EXPECT_FLOAT_EQ(float(ini.ReadFloat("general_data", "default_attenuation_k", 0)), 0.2303f);
    EXPECT_FLOAT_EQ(float(ini.ReadFloat("general_data", "default_attenuation_k_precision", -1)), 0.001f);
    EXPECT_EQ(ini.ReadInteger("general_data", "rois_count", 0), 2);
    const std::vector<ip::MetaPiece> records = dataset::ReadMetaInfos(ini);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].value, "first line  second \"line\"");  // a line break would split the key
    EXPECT_EQ(records[0].key_type, ip::MetaPiece::dicom_tag);
    // TIFF and DICOM keys are written in the one spelling; other keys as they are.
    EXPECT_EQ(ini.ReadString("metainfo_1", "key", ""), "0x0020:0x4000");
    EXPECT_EQ(records[1], ip::MetaPiece(ip::MetaPiece::tiff_tag, "0x282", ip::MetaPiece::float_value, "0.5"));
    EXPECT_EQ(ini.ReadString("metainfo_3", "key", ""), "0x2bc");
    EXPECT_EQ(records[3], c.metadata[3]);
    EXPECT_EQ(records[4], c.metadata[4]);
    EXPECT_EQ(ini.ReadString("roi_2", "roi_id", "?"), "weld 2");

    platform::SetUiDecimalSeparator(old_separator);
    std::setlocale(LC_ALL, old ? old : "C");
}

// The stored general numbers keep the ends of the float range through a save
// and a load, and the second save is the first byte for byte.
TEST(DatasetWriter, GeneralNumbersKeepTheEndsOfTheFloatRangeThroughSaveAndLoad) {
    // Pointers to members let one loop set all four numbers and another compare them; the names
    // are the keys in the file and mark a failure.
    const struct {
        const char* name;
        float dataset::DatasetContent::*field;
    } fields[] = {
        {"pixelsize", &dataset::DatasetContent::pixel_size},
        {"basic_spatial_resolution", &dataset::DatasetContent::basic_spatial_resolution},
        {"default_attenuation_k", &dataset::DatasetContent::default_attenuation_k},
        {"default_attenuation_k_precision", &dataset::DatasetContent::default_attenuation_k_precision},
    };
    // 1.0e-40f lies below FLT_MIN (about 1.18e-38) and is lost if denormals are flushed to zero.
    // Minus zero equals plus zero under ==, which is why the comparison below is made on the bits.
    const struct {
        const char* name;
        float value;
    } edges[] = {
        {"UndefinedFloat", UndefinedFloat}, {"-UndefinedFloat", -UndefinedFloat}, {"FLT_MIN", FLT_MIN},
        {"a denormal", 1.0e-40f},           {"-0", -0.0f},
    };
    TempDir dir;
    for (char separator : {'.', ','}) {
        testing_support::LocaleCase locale(separator);
        // The skip leaves the whole test, not just this pass. The '.' pass comes first, so a
        // missing ',' locale does not cost its checks.
        if (!locale.have_locale()) GTEST_SKIP() << "de_DE.UTF-8 not installed";
        for (const auto& edge : edges) {
            SCOPED_TRACE(testing::Message() << separator << " " << edge.name);
            dataset::DatasetContent written;
            written.image = dir.file("img.tif");
            for (const auto& f : fields) written.*f.field = edge.value;
            const std::string first_file = dir.file("first.vms"), second_file = dir.file("second.vms");
            dataset::WriteDataset(first_file, written);

            InternationalIniFile ini = testing_support::ReadIniFile<InternationalIniFile>(first_file);
            const dataset::GeneralNumbers numbers = dataset::ReadGeneralNumbers(ini);
            // The copy brings the image name and the other fields along. The four numbers are then
            // replaced by those read, so a difference between the two files can come only from
            // them.
            dataset::DatasetContent read = written;
            read.pixel_size = numbers.pixel_size;
            read.basic_spatial_resolution = numbers.basic_spatial_resolution;
            read.default_attenuation_k = numbers.default_attenuation_k;
            read.default_attenuation_k_precision = numbers.default_attenuation_k_precision;
            for (const auto& f : fields)
                EXPECT_EQ(std::bit_cast<std::uint32_t>(read.*f.field), std::bit_cast<std::uint32_t>(edge.value))
                    << f.name;
            dataset::WriteDataset(second_file, read);
            EXPECT_EQ(testing_support::ReadFile(second_file), testing_support::ReadFile(first_file));
        }
    }
}

TEST(DatasetWriter, AFolderThatCannotBeWrittenIsAnIoErrorAndKeepsTheOldFile) {
    TempDir dir;
    dataset::DatasetContent c;
    // The writer does not create missing parent folders; it reports the failure as io_error.
    EXPECT_THROW(dataset::WriteDataset(dir.file("no/such/folder/a.vms"), c), ubrix::io_error);
    const std::string file = dir.file("a.vms");
    WriteFile(file, "old");
    // Without write permission on the folder no entry can be created or replaced in it, whatever
    // the permissions of the old file itself. The write must then fail before the old content is
    // touched.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool can_write_anyway = ::access(dir.path().c_str(), W_OK) == 0;  // root
    if (!can_write_anyway) {
        EXPECT_THROW(dataset::WriteDataset(file, c), ubrix::io_error);
        EXPECT_EQ(testing_support::ReadFile(file), "old");
    }
    // The permission is given back so that the files in the folder can be deleted again.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
}

TEST(DatasetWriter, FollowsALinkAndRefusesAFolderOrAFifo) {
    namespace fs = std::filesystem;
    TempDir dir;
    dataset::DatasetContent c;
    WriteFile(dir.file("real.vms"), "old");
    fs::create_symlink(dir.file("real.vms"), dir.file("link.vms"));
    // The new content must arrive in the link's target. Replacing the entry link.vms itself would
    // turn the link into a plain file and leave real.vms with its old text.
    dataset::WriteDataset(dir.file("link.vms"), c);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.vms")));
    EXPECT_TRUE(dataset::HasDatasetMagic(dir.file("real.vms")));

    fs::create_directory(dir.file("folder.vms"));
    EXPECT_THROW(dataset::WriteDataset(dir.file("folder.vms"), c), ubrix::io_error);
    EXPECT_TRUE(fs::is_directory(dir.file("folder.vms")));
    // Opening a FIFO for writing normally waits until a reader comes. The writer has to recognise
    // it and throw, or the test would hang here; the FIFO must also still be there afterwards, not
    // replaced by a file.
    ASSERT_EQ(mkfifo(dir.file("fifo.vms").c_str(), 0644), 0);
    EXPECT_THROW(dataset::WriteDataset(dir.file("fifo.vms"), c), ubrix::io_error);
    EXPECT_TRUE(fs::is_fifo(dir.file("fifo.vms")));
}

}  // namespace
