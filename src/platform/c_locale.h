// Numbers in files, commands, datasets and replies are written and read in
// the C locale, whatever locale the process runs in (Qt sets it from the
// environment). Every printf/scanf-style conversion of such numbers goes
// through these helpers.
#pragma once

#include <cstdarg>
#include <string>

namespace ubrix {

// Switches the calling thread to the C locale for its lifetime.
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    void* previous_;
};

// printf into a string, in the C locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatC(const char* format, va_list args);

// sscanf in the C locale; returns what sscanf returns.
int ScanC(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// strtod / strtol in the C locale (same contract as the C functions).
double StrToDoubleC(const char* text, char** end);
long long StrToLongLongC(const char* text, char** end, int base);

// The decimal number form that users type and datasets hold: an optional
// sign, digits with at most one decimal_separator (at least one digit in
// all), an optional exponent ("e" or "E", optional sign, digits). True when
// the whole of text is such a number; *c_form is then the same number spelt
// for the C functions ('.' as separator). No blanks are allowed: callers trim
// by their own rule.
bool DecimalToCForm(const std::string& text, char decimal_separator, std::string* c_form);

}  // namespace ubrix
