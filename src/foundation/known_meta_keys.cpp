/*
 * Names TIFF and DICOM metadata keys from fixed tables and answers lookups in both directions,
 * from key to name and index and from index to key and name. Private tags depend on which creator
 * holds which block, so ReserveKnownPrivateCreator must first have recorded the creator elements
 * in a list that the caller keeps and passes to the lookups. LookupKnownTagName and
 * GetKnownTagByIndex share one numbering: the rows of DicomTagTable, then for each list entry one
 * row for its creator element and one for each of its tags. The two must change together, and an
 * index holds only for the list it was made with.
 */
#include "foundation/known_meta_keys.h"


namespace ip {

// Not sorted by tag: the index order is the order the record editor shows.
const KnownTiffTag TiffTextTagTable[kTiffTextTagCount] = {
    {315, "Creator", kTiffTypeAscii},
    {33432, "Copyright", kTiffTypeAscii},
    {306, "DateTime", kTiffTypeAscii},
    {269, "DocumentName", kTiffTypeAscii},
    {285, "PageName", kTiffTypeAscii},
    {270, "ImageDescription", kTiffTypeAscii},
    {316, "Host", kTiffTypeAscii},
    {271, "DeviceMake", kTiffTypeAscii},
    {272, "DeviceModel", kTiffTypeAscii},
    {337, "TargetDevice", kTiffTypeAscii},
    {305, "Software", kTiffTypeAscii},
    {326, "BadLines", kTiffTypeLong},
    {328, "ConsecutiveBadLines", kTiffTypeLong},
    {700, "XMLPacket", kTiffTypeUndefined},
    {33723, "RichTIFFIPTC", kTiffTypeUndefined},
};

// Three keys stand here twice ((0010,1000), (0008,1050), (0020,0011)); a search
// by key finds the first row, the later ones are reachable by index only.
const KnownDicomTag DicomTagTable[kDicomTagCount] = {
    {{0x0010, 0x0010}, "Component Name"},
    {{0x0010, 0x1001}, "Other Component Names"},
    {{0x0010, 0x0020}, "Component ID Number"},
    {{0x0010, 0x1000}, "Other Component IDs"},
    {{0x0010, 0x0030}, "Component Manufacturing Date"},
    {{0x0010, 0x4000}, "Component Notes"},
    {{0x0014, 0x0025}, "Component Manufacturing Procedure"},
    {{0x0014, 0x0028}, "Component Manufacturer"},
    {{0x0010, 0x2160}, "Material Name"},
    {{0x0014, 0x0042}, "Material Grade"},
    {{0x0014, 0x0044}, "Material Properties Description"},
    {{0x0014, 0x0046}, "Material Notes"},
    {{0x0014, 0x0030}, "Material Thickness"},
    {{0x0014, 0x0032}, "Material Pipe Diameter"},
    {{0x0014, 0x0034}, "Material Isolation Diameter"},
    {{0x0014, 0x0050}, "Component Shape"},
    {{0x0014, 0x0052}, "Curvature Type"},
    {{0x0014, 0x0054}, "Outer Diameter"},
    {{0x0014, 0x0056}, "Inner Diameter"},
    {{0x0010, 0x1000}, "CAD File Name"},
    {{0x0020, 0x000D}, "Study Instance UID"},
    {{0x0008, 0x0020}, "Study Date"},
    {{0x0008, 0x0030}, "Study Time"},
    {{0x0020, 0x0010}, "Study ID"},
    {{0x0008, 0x0090}, "Component Owner Name"},
    {{0x0008, 0x1048}, "Inspecting Company Name"},
    {{0x0008, 0x1060}, "Certifying Inspector Name"},
    {{0x0008, 0x1030}, "Study Description"},
    {{0x0040, 0xA170}, "Purpose of Reference Code Sequence"},
    {{0x0032, 0x4000}, "Examination Notes"},
    {{0x0014, 0x1020}, "Expiry Date"},
    {{0x0008, 0x0050}, "Accession Number"},
    {{0x0008, 0x1050}, "Operator Name"},
    {{0x0020, 0x0011}, "Number Of Series In Study"},
    {{0x0020, 0x1060}, "Report Responsible"},
    {{0x0008, 0x0060}, "Modality"},
    {{0x0020, 0x000E}, "Series Instance UID"},
    {{0x0020, 0x0011}, "Series Number"},
    {{0x0008, 0x0021}, "Series Date"},
    {{0x0008, 0x0031}, "Series Time"},
    {{0x0008, 0x103E}, "Series Description"},
    {{0x0008, 0x1050}, "Inspector Name"},
    {{0x0008, 0x1070}, "Operator Name"},
    {{0x0008, 0x1250}, "Related Series Sequence"},
    {{0x0014, 0x1040}, "Environmental Conditions"},
    {{0x0014, 0x1010}, "Actual Environmental Conditions"},
    {{0x0018, 0x0015}, "Part Examined"},
    {{0x0018, 0x5101}, "View Position"},
    {{0x0018, 0x1160}, "Filter Type"},
    {{0x0018, 0x1180}, "Collimator/Grid Name"},
    {{0x0018, 0x1190}, "Focal Spot"},
    {{0x0018, 0x1260}, "Plate Type"},
    {{0x0018, 0x1261}, "Phosphor Type"},
    {{0x0018, 0x1020}, "Software Versions"},
    {{0x0008, 0x0070}, "Manufacturer"},
    {{0x0008, 0x0080}, "Company Name"},
    {{0x0008, 0x0081}, "Company Address"},
    {{0x0008, 0x1010}, "Station Name"},
    {{0x0008, 0x1040}, "Department Name"},
    {{0x0008, 0x1090}, "Manufacturer's Model Name"},
    {{0x0018, 0x1000}, "Device Serial Number"},
    {{0x0018, 0x1008}, "Scanner ID"},
    {{0x0018, 0x1050}, "Spatial Resolution"},
    {{0x0018, 0x1200}, "Date of Last Calibration"},
    {{0x0018, 0x1201}, "Time of Last Calibration"},
    {{0x0028, 0x0120}, "Pixel Padding Value"},
    {{0x0018, 0x7004}, "Detector Type"},
    {{0x0018, 0x7005}, "Detector Configuration"},
    {{0x0018, 0x7006}, "Detector Description"},
    {{0x0018, 0x7008}, "Detector Mode"},
    {{0x0018, 0x700A}, "Detector ID"},
    {{0x0018, 0x700C}, "Date of Last Detector Calibration"},
    {{0x0018, 0x700E}, "Time of Last Detector Calibration"},
    {{0x0018, 0x7014}, "Detector Active Time"},
    {{0x0018, 0x7016}, "Detector Activation Offset From Exposure"},
    {{0x0018, 0x701A}, "Detector Binning"},
    {{0x0014, 0x3011}, "Internal Detector Frame Time"},
    {{0x0014, 0x3012}, "Number of Frames Integrated"},
    {{0x0018, 0x702A}, "Detector Manufacturer's Name"},
    {{0x0018, 0x702B}, "Detector Manufacturer's Model Number"},
    {{0x0018, 0x7000}, "Detector Conditions Nominal Flag"},
    {{0x0018, 0x6000}, "Sensitivity"},
    {{0x0018, 0x1147}, "Field of View Shape"},
    {{0x0018, 0x1149}, "Field of View Dimension(s)"},
    {{0x0018, 0x7030}, "Field of View Origin"},
    {{0x0018, 0x7032}, "Field of View Rotation"},
    {{0x0018, 0x7034}, "Field of View Horizontal Flip"},
    {{0x0018, 0x1164}, "Imager Pixel Spacing"},
    {{0x0018, 0x7020}, "Detector Element Physical Size"},
    {{0x0018, 0x7022}, "Detector Element Spacing"},
    {{0x0018, 0x7024}, "Detector Active Shape"},
    {{0x0018, 0x7026}, "Detector Active Dimension(s)"},
    {{0x0018, 0x7028}, "Detector Active Origin"},
    {{0x0014, 0x3020}, "Detector Temperature Sequence"},
    {{0x0014, 0x3022}, "Sensor Name"},
    {{0x0014, 0x3024}, "Horizontal Offset"},
    {{0x0014, 0x3026}, "Vertical Offset"},
    {{0x0014, 0x3028}, "Temperature"},
    {{0x0014, 0x3040}, "Dark Current Sequence"},
    {{0x0028, 0x0103}, "Photometric Interpretation"},
    {{0x0028, 0x0100}, "Bits allocated"},
    {{0x0028, 0x0101}, "Bits stored"},
    {{0x0028, 0x0102}, "High bit"},
    {{0x0014, 0x3050}, "Dark Current counts"},
    {{0x0014, 0x3060}, "Gain Correction Reference Sequence"},
    {{0x0014, 0x3070}, "Air counts"},
    {{0x0014, 0x3071}, "kV Used in Gain Calibration"},
    {{0x0014, 0x3072}, "mA Used in Gain Calibration"},
    {{0x0014, 0x3073}, "Number of Frames"},
    {{0x0014, 0x3074}, "Filter Material Used in Gain Calibration"},
    {{0x0014, 0x3075}, "Filter Thickness Used in Gain Calibration"},
    {{0x0014, 0x3076}, "Date of Gain Calibration"},
    {{0x0014, 0x3077}, "Time of Gain Calibration"},
    {{0x0014, 0x3099}, "Calibration notes"},
    {{0x0014, 0x2002}, "Evaluator Sequence"},
    {{0x0014, 0x2004}, "Evaluator Number"},
    {{0x0014, 0x2006}, "Evaluator Name"},
    {{0x0014, 0x2008}, "Evaluation Attempt"},
    {{0x0014, 0x2012}, "Indication Sequence"},
    {{0x0008, 0x0018}, "SOP Instance UID"},
    {{0x0014, 0x2014}, "Indication Number"},
    {{0x0014, 0x2016}, "Indication Label"},
    {{0x0014, 0x2018}, "Indication Description"},
    {{0x0014, 0x201A}, "Indication Type"},
    {{0x0014, 0x201C}, "Indication Disposition"},
    {{0x0014, 0x2030}, "Indication Physical Property Sequence"},
    {{0x0014, 0x2032}, "Property Label"},
    {{0x0040, 0xA30A}, "Property Value"},
    {{0x0040, 0x08EA}, "Property Units Code Sequence"},
    {{0x0008, 0x0100}, "Code Value"},
    {{0x0008, 0x0102}, "Code Scheme Designator"},
    {{0x0008, 0x0103}, "Code Scheme Version"},
    {{0x0008, 0x0104}, "Code Meaning"},
    {{0x0070, 0x0023}, "Indication ROI Geometric Type"},
    {{0x0040, 0xA040}, "Indication ROI Value Type"},
    {{0x0070, 0x0021}, "Number of ROI Contour Points"},
    {{0x0070, 0x0022}, "Indication ROI Contour Data"},
    {{0x0014, 0x201E}, "Indication ROI Sequence"},
    {{0x0014, 0x2202}, "Coordinate System Number of Axes"},
    {{0x0014, 0x2204}, "Coordinate System Axes Sequence"},
    {{0x0014, 0x2206}, "Coordinate System Axix Description"},
    {{0x0014, 0x2208}, "Coordinate System Data Set Mapping"},
    {{0x0014, 0x220A}, "Coordinate System Axis Number"},
    {{0x0014, 0x220C}, "Coordinate System Axis Type"},
    {{0x0014, 0x220E}, "Coordinate System Axis Units"},
    {{0x0014, 0x2210}, "Coordinate System Axis Values"},
    {{0x0014, 0x2220}, "Coordinate System Transform Sequence"},
    {{0x0014, 0x2222}, "Transform Description"},
    {{0x0014, 0x2224}, "Transform Number of Axes"},
    {{0x0014, 0x2226}, "Transform Order of Axes"},
    {{0x0014, 0x2228}, "Transformed Axis Units"},
    {{0x0014, 0x222A}, "Coordinate System Rotation and Scale Matrix"},
    {{0x0014, 0x222C}, "Coordinate System Translation Matrix"},
};

namespace {

// The number is the low byte of the element; the high byte is the block reserved for the creator.
// Entry 0x30 is thus element 0x1030 in block 0x10 and 0x1130 in block 0x11. The order of the rows
// fixes the indexes of the tags, so a row put in between moves those after it.
constexpr KnownPrivateTag kBlock0[] = {
    {0x01, "Component Site Name"},
    {0x10, "Component Plant ID"},
    {0x11, "Component Plant Name"},
    {0x20, "Component Installation ID"},
    {0x21, "Component Installation Name"},
    {0x23, "CAD File Name"},
    {0x24, "Component ref. System"},
    {0x25, "Component Manufacturing Procedure"},
    {0x28, "Component Manufacturer"},
    {0x30, "Thickness"},
    {0x32, "Material Pipe Diameter"},
    {0x34, "Material Isolation Diameter"},
    {0x42, "Material Grade"},
    {0x44, "Material Properties File ID"},
    {0x45, "Material Properties File Format"},
    {0x46, "Material Notes"},
    {0x50, "Shape"},
    {0x52, "Curvature Type"},
    {0x54, "Outer Diameter"},
    {0x56, "Inner Diameter"},
};  // Component
// The rows need no sorting, as the lookup compares them one by one; 0x30 simply gets the lower
// index here.
constexpr KnownPrivateTag kBlock1[] = {
    {0x30, "Private Identification Code"},
    {0x20, "Expiry Date"},
};  // Component Study
// Low byte 0x10 stands in kBlock3 and kBlock4 too, whose creators use the same group 0x0009. Only
// the block number in the high byte, looked up in the list, tells which name applies.
constexpr KnownPrivateTag kBlock2[] = {
    {0x40, "Environmental Conditions"},
    {0x10, "Actual Environmental Conditions"},
};  // Component Series
// Some of these names, such as Sensor Name, stand in DicomTagTable as well, under group 0x0014, so
// a name alone does not identify a tag.
constexpr KnownPrivateTag kBlock3[] = {
    {0x06, "Detector Information Sequence"},
    {0x08, "Gain Factor"},
    {0x10, "Gain Range"},
    {0x11, "Detector Gain"},
    {0x12, "kV Used in Gain Calibration"},
    {0x13, "mAs Used in Gain Calibration"},
    {0x14, "Filter Material Used in Gain Calibration"},
    {0x15, "Filter Thickness Used in Gain Calibration"},
    {0x16, "Date of Gain Calibration"},
    {0x17, "Time of Gain Calibration"},
    {0x20, "Detector Temperature Sequence"},
    {0x22, "Sensor Name"},
    {0x24, "Horizontal Offset"},
    {0x26, "Vertical Offset"},
    {0x28, "Temperature"},
};  // NDE DX Detector
// With its four tags, this creator takes five indexes for each block reserved: one for the creator
// element and four for these rows.
constexpr KnownPrivateTag kBlock4[] = {
    {0x10, "Dark Current Sequence"},
    {0x50, "Dark Current Counts"},
    {0x90, "Air Counts"},
    {0x99, "Calibration Notes"},
};  // NDE DX Calibration Data
// Shares group 0x0021 with kBlock6: low byte 0x02 is Evaluator Sequence here and Number of Axes
// there, again told apart by the block.
constexpr KnownPrivateTag kBlock5[] = {
    {0x02, "Evaluator Sequence"},
    {0x04, "Evaluator Number"},
    {0x06, "Evaluator Name"},
    {0x08, "Evaluation Attempt"},
    {0x12, "Indication Sequence"},
    {0x14, "Indication Number"},
    {0x16, "Indication Label"},
    {0x18, "Indication Description"},
    {0x1A, "Indication Type"},
    {0x1C, "Indication Disposition"},
    {0x20, "Indication ROI Geometric Type"},
    {0x22, "Number of ROI Contour Points"},
    {0x24, "Indication ROI Contour Data"},
    {0x26, "Indication ROI Contour Point Units"},
    {0x30, "Indication Physical Property Sequence"},
    {0x32, "Property Label"},
    {0x34, "Property Value"},
    {0x36, "Property Units"},
};  // NDE Indication
// Number of Axes stands here twice, at 0x02 and 0x24; the lookup compares the low byte and never
// the name, so both are found.
constexpr KnownPrivateTag kBlock6[] = {
    {0x02, "Number of Axes"},
    {0x04, "Axes Sequence"},
    {0x06, "Axis Description"},
    {0x08, "Data Set Mapping"},
    {0x0A, "Axis Number"},
    {0x0C, "Axis Type"},
    {0x0E, "Axis Units"},
    {0x10, "Axis Values"},
    {0x20, "Transform Sequence"},
    {0x22, "Transform Description"},
    {0x24, "Number of Axes"},
    {0x26, "Order of Axes"},
    {0x28, "Transformed Axis Units"},
    {0x2A, "Rotation and Scale Matrix"},
    {0x2C, "Translation Matrix"},
};  // NDE Geometry

// N comes from the array's type, so the count follows when rows are added to or taken from a
// block. The lookups trust it as the limit of their loops and as the number of indexes a block
// takes up.
template <std::size_t N>
constexpr std::uint16_t CountOf(const KnownPrivateTag (&)[N]) { return static_cast<std::uint16_t>(N); }

}  // namespace

// A list entry stores the number of a row here, so changing the order changes what existing lists
// mean. The first identifier is contained in the next two, and identifiers are matched as
// contained text: a ComponentStudy value also matches Component. The group keeps them apart,
// 0x0011 against 0x0009, so a new row must not share both its group and such a common beginning
// with another.
const KnownPrivateCreator KnownPrivateCreators[kPrivateCreatorCount] = {
    {0x0011, "astm.org/diconde/iod/Component", kBlock0, CountOf(kBlock0)},
    {0x0009, "astm.org/diconde/iod/ComponentStudy", kBlock1, CountOf(kBlock1)},
    {0x0009, "astm.org/diconde/iod/ComponentSeries", kBlock2, CountOf(kBlock2)},
    {0x0009, "astm.org/diconde/iod/NdeDxDetector", kBlock3, CountOf(kBlock3)},
    {0x0009, "astm.org/diconde/iod/NdeDxCalibrationData", kBlock4, CountOf(kBlock4)},
    {0x0021, "astm.org/diconde/iod/NdeIndication", kBlock5, CountOf(kBlock5)},
    {0x0021, "astm.org/diconde/iod/NDEGeometry", kBlock6, CountOf(kBlock6)},
};

// The name given to a creator element itself, the same for all creators; its group and block tell
// which one is meant.
const char* const kDicondePrivateCreatorLabel = "DICONDE PrivateCreator";

namespace {

// Contained text and not equality, so that a value still matches with the space DICOM adds to
// texts of odd length. Upper and lower case differ, and an empty value matches no creator.
bool Contains(const std::string& value, const char* identifier) {
    return value.find(identifier) != std::string::npos;
}

}  // namespace

// Records that a known creator holds a block. The tag is that of the creator element and the value
// its text: (0009,0010) with the NdeDxDetector identifier appends creator 3 with block 0x10, and
// elements 0x1000 to 0x10FF of group 0x0009 are then looked up in kBlock3. True means that an
// entry was added; a repeat of the same element gives false, so false does not mean that the
// creator is unknown.
bool ReserveKnownPrivateCreator(DicomTagKey tag, const std::string& value,
                                std::vector<KnownPrivateCreatorItem>* list) {
    if (!list) return false;
    // A block already reserved stays with its first holder, whichever creator that is.
    for (const KnownPrivateCreatorItem& item : *list) {
        // An entry holds no group of its own, it is read from the creator's row. Equal block
        // numbers in different groups do not collide: block 0x10 may be held in 0x0009 and in
        // 0x0011 at once.
        if (KnownPrivateCreators[item.creator].group == tag.group && item.block == tag.element)
            return false;
    }
    // DICOM reserves private blocks through the elements 0x10 to 0xFF. The limit also lets the
    // element fit the 8 bits it is stored in below.
    if (tag.element < 0x10 || tag.element > 0xFF) return false;
    for (std::size_t c = 0; c < kPrivateCreatorCount; ++c) {
        const KnownPrivateCreator& creator = KnownPrivateCreators[c];
        if (creator.group == tag.group && Contains(value, creator.identifier)) {
            // Appending keeps the indexes of the earlier entries as they were; inserting or
            // sorting would shift them.
            list->push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(tag.element)});
            return true;
        }
    }
    // The list stays as it was, so the lookups have no private names for the block of an unknown
    // creator.
    return false;
}

