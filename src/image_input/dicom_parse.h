// The library's parse of a DICOM file, made so that no bytes can end the
// program: its recursion never outgrows the stack it runs on, zeros are no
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
// The library recurses once a level (a sequence, an item) and nests one
// item only after it has read an item tag (FFFE,E000): every other tag
// makes no sub-item. The stream it parses from counts the item tags among
// the bytes the library actually reads (either byte order, at any offset,
// after inflation for a deflated syntax; values it only skips are never
// parsed), and ends the stream once more arrive than the stack the parse
// runs on can nest. Each item tag opens at most a sequence level and an item
// level, so with N of them the library nests at most 2N + 1 levels.
//
// - Up to kItemTagsOnCallingThread item tags (2N + 1 within the limit) the
//   parse runs on the calling thread, which must have the stack for
//   kMaxDicomNesting levels (under 200 KB).
// - More: the parse, and the destruction of what it built when that is too
//   deep, run on a thread of kStackBytesPerItemTag for every item tag
//   allowed, plus kStackMargin, the calling thread waiting. The allowance
//   grows eightfold (from 16384) whenever the stream ends the parse for it.
// - The depth of the dataset the library built is measured on it: deeper
//   than kMaxDicomNesting levels is refused ("sequences nested deeper than
//   256 levels"), and so is a file whose parse reads more than
//   kMostItemTags item tags.
// - A parse whose reads come from more than kMostParseStack below its
//   start has nested beyond the limit (at 1490 bytes a level pair, 256
//   levels take 190 KB): it ends there and the file is refused as too deep,
//   without building the rest of the nest.
inline constexpr unsigned kMaxDicomNesting = 256;
inline constexpr std::uint64_t kItemTagsOnCallingThread = (kMaxDicomNesting - 1) / 2;
// A nested sequence and its item take the library as packaged 1490 bytes of
// stack, to parse or to destroy, in every encoding and in the meta group
// alike (measured on a painted stack; the same in the sanitizers' build,
// which does not see into the library).
inline constexpr std::size_t kStackBytesPerItemTag = 2048;
inline constexpr std::size_t kStackMargin = std::size_t(1) << 20;
inline constexpr std::size_t kMostParseStack = std::size_t(1) << 20;
// Enhanced multi-frame files hold tens of thousands of items.
inline constexpr std::uint64_t kMostItemTags = std::uint64_t(1) << 20;

// A deflated dataset may inflate to what its image needs (Rows x Columns x
// Samples per Pixel x bytes a sample x Number of Frames) plus this much for
// the rest; what the library inflates is held in memory. When the whole does
// not fit the allowance alone, a first parse up to Pixel Data (within the
// allowance) reads the image attributes.
inline constexpr std::uint64_t kInflatedMetadataAllowance = std::uint64_t(64) << 20;

// Elements out of tag order in one list (the dataset, an item) cost the
// library's sorted insertion up to the list's length each; beyond this many
// steps in all (a fraction of a second; some 11 600 elements in falling
// order) the file is refused. A careless writer's few cost a few.
inline constexpr std::uint64_t kMostOutOfOrderSteps = std::uint64_t(1) << 26;

// A run of this many reads of an element header's size that find only
// zeros is a file of zeros (or a dark raw frame): the library would take
// every eight bytes for an empty element (0000,0000), for seconds a
// megabyte; no dataset repeats that element.
inline constexpr unsigned kMostZeroHeaderReads = 256;

// The reader's texts: bytes that are no DICOM file, and the refusals above.
inline constexpr const char kNotDicomText[] = "The file cannot be treated as a DICOM image (status code: 0)";
std::string TooDeepText();
std::string TooManyItemsText();
std::string OutOfOrderText();
std::string InflatesTooFarText(std::uint64_t budget);

struct DicomParse {
    std::unique_ptr<DcmFileFormat> file;  // the dataset parsed, at most kMaxDicomNesting levels deep
    bool preamble = false;                // the 128 bytes and "DICM" stand first
    unsigned depth = 0;                   // levels the dataset nests
};

// The whole file parsed, values longer than max_read_length left in the
// file. Throws ubrix::format_mismatch with its text for bytes that are no
// DICOM file or that the library refuses; the refusals above are
// ubrix::format_error when the preamble names the file DICOM (the reader's
// text then reaches the user) and format_mismatch otherwise;
// ubrix::memory_allocation_fault when memory ran out.
DicomParse ParseDicomFile(const ubrix::RegularFile& source, std::uint32_t max_read_length);

// Levels of sequences and items below the dataset (iterative, for any depth).
unsigned DicomDepth(DcmFileFormat& file);

// The item tags among [p, p + n), either byte order; the counter carries
// the last bytes, so a tag read in pieces counts.
class ItemTagCounter {
public:
    std::uint64_t Count(const unsigned char* p, std::size_t n);
    std::uint64_t total() const { return total_; }

private:
    std::uint64_t total_ = 0;
    std::uint32_t window_ = 0;  // the last four bytes, the newest highest
    std::uint64_t seen_ = 0;
};

}  // namespace image_input
