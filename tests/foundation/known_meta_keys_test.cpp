/*
 * Pins the tables of known TIFF and DICOM tags and the naming built on them. Naming a private
 * attribute takes two steps: a creator element first reserves a block in a list, then lookups with
 * that list resolve the attributes of the block. Known tags also form one numbered sequence, the
 * public rows first and then, for each reservation, its creator element followed by its entries.
 * The tests follow that sequence both ways, from key to index and from index to key.
 */
#include "foundation/known_meta_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using ip::DicomTagKey;
using ip::KnownDicomTag;
using ip::KnownPrivateCreatorItem;
using ip::KnownPrivateCreators;

const std::string kComponent = "astm.org/diconde/iod/Component";

TEST(KnownMetaKeys, TiffTableKeepsItsEditorOrderAndTypes) {
    ASSERT_EQ(std::size(ip::TiffTextTagTable), 15u);
    struct Row {
        std::size_t index;
        std::uint32_t tag;
        const char* name;
        std::uint32_t type;
    };
    // The index is part of what is checked, so inserting or reordering rows fails here even if
    // their content stays the same.
    const Row rows[] = {{0, 315, "Creator", 2},       {1, 33432, "Copyright", 2},
                        {5, 270, "ImageDescription", 2}, {10, 305, "Software", 2},
                        {11, 326, "BadLines", 4},     {12, 328, "ConsecutiveBadLines", 4},
                        {13, 700, "XMLPacket", 7},    {14, 33723, "RichTIFFIPTC", 7}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(ip::TiffTextTagTable[r.index].tag, r.tag);
        EXPECT_STREQ(ip::TiffTextTagTable[r.index].name, r.name);
        EXPECT_EQ(ip::TiffTextTagTable[r.index].type, r.type);
    }
    // Collecting the tags in a set reveals a tag that is listed twice.
    std::set<std::uint32_t> tags;
    for (const auto& t : ip::TiffTextTagTable) tags.insert(t.tag);
    EXPECT_EQ(tags.size(), 15u);
}

TEST(KnownMetaKeys, DicomTableShapeAndSpellings) {
    ASSERT_EQ(std::size(ip::DicomTagTable), 153u);
    // DICOM keeps odd group numbers for private attributes, so a public row must have an even
    // group.
    for (const KnownDicomTag& row : ip::DicomTagTable) EXPECT_EQ(row.key.group % 2, 0) << row.name;
    EXPECT_EQ(ip::DicomTagTable[0].key, DicomTagKey(0x0010, 0x0010));
    EXPECT_STREQ(ip::DicomTagTable[0].name, "Component Name");
    EXPECT_EQ(ip::DicomTagTable[42].key, DicomTagKey(0x0008, 0x1070));
    EXPECT_STREQ(ip::DicomTagTable[42].name, "Operator Name");
    EXPECT_STREQ(ip::DicomTagTable[32].name, "Operator Name");
    EXPECT_STREQ(ip::DicomTagTable[140].name, "Coordinate System Axix Description");
    EXPECT_STREQ(ip::DicomTagTable[100].name, "Bits allocated");
    EXPECT_EQ(ip::DicomTagTable[152].key, DicomTagKey(0x0014, 0x222C));
    EXPECT_STREQ(ip::DicomTagTable[152].name, "Coordinate System Translation Matrix");
}

