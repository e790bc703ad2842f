// Argument conventions shared by every command word: ASCII case folding of the
// word, 32-bit integers read as 64-bit fields and saturated, numbers that must
// be finite, on/off words and the required file name.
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

// The fields of a command's arguments read one after another, as one scanf
// over the same conversions reads them: white space before a field is
// skipped, reading stops at the first field that does not convert, and the
// fields not read keep the values they held. A number field whose text reads
// as a number that is not finite ("nan", "inf", "1e309", also where an
// integer is expected) throws std::invalid_argument with the command's own
// text, before the command changes anything.
class ArgumentFields {
public:
    ArgumentFields(const std::string& args, const char* not_finite_text);

    // "%i" read as "%lli": the full 64-bit value, for checks that must see it.
    bool Int64(long long& value);
    // "%i" saturated to 32 bits.
    bool Int(int& value);
    // "%u" read as "%llu".
    bool Unsigned(unsigned long long& value);
    bool Float(float& value);
    // "%31s".
    bool Word(char (&word)[32]);
    // Number fields read from here on are refused with this text instead.
    void SetNotFiniteText(const char* text) { not_finite_text_ = text; }
    // Up to values.size() "%i" fields; returns how many were read.
    int Ints(std::span<int> values);

private:
    void RefuseNotFinite();

    std::string args_;
    std::size_t at_ = 0;
    bool stopped_ = false;
    const char* not_finite_text_;
};

// ArgumentFields(args, not_finite_text).Ints(values).
int ScanFiniteInts(const std::string& args, std::span<int> values, const char* not_finite_text);

// The on/off word: the first token of args. "true", "on", "1" give true;
// "false", "off", "0" give false; anything else throws std::invalid_argument
// with invalid_text (the profiler's words have a text of their own).
bool ParseOnOff(const std::string& args, const char* invalid_text = kInvalidArgument);

// The first token of args as a file name (quotes removed); rest, when given,
// receives what follows. An empty name throws std::invalid_argument
// kFilenameNotSpecified.
std::string RequireFileName(const std::string& args, std::string* rest = nullptr);

}  // namespace shell
