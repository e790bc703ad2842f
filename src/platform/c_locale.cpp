/*
 * Formats and parses numbers in the C locale by two routes. The printf and scanf helpers switch
 * the calling thread's locale through a scope object for the length of the call, while the strtod
 * and strtoll helpers pass the locale handle directly and switch nothing. DecimalToCForm converts
 * no number; it checks text and respells it for such parsers.
 */
#include "platform/c_locale.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/ascii_chars.h"

namespace ubrix {
namespace {

// Created on first use and kept for the life of the process, so scopes and calls can share the
// handle.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

}  // namespace

CLocaleScope::CLocaleScope() : previous_(uselocale(CLocale())) {}
CLocaleScope::~CLocaleScope() { uselocale(static_cast<locale_t>(previous_)); }

std::string VFormatC(const char* format, va_list args) {
    CLocaleScope scope;
    char small[256];
    va_list copy;
    // The first vsnprintf uses up its list, so it gets the copy and args stays fresh for a second
    // pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // n leaves out the terminating zero: 255 characters still fit in small, 256 take the heap
    // buffer.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string FormatC(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = VFormatC(format, args);
    va_end(args);
    return s;
}

int ScanC(const char* text, const char* format, ...) {
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    const int n = std::vsscanf(text, format, args);
    va_end(args);
    return n;
}

double StrToDoubleC(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

long long StrToLongLongC(const char* text, char** end, int base) {
    return strtoll_l(text, end, base, CLocale());
}

// With ',' as separator "-1,5E3" becomes "-1.5e3" and "5," becomes "5.", but "," alone has no
// digit and fails. *c_form is written only on success.
bool DecimalToCForm(const std::string& text, char decimal_separator, std::string* c_form) {
    std::string out;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    if (pos < n && (text[pos] == '-' || text[pos] == '+')) out += text[pos++];
    std::size_t digits = 0;
    while (pos < n && platform::IsDigit(text[pos])) out += text[pos++], ++digits;
    if (pos < n && text[pos] == decimal_separator) {
        out += '.';
        ++pos;
        while (pos < n && platform::IsDigit(text[pos])) out += text[pos++], ++digits;
    }
    if (digits == 0) return false;
    if (pos < n && (text[pos] == 'e' || text[pos] == 'E')) {
        out += 'e';
        ++pos;
        if (pos < n && (text[pos] == '-' || text[pos] == '+')) out += text[pos++];
        std::size_t exponent_digits = 0;
        while (pos < n && platform::IsDigit(text[pos])) out += text[pos++], ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    if (pos != n) return false;
    *c_form = std::move(out);
    return true;
}

}  // namespace ubrix
