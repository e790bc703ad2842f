// Number texts of the numeric controls, in the class library's manner:
// FormatFloat patterns, the general FloatToStr form and the strict
// StrToFloat / StrToInt conversions, all with a given decimal separator.
#pragma once

#include <cstdint>
#include <string>

namespace controls {

// FormatFloat for the patterns "0" and "0." followed by '0's then '#'s
// ("0.0##": one to three decimals). The value is taken to 15 significant
// digits and rounded halves away from zero; a value that rounds to zero has
// no sign; |value| >= 1e18 falls back to FloatToStr. Throws
// std::invalid_argument for any other pattern.
std::string FormatFloat(const std::string& format, long double value, char decimal_separator);

// The same with the pattern given as its decimal counts.
std::string FormatFloatDecimals(long double value, int min_decimals, int max_decimals, char decimal_separator);

// The general form: up to 15 significant digits, trailing zeros dropped;
// exponent form ("1.5E-7", "2E20") below 0.0001 and from 1e15 on.
std::string FloatToStr(long double value, char decimal_separator);

// Blanks around, an optional sign, digits with at most one decimal separator
// (at least one digit), an optional exponent ("E", "e"). False otherwise and
// on overflow.
bool TryStrToFloat(const std::string& text, char decimal_separator, long double& value);

// Leading blanks, an optional sign and decimal digits, within 32 bits.
bool TryStrToInt(const std::string& text, std::int32_t& value);

// The conversion errors' texts.
std::string InvalidFloatMessage(const std::string& text);
std::string InvalidIntegerMessage(const std::string& text);

}  // namespace controls
