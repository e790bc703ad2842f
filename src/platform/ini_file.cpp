/*
 * Loads INI text into memory and answers typed lookups from it. The constructor runs Parse once,
 * which fills the sections, their keys and the lower-case indexes; later reads use only that data
 * and never go back to the stream. ReadInteger and ReadFloat convert what the virtual ReadString
 * returns, and ReadBool goes through ReadInteger, so overriding ReadString in a derived class
 * changes them too.
 */
#include "platform/ini_file.h"

#include <cstdint>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/ascii_chars.h"
#include "platform/c_locale.h"
#include "platform/ui_locale.h"

namespace platform {
namespace {

std::string Lower(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

// An end beyond the text is cut back to its size, so callers can pass a failed find (npos) to mean
// the rest of the text. begin may equal the size but must not pass it, or substr throws.
std::string Trim(const std::string& s, size_t begin = 0, size_t end = std::string::npos) {
    if (end > s.size()) end = s.size();
    while (begin < end && IsSpace(s[begin])) ++begin;
    while (end > begin && IsSpace(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

}  // namespace

// The vectors keep file order, duplicates included, while the maps hold only the first of each
// name. They store indexes because pointers would dangle when a vector grows.
struct IniFile::Parsed {
    struct Key {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;
        std::unordered_map<std::string, size_t> first_key;  // lower-case name -> index
    };
    std::vector<Section> sections;
    std::unordered_map<std::string, size_t> first_section;  // lower-case name -> index

    // Only the first section of a name is searched: keys under a later section of the same name
    // are listed nowhere but in keys, and are not found here.
    const Key* Find(const std::string& section, const std::string& ident) const {
        auto s = first_section.find(Lower(section));
        if (s == first_section.end()) return nullptr;
        const Section& sec = sections[s->second];
        auto k = sec.first_key.find(Lower(ident));
        return k == sec.first_key.end() ? nullptr : &sec.keys[k->second];
    }
};

IniFile::IniFile(std::string file_name, std::istream& contents) : file_name_(std::move(file_name)) { Parse(contents); }
// Defined here because the unique_ptr needs the complete Parsed type to delete it.
IniFile::~IniFile() = default;

const IniFile::Parsed& IniFile::Contents() const { return *parsed_; }

void IniFile::Parse(std::istream& in) {
    parsed_ = std::make_unique<Parsed>();
    std::string line;
    bool first = true;
    Parsed::Section* current = nullptr;
    while (std::getline(in, line)) {
        // The UTF-8 byte order mark has to go before the tests below, or a first line "[Data]"
        // would not start with '['.
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            const size_t close = t.find(']');
            Parsed::Section section;
            // Without a closing bracket close is npos and the rest of the line is the name:
            // "[Data" gives "Data".
            section.name = Trim(t, 1, close);
            // emplace keeps an existing entry, so the first section wins. The size is the new
            // section's index only until the push_back.
            parsed_->first_section.emplace(Lower(section.name), parsed_->sections.size());
            parsed_->sections.push_back(std::move(section));
            // The push_back may have moved the sections, so the pointer is taken afresh.
            current = &parsed_->sections.back();
            continue;
        }
        const size_t eq = t.find('=');
        if (!current || eq == std::string::npos) continue;  // text outside a section, lines without '='
        // Only the first '=' splits: "a=b=c" is key "a" with value "b=c".
        Parsed::Key key{Trim(t, 0, eq), Trim(t, eq + 1)};
        // The length test leaves a lone quote alone. Blanks inside the quotes survive, as trimming
        // came first.
        if (key.value.size() >= 2 && key.value.front() == '"' && key.value.back() == '"')
            key.value = key.value.substr(1, key.value.size() - 2);
        current->first_key.emplace(Lower(key.name), current->keys.size());
        current->keys.push_back(std::move(key));
    }
}

std::string IniFile::ReadString(const std::string& section, const std::string& ident, const std::string& def) {
    const Parsed::Key* key = Contents().Find(section, ident);
    return key ? key->value : def;
}

int IniFile::ReadInteger(const std::string& section, const std::string& ident, int def) {
    const std::string text = Trim(ReadString(section, ident, std::string()));
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    int base = 10;
    if (pos < text.size() && text[pos] == '$') {
        base = 16;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == '0' && LowerAscii(text[pos + 1]) == 'x') {
        base = 16;
        pos += 2;
    }
    // Catches a missing key, an empty text, a lone sign and a bare prefix such as "$" or "0x".
    if (pos >= text.size()) return def;
    long long magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char c = LowerAscii(text[pos]);
        int digit;
        if (IsDigit(c))
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return def;
        magnitude = magnitude * base + digit;
        // Checked at each digit, so the next multiplication starts from at most 2^32 and cannot
        // overflow, however long the text.
        if (magnitude > 0x100000000LL) return def;
    }
    const long long v = negative ? -magnitude : magnitude;
    // Hexadecimal texts may spell the bit pattern of a negative number ($FFFFFFFF is -1).
    if (base == 16 && !negative && v > std::numeric_limits<int>::max() && v <= 0xFFFFFFFFLL)
        return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(v);
}

bool IniFile::ReadBool(const std::string& section, const std::string& ident, bool def) {
    // Words such as "true" are not integers and give def.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const std::string& section, const std::string& ident, double def) {
    double v;
    return TextToFloat(ReadString(section, ident, std::string()), UiDecimalSeparator(), &v) ? v : def;
}

void IniFile::ReadSections(std::vector<std::string>& strings) {
    strings.clear();
    for (const auto& s : Contents().sections) strings.push_back(s.name);
}

void IniFile::ReadSection(const std::string& section, std::vector<std::string>& strings) {
    strings.clear();
    const Parsed& p = Contents();
    auto s = p.first_section.find(Lower(section));
    // A missing section leaves the list empty, not with its earlier contents.
    if (s == p.first_section.end()) return;
    for (const auto& k : p.sections[s->second].keys) strings.push_back(k.name);
}

bool IniFile::SectionExists(const std::string& section) {
    return Contents().first_section.count(Lower(section)) != 0;
}

bool IniFile::ValueExists(const std::string& section, const std::string& ident) {
    return Contents().Find(section, ident) != nullptr;
}

bool TextToFloat(const std::string& text, char decimal_separator, double* value) {
    std::string c_form;
    if (!ubrix::DecimalToCForm(Trim(text), decimal_separator, &c_form)) return false;
    const double v = ubrix::StrToDoubleC(c_form.c_str(), nullptr);
    // *value is written only on success.
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

}  // namespace platform
