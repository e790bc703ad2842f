/*
 * Turns floating point numbers into text and typed text back into numbers. Both output forms start
 * from ToDecimal's digit string and exponent and from there work on characters, so rounding and
 * padding bring in no further binary error. FormatFloat only parses its pattern and hands over to
 * FormatFloatDecimals, which itself falls back to FloatToStr for huge magnitudes. The C library
 * conversions run inside a CLocaleScope because their decimal point follows the C locale; the
 * caller's separator is added or translated outside it.
 */
#include "controls/float_format.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/c_locale.h"

namespace controls {
namespace {

constexpr int kPrecision = 15;

// The value to kPrecision significant digits: value = 0.digits x 10^exponent.
// Zero gives the digits "0" and exponent 1.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// The value must be finite, as both callers check first: the text of an infinity or NaN has no 'e'
// to stop the scan. snprintf does the rounding to 15 digits. 1234.5 prints as
// "1.23450000000000e+03" and gives the digits "123450000000000" with exponent 4.
Decimal ToDecimal(long double value) {
    Decimal d;
    d.negative = std::signbit(value);
    char text[64];
    {
        ubrix::CLocaleScope c_locale;
        std::snprintf(text, sizeof text, "%.*Le", kPrecision - 1, std::fabs(value));
    }
    // text is "d.dddddddddddddde+XX"
    const char* e = text;
    while (*e && *e != 'e') ++e;
    for (const char* p = text; p < e; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    // One more than the printed exponent, since the printed form has one digit before the point
    // and Decimal has none.
    d.exponent = std::atoi(e + 1) + 1;
    if (value == 0) {
        d.digits.assign(1, '0');  // assign(1, c), not = "0": g++ 12 -O2 warns falsely on the latter (-Wrestrict)
        d.exponent = 1;
    }
    return d;
}

std::string NonFinite(long double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

}  // namespace

std::string FloatToStr(long double value, char decimal_separator) {
    if (!std::isfinite(value)) return NonFinite(value);
    Decimal d = ToDecimal(value);
    // Returned before the sign is looked at, so negative zero shows as "0" too.
    if (value == 0) return "0";
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    std::string text = d.negative ? "-" : "";
    // 0.0001 is 0.1 x 10^-3 and is still written out; 0.00001 has exponent -4 and becomes "1E-5".
    // At exponent 15 all the digits kept are whole ones.
    if (d.exponent > kPrecision || d.exponent < -3) {
        text += d.digits[0];
        if (d.digits.size() > 1) text += decimal_separator + d.digits.substr(1);
        text += 'E';
        const int e = d.exponent - 1;
        if (e < 0) text += '-';
        text += std::to_string(e < 0 ? -e : e);
        return text;
    }
    // 0.05 has the digits "5" and exponent -1: one zero goes between the separator and the digits.
    if (d.exponent <= 0) {
        text += '0';
        text += decimal_separator;
        text += std::string(std::size_t(-d.exponent), '0') + d.digits;
        return text;
    }
    const std::size_t whole = std::size_t(d.exponent);
    // Puts back the whole-number zeros dropped above: 1200 has the digits "12" and exponent 4, so
    // two zeros follow.
    if (d.digits.size() <= whole) return text + d.digits + std::string(whole - d.digits.size(), '0');
    return text + d.digits.substr(0, whole) + decimal_separator + d.digits.substr(whole);
}

// Rounds the decimal digits, not the binary value: 2.675 to two decimals is cut from
// "267500000000000" after three digits, the next is '5', and the text is "2.68" although the
// nearest double lies slightly below 2.675.
std::string FormatFloatDecimals(long double value, int min_decimals, int max_decimals, char decimal_separator) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (std::fabs(value) >= 1e18L) return FloatToStr(value, decimal_separator);
    Decimal d = ToDecimal(value);
    // Keep the digits down to the last decimal place and round at the next one.
    const int keep = d.exponent + max_decimals;
    // The first digit lies below the rounding place, so the value is less than half a unit: 0.0004
    // to two decimals has keep -1 and becomes zero.
    if (keep < 0) {
        d.digits.clear();
    } else if (keep < int(d.digits.size())) {
        const bool up = d.digits[std::size_t(keep)] >= '5';
        d.digits.resize(std::size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d.digits[std::size_t(i)] == '9') d.digits[std::size_t(i--)] = '0';
            if (i >= 0) {
                ++d.digits[std::size_t(i)];
            } else {
                // The carry ran past the first digit: 9.96 to one decimal turns "99" into "00",
                // then "100" with exponent 2, shown as "10.0". With keep 0 there were no digits
                // left at all, and 0.006 to two decimals becomes 0.01 the same way.
                d.digits.insert(d.digits.begin(), '1');
                ++d.exponent;
            }
        }
    }
    // Digit at position k of the value (k = 0 is the first digit left of the point).
    const auto digit_at = [&](int k) {
        // Positions outside the kept digits read as '0', which pads both the whole part and the
        // decimals.
        const int index = d.exponent - 1 - k;
        return index >= 0 && index < int(d.digits.size()) ? d.digits[std::size_t(index)] : '0';
    };
    std::string whole;
    for (int k = d.exponent - 1; k >= 0; --k) whole += digit_at(k);
    if (whole.empty()) whole.assign(1, '0');
    std::string fraction;
    for (int k = 1; k <= max_decimals; ++k) fraction += digit_at(-k);
    while (int(fraction.size()) > min_decimals && fraction.back() == '0') fraction.pop_back();

