#include "image_input/xml_outline.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

#include "foundation/exceptions.h"

namespace image_input {
namespace {

// Appends raw bytes to `text` as the library's LoadFile hands them to its
// parser: CR LF and a lone CR read as LF, and the text ends at the first
// NUL. False once a NUL was met. `after_cr` carries a CR at the end of one
// read over to the next; `dropped` is told of each LF of a CR LF left out.
template <class Text, class Dropped>
bool AppendAsParsed(const unsigned char* p, const unsigned char* end, bool& after_cr, Text& text, Dropped dropped) {
    bool ended = false;
    if (const void* nul = std::memchr(p, 0, std::size_t(end - p))) {
        end = static_cast<const unsigned char*>(nul);
        ended = true;
    }
    while (p != end) {
        if (after_cr && *p == '\n') {
            dropped();
            ++p;
        }
        after_cr = false;
        const void* cr = std::memchr(p, '\r', std::size_t(end - p));
        const unsigned char* run_end = cr ? static_cast<const unsigned char*>(cr) : end;
        text.insert(text.end(), p, run_end);
        p = run_end;
        if (p != end) {
            text.push_back('\n');
            after_cr = true;
            ++p;
        }
    }
    return !ended;
}

// The parser's text, read in large chunks; a few bytes of look-ahead, as the
// parser's prefix tests need, and Peek gives 0 from the text's end on.
class ParserText {
public:
    explicit ParserText(std::FILE* file) : file_(file), raw_(kChunk) {
        if (std::fseek(file_, 0, SEEK_SET) != 0) throw ubrix::io_error(ubrix::io_error_message);
        text_.reserve(kChunk + kLookahead);
    }

    static constexpr std::size_t kLookahead = 16;

    unsigned char Peek(std::size_t ahead = 0) {
        if (at_ + ahead >= text_.size() && !Fill(ahead)) return 0;
        return text_[at_ + ahead];
    }
    void Advance(std::size_t n = 1) {
        if (at_ + n > text_.size()) Fill(n - 1);
        at_ = std::min(at_ + n, text_.size());  // a step across the text's end stays at its end
    }
    // Raw bytes of the file behind the bytes advanced over.
    std::uint64_t RawConsumed() const {
        std::uint64_t pairs = 0;
        for (const std::size_t i : pairs_) pairs += i < at_;
        return text_start_ + at_ + pairs;
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;

    // Makes the byte `ahead` places on available; false at the text's end.
    bool Fill(std::size_t ahead) {
        while (at_ + ahead >= text_.size()) {
            if (ended_) return false;
            if (at_ > 0) Compact();
            const std::size_t got = std::fread(raw_.data(), 1, raw_.size(), file_);
            if (got < raw_.size() && std::ferror(file_)) throw ubrix::io_error(ubrix::io_error_message);
            const auto dropped = [this] {
                // The LF that stands for CR LF took two bytes.
                if (text_.empty()) ++text_start_;  // advanced over already
                else pairs_.push_back(text_.size() - 1);
            };
            if (got == 0 || !AppendAsParsed(raw_.data(), raw_.data() + got, after_cr_, text_, dropped)) ended_ = true;
        }
        return true;
    }
    // Drops what was advanced over.
    void Compact() {
        text_start_ = RawConsumed();
        text_.erase(text_.begin(), text_.begin() + std::ptrdiff_t(at_));
        std::size_t kept = 0;
        for (const std::size_t i : pairs_)
            if (i >= at_) pairs_[kept++] = i - at_;
        pairs_.resize(kept);
        at_ = 0;
    }

    std::FILE* file_;
    std::vector<unsigned char> raw_;
    std::vector<unsigned char> text_;
    std::vector<std::size_t> pairs_;  // indexes in text_ of LFs read from CR LF
    std::size_t at_ = 0;
    std::uint64_t text_start_ = 0;  // raw offset of text_[0]
    bool after_cr_ = false, ended_ = false;
};

enum class Encoding { Unknown, Utf8, Legacy };

// The parser's character classes, through the same C library calls (and so
// in the same locale), tabled once a scan: bytes from 127 up count as
// letters.
class CharacterClasses {
public:
    CharacterClasses() {
        for (int c = 0; c < 256; ++c) {
            unsigned char k = 0;
            if (std::isspace(c) || c == '\n' || c == '\r') k |= kBlank;
            if ((c < 127 ? std::isalpha(c) != 0 : true) || c == '_') k |= kNameStart;
            if ((c < 127 ? std::isalnum(c) != 0 : true) || c == '_' || c == '-' || c == '.' || c == ':') k |= kName;
            table_[c] = k;
        }
    }
    bool Blank(unsigned char c) const { return table_[c] & kBlank; }
    bool NameStart(unsigned char c) const { return table_[c] & kNameStart; }
    bool NameChar(unsigned char c) const { return table_[c] & kName; }

private:
    static constexpr unsigned char kBlank = 1, kNameStart = 2, kName = 4;
    unsigned char table_[256];
};

bool SameIgnoringCase(unsigned char a, char b) {
    return std::tolower(a) == std::tolower(static_cast<unsigned char>(b));
}

// Bytes the parser steps over at once in UTF-8 text from a lead byte.
unsigned Utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
const char kEntityChars[] = {'&', '<', '>', '"', '\''};

// Follows the parser's success path. Where the parser stops (a malformed
// spot), what the scan does afterwards cannot matter to the parse; it only
// has to go on and end.
class Scanner {
public:
    Scanner(std::FILE* file, std::string_view root, std::string_view child, XmlLimits limits)
        : text_(file), root_(root), child_(child), limits_(limits) {}

