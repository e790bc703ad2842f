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
// stack each), walks from every node it makes at a '<' up to the document (a
// cost that grows with the node's level) and looks up every attribute of a
// tag among those before it (a cost that grows with their square). A
// document beyond these is no image description; the scan stops at the
// first element past the depth or attribute limit. The walks are bounded in
// total: the levels of all those nodes (elements, comments, CDATA sections,
// declarations and other "<!" / "<?" nodes) may add up to at most
// depth_per_node for each such node plus depth_allowance.
struct XmlLimits {
    std::uint32_t depth;            // element levels, the top-level element being 1
    std::uint32_t attributes;       // attributes of one start tag
    std::uint32_t depth_per_node;   // mean level allowed over all nodes ...
    std::uint64_t depth_allowance;  // ... beyond this many levels in total
};

struct XmlOutline {
    bool beyond_limits = false;
    std::uint32_t deepest = 0;  // element levels reached by the scan
    // Nodes made at a '<' and the sum of their levels, over what was scanned.
    std::uint64_t nodes = 0;
    std::uint64_t depth_total = 0;
    // The first top-level element named as asked, and whether one of its
    // direct children is an element of the child name asked.
    bool root_found = false;
    bool child_found = false;
    // Raw bytes from the file's start the parse needs for that element: up
    // to its end, or the whole file when it does not end. What follows it
    // cannot change it, so the library is handed no more.
    std::uint64_t parse_bytes = 0;
};

// Scans the file (from its start; a stream at any position) as the library
// reads it: every rule it tells markup by (comments, CDATA sections,
// declarations and other "<!" / "<?" nodes, quoted and unquoted attribute
// values, empty-element tags, entities, UTF-8 sequences it steps over, the
// encoding a declaration chooses, CR LF turned into LF, a NUL ending the
// text). Where the library would stop at a malformed spot the scan may count
// on: its depth is never below the library's. Throws ubrix::io_error when
// the file cannot be read.
XmlOutline ScanXmlOutline(std::FILE* file, std::string_view root, std::string_view child, XmlLimits limits);

// The first `bytes` raw bytes of the file as the library's LoadFile hands
// them to its parser (line ends as LF, ending at the first NUL), followed by
// NUL bytes enough that no step of the parser over a UTF-8 sequence can
// leave the string. Throws ubrix::io_error when the file cannot be read.
std::string ReadParserText(std::FILE* file, std::uint64_t bytes);

}  // namespace image_input
