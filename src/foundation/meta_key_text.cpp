/*
 * Turns metadata key text into tag numbers and back. Both key readers move one position through
 * the text, skipping blanks around the numbers, and succeed only if it stops exactly at the end.
 * They write their output only on success, so spelling and matching can fall back to the raw text
 * when a key does not read.
 */
#include "foundation/meta_key_text.h"

#include "platform/c_locale.h"

namespace ip {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One hexadecimal number at pos, of at most max_digits significant digits.
bool ReadNumber(std::string_view text, std::size_t& pos, int max_digits, std::uint32_t* value) {
    // The prefix is dropped only when a hex digit follows it; in "0x" alone the 0 is read as the
    // number and the leftover x makes the caller fail.
    if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
        pos + 2 < text.size() && HexValue(text[pos + 2]) >= 0)
        pos += 2;
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] == '0') ++pos;
    std::uint32_t v = 0;
    int digits = 0;
    for (int d; pos < text.size() && (d = HexValue(text[pos])) >= 0; ++pos) {
        // Leading zeros were skipped uncounted, so "0x000002bc" has three digits. The callers'
        // limits of 8 and 4 keep the shift from losing bits.
        if (++digits > max_digits) return false;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    // start lies before the zeros, so "0" reads as 0 while a missing number fails.
    if (pos == start) return false;
    *value = v;
    return true;
}

}  // namespace

bool ReadTiffKey(std::string_view key, std::uint32_t* tag) {
    std::size_t pos = 0;
    std::uint32_t v = 0;
    SkipBlanks(key, pos);
    if (!ReadNumber(key, pos, 8, &v)) return false;
    SkipBlanks(key, pos);
    if (pos != key.size()) return false;
    if (tag) *tag = v;
    return true;
}

bool ReadDicomKey(std::string_view key, DicomTagKey* tag) {
    std::size_t pos = 0;
    std::uint32_t group = 0, element = 0;
    SkipBlanks(key, pos);
    if (!ReadNumber(key, pos, 4, &group)) return false;
    SkipBlanks(key, pos);
    if (pos >= key.size() || key[pos] != ':') return false;
    ++pos;
    SkipBlanks(key, pos);
    if (!ReadNumber(key, pos, 4, &element)) return false;
    SkipBlanks(key, pos);
    if (pos != key.size()) return false;
    // Four digits at most were accepted per number, so the narrowing loses nothing.
    if (tag) *tag = DicomTagKey(static_cast<std::uint16_t>(group), static_cast<std::uint16_t>(element));
    return true;
}

std::string TiffKeyText(std::uint32_t tag) { return ubrix::FormatC("0x%lx", static_cast<unsigned long>(tag)); }

std::string DicomKeyText(DicomTagKey tag) {
    return ubrix::FormatC("0x%04x:0x%04x", static_cast<unsigned>(tag.group), static_cast<unsigned>(tag.element));
}

std::string KeyText(std::uint8_t key_type, const std::string& key) {
    if (key_type == MetaPiece::tiff_tag) {
        std::uint32_t tag = 0;
        if (ReadTiffKey(key, &tag)) return TiffKeyText(tag);
    } else if (key_type == MetaPiece::dicom_tag) {
        DicomTagKey tag;
        if (ReadDicomKey(key, &tag)) return DicomKeyText(tag);
    }
    return key;
}

MetaKeyMeaning MeaningOf(const MetaPiece& record) {
    MetaKeyMeaning m;
    m.key_type = record.key_type;
    if (record.key_type == MetaPiece::tiff_tag) {
        m.numbered = ReadTiffKey(record.key, &m.number);
    } else if (record.key_type == MetaPiece::dicom_tag) {
        DicomTagKey tag;
        m.numbered = ReadDicomKey(record.key, &tag);
        // Widened before the shift because a 16-bit group would promote to signed int;
        // 0x0008:0x1010 gives 0x00081010.
        if (m.numbered) m.number = std::uint32_t(tag.group) << 16 | tag.element;
    }
    // Plain keys come here too. A numbered key leaves text empty, so its spelling cannot affect a
    // comparison.
    if (!m.numbered) {
        m.number = 0;
        m.text = record.key;
    }
    return m;
}

}  // namespace ip
