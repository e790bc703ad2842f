/*
 * Drives a metadata record editor the way its dialog would: a record is loaded, a key type, key,
 * hex text or value is entered, and the visible state or the record written by Ok is compared.
 * Most tests go through a small fixture that ties the editor to its own list of private creator
 * reservations. That list is both input and output: it decides which private tags have names, and
 * typing a creator tag can extend it. Editor state carries over from call to call, so the order of
 * steps within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/known_meta_keys.h"
#include "metainfo/meta_keys.h"
#include "metainfo/meta_record_editor.h"

namespace ip {
// Needed to compare Reservations vectors. It sits in namespace ip because the comparison inside
// std::vector finds it by argument-dependent lookup; in the unnamed namespace below it would not
// be found.
bool operator==(const KnownPrivateCreatorItem& a, const KnownPrivateCreatorItem& b) {
    return a.creator == b.creator && a.block == b.block;
}
}  // namespace ip

namespace {

using ip::MetaPiece;
using metainfo::MetaRecordEditor;
using Reservations = std::vector<ip::KnownPrivateCreatorItem>;

constexpr int kNone = MetaRecordEditor::kNoKeyType;
constexpr int kAscii = MetaRecordEditor::kAsciiKey;
constexpr int kDiconde = MetaRecordEditor::kDicondeKey;
constexpr int kDicom = MetaRecordEditor::kDicomKey;
constexpr int kTiff = MetaRecordEditor::kTiffKey;
// Signed copy of the table size, for comparing with key_index(). As indices start at 0, it is also
// the index of the first entry behind the table, where the first reservation's creator is listed.
constexpr int kKnownCount = static_cast<int>(ip::kDicomTagCount);

const std::string kStudy = "astm.org/diconde/iod/ComponentStudy";  // first known 0009 block, 2 tags
// Creator 1 is the one kStudy names. Block 0x10 comes from creator element 0009:0010 and covers
// elements 0x1000 to 0x10ff, so 0009:1030 belongs to it.
const ip::KnownPrivateCreatorItem kStudyAt10{1, 0x10};


// The editor holds a pointer to the reservations member beside it, so a copied or moved Editor
// would still point into the object it came from. Construct it in place, as the tests do.
struct Editor {
    explicit Editor(const MetaPiece& record, Reservations r = {}) : reservations(std::move(r)) {
        // Must come before the load, which already classifies the key: 0009:1030 opens as
        // DICONDE-DR only if its block is reserved by then.
        editor.reservations = &reservations;
        metainfo::LoadRecordIntoEditor(record, &editor);
    }
    // Works on a copy, so the caller's record stays as it was. The record passed in matters: under
    // no key type everything but the value is kept from it.
    MetaPiece Ok(MetaPiece record) const {
        metainfo::WriteEditorIntoRecord(editor, &record);
        return record;
    }
    Reservations reservations;
    MetaRecordEditor editor;
};

// What a record shows when the editor opens on it, and what a plain Ok stores.
TEST(MetaRecordEditor, LoadingShowsTheRecordAndOkStoresItInTheStandardForm) {
    struct Case {
        const char* name;
        MetaPiece record;
        int key_type;
        std::string key_text;  // the key list's text
        std::string hex;
        bool hex_read_only;
        // Differs from record where Ok normalises. TIFF keys lose leading zeros (0x02BC becomes
        // 0x2bc), DICOM parts are padded to four digits (10:10 becomes 0x0010:0x0010), and the
        // third field becomes 0 for plain keys and for DICOM keys that read.
        MetaPiece after_ok;
    };
    const Case cases[] = {
        {"known TIFF tag", {1, "0x131", 1, "App 2"}, kTiff, "Software", "0x131", true, {1, "0x131", 1, "App 2"}},
        {"TIFF tag of no table", {1, "0x1234", 1, "v"}, kTiff, "", "0x1234", true, {1, "0x1234", 1, "v"}},
        {"TIFF key that does not read", {1, "zz", 1, "v"}, kTiff, "", "zz", true, {1, "zz", 1, "v"}},
        // Spellings of other programs and earlier versions come out in the one spelling.
        {"XMP as the reader once named it", {1, "0x02BC", 1, "<x/>"}, kTiff, "XMLPacket", "0x2bc", true,
         {1, "0x2bc", 1, "<x/>"}},
        {"TIFF tag of no table in upper case", {1, "0X1234", 1, "v"}, kTiff, "", "0X1234", true,
         {1, "0x1234", 1, "v"}},
        {"DICOM key in upper case", {2, "0X0028:0X0010", 2, "512"}, kDicom, "Rows", "0X0028:0X0010", false,
         {2, "0x0028:0x0010", 0, "512"}},
        {"short DICONDE key", {2, "10:10", 1, "Blade"}, kDiconde, "Component Name", "0x0010:0x0010", false,
         {2, "0x0010:0x0010", 0, "Blade"}},
        {"key twice in the table", {2, "0x0010:0x1000", 1, "A"}, kDiconde, "Other Component IDs", "0x0010:0x1000",
         false, {2, "0x0010:0x1000", 0, "A"}},
        {"dictionary tag with an integer value", {2, "0x0028:0x0010", 2, "512"}, kDicom, "Rows", "0x0028:0x0010",
         false, {2, "0x0028:0x0010", 0, "512"}},
        // No key type: only the value is taken, the key survives a plain Ok.
        {"DICOM key that does not read", {2, "xyz", 3, "v"}, kNone, "", "xyz", true, {2, "xyz", 3, "v"}},
        {"plain key", {0, "Operator", 1, "Smith"}, kAscii, "Operator", "", true, {0, "Operator", 0, "Smith"}},
        {"unknown key type", {7, "k", 1, "v"}, kAscii, "k", "", true, {0, "k", 0, "v"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.record);
        EXPECT_EQ(e.editor.key_type(), c.key_type);
        EXPECT_EQ(e.editor.KeyText(), c.key_text);
        // The field's text need not be what Ok stores: 0X1234 is shown as it came but written as
        // 0x1234.
        EXPECT_EQ(e.editor.hex_text(), c.hex);
        EXPECT_EQ(e.editor.hex_read_only(), c.hex_read_only);
        // Only ASCII hides the field. With no key type it stays visible, read-only, showing the
        // key that could not be read.
        EXPECT_EQ(e.editor.hex_visible(), c.key_type != kAscii);
        EXPECT_EQ(e.editor.value_text(), c.record.value);
        EXPECT_EQ(e.Ok(c.record), c.after_ok);
        EXPECT_TRUE(e.reservations.empty());
    }
}

TEST(MetaRecordEditor, KeyTypesOfferTheirKeyLists) {
    Editor e({0, "", 1, ""}, {kStudyAt10});
    e.editor.ChooseKeyType(kTiff);
    ASSERT_EQ(e.editor.keys().size(), ip::kTiffTextTagCount);
    EXPECT_EQ(e.editor.keys()[0], "Creator");
    EXPECT_EQ(e.editor.keys()[14], "RichTIFFIPTC");
    // Choosing a key type fills the list but selects nothing in it.
    EXPECT_EQ(e.editor.key_index(), -1);
    EXPECT_TRUE(e.editor.hex_read_only());

    e.editor.ChooseKeyType(kDiconde);
    // The table, then per reservation its creator and its block's attributes.
    ASSERT_EQ(e.editor.keys().size(), ip::kDicomTagCount + 3);
    EXPECT_EQ(e.editor.keys()[0], "Component Name");
    EXPECT_EQ(e.editor.keys()[41], "Inspector Name");
    EXPECT_EQ(e.editor.keys()[kKnownCount], "DICONDE PrivateCreator");
    EXPECT_EQ(e.editor.keys()[kKnownCount + 1], "Private Identification Code");
    EXPECT_FALSE(e.editor.hex_read_only());

    e.editor.ChooseKeyType(kDicom);
    // DICOM has no fixed list; its single entry appears once a complete tag has been typed.
    EXPECT_TRUE(e.editor.keys().empty());
    EXPECT_FALSE(e.editor.hex_read_only());

    e.editor.ChooseKeyType(kAscii);
    EXPECT_TRUE(e.editor.keys().empty());
    EXPECT_TRUE(e.editor.key_list_editable());
    EXPECT_FALSE(e.editor.hex_visible());

    // A list that was never attached differs from an empty one: the fixture without reservations
    // still offers the whole DICONDE-DR table.
    MetaRecordEditor bare;  // no reservations: DICONDE-DR lists nothing
    bare.ChooseKeyType(kDiconde);
    EXPECT_TRUE(bare.keys().empty());
}

TEST(MetaRecordEditor, ChoosingAKeyWritesItsStandardForm) {
    Editor tiff({1, "0x131", 1, "v"});
    tiff.editor.ChooseKey(0);
    EXPECT_EQ(tiff.editor.hex_text(), "0x13b");
    // The record passed in still has the old key 0x131, so 0x13b can only come from the editor.
    EXPECT_EQ(tiff.Ok({1, "0x131", 1, "v"}), (MetaPiece{1, "0x13b", 1, "v"}));

    // "Inspector Name" shares its tag with "Operator Name": the lookup takes the first.
    Editor dicom({2, "10:10", 1, "v"});
    // The chosen entry is turned into its tag and the tag is looked up again, so the selection
    // moves from 41 to 32. Code calling ChooseKey cannot count on key_index() returning its
    // argument.
    dicom.editor.ChooseKey(41);
    EXPECT_EQ(dicom.editor.hex_text(), "0x0008:0x1050");
    EXPECT_EQ(dicom.editor.key_index(), 32);
    EXPECT_EQ(dicom.editor.KeyText(), "Operator Name");
}

// Every complete tag in the hex field is classified again: a tag the tables
// know shows DICONDE-DR, any other DICOM with the dictionary's name.
TEST(MetaRecordEditor, TypingInTheHexFieldClassifiesTheTag) {
    struct Step {
        const char* hex;
        int key_type;
        std::string key_text;
        // Tells a switched list from a kept one: the full table under DICONDE-DR, one entry under
        // DICOM.
        std::size_t key_count;
    };
    const std::size_t all = ip::kDicomTagCount;
    struct Case {
        const char* name;
        MetaPiece record;
        // Run in order on one editor, since incomplete text keeps the key type left by the step
        // before. "0010:" therefore gives DICONDE-DR right after loading, but DICOM once "0010:0"
        // has been typed.
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"to DICOM and back",
         {2, "0x0010:0x0010", 1, "v"},
         {{"0028:0010", kDicom, "Rows", 1}, {"0010:0010", kDiconde, "Component Name", all}}},
        {"partial input",
         {2, "0x0010:0x0010", 1, "v"},
         {{"0010:", kDiconde, "", all},
          {"0010:0", kDicom, metainfo::DictionaryTagName({0x0010, 0}), 1},
          {"0010:", kDicom, "", 1},
          {"", kDicom, "", 1}}},
        // A key is read whole: text after the numbers makes no tag, as in a dataset.
        {"text after the numbers",
         {2, "0x0028:0x0010", 1, "v"},
         {{"10:10 Name", kDicom, "", 1}, {"10:10", kDiconde, "Component Name", all}}},
        // A creator element whose value names no known block is not reserved.
        {"creator element without its identifier",
         {2, "0x0010:0x0010", 1, "plain"},
         {{"0009:0010", kDicom, metainfo::DictionaryTagName({0x0009, 0x0010}), 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.record);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.hex);
            e.editor.SetHexText(s.hex);
            EXPECT_EQ(e.editor.hex_text(), s.hex);  // the switch puts the text back
            EXPECT_EQ(e.editor.key_type(), s.key_type);
            EXPECT_EQ(e.editor.KeyText(), s.key_text);
            EXPECT_EQ(e.editor.keys().size(), s.key_count);
        }
        EXPECT_TRUE(e.reservations.empty());
    }
}

TEST(MetaRecordEditor, TypingACreatorReservesItsBlockUnderEitherKeyType) {
    // Under DICONDE-DR only the creator entry is appended; the block's names
    // come with the next choice of the key type.
    Editor diconde({2, "0x0010:0x0010", 1, kStudy});
    // The creator is identified by the record's value, kStudy, and the block by the element:
    // 0x0010 reserves block 0x10.
    diconde.editor.SetHexText("0009:0010");
    EXPECT_EQ(diconde.reservations, Reservations{kStudyAt10});
    EXPECT_EQ(diconde.editor.key_type(), kDiconde);
    // One more than the table, not three: the block's two attributes are still absent.
    ASSERT_EQ(diconde.editor.keys().size(), ip::kDicomTagCount + 1);
    EXPECT_EQ(diconde.editor.key_index(), kKnownCount);
    EXPECT_EQ(diconde.editor.KeyText(), "DICONDE PrivateCreator");
    diconde.editor.SetHexText("0009:1030");
    EXPECT_EQ(diconde.editor.key_type(), kDiconde);  // known, but not listed yet
    EXPECT_EQ(diconde.editor.key_index(), -1);
    // Choosing the type already in force is not a no-op; it rebuilds the list, now with the
    // block's attributes.
    diconde.editor.ChooseKeyType(kDiconde);
    diconde.editor.SetHexText("0009:1030");
    EXPECT_EQ(diconde.editor.KeyText(), "Private Identification Code");
    EXPECT_EQ(diconde.editor.key_index(), kKnownCount + 1);

    // Under DICOM the switch builds the list with the new block already in it.
    Editor dicom({2, "0x0028:0x0010", 1, kStudy});
    ASSERT_EQ(dicom.editor.key_type(), kDicom);
    dicom.editor.SetHexText("0x0009:0x0010");
    EXPECT_EQ(dicom.reservations, Reservations{kStudyAt10});
    EXPECT_EQ(dicom.editor.key_type(), kDiconde);
    // Table, creator and the block's two attributes: 1 + 2 = 3 more.
    EXPECT_EQ(dicom.editor.keys().size(), ip::kDicomTagCount + 3);
    EXPECT_EQ(dicom.editor.key_index(), kKnownCount);

    // Typing it again reserves nothing more.
    dicom.editor.SetHexText("0009:0010");
    // The tag is spelled without 0x this time, so a repeat is recognised by creator and block, not
    // by its text.
    EXPECT_EQ(dicom.reservations.size(), 1u);
}

TEST(MetaRecordEditor, ACreatorWhoseValueLacksItsIdentifierIsPlainDicom) {
    Editor e({2, "0x0009:0x1030", 1, "x"}, {kStudyAt10});
    ASSERT_EQ(e.editor.key_type(), kDiconde);
    EXPECT_EQ(e.editor.KeyText(), "Private Identification Code");
    // Choosing a key classifies its tag like typed text does. The value "x" names no creator, so
    // picking an entry of the DICONDE-DR list ends under DICOM, although the block is reserved.
    e.editor.ChooseKey(kKnownCount);  // "DICONDE PrivateCreator" of the reserved block
    EXPECT_EQ(e.editor.hex_text(), "0x0009:0x0010");
    EXPECT_EQ(e.editor.key_type(), kDicom);
    EXPECT_EQ(e.editor.KeyText(), metainfo::DictionaryTagName({0x0009, 0x0010}));
}

TEST(MetaRecordEditor, ChangingOnlyTheValueDoesNotClassifyAgain) {
    Editor e({2, "0x0009:0x0010", 1, "plain"});
    ASSERT_EQ(e.editor.key_type(), kDicom);
    e.editor.SetValueText(kStudy);
    EXPECT_EQ(e.editor.key_type(), kDicom);
    EXPECT_TRUE(e.reservations.empty());
    // The next change of the hex field does.
    e.editor.SetHexText(e.editor.hex_text());
    EXPECT_EQ(e.editor.key_type(), kDiconde);
    EXPECT_EQ(e.reservations, Reservations{kStudyAt10});
    EXPECT_EQ(e.Ok({2, "0x0009:0x0010", 1, "plain"}), (MetaPiece{2, "0x0009:0x0010", 0, kStudy}));
}

TEST(MetaRecordEditor, AsciiTakesFreeTextAsTheKey) {
    Editor e({1, "0x131", 1, "App"});
    // Leaving TIFF drops the old key, "Software" and its hex text, instead of offering it as free
    // text.
    e.editor.ChooseKeyType(kAscii);
    EXPECT_EQ(e.editor.KeyText(), "");
    EXPECT_EQ(e.editor.hex_text(), "");
    EXPECT_FALSE(e.editor.hex_visible());
    e.editor.SetKeyText("Inspector: J. Doe, level 2");
    e.editor.SetValueText("yes");
    EXPECT_EQ(e.Ok({1, "0x131", 1, "App"}), (MetaPiece{0, "Inspector: J. Doe, level 2", 0, "yes"}));
}

TEST(MetaRecordEditor, HexFieldIsIgnoredUnderTiffAsciiAndNoKeyType) {
    // One record for each case: TIFF, ASCII and a DICOM key that does not read.
    for (const MetaPiece& record : {MetaPiece{1, "0x131", 1, ""}, MetaPiece{0, "k", 1, ""}, MetaPiece{2, "xyz", 1, ""}}) {
        SCOPED_TRACE(record.key);
        Editor e(record);
        const int type = e.editor.key_type();
        const int index = e.editor.key_index();
        // Under DICOM or DICONDE-DR this complete tag would select "Rows".
        e.editor.SetHexText("0028:0010");
        EXPECT_EQ(e.editor.key_type(), type);
        EXPECT_EQ(e.editor.key_index(), index);
    }
}

TEST(MetaRecordEditor, OkAndCancelSetAccepted) {
    MetaRecordEditor editor;
    EXPECT_FALSE(editor.accepted);
    editor.OnOkButtonClick();
    EXPECT_TRUE(editor.accepted);
    // Cancel has to clear the flag, not just leave it, since Ok has set it before.
    editor.OnCancelButtonClick();
    EXPECT_FALSE(editor.accepted);
}

}  // namespace