TEST(KnownMetaKeys, PrivateCreatorsHaveTheirGroupsLengthsAndCounts) {
    struct Row {
        std::uint16_t group;
        std::size_t length;
        std::uint16_t count;
    };
    // One row per creator in table order; other tests refer to creators by this position. The
    // counts add up to the 76 checked below.
    const Row rows[7] = {{0x0011, 30, 20}, {0x0009, 35, 2},  {0x0009, 36, 2}, {0x0009, 34, 15},
                         {0x0009, 41, 4},  {0x0021, 34, 18}, {0x0021, 32, 15}};
    unsigned total = 0;
    for (int c = 0; c < 7; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(KnownPrivateCreators[c].group, rows[c].group);
        EXPECT_EQ(std::strlen(KnownPrivateCreators[c].identifier), rows[c].length);
        EXPECT_EQ(KnownPrivateCreators[c].tag_count, rows[c].count);
        // Fewer distinct elements than entries would mean that two entries of one creator share a
        // tag.
        std::set<int> elements;
        for (int k = 0; k < KnownPrivateCreators[c].tag_count; ++k) elements.insert(KnownPrivateCreators[c].tags[k].element);
        EXPECT_EQ(elements.size(), rows[c].count);
        total += KnownPrivateCreators[c].tag_count;
    }
    EXPECT_EQ(total, 76u);
    EXPECT_EQ(KnownPrivateCreators[1].tags[0].element, 0x30);  // listed out of order on purpose
    EXPECT_STREQ(ip::kDicondePrivateCreatorLabel, "DICONDE PrivateCreator");
}

TEST(KnownTagNaming, DuplicateKeysFindTheFirstRowAndLaterRowsByIndexOnly) {
    const std::vector<KnownPrivateCreatorItem> none;
    struct Case {
        DicomTagKey key;
        int index;
        const char* name;
    };
    // The first three keys occur twice in the table, and a lookup stops at the earlier row. The
    // fourth has a row of its own although its name equals that of row 32.
    const Case cases[] = {{{0x0010, 0x1000}, 3, "Other Component IDs"},
                          {{0x0008, 0x1050}, 32, "Operator Name"},
                          {{0x0020, 0x0011}, 33, "Number Of Series In Study"},
                          {{0x0008, 0x1070}, 42, "Operator Name"}};
    for (const Case& c : cases) {
        const char* name = nullptr;
        int index = -1;
        EXPECT_TRUE(ip::LookupKnownTagName(c.key, "", none, &name, &index));
        EXPECT_EQ(index, c.index);
        EXPECT_STREQ(name, c.name);
    }
    KnownDicomTag out{};
    // Row 19 has the same key as row 3, so only its index leads to this name.
    ASSERT_TRUE(ip::GetKnownTagByIndex(none, 19, &out));
    EXPECT_EQ(out.key, DicomTagKey(0x0010, 0x1000));
    EXPECT_STREQ(out.name, "CAD File Name");
    // Every row but the three shadowed ones maps back to its own index.
    for (int i = 0; i < 153; ++i) {
        ASSERT_TRUE(ip::GetKnownTagByIndex(none, i, &out));
        int back = -1;
        // The name may be left out by passing null when only the index is wanted.
        ASSERT_TRUE(ip::LookupKnownTagName(out.key, "", none, nullptr, &back));
        if (i == 19 || i == 37 || i == 41)
            EXPECT_LT(back, i);
        else
            EXPECT_EQ(back, i);
    }
    // With no reservations the valid indexes are 0 to 152.
    EXPECT_FALSE(ip::GetKnownTagByIndex(none, 153, &out));
    EXPECT_FALSE(ip::GetKnownTagByIndex(none, -1, &out));
}

