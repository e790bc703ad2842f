// The fixed tables that name metadata keys: the TIFF tags carried as text
// records, the DICONDE names of DICOM attributes and the DICONDE private blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ip {

// A DICOM tag as (group, element). Kept as a plain struct so the foundation
// does not depend on the DICOM library; readers convert at their edge.
struct DicomTagKey {
    constexpr DicomTagKey() = default;
    constexpr DicomTagKey(std::uint16_t g, std::uint16_t e) : group(g), element(e) {}
    std::uint16_t group = 0;
    std::uint16_t element = 0;
    constexpr bool operator==(const DicomTagKey&) const = default;
};

struct KnownTiffTag {
    std::uint32_t tag;   // TIFF tag number
    const char* name;    // display name
    std::uint32_t type;  // TIFF 6.0 field type: 2 ASCII, 4 LONG, 7 UNDEFINED
};

struct KnownDicomTag {
    DicomTagKey key;
    const char* name;
};

struct KnownPrivateTag {
    std::uint8_t element;  // low byte of the element inside a private block
    const char* name;
};

struct KnownPrivateCreator {
    std::uint16_t group;  // odd
    const char* identifier;
    const KnownPrivateTag* tags;
    std::uint16_t tag_count;
};

// One reserved private block in one set of metadata records.
struct KnownPrivateCreatorItem {
    std::uint8_t creator;  // index into KnownPrivateCreators
    std::uint8_t block;    // bb of the creator element (gggg,00bb), 0x10..0xFF
};

inline constexpr std::size_t kTiffTextTagCount = 15;
inline constexpr std::size_t kDicomTagCount = 153;
inline constexpr std::size_t kPrivateCreatorCount = 7;

inline constexpr std::uint32_t kTiffTypeAscii = 2;
inline constexpr std::uint32_t kTiffTypeLong = 4;
inline constexpr std::uint32_t kTiffTypeUndefined = 7;

// The index is the row's position; the record editor lists the names in this order.
extern const KnownTiffTag TiffTextTagTable[kTiffTextTagCount];
extern const KnownDicomTag DicomTagTable[kDicomTagCount];
extern const KnownPrivateCreator KnownPrivateCreators[kPrivateCreatorCount];

// Display name of every private-creator element.
extern const char* const kDicondePrivateCreatorLabel;

// DICONDE private-block naming over one set of metadata records. The list is
// the caller's reservation list; these functions only append to it.
bool ReserveKnownPrivateCreator(DicomTagKey tag, const std::string& value,
                                std::vector<KnownPrivateCreatorItem>* list);
bool FindKnownPrivateCreator(DicomTagKey tag, const std::string& value,
                             const std::vector<KnownPrivateCreatorItem>& list, int* position);
bool LookupKnownTagName(DicomTagKey tag, const std::string& value,
                        const std::vector<KnownPrivateCreatorItem>& list, const char** name,
                        int* index);
bool GetKnownTagByIndex(const std::vector<KnownPrivateCreatorItem>& list, int index,
                        KnownDicomTag* out);

}  // namespace ip
