// The frame every image reader slot, and the chain of them, shares: its two
// entry points (a file the caller opened, and a name), how a name is opened,
// and its three instances.
#pragma once

#include "foundation/exceptions.h"
#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "foundation/regular_file.h"

namespace image_input {

// How a reader called by name answers a name it cannot open (missing, not a
// regular file, unreadable). Each of the thirteen readers of LoadImage's
// slots keeps the answer it has always given:
// - declined, ubrix::format_mismatch with the reader's own "not this format"
//   text (four readers): TIFF, DICOM and DXML, whose libraries were handed
//   the name and could not tell an unopenable file from a foreign one, so a
//   run of readers called by name goes on past them; and PGM, which declines
//   every file unread.
// - ubrix::io_error with the standard text (nine readers): PNG, AVS, XYZ,
//   VFF, HIS, LMG, DBA, BMP and ASCII, which have always opened the file
//   themselves and say that the file could not be read rather than that its
//   format is foreign (a mask or kernel named by a command is reported so).
// LoadImage, the chain, opens the name once for all slots and hands them the
// open file, so for it a name it cannot open is always the input/output error.
struct Unopenable {
    const char* decline_text;  // null: the input/output error
};
inline constexpr Unopenable kUnopenableIsIoError{nullptr};
constexpr Unopenable Declined(const char* text) { return {text}; }

inline ubrix::RegularFile OpenNamed(const char* path, Unopenable answer) {
    if (!answer.decline_text) return ubrix::OpenRegularFile(path);
    try {
        return ubrix::OpenRegularFile(path);
    } catch (const ubrix::io_error&) {
        throw ubrix::format_mismatch(answer.decline_text);
    }
}

template <class T>
using FileReader = void (*)(const ubrix::RegularFile&, ip::RasterImage<T>*, ubrix::ProgressInterface*);

// The by-name entry point of every slot. A null image opens nothing, so a
// missing file is then no error.
template <class T>
void ReadNamed(FileReader<T> read, Unopenable answer, const char* path, ip::RasterImage<T>* image,
               ubrix::ProgressInterface* progress) {
    if (!image) return;
    read(OpenNamed(path, answer), image, progress);
}

}  // namespace image_input

// Both entry points of the reader Name for unsigned short, unsigned char and
// float pixels, each line opened by prefix ("template" or "extern template").
#define IMAGE_INPUT_READER_INSTANCES(prefix, Name)                                                                   \
    prefix void Name<unsigned short>(const ubrix::RegularFile&, ip::RasterImage<unsigned short>*,                     \
                                     ubrix::ProgressInterface*);                                                      \
    prefix void Name<unsigned char>(const ubrix::RegularFile&, ip::RasterImage<unsigned char>*,                       \
                                    ubrix::ProgressInterface*);                                                       \
    prefix void Name<float>(const ubrix::RegularFile&, ip::RasterImage<float>*, ubrix::ProgressInterface*);           \
    prefix void Name<unsigned short>(const char*, ip::RasterImage<unsigned short>*, ubrix::ProgressInterface*);       \
    prefix void Name<unsigned char>(const char*, ip::RasterImage<unsigned char>*, ubrix::ProgressInterface*);         \
    prefix void Name<float>(const char*, ip::RasterImage<float>*, ubrix::ProgressInterface*)

// In a reader's header, after its two declarations: the instances are compiled
// once, in the reader's own file.
#define IMAGE_INPUT_EXTERN_READER(Name) IMAGE_INPUT_READER_INSTANCES(extern template, Name)

// In a reader's file, after the open-file entry point: the by-name entry point
// with its answer for a name it cannot open, and the six instances.
#define IMAGE_INPUT_DEFINE_READER(Name, answer)                                                                      \
    template <class T>                                                                                               \
    void Name(const char* path, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {                     \
        image_input::ReadNamed<T>(&Name<T>, answer, path, image, progress);                                          \
    }                                                                                                                \
    IMAGE_INPUT_READER_INSTANCES(template, Name)
