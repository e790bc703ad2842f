// The program's name and version texts, defined once for the captions, the
// About box and the Software tag of the files it writes.
#pragma once

extern const char* const ProductName;             // "Vuma!"
extern const char* const VersionText;             // "v1.11.1"
// ProductName, a blank, VersionText, a comma, a blank and the home page address.
extern const char* const SoftwareIdentification;
// The text written as the Software tag: the same as SoftwareIdentification.
extern const char* const ProgramVersionText;
// The key path of the program's settings (also naming the files kept beside them).
inline constexpr const char* kAppRegistryKeyPath = "\\software\\Quabe\\VM";