    XmlOutline Run() {
        if (Peek() == 0xEF && Peek(1) == 0xBB && Peek(2) == 0xBF) encoding_ = Encoding::Utf8;
        while (!done_) {
            SkipBlanks();
            const unsigned char c = Peek();
            if (c == 0) break;
            if (depth_ == 0) {
                if (c != '<') break;  // the parser takes nothing but markup at the top
                Node();
            } else if (c != '<') {
                Text();
            } else if (Peek(1) == '/') {
                EndTag();
            } else {
                Node();
            }
        }
        if (!outline_.parse_bytes) outline_.parse_bytes = UINT64_MAX;
        return outline_;
    }

private:
    unsigned char Peek(std::size_t ahead = 0) { return text_.Peek(ahead); }
    void Advance(std::size_t n = 1) { text_.Advance(n); }

    bool Prefix(const char* s, bool ignore_case = false) {
        for (std::size_t i = 0; s[i]; ++i) {
            const unsigned char c = Peek(i);
            if (c == 0) return false;
            if (ignore_case ? !SameIgnoringCase(c, s[i]) : c != static_cast<unsigned char>(s[i])) return false;
        }
        return true;
    }

    void SkipBlanks() {
        for (;;) {
            const unsigned char c = Peek();
            if (encoding_ == Encoding::Utf8 && c == 0xEF &&
                ((Peek(1) == 0xBB && Peek(2) == 0xBF) || (Peek(1) == 0xBF && (Peek(2) == 0xBE || Peek(2) == 0xBF)))) {
                Advance(3);  // byte order marks and two non-characters count as blanks
            } else if (c != 0 && classes_.Blank(c)) {
                Advance();
            } else {
                return;
            }
        }
    }

    // Past `opening` bytes, then past the next `end`.
    void Skip(std::size_t opening, const char* end) {
        Advance(opening);
        SkipPast(end);
    }
    void SkipPast(const char* end) {
        while (Peek() != 0 && !Prefix(end)) Advance();
        if (Peek() != 0) Advance(std::strlen(end));
    }

    // One character of text or of a quoted attribute value; its byte (or the
    // low byte an entity stands for) joins `decoded` when given.
    void Character(std::string* decoded) {
        const unsigned char c = Peek();
        const unsigned length = encoding_ == Encoding::Utf8 ? Utf8Length(c) : 1;
        if (length == 1 && c == '&') return Entity(decoded);
        if (decoded) decoded->push_back(static_cast<char>(c));
        Advance(length);  // a step across the text's end stays at its end
    }

    void Entity(std::string* decoded) {
        if (Peek(1) == '#' && Peek(2) != 0) {
            // A character reference: the parser goes on after the next ';'
            // (or stops, when what comes before it is not all digits).
            const bool hex = Peek(2) == 'x';
            Advance(hex ? 3 : 2);
            unsigned long value = 0;
            for (unsigned char c; (c = Peek()) != 0 && c != ';'; Advance()) {
                if (c == (hex ? 'x' : '#')) value = 0;
                else if (std::isdigit(c)) value = value * (hex ? 16 : 10) + (c - '0');
                else if (hex && std::isxdigit(c)) value = value * 16 + (std::tolower(c) - 'a' + 10);
            }
            Advance();
            if (decoded) decoded->push_back(static_cast<char>(value));
            return;
        }
        for (std::size_t i = 0; i < std::size(kEntities); ++i) {
            if (Prefix(kEntities[i])) {
                if (decoded) decoded->push_back(kEntityChars[i]);
                return Advance(std::strlen(kEntities[i]));
            }
        }
        if (decoded) decoded->push_back('&');
        Advance();
    }

    // Text between markup: blanks one byte each, everything else as a
    // character, up to the next '<'.
    void Text() {
        for (unsigned char c; (c = Peek()) != 0 && c != '<';) {
            if (classes_.Blank(c)) Advance();
            else Character(nullptr);
        }
    }

    // The name an element or attribute starts with; false when none does.
    bool Name(std::string* name) {
        if (!classes_.NameStart(Peek())) return false;
        for (unsigned char c; (c = Peek()) != 0 && classes_.NameChar(c); Advance()) {
            if (name && name->size() <= kLongestName) name->push_back(static_cast<char>(c));
        }
        return true;
    }

