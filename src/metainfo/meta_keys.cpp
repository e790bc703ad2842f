#include "metainfo/meta_keys.h"

#include <dcmtk/dcmdata/dctag.h>

#include "platform/c_locale.h"

namespace metainfo {

bool ReadTiffKey(const std::string& key, unsigned* tag) {
    unsigned value = 0;
    if (ubrix::ScanC(key.c_str(), "%x", &value) != 1) return false;
    if (tag) *tag = value;
    return true;
}

bool ReadDicomKey(const std::string& key, ip::DicomTagKey* tag) {
    unsigned short group = 0, element = 0;
    if (ubrix::ScanC(key.c_str(), "%hx:%hx", &group, &element) != 2) return false;
    if (tag) *tag = ip::DicomTagKey(group, element);
    return true;
}

std::string FormatTiffKey(unsigned tag) { return ubrix::FormatC("%#0lx", static_cast<unsigned long>(tag)); }

std::string FormatDicomKey(ip::DicomTagKey tag) {
    return ubrix::FormatC("%#06hx:%#06hx", static_cast<unsigned short>(tag.group),
                          static_cast<unsigned short>(tag.element));
}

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
    return name ? name : "";
}

}  // namespace metainfo
