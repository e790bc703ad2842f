// The library's parse of a DICOM file, made so that no bytes can end the
// program or hold it for long: its recursion never outgrows the stack it
// runs on, its work stays in proportion to what it reads, zeros are no
// dataset, and a deflated dataset inflates only as far as its image needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/regular_file.h"

class DcmFileFormat;

namespace image_input {

// The contract.
//
// One parse, with a stack of kParseStack bytes: the caller's where it has
// that room, else a thread of its own, the caller waiting. The library
// parses from a stream of ours that watches every read it makes:
//
// - Stack: a read from a frame more than kMostParseStack below the parse's
//   start ends the stream: the library has nested beyond the limit (256
//   levels take some 210 KB), and the file is refused as too deep without
//   building the rest of the nest. What was built is destroyed on the same
//   thread; the library needs about as much stack a level to destroy as to
//   parse, and kParseStackMargin covers the rest (measured below).
// - Depth: the dataset the library built is measured (without recursion);
//   deeper than kMaxDicomNesting levels is refused; a sequence and each of
//   its items are a level each, so the text counts sequences ("sequences
//   nested deeper than 128 levels"). A dataset within the limit is returned and
//   destroyed by the caller, whose thread needs the stack for that
//   (kDestroyStack).
// - Work: the library's two walks whose cost grows with what it has read,
//   the sorted insertion of each element into its list (the dataset, an
//   item: back from the end past every greater element) and the lookup of a
//   private element's creator (through the list's creators from the first),
//   are charged at what they walk before the library walks them; beyond
//   kMostWalkSteps plus kWalkStepsPerByte for every byte read, the file is
//   refused as too costly to read. Whatever else the library does is
//   bounded by the parse's processor time, kMostParseNanoseconds plus
//   kParseNanosecondsPerByte a byte read, far above any real file.
// - Memory: the bytes a deflated dataset inflates to are held in memory.
//   The top-level Pixel Data value may take what the reader takes of it (its
//   frames up to the one shown, from the attributes read before it), when
//   the value holds that much; every other byte shares
//   kInflatedMetadataAllowance. A read beyond that ends the stream before
//   it is inflated, and the file is refused.
// - Zeros: kMostZeroHeaderReads reads in a row of an element header's size
//   that find only zeros are no dataset, unless Pixel Data came before
//   (padding).
inline constexpr unsigned kMaxDicomNesting = 256;
inline constexpr unsigned kMaxDicomSequenceNesting = kMaxDicomNesting / 2;
inline constexpr std::size_t kMostParseStack = std::size_t(1) << 20;
// Measured on a painted stack (the sanitizers' build, which does not see
// into the library): a nested sequence and its item take the library 1488
// bytes in every encoding (1664 for directory records); a dataset at the
// limit peaks at 198 KB (220 KB of directory records), a parse halted at
// kMostParseStack at 1.01 MB whatever the depth of the nest, its
// destruction included.
inline constexpr std::size_t kParseStackMargin = std::size_t(512) << 10;
inline constexpr std::size_t kParseStack = kMostParseStack + kParseStackMargin;
// A dataset at the limit takes 128 level pairs (under 220 KB) to destroy.
inline constexpr std::size_t kDestroyStack = std::size_t(256) << 10;

// The library takes 4 to 10 ns a step on this machine; real files walk a
// step or so an element. A fixed part of about a quarter second, and as
// much again for every 4 MB read.
inline constexpr std::uint64_t kMostWalkSteps = std::uint64_t(1) << 25;
inline constexpr std::uint64_t kWalkStepsPerByte = 8;
// The library parses real files at 50 to 150 ns a byte read (elements of a
// few bytes) and much faster for longer ones.
inline constexpr std::uint64_t kMostParseNanoseconds = std::uint64_t(2000) * 1000 * 1000;
inline constexpr std::uint64_t kParseNanosecondsPerByte = 1000;

inline constexpr std::uint64_t kInflatedMetadataAllowance = std::uint64_t(64) << 20;

// A run of this many reads of an element header's size that find only
// zeros is a file of zeros (or a dark raw frame): the library would take
// every eight bytes for an empty element (0000,0000), for seconds a
// megabyte; no dataset repeats that element.
inline constexpr unsigned kMostZeroHeaderReads = 256;

// The reader's texts: bytes that are no DICOM file, and the refusals above.
inline constexpr const char kNotDicomText[] = "The file cannot be treated as a DICOM image (status code: 0)";
std::string TooDeepText();
std::string TooCostlyText();
std::string InflatesTooFarText(std::uint64_t budget);

// What the parse read, and what the library was charged for it.
struct ParseCounts {
    std::uint64_t bytes_read = 0;   // read or skipped by the library, after inflation
    std::uint64_t walk_steps = 0;   // of the insertions and creator lookups
    std::uint64_t inflated = 0;     // bytes inflated
};

struct DicomParse {
    std::unique_ptr<DcmFileFormat> file;  // the dataset parsed, at most kMaxDicomNesting levels deep
    bool preamble = false;                // the 128 bytes and "DICM" stand first
    unsigned depth = 0;                   // levels the dataset nests
    ParseCounts counts;
};

// The whole file parsed, values longer than max_read_length left in the
// file. Throws ubrix::format_mismatch with its text for bytes that are no
// DICOM file or that the library refuses; the refusals above are
// ubrix::format_error when the preamble names the file DICOM (the reader's
// text then reaches the user) and format_mismatch otherwise;
// ubrix::memory_allocation_fault when memory ran out. With stack_used, the
// parse thread's stack is painted first and the deepest byte it used is
// told there, whatever the outcome (for measurements).
DicomParse ParseDicomFile(const ubrix::RegularFile& source, std::uint32_t max_read_length,
                          std::size_t* stack_used = nullptr);

// Levels of sequences and items below the dataset (iterative, for any depth).
unsigned DicomDepth(DcmFileFormat& file);

}  // namespace image_input
