// Argument conventions shared by every command word: ASCII case folding of the
// word, 32-bit integers read as 64-bit fields and saturated, on/off words and
// the required file name.
#pragma once

#include <span>
#include <string>

namespace shell {

extern const char* const kFilenameNotSpecified;  // "Filename is not specified."
extern const char* const kInvalidArgument;       // "Invalid argument."

// Lower-cases the ASCII capitals only, whatever the process locale says
// (a Turkish locale would not fold "I").
std::string LowerAscii(std::string text);

// Integer fields of a command are scanned as %lli / %llu (glibc wraps an
// overflowing %i) and brought into 32 bits by these: out-of-range values
// stick at the nearest limit.
int SaturateToInt(long long value);
unsigned SaturateToUnsigned(unsigned long long value);

// Reads up to values.size() (at most 8) blank-separated "%i" fields from args
// in one scan; fields not read keep what values held. Returns the number read.
int ScanInts(const std::string& args, std::span<int> values);

// The on/off word: the first token of args. "true", "on", "1" give true;
// "false", "off", "0" give false; anything else throws std::invalid_argument
// kInvalidArgument.
bool ParseOnOff(const std::string& args);

// The first token of args as a file name (quotes removed); rest, when given,
// receives what follows. An empty name throws std::invalid_argument
// kFilenameNotSpecified.
std::string RequireFileName(const std::string& args, std::string* rest = nullptr);

}  // namespace shell
