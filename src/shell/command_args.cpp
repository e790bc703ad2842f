#include "shell/command_args.h"

#include <climits>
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
    for (std::size_t i = 0; i < kMax; ++i) v[i] = i < values.size() ? values[i] : 0;
    std::string format;
    for (std::size_t i = 0; i < values.size(); ++i) format += i ? " %lli" : "%lli";
    if (values.empty()) return 0;
    const int n = ubrix::ScanC(args.c_str(), format.c_str(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                               &v[6], &v[7]);
    const int read = n < 0 ? 0 : n;
    for (int i = 0; i < read; ++i) values[static_cast<std::size_t>(i)] = SaturateToInt(v[i]);
    return read;
}

bool ParseOnOff(const std::string& args) {
    const std::string word = SplitFirstToken(args, nullptr);
    if (word == "true" || word == "on" || word == "1") return true;
    if (word == "false" || word == "off" || word == "0") return false;
    throw std::invalid_argument(kInvalidArgument);
}

std::string RequireFileName(const std::string& args, std::string* rest) {
    std::string name = SplitFirstToken(args, rest);
    if (name.empty()) throw std::invalid_argument(kFilenameNotSpecified);
    return name;
}

}  // namespace shell