    void Attribute(std::string* value) {
        if (!Name(nullptr)) return Advance();  // the parser stops here
        SkipBlanks();
        if (Peek() != '=') return;
        Advance();
        SkipBlanks();
        const unsigned char quote = Peek();
        if (quote == '"' || quote == '\'') {
            Advance();
            while (Peek() != 0 && Peek() != quote) Character(value);
            if (Peek() != 0) Advance();
        } else {
            for (unsigned char c; (c = Peek()) != 0 && !classes_.Blank(c) && c != '/' && c != '>'; Advance()) {
                if (value) value->push_back(static_cast<char>(c));
            }
        }
    }

    // "<?xml ...>": version, encoding and standalone are read as
    // attributes, anything else up to a blank or '>'.
    void Declaration() {
        Advance(5);
        std::string encoding;
        bool named = false;
        for (;;) {
            if (Peek() == '>') {
                Advance();
                break;
            }
            SkipBlanks();
            if (Peek() == 0) break;
            if (Prefix("version", true) || Prefix("standalone", true)) {
                Attribute(nullptr);
            } else if (Prefix("encoding", true)) {
                encoding.clear();
                named = true;
                Attribute(&encoding);
            } else {
                for (unsigned char c; (c = Peek()) != 0 && c != '>' && !classes_.Blank(c);) Advance();
            }
        }
        if (depth_ != 0 || encoding_ != Encoding::Unknown) return;
        // The first declaration at the top decides how the rest is read.
        const std::string given = named ? encoding.c_str() : "";
        auto starts = [&](const char* s) {
            const std::size_t n = std::strlen(s);
            if (given.size() < n) return false;
            for (std::size_t i = 0; i < n; ++i)
                if (!SameIgnoringCase(static_cast<unsigned char>(given[i]), s[i])) return false;
            return true;
        };
        encoding_ = given.empty() || starts("UTF-8") || starts("UTF8") ? Encoding::Utf8 : Encoding::Legacy;
    }

    void Element() {
        Advance();  // '<'
        SkipBlanks();
        std::string name;
        Name(&name);
        const std::uint32_t level = depth_ + 1;
        if (level > outline_.deepest) outline_.deepest = level;
        if (level > limits_.depth) return Refuse();
        const bool root = depth_ == 0 && !outline_.root_found && name == root_;
        if (root) outline_.root_found = true;
        if (in_root_ && depth_ == 1 && name == child_) outline_.child_found = true;
        std::uint32_t attributes = 0;
        for (;;) {
            SkipBlanks();
            const unsigned char c = Peek();
            if (c == 0) return;
            if (c == '/') {
                Advance();
                if (Peek() != '>') continue;  // the parser stops here
                Advance();
                if (root) Close();
                return;
            }
            if (c == '>') {
                Advance();
                ++depth_;
                if (root) in_root_ = true;
                return;
            }
            if (++attributes > limits_.attributes) return Refuse();
            ++outline_.attributes;
            Attribute(nullptr);
        }
    }

    void EndTag() {
        SkipPast(">");
        --depth_;
        if (depth_ == 0 && in_root_) Close();
    }

    // At a '<' where the parser makes a node of what follows.
    void Node() {
        ++outline_.nodes;
        outline_.levels_total += depth_ + 1;
        if (outline_.levels_total > limits_.levels_total) return Refuse();
        const unsigned char next = Peek(1);
        if (next == '?' && Prefix("<?xml", true)) Declaration();
        else if (next == '!' && Prefix("<!--")) Skip(4, "-->");
        else if (next == '!' && Prefix("<![CDATA[")) Skip(9, "]]>");
        else if (next == '!' || !classes_.NameStart(next)) SkipPast(">");
        else Element();
    }

    void Close() {
        outline_.parse_bytes = text_.RawConsumed();
        done_ = true;
    }
    void Refuse() {
        outline_.beyond_limits = true;
        done_ = true;
    }

    static constexpr std::size_t kLongestName = 64;  // longer names are told apart by their length alone

    ParserText text_;
    CharacterClasses classes_;
    std::string root_, child_;
    XmlLimits limits_;
    Encoding encoding_ = Encoding::Unknown;
    std::uint32_t depth_ = 0;
    bool in_root_ = false;
    bool done_ = false;
    XmlOutline outline_;
};

}  // namespace

XmlOutline ScanXmlOutline(std::FILE* file, std::string_view root, std::string_view child, XmlLimits limits) {
    const XmlOutline outline = Scanner(file, root, child, limits).Run();
    if (XmlOutlineHookForTesting) XmlOutlineHookForTesting(outline);
    return outline;
}

std::string ReadParserText(std::FILE* file, std::uint64_t bytes) {
    if (std::fseek(file, 0, SEEK_SET) != 0) throw ubrix::io_error(ubrix::io_error_message);
    std::string text;
    std::vector<unsigned char> raw(64 * 1024);
    bool after_cr = false;
    while (bytes > 0) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(bytes, raw.size()));
        const std::size_t got = std::fread(raw.data(), 1, want, file);
        if (got < want && std::ferror(file)) throw ubrix::io_error(ubrix::io_error_message);
        bytes -= got;
        if (!AppendAsParsed(raw.data(), raw.data() + got, after_cr, text, [] {}) || got < want) break;
    }
    text.append(8, '\0');
    return text;
}

}  // namespace image_input
