// How deep a DICOM file nests its sequences and items, measured over its
// bytes before the library parses it: the library's parse recurses once a
// level, so a file of a few hundred kilobytes could end the program with a
// stack overflow. The same scan tells bytes that are no dataset (zeros, read
// as millions of empty elements, took the parse seconds).
#pragma once

#include <cstdint>

namespace image_input {

// Sequences and items (each one level) the library is given to parse. Its
// read takes about 1.5 KB of stack for a sequence and its item (measured on
// the library as packaged, the same under the sanitizers, which do not see
// into it): 256 levels take under 200 KB, a fortieth of the main thread's
// 8 MB and within the 512 KB some systems give a secondary thread. Real
// files nest a few levels.
inline constexpr unsigned kMaxDicomNesting = 256;

enum class DicomVerdict {
    parse,      // the library may parse it
    too_deep,   // nested beyond the limit somewhere
    not_dicom,  // no preamble and a first element that cannot start a dataset, or elements far out of order
};

struct DicomNesting {
    DicomVerdict verdict = DicomVerdict::parse;
    unsigned depth = 0;     // the deepest level seen
    bool followed = true;   // false: part of the stream was only bounded, by its item tags
    bool preamble = false;  // the 128 bytes and "DICM" stand before the meta group
};

// Scans [0, size) of fd, read with pread only.
DicomNesting MeasureDicomNesting(int fd, std::uint64_t size, unsigned limit = kMaxDicomNesting);

}  // namespace image_input
