// ScanXmlOutline against the library it stands before: on documents made of
// the pieces its rules are about, the depth it finds and the levels it adds
// up are never below those of the library's parse, it finds the element the library finds,
// and the library builds that element alike from the bytes the scan hands on.
#include "image_input/xml_outline.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using image_input::ReadParserText;
using image_input::ScanXmlOutline;
using image_input::XmlLimits;
using image_input::XmlOutline;

constexpr XmlLimits kWide = {100000, 100000, UINT64_MAX};

struct MemoryFile {
    explicit MemoryFile(std::string bytes)
        : data(std::move(bytes)), file(fmemopen(data.data(), data.size(), "rb"), &std::fclose) {}
    std::string data;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file;
};

XmlOutline Scan(const std::string& document, XmlLimits limits = kWide) {
    MemoryFile f(document);
    return ScanXmlOutline(f.file.get(), "R", "C", limits);
}

// Element levels of the tree the library built; a node is linked even when
// its parse failed, so this is how deep the parse went.
unsigned Depth(const TiXmlNode* node) {
    unsigned deepest = 0;
    for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling()) {
        if (c->Type() == TiXmlNode::TINYXML_ELEMENT) deepest = std::max(deepest, 1 + Depth(c));
    }
    return deepest;
}

// The levels of the nodes the library made at a '<' (all but plain text),
// added up: what its walks up to the document grow with.
std::uint64_t Levels(const TiXmlNode* node, std::uint64_t level = 1) {
    std::uint64_t total = 0;
    for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling()) {
        const TiXmlText* text = c->ToText();
        if (!text || text->CDATA()) total += level;
        total += Levels(c, level + 1);
    }
    return total;
}

// The element as the library would write it, to compare two parses.
std::string Printed(const TiXmlElement* element) {
    if (!element) return "(none)";
    TiXmlPrinter printer;
    element->Accept(&printer);
    return printer.Str();
}

// The library's parse of the whole file, as its LoadFile would make it. Its
// LoadFile leaves the bytes after a NUL in its buffer, and a step over a
// UTF-8 sequence just before the NUL or the end reads on into them (or
// past the buffer); the text ReadParserText makes ends in NULs instead, so
// that parse stops there. Without either both are the same.
struct LibraryView {
    unsigned depth;
    std::uint64_t levels;
    std::string root;
    bool has_child;
};
LibraryView Library(const std::string& document) {
    MemoryFile f(document);
    const std::string text = ReadParserText(f.file.get(), UINT64_MAX);
    TiXmlDocument d;
    d.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const std::size_t tail = document.size() < 3 ? 0 : document.size() - 3;
    if (document.find('\0') == std::string::npos &&
        std::none_of(document.begin() + tail, document.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xC0; })) {
        TiXmlDocument loaded;
        loaded.LoadFile(f.file.get(), TIXML_DEFAULT_ENCODING);
        TiXmlPrinter a, b;
        d.Accept(&a);
        loaded.Accept(&b);
        EXPECT_EQ(a.Str(), b.Str());
    }
    const TiXmlElement* root = d.FirstChildElement("R");
    return {Depth(&d), Levels(&d), Printed(root), root && root->FirstChildElement("C")};
}

// Parses what the scan hands on and checks it against the library's view of
// the whole file.
void ExpectAgreement(const std::string& document) {
    const XmlOutline o = Scan(document);
    const LibraryView whole = Library(document);
    ASSERT_FALSE(o.beyond_limits);
    if (!o.root_found) {
        EXPECT_GE(o.deepest, whole.depth);
        EXPECT_GE(o.levels_total, whole.levels);
        EXPECT_EQ(whole.root, "(none)");
        return;
    }
    MemoryFile f(document);
    const std::string text = ReadParserText(f.file.get(), o.parse_bytes);
    TiXmlDocument part;
    part.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    EXPECT_GE(o.deepest, Depth(&part));
    EXPECT_GE(o.levels_total, Levels(&part));
    EXPECT_EQ(Printed(part.FirstChildElement("R")), whole.root);
    if (whole.has_child) {
        EXPECT_TRUE(o.child_found);
    }
}

std::string Escaped(const std::string& s) {
    std::string e;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127) {
            e.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            e += hex;
        }
    }
    return e;
}

