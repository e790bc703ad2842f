// Reading, writing and naming the keys of metadata records: TIFF tags as one
// hexadecimal number, DICOM tags as two, their table and dictionary names.
#pragma once

#include <string>

#include "foundation/known_meta_keys.h"

namespace metainfo {

// The kind words of the grid's first column and the editor's key types.
inline constexpr const char* kAsciiWord = "ASCII";
inline constexpr const char* kDicondeWord = "DICONDE-DR";
inline constexpr const char* kDicomWord = "DICOM";
inline constexpr const char* kTiffWord = "TIFF";

// The leading hexadecimal number of a TIFF key ("0x13b", "13b"); what follows is ignored.
bool ReadTiffKey(const std::string& key, unsigned* tag);
// The two leading hexadecimal numbers of a DICOM key ("0x0010:0x0010", "10:10").
bool ReadDicomKey(const std::string& key, ip::DicomTagKey* tag);

// The forms the readers store and the editor writes: 0x13b and 0x0010:0x0010.
std::string FormatTiffKey(unsigned tag);
std::string FormatDicomKey(ip::DicomTagKey tag);

// The first entry of TiffTextTagTable with the tag, or null.
const ip::KnownTiffTag* FindTiffTagName(unsigned tag);
// That entry's position (0 to 14), or -1.
int FindTiffTagIndex(unsigned tag);

// The name the loaded DICOM data dictionary gives the tag, passed through as
// the library gives it (also its text for tags it lacks).
std::string DictionaryTagName(ip::DicomTagKey tag);

}  // namespace metainfo
