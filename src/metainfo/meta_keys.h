// Reading, writing and naming the keys of metadata records: TIFF tags as one
// hexadecimal number, DICOM tags as two, their table and dictionary names.
#pragma once

#include <string>

#include "foundation/known_meta_keys.h"
#include "foundation/meta_key_text.h"

namespace metainfo {

// The kind words of the grid's first column and the editor's key types.
inline constexpr const char* kAsciiWord = "ASCII";
inline constexpr const char* kDicondeWord = "DICONDE-DR";
inline constexpr const char* kDicomWord = "DICOM";
inline constexpr const char* kTiffWord = "TIFF";

// Keys are read and spelled by the one rule of foundation/meta_key_text.h:
// a TIFF key is one hexadecimal number ("0x13b", "13b"), a DICOM key two
// ("0x0010:0x0010", "10:10"), each the whole key.
using ip::ReadDicomKey;
using ip::ReadTiffKey;
// The forms the readers store and the editor writes: 0x13b and 0x0010:0x0010.
inline std::string FormatTiffKey(unsigned tag) { return ip::TiffKeyText(tag); }
inline std::string FormatDicomKey(ip::DicomTagKey tag) { return ip::DicomKeyText(tag); }

// The first entry of TiffTextTagTable with the tag, or null.
const ip::KnownTiffTag* FindTiffTagName(unsigned tag);
// That entry's position (0 to 14), or -1.
int FindTiffTagIndex(unsigned tag);

// The name the loaded DICOM data dictionary gives the tag, passed through as
// the library gives it (also its text for tags it lacks).
std::string DictionaryTagName(ip::DicomTagKey tag);

}  // namespace metainfo
