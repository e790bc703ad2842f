// The one rule by which the keys of metadata records are read and spelled:
// a TIFF key is one hexadecimal tag number ("0x2bc"), a DICOM key two
// ("0x0008:0x1010"); a plain key is its text. Readers, the record editor and
// the dataset files all spell keys through it, and records are matched by
// what their keys mean, so "0x02BC", "0x2bc" and "2BC" are one key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "foundation/image.h"
#include "foundation/known_meta_keys.h"

namespace ip {

// The whole key, blanks around it and around the colon aside; each number
// with or without "0x" / "0X", in either case, leading zeros allowed. False
// for anything else ("0x2bc junk", "", a number beyond the field's width).
bool ReadTiffKey(std::string_view key, std::uint32_t* tag);
bool ReadDicomKey(std::string_view key, DicomTagKey* tag);

// The one spelling: lower-case digits after "0x", a DICOM number four digits wide.
std::string TiffKeyText(std::uint32_t tag);
std::string DicomKeyText(DicomTagKey tag);

// A record's key as it is to be written: a TIFF or DICOM key that reads in
// the one spelling, any other key as it stands.
std::string KeyText(std::uint8_t key_type, const std::string& key);

// What a record's key means, for matching records: the key type with the
// tag number of a TIFF or DICOM key that reads, else with the key's text.
// The text is a view into the record's key: the record must outlive it.
struct MetaKeyMeaning {
    std::uint8_t key_type = MetaPiece::plain_key;
    bool numbered = false;
    std::uint32_t number = 0;  // a DICOM tag as group << 16 | element
    std::string_view text;     // when not numbered

    auto operator<=>(const MetaKeyMeaning& o) const {
        return std::tie(key_type, numbered, number, text) <=> std::tie(o.key_type, o.numbered, o.number, o.text);
    }
    bool operator==(const MetaKeyMeaning& o) const = default;
};
MetaKeyMeaning MeaningOf(const MetaPiece& record);

}  // namespace ip