TEST(KnownTagNaming, ComponentBlockIsNamedAfterItsReservation) {
    std::vector<KnownPrivateCreatorItem> list;
    const char* name = nullptr;
    int index = -1;
    // Before the creator element is seen, the private attribute has no name.
    EXPECT_FALSE(ip::LookupKnownTagName({0x0011, 0x1001}, "x", list, &name, &index));

    // The low byte of the creator element is the block number: element 0x0010 reserves block 0x10,
    // which covers elements 0x1000 to 0x10FF. The space after the identifier does not prevent the
    // match.
    ASSERT_TRUE(ip::ReserveKnownPrivateCreator({0x0011, 0x0010}, kComponent + " ", &list));
    ASSERT_EQ(list.size(), 1u);
    // The position of the creator in KnownPrivateCreators, not in this list.
    EXPECT_EQ(list[0].creator, 0);
    EXPECT_EQ(list[0].block, 0x10);

    struct Case {
        DicomTagKey key;
        std::string value;
        int index;
        const char* name;
    };
    // Index 153 is the creator element itself, right after the 153 public rows, and its 20 entries
    // take 154 to 173. The value matters for the creator element only; an attribute is named
    // whatever it contains.
    const Case cases[] = {{{0x0011, 0x1001}, "", 154, "Component Site Name"},
                          {{0x0011, 0x1056}, "anything", 173, "Inner Diameter"},
                          {{0x0011, 0x0010}, kComponent + " ", 153, "DICONDE PrivateCreator"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(ip::LookupKnownTagName(c.key, c.value, list, &name, &index)) << c.name;
        EXPECT_EQ(index, c.index);
        EXPECT_STREQ(name, c.name);
        KnownDicomTag out{};
        ASSERT_TRUE(ip::GetKnownTagByIndex(list, c.index, &out));
        EXPECT_EQ(out.key, c.key);
        EXPECT_STREQ(out.name, c.name);
    }
    // Marker values show that a failed lookup leaves both outputs as they were.
    name = nullptr;
    index = -7;
    EXPECT_FALSE(ip::LookupKnownTagName({0x0011, 0x1099}, "", list, &name, &index));
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(index, -7);
    // 153 + 1 + 20 = 174 is the first index past the end.
    EXPECT_FALSE(ip::GetKnownTagByIndex(list, 174, nullptr));

    int position = -1;
    // The position returned here refers to the list of reservations.
    EXPECT_TRUE(ip::FindKnownPrivateCreator({0x0011, 0x0010}, kComponent, list, &position));
    EXPECT_EQ(position, 0);
    // The value lost its identifier: the creator element is no longer named or found,
    // while its block's attributes still are.
    EXPECT_FALSE(ip::LookupKnownTagName({0x0011, 0x0010}, "changed", list, &name, &index));
    EXPECT_FALSE(ip::FindKnownPrivateCreator({0x0011, 0x0010}, "changed", list, &position));
    EXPECT_TRUE(ip::LookupKnownTagName({0x0011, 0x1001}, "", list, &name, &index));
}

TEST(KnownTagNaming, ReservationRefusals) {
    struct Case {
        DicomTagKey key;
        std::string value;
    };
    // The last two rows show that the identifier must be complete and in the same case: one lacks
    // its final letter, the other is partly in capitals.
    const Case refused[] = {{{0x0011, 0x000F}, kComponent},  // below the block range
                            {{0x0011, 0x0100}, kComponent},  // above it
                            {{0x0013, 0x0010}, kComponent},  // no creator of that group
                            {{0x0011, 0x0010}, "astm.org/diconde/iod/Componen"},
                            {{0x0011, 0x0010}, "ASTM.ORG/diconde/iod/Component"}};
    for (const Case& c : refused) {
        std::vector<KnownPrivateCreatorItem> list;
        EXPECT_FALSE(ip::ReserveKnownPrivateCreator(c.key, c.value, &list)) << c.value;
        EXPECT_TRUE(list.empty());
    }
    EXPECT_FALSE(ip::ReserveKnownPrivateCreator({0x0011, 0x0010}, kComponent, nullptr));

    // A reserved block stays with its holder, even against another creator of the group.
    std::vector<KnownPrivateCreatorItem> list;
    ASSERT_TRUE(ip::ReserveKnownPrivateCreator({0x0009, 0x0010}, "astm.org/diconde/iod/NdeDxDetector", &list));
    EXPECT_FALSE(ip::ReserveKnownPrivateCreator({0x0009, 0x0010}, "astm.org/diconde/iod/ComponentStudy", &list));
    // Repeating a reservation is refused as well, so a block can't appear twice in the list and
    // shift the later indexes.
    EXPECT_FALSE(ip::ReserveKnownPrivateCreator({0x0009, 0x0010}, "astm.org/diconde/iod/NdeDxDetector", &list));
    EXPECT_EQ(list.size(), 1u);
    // The same creator may hold a second block.
    EXPECT_TRUE(ip::ReserveKnownPrivateCreator({0x0009, 0x0011}, "astm.org/diconde/iod/NdeDxDetector", &list));
    EXPECT_EQ(list.size(), 2u);
}

TEST(KnownTagNaming, TwoIdentifiersInOneValueReserveTheFirstCreator) {
    std::vector<KnownPrivateCreatorItem> list;
    // First means first in the table of creators, not in the text. The value starts with the
    // identifier of creator 4, but ComponentSeries is creator 2 and wins. This also shows that an
    // identifier is found anywhere in the value.
    ASSERT_TRUE(ip::ReserveKnownPrivateCreator(
        {0x0009, 0x0020}, "astm.org/diconde/iod/NdeDxCalibrationData astm.org/diconde/iod/ComponentSeries", &list));
    EXPECT_EQ(list[0].creator, 2);
}

TEST(KnownTagNaming, GroupNineBlocksAreNamedFromTheirOwnCreator) {
    std::vector<KnownPrivateCreatorItem> list;
    ASSERT_TRUE(ip::ReserveKnownPrivateCreator({0x0009, 0x0010}, "astm.org/diconde/iod/NdeDxDetector", &list));
    ASSERT_TRUE(ip::ReserveKnownPrivateCreator({0x0009, 0x0012}, "astm.org/diconde/iod/NdeDxCalibrationData", &list));
    // Block 0x10 is already taken in group 0x0009, but blocks are counted per group, so it is free
    // here.
    ASSERT_TRUE(ip::ReserveKnownPrivateCreator({0x0021, 0x0010}, "astm.org/diconde/iod/NDEGeometry", &list));
    const char* name = nullptr;
    int index = -1;
    // Detector block: 153 creator, 154.. its 15 entries.
    ASSERT_TRUE(ip::LookupKnownTagName({0x0009, 0x1028}, "", list, &name, &index));
    EXPECT_STREQ(name, "Temperature");
    EXPECT_EQ(index, 153 + 1 + 14);
    // Calibration block: starts at 153 + 16.
    ASSERT_TRUE(ip::LookupKnownTagName({0x0009, 0x1250}, "", list, &name, &index));
    EXPECT_STREQ(name, "Dark Current Counts");
    EXPECT_EQ(index, 169 + 1 + 1);
    // Block 0x11 lies between the two reserved ones but belongs to nobody, so the entry 0x50 that
    // was just found in block 0x12 has no name here.
    EXPECT_FALSE(ip::LookupKnownTagName({0x0009, 0x1150}, "", list, &name, &index));
    // Geometry: after both group-9 blocks (16 + 5 positions).
    ASSERT_TRUE(ip::LookupKnownTagName({0x0021, 0x1024}, "", list, &name, &index));
    EXPECT_STREQ(name, "Number of Axes");
    EXPECT_EQ(index, 174 + 1 + 10);
    // The combined list is exactly that long, and every position maps back.
    const int total = 153 + 16 + 5 + 16;
    KnownDicomTag out{};
    EXPECT_FALSE(ip::GetKnownTagByIndex(list, total, &out));
    for (int i = 153; i < total; ++i) {
        ASSERT_TRUE(ip::GetKnownTagByIndex(list, i, &out));
        // Creator elements such as 0x0012 have a zero high byte, while attributes carry their
        // block number there, as in 0x1250.
        const bool creator_element = (out.key.element >> 8) == 0;
        // Looking up a creator element requires its identifier as the value. The limits 169 and
        // 174 are the starts of the second and third block, so they turn i into a position in the
        // list.
        const std::string value =
            creator_element ? KnownPrivateCreators[list[i < 169 ? 0 : i < 174 ? 1 : 2].creator].identifier : "";
        int back = -1;
        ASSERT_TRUE(ip::LookupKnownTagName(out.key, value, list, nullptr, &back)) << i;
        // Block 6 names "Number of Axes" twice; each entry still has its own tag.
        EXPECT_EQ(back, i);
    }
}

}  // namespace
