// An INI file read as the program reads its datasets: opened by the
// regular-file rule and parsed from that descriptor.
#pragma once

#include <string>

#include "foundation/regular_file.h"

namespace testing_support {

// Ini is platform::IniFile or a class with its (name, contents) constructor.
// Throws ubrix::io_error when the path names no readable regular file.
template <class Ini>
Ini ReadIniFile(const std::string& path) {
    const ubrix::RegularFile file = ubrix::OpenRegularFile(path);
    ubrix::RegularFileStream contents(file);
    return Ini(path, contents);
}

}  // namespace testing_support
