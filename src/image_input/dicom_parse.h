// The library's parse of a DICOM file, made so that no bytes can end the
// program or hold it for long: its recursion never outgrows the stack it
// runs on, its processor time and the memory it holds are measured against
// what it reads and what its image needs, zeros are no dataset, and a
// deflated dataset inflates only as far as its image needs.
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
// - Time: the processor time of the load (the parse, then the records the
//   reader makes) against kLoadNanoseconds plus kLoadNanosecondsPerByte for
//   every byte the library read (inflated bytes included; bytes it skipped
//   buy nothing), LoadCeiling below. Beyond it the stream ends and the file
//   is refused as too costly to read. The pixels, read last, take a few ns
//   for every byte they read.
// - Memory: what the process holds above what it held when the load began,
//   against the pixel data the reader takes from a deflated data set plus
//   kLoadMemoryAllowance (LoadCeiling); beyond it the same.
// - Walks: the library's two walks whose cost grows with what it has read,
//   the sorted insertion of each element into its list (the dataset, an
//   item: back from the end past every greater element) and the lookup of a
//   private element's creator (through the list's creators from the first),
//   are charged at what they walk before the library walks them; beyond
//   kMostWalkSteps plus kWalkStepsPerByte for every byte read, the file is
//   refused as too costly at once, before the clock would stop it.
// - Inflation: the bytes a deflated dataset inflates to are held in memory.
//   The top-level Pixel Data value may take what the reader takes of it (its
//   frames up to the one shown, from the attributes read before it), when
//   the value holds that much; every other byte shares
//   kInflatedMetadataAllowance. A read beyond that ends the stream before
//   it is inflated, and the file is refused with its own text.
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
// A second, and a tenth of a second for every MB read. The library parses
// real files at 50 to 150 ns a byte read when their elements are a few
// bytes long (a sequence of 100 000 items, 3 MB: 0.2 to 0.45 s) and far
// faster for longer ones; our records take a few ns a byte.
inline constexpr std::uint64_t kLoadNanoseconds = std::uint64_t(1000) * 1000 * 1000;
inline constexpr std::uint64_t kLoadNanosecondsPerByte = 100;
// What a load may hold beyond its image: the promise is 256 MB over the
// idle program; the rest is for what one check can miss and for what
// follows the last one (the image's own buffers are beside it).
inline constexpr std::uint64_t kLoadMemoryAllowance = std::uint64_t(224) << 20;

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

// The two ceilings of one load, measured.
//
// Memory is what the allocator holds, not a model of what the library
// builds: every object, string and copy it makes (a private creator's text
// copied into the tag of every element of its block, say) is in it. In the
// sanitizers' build that is the allocator's count of the bytes allocated
// (its quarantine and shadow would swell the resident memory); otherwise
// the process's resident memory, which the allocator's own statistics
// would cost a walk over every free block to give. Either measure includes
// what other threads allocate meanwhile, which only makes it stricter.
//
// Time is the processor time of the threads the load runs on.
//
// Both are looked at from the stream's reads (the parse's, and those of the
// values the library loads later), paced: the clock every kReadsPerLook
// reads, the two measures when kCheckNanoseconds have passed since they
// were last taken (a look at the resident memory costs a system call), and
// at once before a read of kLargeRead bytes or more, whose length is counted
// in. One check can thus find the memory past the ceiling by what the
// library builds from a few elements it read since the last (objects of a
// few hundred bytes each, a value of up to the parse's read length, its
// tag's copy of its private creator's text) and what it writes in a quarter
// millisecond besides (a few MB at most); its time, by as much as its work
// between kReadsPerLook reads (a walk of its lists, a few ms at most).
class LoadCeiling {
public:
    static constexpr unsigned kReadsPerLook = 4;
    static constexpr std::uint64_t kCheckNanoseconds = 250 * 1000;
    static constexpr std::uint64_t kLargeRead = std::uint64_t(64) << 10;

    LoadCeiling();
    ~LoadCeiling();
    LoadCeiling(const LoadCeiling&) = delete;
    LoadCeiling& operator=(const LoadCeiling&) = delete;

    // The library read bytes (after inflation).
    void Read(std::uint64_t bytes);
    // The pixel data the reader takes, held by the library, beside the allowance.
    void Grant(std::uint64_t bytes) { granted_ = bytes; }
    // Paced checks, cheap enough for every read; about_to: bytes the caller
    // is about to have the library take. False once a ceiling is passed,
    // and from then on.
    bool Within(std::uint64_t about_to = 0);
    // Both measures now.
    bool CheckNow(std::uint64_t about_to = 0);
    bool passed() const { return passed_; }

    // The processor time of the load runs on the calling thread from here
    // until Suspend.
    void Resume();
    void Suspend();

    std::uint64_t bytes_read() const { return bytes_read_; }
    std::uint64_t peak_memory() const { return peak_; }  // above the start, at the checks
    std::uint64_t nanoseconds() const;                   // processor time so far

    // Held memory above the load's start, in the measure described above.
    std::uint64_t HeldNow() const;
    // Whether the memory measure is the resident memory (else the allocator's count).
    static bool MeasuresResidentMemory();

    // This ceiling while it lives and watches, null after: for the streams
    // of values the library loads later.
    std::shared_ptr<LoadCeiling*> link() const { return self_; }
    // Those streams are no longer charged.
    void Detach() { *self_ = nullptr; }

private:
    std::uint64_t Held() const;

    std::shared_ptr<LoadCeiling*> self_;
    int statm_ = -1;
    std::uint64_t start_memory_ = 0;
    std::uint64_t peak_ = 0;
    std::uint64_t granted_ = 0;
    std::uint64_t bytes_read_ = 0;
    std::uint64_t spent_ = 0;         // processor time of earlier runs
    std::uint64_t run_start_ = 0;     // the thread's processor time at Resume
    bool running_ = false;
    std::uint64_t last_check_ = 0;    // monotonic
    unsigned reads_ = 0;
    bool passed_ = false;
};

// What the parse read, and what it cost.
struct ParseCounts {
    std::uint64_t bytes_read = 0;   // read by the library, after inflation (not skipped)
    std::uint64_t walk_steps = 0;   // of the insertions and creator lookups
    std::uint64_t inflated = 0;     // bytes inflated
    std::uint64_t memory = 0;       // the most held above the start, at the checks
    std::uint64_t nanoseconds = 0;  // processor time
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
// told there, whatever the outcome (for measurements). With ceiling, the
// parse is the first part of that load (the values the library loads later
// are charged to it while it lives); without, it has one of its own.
DicomParse ParseDicomFile(const ubrix::RegularFile& source, std::uint32_t max_read_length,
                          std::size_t* stack_used = nullptr, LoadCeiling* ceiling = nullptr);

// Levels of sequences and items below the dataset (iterative, for any depth).
unsigned DicomDepth(DcmFileFormat& file);

}  // namespace image_input
