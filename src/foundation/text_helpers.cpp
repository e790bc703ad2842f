/*
 * Splits command lines and adapts numbers and file names to the forms used elsewhere. The
 * functions share no state; SplitFirstToken can be called again on its own rest to walk through a
 * line.
 */
#include "foundation/text_helpers.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/ui_locale.h"

namespace {

// Blanks and control characters; bytes of 128 and above are text.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string SplitFirstToken(const std::string& line, std::string* rest) {
    std::size_t begin = 0, end = line.size();
    while (begin < end && IsTrimmed(line[begin])) ++begin;
    while (end > begin && IsTrimmed(line[end - 1])) --end;
    const std::string text = line.substr(begin, end - begin);

    std::string token, remainder;
    if (!text.empty() && text[0] == '"') {
        const std::size_t close = text.find('"', 1);
        if (close != std::string::npos && close > 1) {
            token = text.substr(1, close - 1);
            // What follows the closing quote is kept as it stands: "a b" c gives the token a b and
            // a rest that begins with the blank.
            remainder = text.substr(close + 1);
        } else {
            // No closing quote, or "" at once: no token; the rest keeps everything after the opening quote.
            remainder = text.substr(1);
        }
    } else {
        // Only a space separates tokens here; a tab inside the text stays part of the token,
        // though one at either end was trimmed.
        const std::size_t blank = text.find(' ');
        if (blank != std::string::npos) {
            token = text.substr(0, blank);
            remainder = text.substr(blank + 1);
        } else {
            token = text;
        }
    }
    // Written last, from copies, so rest may point to line itself.
    if (rest) *rest = std::move(remainder);
    return token;
}

void DecimalSeparatorToPoint(std::string& text) {
    std::replace(text.begin(), text.end(), platform::UiDecimalSeparator(), '.');
}

std::string FolderOf(const std::string& file_name) {
    const std::size_t slash = file_name.rfind('/');
    return slash == std::string::npos ? std::string() : file_name.substr(0, slash + 1);
}

bool IsAbsolute(const std::string& name) { return !name.empty() && name[0] == '/'; }

std::string NameOnDisk(const std::string& name) {
    if (name.find('\\') == std::string::npos) return name;
    std::error_code ec;
    // A backslash is a legal character in a POSIX file name, so an existing name wins over the
    // conversion. With ec, a failed check counts as not existing instead of throwing.
    if (std::filesystem::exists(name, ec)) return name;
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return slashed;
}
