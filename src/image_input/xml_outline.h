// What TinyXML's parse of a document would build, found by one linear scan
// in constant memory before the library parses: how deep the parse would
// recurse, and where the element a reader looks for is and ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace image_input {

// The library's parser recurses once per element level (about 230 bytes of
// stack each), looks up every attribute of a tag among those before it (a
// cost that grows with their square) and, for every node it makes at a '<'
// (elements, comments, CDATA sections, declarations and other "<!" / "<?"
// nodes), walks from the node up to the document four or five times: a cost
// that grows with the node's level. Text nodes
// are walked before they are linked, from themselves alone. A document
// beyond these limits is no image description; the scan stops at the first
// element past the depth or attribute limit, and at the first node that
// takes the levels of all those nodes, added up, past `levels_total`.
struct XmlLimits {
    std::uint32_t depth;         // element levels, the top-level element being 1
    std::uint32_t attributes;    // attributes of one start tag
    std::uint64_t levels_total;  // the parser's walks: a node inside an element of level n is of level n + 1
};

struct XmlOutline {
    bool beyond_limits = false;
    std::uint32_t deepest = 0;  // element levels reached by the scan
    // Nodes made at a '<' and their levels added up, over what was scanned.
    std::uint64_t nodes = 0;
    std::uint64_t levels_total = 0;
    std::uint64_t attributes = 0;  // of every start tag scanned
    // The first top-level element named as asked, and whether one of its
    // direct children is an element of the child name asked.
    bool root_found = false;
    bool child_found = false;
    // Raw bytes from the file's start the parse needs for that element: up
    // to its end, or the whole file when it does not end. What follows it
    // cannot change it, so the library is handed no more.
    std::uint64_t parse_bytes = 0;
};

// The most the library's document and our copy of its text hold for what
// the scan counted, from the library's allocations measured (bytes of the
// heap, its blocks' own overhead included): `<a/>` takes 224 bytes an
// element, `x<a/>` 128 more for the text node between, each attribute 124
// to 128, and text 2.3 bytes a byte (strings grown a character at a time).
// An ordinary description (`<DICOM_ATTRIBUTE TAG="...">value</...>`) takes
// 8 bytes a byte, which this counts twice over.
inline std::uint64_t DocumentBytesBound(const XmlOutline& outline) {
    constexpr std::uint64_t kNode = 240, kTextNode = 160, kAttribute = 144, kPerByte = 3 + 1;
    return kNode * outline.nodes + kTextNode * (outline.nodes + 1) + kAttribute * outline.attributes +
           kPerByte * outline.parse_bytes;
}

// Scans the file (from its start; a stream at any position) as the library
// reads it: every rule it tells markup by (comments, CDATA sections,
// declarations and other "<!" / "<?" nodes, quoted and unquoted attribute
// values, empty-element tags, entities, UTF-8 sequences it steps over, the
// encoding a declaration chooses, CR LF turned into LF, a NUL ending the
// text). Where the library would stop at a malformed spot the scan may count
// on: its depth is never below the library's. Throws ubrix::io_error when
// the file cannot be read.
XmlOutline ScanXmlOutline(std::FILE* file, std::string_view root, std::string_view child, XmlLimits limits);

// The tests' seam: told of every outline the scan returns, so a test can
// count how far a reader's scan went. Only the tests define it; in the
// program the weak reference stays unresolved and costs one comparison a
// scan.
void XmlOutlineHookForTesting(const XmlOutline& outline) __attribute__((weak));

// The first `bytes` raw bytes of the file as the library's LoadFile hands
// them to its parser (line ends as LF, ending at the first NUL), followed by
// NUL bytes enough that no step of the parser over a UTF-8 sequence can
// leave the string. Throws ubrix::io_error when the file cannot be read.
std::string ReadParserText(std::FILE* file, std::uint64_t bytes);

}  // namespace image_input
