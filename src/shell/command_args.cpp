/*
 * Turns a command's argument text into numbers, words and names. ScanInts hands the whole text to
 * one scan, while ArgumentFields walks it field by field, with at_ marking where the next field
 * starts and stopped_ ending the walk for good after the first failure. Either way a field that is
 * not read leaves the caller's variable alone, so callers set their defaults beforehand. Only the
 * walker refuses numbers that are not finite.
 */
#include "shell/command_args.h"

#include <climits>
#include <cmath>
#include <stdexcept>

#include "foundation/text_helpers.h"
#include "platform/c_locale.h"

namespace shell {

const char* const kFilenameNotSpecified = "Filename is not specified.";
const char* const kInvalidArgument = "Invalid argument.";

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// For example, 3000000000 becomes 2147483647 instead of wrapping to a negative number.
int SaturateToInt(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

unsigned SaturateToUnsigned(unsigned long long value) {
    return value > UINT_MAX ? UINT_MAX : static_cast<unsigned>(value);
}

int ScanInts(const std::string& args, std::span<int> values) {
    constexpr std::size_t kMax = 8;
    if (values.size() > kMax) throw std::logic_error("ScanInts: too many fields");
    long long v[kMax];
    // The scan below is passed all eight addresses whatever the span's size; the format has
    // conversions for the first values.size() only, and scanf ignores surplus arguments.
    for (std::size_t i = 0; i < kMax; ++i) v[i] = i < values.size() ? values[i] : 0;
    std::string format;
    for (std::size_t i = 0; i < values.size(); ++i) format += i ? " %lli" : "%lli";
    if (values.empty()) return 0;
    const int n = ubrix::ScanC(args.c_str(), format.c_str(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                               &v[6], &v[7]);
    // Text that ends before the first conversion gives a negative count (EOF), which callers see
    // as 0 fields.
    const int read = n < 0 ? 0 : n;
    for (int i = 0; i < read; ++i) values[static_cast<std::size_t>(i)] = SaturateToInt(v[i]);
    return read;
}

ArgumentFields::ArgumentFields(const std::string& args, const char* not_finite_text)
    : args_(args), not_finite_text_(not_finite_text) {}

// Peeks at the next field without moving at_. Text that is no number at all passes here and is
// left to the caller's own conversion, which then stops the walk.
void ArgumentFields::RefuseNotFinite() {
    // The text of the field as "%f" reads it: an integer field's "1e309" too.
    float v = 0;
    if (ubrix::ScanC(args_.c_str() + at_, "%f", &v) == 1 && !std::isfinite(v))
        throw std::invalid_argument(not_finite_text_);
}

bool ArgumentFields::Int64(long long& value) {
    if (stopped_) return false;
    RefuseNotFinite();
    long long v = 0;
    int used = 0;
    // %n stores the characters consumed, skipped blanks included, and is not counted in the
    // result, hence the test against 1. With "12 7" the first call advances at_ by 2 and the
    // second, reading " 7", by 2 more.
    if (ubrix::ScanC(args_.c_str() + at_, "%lli%n", &v, &used) != 1) return stopped_ = true, false;
    at_ += static_cast<std::size_t>(used);
    value = v;
    return true;
}

bool ArgumentFields::Int(int& value) {
    long long v = 0;
    if (!Int64(v)) return false;
    value = SaturateToInt(v);
    return true;
}

bool ArgumentFields::Unsigned(unsigned long long& value) {
    if (stopped_) return false;
    RefuseNotFinite();
    unsigned long long v = 0;
    int used = 0;
    if (ubrix::ScanC(args_.c_str() + at_, "%llu%n", &v, &used) != 1) return stopped_ = true, false;
    at_ += static_cast<std::size_t>(used);
    value = v;
    return true;
}

bool ArgumentFields::Float(float& value) {
    if (stopped_) return false;
    RefuseNotFinite();
    float v = 0;
    int used = 0;
    if (ubrix::ScanC(args_.c_str() + at_, "%f%n", &v, &used) != 1) return stopped_ = true, false;
    at_ += static_cast<std::size_t>(used);
    value = v;
    return true;
}

bool ArgumentFields::Word(char (&word)[32]) {
    if (stopped_) return false;
    int used = 0;
    // 31 characters and the terminating zero fill the array; the rest of a longer word is what the
    // next field reads.
    if (ubrix::ScanC(args_.c_str() + at_, "%31s%n", word, &used) != 1) return stopped_ = true, false;
    at_ += static_cast<std::size_t>(used);
    return true;
}

// Continues from at_, so it can follow single-field reads and be followed by them.
int ArgumentFields::Ints(std::span<int> values) {
    int read = 0;
    for (int& v : values) {
        if (!Int(v)) break;
        ++read;
    }
    return read;
}

int ScanFiniteInts(const std::string& args, std::span<int> values, const char* not_finite_text) {
    return ArgumentFields(args, not_finite_text).Ints(values);
}

// The comparison is case-sensitive, so "On" throws, and text after the first token is not looked
// at.
bool ParseOnOff(const std::string& args, const char* invalid_text) {
    const std::string word = SplitFirstToken(args, nullptr);
    if (word == "true" || word == "on" || word == "1") return true;
    if (word == "false" || word == "off" || word == "0") return false;
    throw std::invalid_argument(invalid_text);
}

std::string RequireFileName(const std::string& args, std::string* rest) {
    std::string name = SplitFirstToken(args, rest);
    if (name.empty()) throw std::invalid_argument(kFilenameNotSpecified);
    return name;
}

}  // namespace shell
