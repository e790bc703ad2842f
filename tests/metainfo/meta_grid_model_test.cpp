/*
 * Checks the grid model that shows metadata records as rows of type, tag and value, mostly with
 * tables of cases that compare records and rows after a command. The Grid helper owns the records,
 * points the model at them and hands each editor run to a script. Change and delete act on the
 * model's selected row, so a test sets that and the script before it calls the command. Filling
 * the grid also rebuilds the block reservations of private creators, which decide how later
 * records are named, so several tests follow when a refill happens.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/known_meta_keys.h"
#include "metainfo/meta_grid_model.h"
#include "metainfo/meta_keys.h"
#include "metainfo/shown_value.h"

namespace ip {
// Lets EXPECT_EQ compare vectors of reservations. It has to be in ip, the namespace of the type,
// because the vector comparison finds it by argument-dependent lookup and would not see one in the
// unnamed namespace below.
bool operator==(const KnownPrivateCreatorItem& a, const KnownPrivateCreatorItem& b) {
    return a.creator == b.creator && a.block == b.block;
}
}  // namespace ip

namespace {

using ip::MetaPiece;
using metainfo::GridRow;
using metainfo::MetaGridModel;
using metainfo::MetaRecordEditor;
using Records = std::vector<MetaPiece>;
using Rows = std::vector<GridRow>;
using Reservations = std::vector<ip::KnownPrivateCreatorItem>;

// Creator identifiers; in the reservations expected below kStudy appears as creator 1 and kSeries
// as creator 2.
const std::string kStudy = "astm.org/diconde/iod/ComponentStudy";
const std::string kSeries = "astm.org/diconde/iod/ComponentSeries";


// Takes the expected name from the dictionary itself, so the cases do not depend on its wording.
std::string Dictionary(std::uint16_t g, std::uint16_t e) { return metainfo::DictionaryTagName({g, e}); }

// A model over its own records whose editor is answered by a script.
struct Grid {
    // The callback captures this and the model keeps the address of records, so a Grid must stay
    // where it was built and not be copied or moved. The callback counts the run even when no
    // script is set.
    explicit Grid(Records r = {}) : records(std::move(r)), model([this](MetaRecordEditor& e) {
          ++runs;
          if (answer) answer(e);
      }) {
        model.meta_pieces = &records;
        model.FillGrid();
    }
    // Rows 1 to the last, without the header.
    Rows Body() const {
        Rows rows;
        for (int r = 1; r < model.RowCount(); ++r) rows.push_back(model.Row(r));
        return rows;
    }
    // Declared before model and so destroyed after it, since the model points at this vector.
    Records records;
    std::function<void(MetaRecordEditor&)> answer;  // none: Cancel
    // Shows whether a command opened the editor at all.
    int runs = 0;
    MetaGridModel model;
};

TEST(MetaGrid, StartsWithTheHeaderAndOneEmptyRow) {
    MetaGridModel model;
    ASSERT_EQ(model.RowCount(), 2);
    EXPECT_EQ(model.Row(0), (GridRow{"Type", "Tag", "Value"}));
    EXPECT_EQ(model.Row(1), GridRow{});
    EXPECT_FALSE(model.metadata_modified);
    model.FillGrid();  // no records vector yet
    EXPECT_EQ(model.RowCount(), 2);
    Grid empty;
    // An empty vector gives the same single blank row as no vector.
    EXPECT_EQ(empty.Body(), Rows{GridRow{}});
}

TEST(MetaGrid, EveryRecordIsNamedByItsKind) {
    struct Case {
        MetaPiece record;
        const char* type;
        std::string tag;
    };
    // The first field picks the type: 1 is TIFF, 2 is DICOM, and both 0 and the unknown 9 show as
    // ASCII. A DICOM key with a DICONDE name is shown as DICONDE-DR instead. Keys are compared by
    // number, so 10:10 finds the same name as 0x0010:0x0010, and a key that has no name or does
    // not read is shown as stored.
    const Case cases[] = {
        {{1, "0x13b", 1, "me"}, "TIFF", "Creator"},
        {{1, "0x1234", 1, "me"}, "TIFF", "0x1234"},
        {{1, "zz", 1, "me"}, "TIFF", "zz"},
        {{2, "0x0010:0x0010", 1, "Blade 7"}, "DICONDE-DR", "Component Name"},
        {{2, "10:10", 1, "Blade 7"}, "DICONDE-DR", "Component Name"},
        {{2, "0x0010:0x1000", 1, "ID"}, "DICONDE-DR", "Other Component IDs"},  // the first of its two names
        {{2, "0x0028:0x0010", 2, "512"}, "DICOM", "Rows"},
        {{2, "xyz", 1, "v"}, "DICOM", "xyz"},
        {{0, "Operator", 1, "Smith"}, "ASCII", "Operator"},
        {{9, "odd", 1, "v"}, "ASCII", "odd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.key);
        Grid g({c.record});
        EXPECT_EQ(g.Body(), (Rows{{c.type, c.tag, c.record.value}}));
    }
}

TEST(MetaGrid, CreatorElementsReserveTheirBlockForTheRecordsAfterThem) {
    struct Case {
        const char* name;
        Records records;
        Rows rows;
        Reservations reservations;
    };
    // A creator at element 0x0010 reserves block byte 0x10, which covers elements 0x1000 to 0x10ff
    // of its group: 0x1030 is then attribute 0x30 of that creator. Records are named in one pass,
    // so an attribute ahead of its creator gets only the dictionary text. The first creator of a
    // block byte keeps it; a second one reserves nothing and shows as plain DICOM. That is why
    // 0x1040 stays unnamed under kStudy, while 0x1140 is named once kSeries holds 0x11.
    const Case cases[] = {
        {"creator, then its attribute",
         {{2, "0x0009:0x0010", 1, kStudy}, {2, "0x0009:0x1030", 1, "P-1"}},
         {{"DICONDE-DR", "DICONDE PrivateCreator", kStudy}, {"DICONDE-DR", "Private Identification Code", "P-1"}},
         {{1, 0x10}}},
        {"attribute before its creator",
         {{2, "0x0009:0x1030", 1, "P-1"}, {2, "0x0009:0x0010", 1, kStudy}},
         {{"DICOM", Dictionary(0x0009, 0x1030), "P-1"}, {"DICONDE-DR", "DICONDE PrivateCreator", kStudy}},
         {{1, 0x10}}},
        {"block byte below 0x10",
         {{2, "0x0009:0x0005", 1, kStudy}, {2, "0x0009:0x0530", 1, "P-1"}},
         {{"DICOM", Dictionary(0x0009, 0x0005), kStudy}, {"DICOM", Dictionary(0x0009, 0x0530), "P-1"}},
         {}},
        {"second creator of a reserved block byte",
         {{2, "0x0009:0x0010", 1, kStudy}, {2, "0x0009:0x0010", 1, kSeries}, {2, "0x0009:0x1040", 1, "dry"}},
         {{"DICONDE-DR", "DICONDE PrivateCreator", kStudy},
          {"DICOM", Dictionary(0x0009, 0x0010), kSeries},
          {"DICOM", Dictionary(0x0009, 0x1040), "dry"}},
         {{1, 0x10}}},
        {"two blocks",
         {{2, "0x0009:0x0010", 1, kStudy}, {2, "0x0009:0x0011", 1, kSeries}, {2, "0x0009:0x1140", 1, "dry"}},
         {{"DICONDE-DR", "DICONDE PrivateCreator", kStudy},
          {"DICONDE-DR", "DICONDE PrivateCreator", kSeries},
          {"DICONDE-DR", "Environmental Conditions", "dry"}},
         {{1, 0x10}, {2, 0x11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(c.records);
        EXPECT_EQ(g.Body(), c.rows);
        EXPECT_EQ(g.model.reservations, c.reservations);
    }
}

TEST(MetaGrid, FillRebuildsTheReservationsAndKeepsTheFlag) {
    Grid g({{2, "0x0009:0x0010", 1, kStudy}});
    // Set by hand to show that a refill leaves the flag alone, so pending edits stay marked;
    // ClearGrid below resets it.
    g.model.metadata_modified = true;
    g.records.clear();
    g.model.FillGrid();
    EXPECT_TRUE(g.model.reservations.empty());
    EXPECT_EQ(g.Body(), Rows{GridRow{}});
    EXPECT_TRUE(g.model.metadata_modified);  // only the dataset reader clears it
    g.model.ClearGrid();
    EXPECT_FALSE(g.model.metadata_modified);
}

TEST(MetaGridAdd, UsesTheEmptyRowFirstAndCancelLeavesAnEmptyPlainRecord) {
    Grid g;
    // With no records the grid still has one blank row, which the new record must take over;
    // appending would leave the blank row above it. Cancel does not take the added record back, so
    // the flag is set as well.
    g.model.OnAddNewMetaCommand();
    EXPECT_EQ(g.runs, 1);
    EXPECT_EQ(g.records, (Records{{0, "", 1, ""}}));
    EXPECT_EQ(g.Body(), (Rows{{"ASCII", "", ""}}));
    EXPECT_EQ(g.model.selected_row, 1);
    EXPECT_TRUE(g.model.metadata_modified);

    // Row 1 now belongs to a record, though its texts are empty, so this one is appended.
    g.model.OnAddNewMetaCommand();
    EXPECT_EQ(g.records.size(), 2u);
    EXPECT_EQ(g.Body(), (Rows{{"ASCII", "", ""}, {"ASCII", "", ""}}));
    EXPECT_EQ(g.model.selected_row, 2);
}

TEST(MetaGridAdd, OkWritesTheNewRecordAndItsRow) {
    Grid g({{1, "0x131", 1, "App"}});
    g.answer = [](MetaRecordEditor& e) {
        // A new record opens as ASCII.
        EXPECT_EQ(e.key_type(), MetaRecordEditor::kAsciiKey);
        e.SetKeyText("Operator");
        e.SetValueText("Smith");
        e.OnOkButtonClick();
    };
    g.model.OnAddNewMetaCommand();
    // The third field of the new record is 0 after Ok, where a cancelled add leaves 1.
    EXPECT_EQ(g.records, (Records{{1, "0x131", 1, "App"}, {0, "Operator", 0, "Smith"}}));
    EXPECT_EQ(g.Body(), (Rows{{"TIFF", "Software", "App"}, {"ASCII", "Operator", "Smith"}}));
}

TEST(MetaGridChange, OkRewritesTheRowOrRefillsForDicomKeys) {
    struct Case {
        const char* name;
        Records records;
        int row;
        std::function<void(MetaRecordEditor&)> edit;
        Records after;
        Rows rows;
    };
    // A change to a TIFF or ASCII key normally rewrites just its own row. A DICOM key refills the
    // grid, because a creator may change the names of the records after it. In these cases Ok
    // leaves the third field at 1 for TIFF and sets it to 0 for DICOM and ASCII; a key that does
    // not read keeps its 3.
    const Case cases[] = {
        {"TIFF name chosen",
         {{0, "Note", 1, "a"}, {1, "0x131", 1, "App"}},
         2,
         [](MetaRecordEditor& e) { e.ChooseKey(0); },
         {{0, "Note", 1, "a"}, {1, "0x13b", 1, "App"}},
         {{"ASCII", "Note", "a"}, {"TIFF", "Creator", "App"}}},
        {"TIFF tag of no table",
         {{1, "0x1234", 1, "v"}},
         1,
         [](MetaRecordEditor& e) { e.SetValueText("w"); },
         {{1, "0x1234", 1, "w"}},
         {{"TIFF", "0x1234", "w"}}},
        {"DICOM key typed",
         {{0, "Note", 1, "a"}},
         1,
         [](MetaRecordEditor& e) {
             e.ChooseKeyType(MetaRecordEditor::kDicomKey);
             e.SetHexText("0028:0010");
             e.SetValueText("512");
         },
         {{2, "0x0028:0x0010", 0, "512"}},  // in the one spelling
         {{"DICOM", "Rows", "512"}}},
        // The new creator reserves its block in the refill, naming the record after it.
        {"creator typed before its attribute",
         {{0, "", 1, kStudy}, {2, "0x0009:0x1030", 1, "P-1"}},
         1,
         [](MetaRecordEditor& e) {
             // The value already holds the creator identifier, so giving the record a creator's
             // key is enough to reserve block 0x10.
             e.ChooseKeyType(MetaRecordEditor::kDicondeKey);
             e.SetHexText("0009:0010");
         },
         {{2, "0x0009:0x0010", 0, kStudy}, {2, "0x0009:0x1030", 1, "P-1"}},
         {{"DICONDE-DR", "DICONDE PrivateCreator", kStudy}, {"DICONDE-DR", "Private Identification Code", "P-1"}}},
        {"creator to ASCII, value kept: refill",
         {{2, "0x0009:0x0010", 1, kStudy}, {2, "0x0009:0x1030", 1, "P-1"}},
         1,
         [](MetaRecordEditor& e) {
             // The value is still a creator identifier, so the grid is refilled, and without a
             // creator element the next record falls back to its dictionary text.
             e.ChooseKeyType(MetaRecordEditor::kAsciiKey);
             e.SetKeyText("Creator");
         },
         {{0, "Creator", 0, kStudy}, {2, "0x0009:0x1030", 1, "P-1"}},
         {{"ASCII", "Creator", kStudy}, {"DICOM", Dictionary(0x0009, 0x1030), "P-1"}}},
        {"creator to ASCII, identifier gone: own row only",
         {{2, "0x0009:0x0010", 1, kStudy}, {2, "0x0009:0x1030", 1, "P-1"}},
         1,
         [](MetaRecordEditor& e) {
             e.ChooseKeyType(MetaRecordEditor::kAsciiKey);
             e.SetKeyText("Creator");
             // With the identifier replaced too there is no refill, so the next row keeps the name
             // it was given before.
             e.SetValueText("someone");
         },
         {{0, "Creator", 0, "someone"}, {2, "0x0009:0x1030", 1, "P-1"}},
         {{"ASCII", "Creator", "someone"}, {"DICONDE-DR", "Private Identification Code", "P-1"}}},
        // No key type: the key is kept, the row shows it as stored.
        {"unreadable DICOM key",
         {{2, "xyz", 3, "1.5"}},
         1,
         [](MetaRecordEditor& e) { e.SetValueText("2.5"); },
         {{2, "xyz", 3, "2.5"}},
         {{"DICOM", "xyz", "2.5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(c.records);
        g.answer = [&](MetaRecordEditor& e) {
            c.edit(e);
            e.OnOkButtonClick();
        };
        // Rows count from 1 below the header, so row 1 is records[0].
        g.model.selected_row = c.row;
        g.model.OnChangeSelectedMetaCommand();
        EXPECT_EQ(g.records, c.after);
        EXPECT_EQ(g.Body(), c.rows);
        EXPECT_TRUE(g.model.metadata_modified);
    }
}

// A value beyond 16 KiB is shown as its start and its length; the record
// keeps it whole, and so does an Ok that did not edit it.
TEST(MetaGrid, ALongValueIsShownCutAndKeptWhole) {
    // The limit is 16384 bytes, so one more gives 16385, and 30 << 20 more gives 31473664. In the
    // last case 16383 letters come before a two-byte character: the cut at 16384 would split it,
    // so 16383 bytes are shown, while the length still counts all 16386.
    const std::string limit(metainfo::kLongestShownValue, 'a');
    struct Case {
        const char* name;
        std::string value, shown;
    } cases[] = {
        {"short", "Weld 7", "Weld 7"},
        {"at the limit", limit, limit},
        {"one byte over", limit + "b", limit + "... (16385 bytes)"},
        {"30 MB", limit + std::string(30 << 20, 'c'), limit + "... (31473664 bytes)"},
        // A cut inside a two-byte character takes the character out whole.
        {"cut in a character", limit.substr(1) + "\xC3\xA9z", limit.substr(1) + "... (16386 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(metainfo::ShownValue(c.value), c.shown);
        // In the form an Ok stores, and a DICOM key that does not read.
        Grid g({{1, "0x10e", 1, c.value}, {2, "0x0009:0x1001", 0, c.value}, {0, "Notes", 0, c.value},
                {2, "xyz", 1, c.value}});
        // The cut is the same for TIFF, DICOM, ASCII and unreadable keys.
        for (int r = 1; r <= 4; ++r) EXPECT_EQ(g.model.Row(r)[2], c.shown) << r;

        // Ok on each without touching the value: the record keeps all of it.
        const Records before = g.records;
        // The comparison after the loop fails if Ok writes the shown text back, since the record
        // would then hold the cut start and the length note.
        g.answer = [](MetaRecordEditor& e) { e.OnOkButtonClick(); };
        for (int r = 1; r <= 4; ++r) {
            g.model.selected_row = r;
            g.model.OnChangeSelectedMetaCommand();
        }
        EXPECT_EQ(g.records, before);
        EXPECT_EQ(g.model.Row(3)[2], c.shown);

        // An edit of a value shown whole writes what the user made of it; a
        // value shown cut cannot be edited (the field is read-only and says
        // why), so the record never becomes the cut text. Its key still changes.
        const bool cut = metainfo::ValueIsShownCut(c.value);
        g.answer = [&](MetaRecordEditor& e) {
            EXPECT_EQ(e.value_read_only(), cut);
            EXPECT_EQ(e.value_note().empty(), !cut);
            // For a cut value this call must have no effect, while the key set next is still
            // stored.
            e.SetValueText(e.value_text() + "!");
            e.SetKeyText("Notes 2");
            e.OnOkButtonClick();
        };
        g.model.selected_row = 3;
        g.model.OnChangeSelectedMetaCommand();
        EXPECT_EQ(g.records[2].key, "Notes 2");
        EXPECT_EQ(g.records[2].value, cut ? c.value : c.value + "!");
        if (cut) {
            EXPECT_EQ(g.records[2].value.size(), c.value.size());
        }
        // Deleting it still works.
        g.model.selected_row = 3;
        g.model.OnDeleteSelectedMetaCommand();
        EXPECT_EQ(g.records.size(), 3u);
    }
}

TEST(MetaGridChange, CancelAndRowsWithoutRecordsChangeNothing) {
    Grid g({{2, "0x0009:0x0010", 1, "plain"}});
    g.answer = [](MetaRecordEditor& e) {
        e.SetValueText(kStudy);
        // Setting the same key text again makes the editor look at the key with its new value, now
        // a creator identifier.
        e.SetHexText(e.hex_text());  // reserves while typing
        e.OnCancelButtonClick();
    };
    const Rows rows = g.Body();
    // No row was selected by hand: the row selected after the fill is already the first record, as
    // the run count shows.
    g.model.OnChangeSelectedMetaCommand();
    EXPECT_EQ(g.runs, 1);
    EXPECT_EQ(g.records, (Records{{2, "0x0009:0x0010", 1, "plain"}}));
    EXPECT_EQ(g.Body(), rows);
    EXPECT_FALSE(g.model.metadata_modified);
    // The reservation stays until the next fill.
    EXPECT_EQ(g.model.reservations, (Reservations{{1, 0x10}}));
    g.model.FillGrid();
    EXPECT_TRUE(g.model.reservations.empty());

    // The header, the row past the last record and no row at all; none of them may open the
    // editor.
    for (int row : {0, 2, -1}) {
        g.model.selected_row = row;
        g.model.OnChangeSelectedMetaCommand();
    }
    EXPECT_EQ(g.runs, 1);
    EXPECT_FALSE(g.model.metadata_modified);
}

TEST(MetaGridChange, AnEditThatOutlivedAFillIsDropped) {
    Grid g({{0, "Operator", 1, "Smith"}, {0, "Place", 1, "Hall 2"}});
    // As many records as before, so the model cannot notice the replacement by counting. Writing
    // to row 2 would put the old edit into a record of the other dataset.
    const Records replaced = {{1, "0x13b", 1, "other"}, {1, "0x131", 1, "image"}};
    g.answer = [&](MetaRecordEditor& e) {
        // A remote load replaces the records under the modal editor.
        g.records = replaced;
        g.model.FillGrid();
        e.SetKeyText("Inspector");
        e.OnOkButtonClick();
    };
    g.model.selected_row = 2;
    g.model.OnChangeSelectedMetaCommand();
    EXPECT_EQ(g.records, replaced);
    EXPECT_EQ(g.Body(), (Rows{{"TIFF", "Creator", "other"}, {"TIFF", "Software", "image"}}));
    EXPECT_FALSE(g.model.metadata_modified);
}

TEST(MetaGridDelete, ErasesTheSelectedRecord) {
    const Records three = {{0, "A", 1, "a"}, {0, "B", 1, "b"}, {0, "C", 1, "c"}};
    const Records with_creator = {{2, "0x0009:0x0010", 1, kStudy}, {2, "0x0009:0x1030", 1, "P-1"}, {0, "C", 1, "c"}};
    struct Case {
        const char* name;
        Records records;
        int row;
        Records after;
        Rows rows;
        Reservations reservations;
    };
    // Deleting the only record leaves the blank row, not a bare header. Deleting a creator refills
    // the grid, so 0x1030 loses its name and the reservation goes; deleting another record leaves
    // both in place.
    const Case cases[] = {
        {"only record", {{0, "A", 1, "a"}}, 1, {}, {GridRow{}}, {}},
        {"no records", {}, 1, {}, {GridRow{}}, {}},
        {"rows below move up", three, 2, {three[0], three[2]}, {{"ASCII", "A", "a"}, {"ASCII", "C", "c"}}, {}},
        {"last row", three, 3, {three[0], three[1]}, {{"ASCII", "A", "a"}, {"ASCII", "B", "b"}}, {}},
        {"header row selected", three, 0, three,
         {{"ASCII", "A", "a"}, {"ASCII", "B", "b"}, {"ASCII", "C", "c"}}, {}},
        {"creator of a reserved block: refill", with_creator, 1, {with_creator[1], with_creator[2]},
         {{"DICOM", Dictionary(0x0009, 0x1030), "P-1"}, {"ASCII", "C", "c"}}, {}},
        {"other record: reservations stay", with_creator, 3, {with_creator[0], with_creator[1]},
         {{"DICONDE-DR", "DICONDE PrivateCreator", kStudy}, {"DICONDE-DR", "Private Identification Code", "P-1"}},
         {{1, 0x10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(c.records);
        g.model.selected_row = c.row;
        g.model.OnDeleteSelectedMetaCommand();
        EXPECT_EQ(g.records, c.after);
        EXPECT_EQ(g.Body(), c.rows);
        EXPECT_EQ(g.model.reservations, c.reservations);
        EXPECT_TRUE(g.model.metadata_modified);  // also when nothing was erased
        EXPECT_GE(g.model.selected_row, 0);
        // The selection has to move when the last row goes: after deleting row 3 of three records,
        // rows 0 to 2 remain.
        EXPECT_LT(g.model.selected_row, g.model.RowCount());
    }
}

TEST(MetaGridDelete, AStaleGridIsRefilledAndNothingErased) {
    struct Case {
        const char* name;
        Records shown;
        Records now;
    };
    // In the first case row 1 still shows A while records[0] is already B, so erasing by row
    // number would delete a record the user did not pick. In the last case the blank row makes the
    // grid two rows high, just as one record would, so the row count alone cannot show that it is
    // out of date.
    const Case cases[] = {
        {"a record erased behind the grid", {{0, "A", 1, "a"}, {0, "B", 1, "b"}, {0, "C", 1, "c"}},
         {{0, "B", 1, "b"}, {0, "C", 1, "c"}}},
        {"records added behind the grid", {{0, "A", 1, "a"}}, {{0, "X", 1, "x"}, {0, "Y", 1, "y"}}},
        {"records erased behind a two-row grid", {{0, "A", 1, "a"}, {0, "B", 1, "b"}}, {}},
        {"a record added behind the empty grid", {}, {{0, "X", 1, "x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(c.shown);
        g.records = c.now;
        g.model.selected_row = 1;
        g.model.OnDeleteSelectedMetaCommand();
        EXPECT_EQ(g.records, c.now);
        // A new grid over the same records gives the rows a complete refill must produce.
        Grid fresh(c.now);
        EXPECT_EQ(g.Body(), fresh.Body());
        EXPECT_TRUE(g.model.metadata_modified);
    }
}

}  // namespace
