/*
 * Checks how TIFF and DICOM keys are read from text, written back as text and turned into tag
 * names. Reading accepts several spellings and writing produces one, so a written key has to read
 * back as the same number. TIFF names come from a fixed table with stable positions, DICOM names
 * from the loaded dictionary.
 */
#include <gtest/gtest.h>

#include <string>

#include "metainfo/meta_keys.h"
#include "support/test_support.h"

namespace {

using ip::DicomTagKey;

// A key is read whole, so that two keys that read alike mean one tag: the
// spellings other programs and earlier versions wrote read, junk does not.
TEST(MetaKeys, KeysReadWholeWithOrWithoutPrefixInEitherCase) {
    struct Case {
        const char* key;
        bool tiff_reads;
        unsigned tiff;
        bool dicom_reads;
        DicomTagKey dicom;
    };
    // The value is limited, not the number of digits: leading zeros are free, but 0x100000000
    // exceeds 32 bits and a DICOM part of 0x10000 exceeds 16, and both are refused rather than
    // wrapped. The colon separates the two kinds, so no key here reads as both.
    const Case cases[] = {
        {"0x13b", true, 0x13b, false, {}},
        {"13b", true, 0x13b, false, {}},
        {"0x02BC", true, 0x2bc, false, {}},
        {"0X83bb", true, 0x83bb, false, {}},
        {" 0x2bc\t", true, 0x2bc, false, {}},
        {"0x00000000000002bc", true, 0x2bc, false, {}},
        {"0xffffffff", true, 0xffffffff, false, {}},
        {"0x100000000", false, 0, false, {}},
        {"0x0010:0x0010", false, 0, true, {0x10, 0x10}},
        {"10:10", false, 0, true, {0x10, 0x10}},
        {"0008:1010", false, 0, true, {0x0008, 0x1010}},
        {"0X0008:0X1010", false, 0, true, {0x0008, 0x1010}},
        {"0x0008 : 0x1010", false, 0, true, {0x0008, 0x1010}},
        {"0x0008:000000", false, 0, true, {0x0008, 0}},
        {"0010:0", false, 0, true, {0x10, 0}},
        {"0x10000:0x0010", false, 0, false, {}},
        {"0028:0010 trailing", false, 0, false, {}},
        {"0x2bc junk", false, 0, false, {}},
        {"0010:", false, 0, false, {}},
        {"0x", false, 0, false, {}},
        {"0x:0x", false, 0, false, {}},
        {"-1", false, 0, false, {}},
        {"xyz", false, 0, false, {}},
        {"", false, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        unsigned tiff = 0;
        EXPECT_EQ(metainfo::ReadTiffKey(c.key, &tiff), c.tiff_reads);
        // The number is compared only after a successful read; what a failed read leaves in it is
        // not checked.
        if (c.tiff_reads) {
            EXPECT_EQ(tiff, c.tiff);
        }
        DicomTagKey dicom;
        EXPECT_EQ(metainfo::ReadDicomKey(c.key, &dicom), c.dicom_reads);
        if (c.dicom_reads) {
            EXPECT_EQ(dicom, c.dicom);
        }
    }
}

TEST(MetaKeys, WrittenKeysHaveTheReadersFormEvenUnderACommaLocale) {
    // Holds the comma locale until the test ends, so it has to come before the first formatting
    // call.
    testing_support::LocaleCase locale(',');
    EXPECT_EQ(metainfo::FormatTiffKey(315), "0x13b");
    EXPECT_EQ(metainfo::FormatDicomKey({0x10, 0x10}), "0x0010:0x0010");
    EXPECT_EQ(metainfo::FormatDicomKey({0x0008, 0x1050}), "0x0008:0x1050");
    // Hex digits are written in lower case and each part is padded to four digits.
    EXPECT_EQ(metainfo::FormatDicomKey({0x7FE0, 0}), "0x7fe0:0x0000");
    EXPECT_EQ(metainfo::FormatTiffKey(700), "0x2bc");
    unsigned tag = 0;
    ASSERT_TRUE(metainfo::ReadTiffKey(metainfo::FormatTiffKey(33723), &tag));
    EXPECT_EQ(tag, 33723u);
}

TEST(MetaKeys, TiffTagsAreFoundByNumberInTableOrder) {
    EXPECT_STREQ(metainfo::FindTiffTagName(0x13b)->name, "Creator");
    // The index is the position in the table, not the tag number; -1 and a null name both mean not
    // found.
    EXPECT_EQ(metainfo::FindTiffTagIndex(0x13b), 0);
    EXPECT_EQ(metainfo::FindTiffTagIndex(305), 10);  // Software
    EXPECT_EQ(metainfo::FindTiffTagIndex(33723), 14);
    EXPECT_EQ(metainfo::FindTiffTagName(0x1234), nullptr);
    EXPECT_EQ(metainfo::FindTiffTagIndex(0x1234), -1);
}

TEST(MetaKeys, DictionaryNamesComeFromTheLoadedDictionary) {
    EXPECT_EQ(metainfo::DictionaryTagName({0x0028, 0x0010}), "Rows");
    // Tags the dictionary lacks still get its text for them, never an empty name.
    EXPECT_FALSE(metainfo::DictionaryTagName({0x1235, 0x5678}).empty());
}

}  // namespace
