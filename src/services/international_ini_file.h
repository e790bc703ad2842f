// InternationalIniFile: the INI reader of dataset files, whose numbers may have
// been written with '.' or ',' as the decimal separator; it reads both alike.
#pragma once

#include <string>

#include "platform/ini_file.h"

class InternationalIniFile : public platform::IniFile {
public:
    InternationalIniFile(const std::string& file_name, std::istream& contents)
        : platform::IniFile(file_name, contents) {}

    // A missing key, an empty value or a text that is not a number gives def,
    // without a message; only an allocation failure (std::bad_alloc) passes on.
    double ReadFloat(const std::string& section, const std::string& ident, double def) override;
    // The value as a float field holds it: the float it rounds to, so that
    // the largest float written with nine digits (3.4028235e+38, "no value")
    // reads back as itself; def also when it rounds to no finite float (1e39),
    // so a dataset never brings an infinity into a window.
    float ReadFiniteFloat(const std::string& section, const std::string& ident, float def);
    using platform::IniFile::ReadSections;

    // The value (or def) with every '.' and ',' replaced by the UI decimal separator.
    virtual std::string ReadLocalizedString(const std::string& section, const std::string& ident,
                                            const std::string& def);
};