    // Judged on the rounded digits, so -0.004 to two decimals is "0.00" without a sign.
    const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    std::string text = d.negative && !zero ? "-" : "";
    text += whole;
    if (!fraction.empty()) text += decimal_separator + fraction;
    return text;
}

std::string FormatFloat(const std::string& format, long double value, char decimal_separator) {
    std::size_t i = 0;
    if (format.empty() || format[0] != '0') throw std::invalid_argument("unsupported float format " + format);
    ++i;
    int min_decimals = 0, max_decimals = 0;
    if (i < format.size()) {
        if (format[i] != '.') throw std::invalid_argument("unsupported float format " + format);
        ++i;
        while (i < format.size() && format[i] == '0') ++min_decimals, ++max_decimals, ++i;
        while (i < format.size() && format[i] == '#') ++max_decimals, ++i;
        // Anything left over is refused, also a '0' after a '#', as in "0.#0". "0." alone passes
        // and means no decimals.
        if (i != format.size()) throw std::invalid_argument("unsupported float format " + format);
    }
    return FormatFloatDecimals(value, min_decimals, max_decimals, decimal_separator);
}

// On failure value keeps what it held.
bool TryStrToFloat(const std::string& text, char decimal_separator, long double& value) {
    // Only blanks (no tabs or line ends) may stand around the number here.
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    std::string c_text;
    if (!ubrix::DecimalToCForm(text.substr(begin, end - begin), decimal_separator, &c_text)) return false;
    long double v;
    {
        ubrix::CLocaleScope c_locale;
        v = std::strtold(c_text.c_str(), nullptr);
    }
    // strtold returns an infinity on overflow.
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

bool TryStrToInt(const std::string& text, std::int32_t& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Refuses an empty text, blanks alone and a lone sign.
    if (i == n) return false;
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        // Tested at each digit, so the 64-bit magnitude can't overflow however long the text is.
        // 2147483648 itself must pass here for the sake of -2147483648; without the minus it is
        // refused below.
        if (magnitude > 2147483648LL) return false;
    }
    const std::int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) return false;
    value = std::int32_t(v);
    return true;
}

std::string InvalidFloatMessage(const std::string& text) {
    return "'" + text + "' is not a valid floating point value";
}

std::string InvalidIntegerMessage(const std::string& text) { return "'" + text + "' is not a valid integer value"; }

}  // namespace controls
