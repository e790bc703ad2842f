// LoadASCII<T>: reads a text matrix (width and height first) into an
// ip::RasterImage<T>; the last reader slot of LoadImage<T>. Reports no progress.
#pragma once

#include <string>

#include "foundation/image.h"
#include "foundation/regular_file.h"

// By name; a name that cannot be opened is the input/output error
// (reader_frame.h says why). Outside the slots' frame: it reports no progress,
// and the open-file entry point can hand back the first line.
template <class T>
void LoadASCII(const char* path, ip::RasterImage<T>* image);

// The same from a file the caller opened. first_line, when given, receives
// the file's first line as read (a kernel file's header says more in it).
template <class T>
void LoadASCII(const ubrix::RegularFile& file, ip::RasterImage<T>* image, std::string* first_line = nullptr);

extern template void LoadASCII<unsigned short>(const char*, ip::RasterImage<unsigned short>*);
extern template void LoadASCII<unsigned char>(const char*, ip::RasterImage<unsigned char>*);
extern template void LoadASCII<float>(const char*, ip::RasterImage<float>*);
extern template void LoadASCII<unsigned short>(const ubrix::RegularFile&, ip::RasterImage<unsigned short>*, std::string*);
extern template void LoadASCII<unsigned char>(const ubrix::RegularFile&, ip::RasterImage<unsigned char>*, std::string*);
extern template void LoadASCII<float>(const ubrix::RegularFile&, ip::RasterImage<float>*, std::string*);
