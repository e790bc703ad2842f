#include "image_input/pgm_reader.h"

#include "foundation/exceptions.h"
#include "image_input/reader_frame.h"

// The PGM slot is kept in the chain but reads nothing: every file goes on to
// the ASCII matrix reader, which takes plain PGM text it can parse as a matrix.
namespace {

const char* const kNotImplementedText = "Loading of PGM image format not implemented yet";

}  // namespace

template <class T>
void LoadPGM(const ubrix::RegularFile&, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    if (!image) return;
    throw ubrix::format_mismatch(kNotImplementedText);
}

IMAGE_INPUT_DEFINE_READER(LoadPGM, image_input::Declined(kNotImplementedText));
