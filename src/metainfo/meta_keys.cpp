/*
 * Looks up TIFF tags by a linear scan of a table and DICOM tags in the library's data dictionary.
 */
#include "metainfo/meta_keys.h"

#include <dcmtk/dcmdata/dctag.h>

namespace metainfo {

const ip::KnownTiffTag* FindTiffTagName(unsigned tag) {
    const int i = FindTiffTagIndex(tag);
    return i < 0 ? nullptr : &ip::TiffTextTagTable[i];
}

int FindTiffTagIndex(unsigned tag) {
    for (std::size_t i = 0; i < ip::kTiffTextTagCount; ++i)
        if (ip::TiffTextTagTable[i].tag == tag) return static_cast<int>(i);
    return -1;
}

std::string DictionaryTagName(ip::DicomTagKey tag) {
    DcmTag dcm(tag.group, tag.element);
    const char* name = dcm.getTagName();
    // Copied into the returned string before dcm, which owns the name, is destroyed.
    return name ? name : "";
}

}  // namespace metainfo
