/*
 * Reads numbers in two steps: the stored text first gets the UI's decimal separator, then is
 * parsed with that same separator, so ReadFiniteFloat and ReadFloat both rest on
 * ReadLocalizedString.
 */
#include "services/international_ini_file.h"

#include <new>

#include "foundation/float_narrowing.h"
#include "platform/ui_locale.h"

std::string InternationalIniFile::ReadLocalizedString(const std::string& section, const std::string& ident,
                                                      const std::string& def) {
    std::string text = ReadString(section, ident, def);
    const char separator = platform::UiDecimalSeparator();
    // With ',' as the UI separator, "1.5" becomes "1,5" and "1,5" stays; def is rewritten in the
    // same way.
    for (char& c : text)
        if (c == '.' || c == ',') c = separator;
    return text;
}

float InternationalIniFile::ReadFiniteFloat(const std::string& section, const std::string& ident, float def) {
    return ubrix::FiniteFloatOr(ReadFloat(section, ident, def), def);
}

double InternationalIniFile::ReadFloat(const std::string& section, const std::string& ident, double def) {
    try {
        double v;
        return platform::TextToFloat(ReadLocalizedString(section, ident, std::string()),
                                     platform::UiDecimalSeparator(), &v)
                   ? v
                   : def;
    } catch (const std::bad_alloc&) {
        // Must come before the std::exception handler, which would otherwise catch it and return
        // def.
        throw;  // out of memory is no unreadable value: the operation must stop
    } catch (const std::exception&) {
        return def;
    }
}