// Each case: the document and the depth the library reaches in it.
TEST(XmlOutline, MarkupTheLibrarySkipsIsNotCounted) {
    struct Case {
        const char* name;
        std::string document;
        unsigned depth;
    };
    const std::string utf8 = "<?xml version=\"1.0\"?>";
    const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const std::vector<Case> cases = {
        {"plain", "<R><a><b/></a><a/></R>", 3},
        {"comment", "<R><!-- <a><a> --></R>", 1},
        {"comment closed by its own opening", "<R><!--><a>--></R>", 1},
        {"CDATA", "<R><![CDATA[<a><a>]]></R>", 1},
        {"processing instruction ends at its first '>'", "<R><?pi <a> ?><a></a></R>", 2},
        {"doctype ends at its first '>'", "<!DOCTYPE R [<!ELEMENT R ANY>]><R/>", 0},
        {"quoted attribute values", "<R x=\"<a>\" y='<a/>'><a q=\">\"/></R>", 2},
        {"unquoted attribute value ends at '/'", "<R x=1/><a/>", 1},
        {"end tag with blanks", "<R><a></a  ><a/></R>", 2},
        {"character reference spanning markup", "<R>&#x<a><a>x1;<b/></R>", 2},
        {"decimal reference spanning markup", "<R>&#<a>#12;</R>", 1},
        {"UTF-8 step over '<' after a lead byte", utf8 + "<R>\xE0<a><a/></R>", 2},
        {"no step in a legacy encoding", latin + "<R>\xE0<a><a/></a></R>", 3},
        {"UTF-8 step in an attribute value", utf8 + "<R x=\"\xF0\"/>\"><a/></R>", 2},
        {"byte order mark chooses UTF-8", "\xEF\xBB\xBF<R>\xC3<a/></R>", 1},
        {"CR LF read as LF", "\xEF\xBB\xBF<R>\xE0\r\n<a/></R>", 1},
        {"declaration inside", "<R><?xml version=\"<a>\"?><a/></R>", 2},
        {"text at the top ends the parse", "<R/>text<a><a/></a>", 1},
        {"NUL ends the text", std::string("<R><a/>\0<a><a/></a></R>", 23), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Library(c.document).depth, c.depth);
        EXPECT_EQ(Scan(c.document).deepest, c.depth);
        ExpectAgreement(c.document);
    }
}

// Documents strung together from the pieces the rules are about, at random
// (a fixed seed): the scan never counts fewer levels than the parse reaches.
TEST(XmlOutline, NeverShallowerThanTheLibraryOnRandomPieces) {
    const std::vector<std::string> pieces = {
        "<R>", "</R>", "<C>", "</C>", "<a>", "</a>", "<a/>", "<b x='1' y=\"2\">", "</b>", "<", ">", "/>", "</",
        "<!--", "-->", "<![CDATA[", "]]>", "<!DOCTYPE", "<?pi", "?>", "<?xml version='1.0'?>",
        "<?xml encoding='latin1'?>", "<?XML ", " encoding=\"utf-8\"", "\"", "'", "=", "&#x", "&#", ";", "&amp;",
        "&", "1", "x", "#", "\xC3", "\xE0", "\xF0", "\xEF\xBB\xBF", "\xEF", "\xBB", "\r", "\n", " ", "\t",
        std::string(1, '\0'), "text", "_", "-",
    };
    std::mt19937 random(70);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1), length(1, 40);
    for (int n = 0; n < 20000; ++n) {
        std::string document = random() % 4 ? "<R>" : "";
        for (std::size_t i = length(random); i > 0; --i) document += pieces[piece(random)];
        SCOPED_TRACE(Escaped(document));
        ExpectAgreement(document);
        if (HasFatalFailure() || HasFailure()) return;
    }
}