// Looks for a creator element that the list holds already. Where ReserveKnownPrivateCreator
// refuses a held block whatever its value, this also requires the value to contain the holder's
// identifier. The position counts list entries from 0 and is not an index for GetKnownTagByIndex;
// it is left unwritten when nothing is found.
bool FindKnownPrivateCreator(DicomTagKey tag, const std::string& value,
                             const std::vector<KnownPrivateCreatorItem>& list, int* position) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const KnownPrivateCreator& creator = KnownPrivateCreators[list[i].creator];
        // The whole element is compared with the block, so 0x1010, a tag inside block 0x10, is not
        // taken for the creator element 0x0010.
        if (creator.group == tag.group && list[i].block == tag.element &&
            Contains(value, creator.identifier)) {
            if (position) *position = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Tries the standard rows first, then the private blocks in list order. With entries for Component
// (20 tags) and ComponentStudy, the index kDicomTagCount is the first creator element, the next 20
// are its tags, and kDicomTagCount + 21 is the second creator element. The value matters only for
// creator elements. Name and index may each be null, and neither is written when the result is
// false.
bool LookupKnownTagName(DicomTagKey tag, const std::string& value,
                        const std::vector<KnownPrivateCreatorItem>& list, const char** name,
                        int* index) {
    // The first row with the key wins: (0020,0011) is named Number Of Series In Study, not Series
    // Number.
    for (std::size_t i = 0; i < kDicomTagCount; ++i) {
        if (DicomTagTable[i].key == tag) {
            if (name) *name = DicomTagTable[i].name;
            if (index) *index = static_cast<int>(i);
            return true;
        }
    }
    // The index of the row under examination. An entry that does not match must move it on by
    // exactly n + 1, or the entries after it get indexes that GetKnownTagByIndex resolves to other
    // tags.
    int p = static_cast<int>(kDicomTagCount);
    for (const KnownPrivateCreatorItem& item : list) {
        const KnownPrivateCreator& creator = KnownPrivateCreators[item.creator];
        const int n = creator.tag_count;
        if (creator.group != tag.group) {
            p += n + 1;
            continue;
        }
        // A creator element whose value does not name the holder is not labelled; the search then
        // goes on with the next entry.
        if (tag.element == item.block && Contains(value, creator.identifier)) {
            if (name) *name = kDicondePrivateCreatorLabel;
            if (index) *index = p;
            return true;
        }
        // Steps over the creator element, so that p is the index of the block's first tag.
        ++p;
        // The high byte selects the block and the low byte the tag. With NdeDxDetector in block
        // 0x10 as the only entry, (0009,1024) matches the 13th row of kBlock3, Horizontal Offset,
        // and gets the index kDicomTagCount + 13.
        if ((tag.element >> 8) == item.block) {
            const std::uint8_t low = static_cast<std::uint8_t>(tag.element & 0xFF);
            // When no row matches, p has still moved on by n, just as in the other branch, so the
            // numbering stays right for the next entry.
            for (int k = 0; k < n; ++k, ++p) {
                if (creator.tags[k].element == low) {
                    if (name) *name = creator.tags[k].name;
                    if (index) *index = p;
                    return true;
                }
            }
        } else {
            p += n;
        }
    }
    return false;
}

// The reverse of LookupKnownTagName for the same list. Counting up from 0 until the result is
// false visits all standard rows and then each reserved block, including rows whose key stands
// twice. A null out only tests whether the index exists.
bool GetKnownTagByIndex(const std::vector<KnownPrivateCreatorItem>& list, int index,
                        KnownDicomTag* out) {
    if (index < 0) return false;
    if (index < static_cast<int>(kDicomTagCount)) {
        if (out) *out = DicomTagTable[index];
        return true;
    }
    // The distance still to go, counted from the creator element of the entry at hand.
    int k = index - static_cast<int>(kDicomTagCount);
    for (const KnownPrivateCreatorItem& item : list) {
        const KnownPrivateCreator& creator = KnownPrivateCreators[item.creator];
        const int n = creator.tag_count;
        if (k == 0) {
            if (out) *out = {DicomTagKey(creator.group, item.block), kDicondePrivateCreatorLabel};
            return true;
        }
        // Takes off the creator element; k now counts from the block's first tag.
        --k;
        if (k < n) {
            if (out) {
                // Joins what the lookup takes apart: block 0x11 and low byte 0x0A give 0x11 * 256
                // + 0x0A = 0x110A.
                const auto element = static_cast<std::uint16_t>(item.block * 256 + creator.tags[k].element);
                *out = {DicomTagKey(creator.group, element), creator.tags[k].name};
            }
            return true;
        }
        // With the creator element taken off above, an entry passed over uses up n + 1, as in
        // LookupKnownTagName. After a first entry with four tags, k = 5 arrives here as 4 and
        // leaves as 0, the creator element of the second entry.
        k -= n;
    }
    // The index lies beyond the last entry's tags, or beyond the standard rows when the list is
    // empty; out is left unwritten.
    return false;
}

}  // namespace ip
