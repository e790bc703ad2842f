// Reading INI text files by the rules of the Windows profile functions that
// dataset files were written for: names compared without regard to case, the
// first match wins, keys and values trimmed, one pair of double quotes around a
// value stripped, ';' comment lines, no length limit.
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class IniFile {
public:
    // Parsed once, at once, from contents, the text of the file named (opened
    // by the caller, through the regular-file rule); reading many values stays
    // linear. Text the stream cannot give reads as missing (every read gives
    // its default).
    IniFile(std::string file_name, std::istream& contents);
    virtual ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::string& FileName() const { return file_name_; }

    // The value, or def when the section or key is missing (a key with an
    // empty value gives "").
    virtual std::string ReadString(const std::string& section, const std::string& ident, const std::string& def);
    // Decimal or hexadecimal ("$1F", "0x1F") 32-bit integers; anything else gives def.
    virtual int ReadInteger(const std::string& section, const std::string& ident, int def);
    // ReadInteger with def as 0 or 1, true when not 0.
    virtual bool ReadBool(const std::string& section, const std::string& ident, bool def);
    // The value read with the UI decimal separator; def when it is not a number.
    virtual double ReadFloat(const std::string& section, const std::string& ident, double def);
    // The section names in file order.
    virtual void ReadSections(std::vector<std::string>& strings);
    // The key names of a section in file order.
    virtual void ReadSection(const std::string& section, std::vector<std::string>& strings);
    bool SectionExists(const std::string& section);
    bool ValueExists(const std::string& section, const std::string& ident);

private:
    struct Parsed;
    const Parsed& Contents() const;
    void Parse(std::istream& in);
    std::string file_name_;
    std::unique_ptr<Parsed> parsed_;
};

// The class library's StrToFloat: optional blanks and sign, digits with at most
// one separator, an optional exponent; false for anything else (thousands
// separators, words, an empty text) and for results beyond the double range.
bool TextToFloat(const std::string& text, char decimal_separator, double* value);

}  // namespace platform