TEST(XmlOutline, StopsAtTheLimitsAndAtTheEndOfTheElement) {
    const auto nested = [](unsigned levels, const std::string& inside = "") {
        std::string s;
        for (unsigned i = 0; i < levels; ++i) s += "<a>";
        s += inside;
        for (unsigned i = 0; i < levels; ++i) s += "</a>";
        return s;
    };
    const XmlLimits limits = {10, 3, 100};
    // Levels in total at most 15: R and four levels in it (1 + 2 + 3 + 4 + 5).
    const XmlLimits budget = {10, 3, 15};
    struct Case {
        const char* name;
        std::string document;
        XmlLimits limits;
        bool beyond;
    };
    const Case cases[] = {
        {"10 levels", "<R>" + nested(9) + "</R>", limits, false},
        {"11 levels", "<R>" + nested(10) + "</R>", limits, true},
        {"11 levels outside the element", nested(11), limits, true},
        {"3 attributes", "<R><a x='' y='' z=''/></R>", limits, false},
        {"4 attributes", "<R><a x='' y='' z='' w=''/></R>", limits, true},
        {"levels in total at the budget", "<R>" + nested(4) + "</R>", budget, false},
        {"a node at the top takes them beyond", "<?pi?><R>" + nested(4) + "</R>", budget, true},
        {"a declaration counts", "<?xml version='1.0'?><R>" + nested(4) + "</R>", budget, true},
        {"a comment counts at its level", "<R>" + nested(3, "<!---->") + "</R>", budget, false},
        {"and a second one beyond", "<R>" + nested(3, "<!----><![CDATA[]]>") + "</R>", budget, true},
        {"text is no such node", "<R>" + nested(4, "text &amp; more") + "</R>", budget, false},
        {"what follows the element is not parsed", "<R>" + nested(4) + "</R><!---->", budget, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Scan(c.document, c.limits).beyond_limits, c.beyond);
    }
    // The scan stops at the node that takes the total beyond, however much
    // follows it: the sixth node, of level 6.
    std::string many;
    for (int i = 0; i < 100000; ++i) many += "<!>";
    const XmlOutline stopped = Scan("<R>" + nested(4, many) + "</R>", budget);
    EXPECT_TRUE(stopped.beyond_limits);
    EXPECT_EQ(stopped.nodes, 6u);
    EXPECT_EQ(stopped.levels_total, 21u);
    // What follows the element is never parsed, so its nesting does not count.
    const std::string element = "<!-- -->\r\n<R a='1'>\r\n<C>2</C></R>";
    const XmlOutline o = Scan(element + nested(100), limits);
    EXPECT_FALSE(o.beyond_limits);
    EXPECT_TRUE(o.root_found);
    EXPECT_TRUE(o.child_found);
    EXPECT_EQ(o.parse_bytes, element.size());
    // Chunks of the read end anywhere: inside CR LF, a UTF-8 step, a tag.
    // In UTF-8 "\xE0\n<" and "\xF0<b>" are one character each: only C is
    // an element in R.
    for (std::size_t filler = 65500; filler < 65540; ++filler) {
        SCOPED_TRACE(filler);
        const std::string part = "<?xml version='1.0'?>\r\n<R><!--" + std::string(filler, '-') +
                                 "- -->\r\n\xE0\r\n<a>\r\n<C>\r\r\n</C>\xF0<b>\r</R>";
        const XmlOutline cut = Scan(part + "\r\n<R/>");
        EXPECT_EQ(cut.deepest, 2u);
        EXPECT_TRUE(cut.child_found);
        EXPECT_EQ(cut.parse_bytes, part.size());
        if (filler % 16 == 0) ExpectAgreement(part + "\r\n<R/>");
    }
    EXPECT_FALSE(Scan("<R><a><C/></a></R>").child_found);
    EXPECT_FALSE(Scan("<a><R><C/></R></a>").root_found);
}

// The parser's text made byte by byte: the library's line ends, cut at a
// NUL or after `bytes` raw bytes, then the NULs ReadParserText pads with.
std::string ParserTextByByte(const std::string& raw, std::uint64_t bytes) {
    std::string text;
    for (std::size_t i = 0; i < raw.size() && i < bytes && raw[i] != '\0'; ++i) {
        if (raw[i] == '\n' && i > 0 && raw[i - 1] == '\r') continue;
        text.push_back(raw[i] == '\r' ? '\n' : raw[i]);
    }
    return text + std::string(8, '\0');
}

// Line ends and NULs on either side of the reads' chunks (64 KiB), and a
// byte count that cuts a CR LF in two.
TEST(XmlOutline, ParserTextMatchesTheByteByByteText) {
    const std::string tails[] = {"\r\n<a/>", "\r\r\n\n\r", "\r", std::string("x\r\0\r\n", 5), "\n\r\n\r\r"};
    for (const std::size_t filler : {std::size_t(0), std::size_t(65533), std::size_t(65534), std::size_t(65535),
                                     std::size_t(65536), std::size_t(131071), std::size_t(131072)}) {
        for (const std::string& tail : tails) {
            const std::string raw = std::string(filler, 'x') + tail + "<R/>";
            for (const std::uint64_t bytes : {std::uint64_t(UINT64_MAX), std::uint64_t(filler + 1),
                                              std::uint64_t(filler + 2), std::uint64_t(raw.size())}) {
                SCOPED_TRACE(std::to_string(filler) + " " + Escaped(tail) + " " + std::to_string(bytes));
                MemoryFile f(raw);
                EXPECT_EQ(ReadParserText(f.file.get(), bytes), ParserTextByByte(raw, bytes));
            }
        }
    }
}

}  // namespace
