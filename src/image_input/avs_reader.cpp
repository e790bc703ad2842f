#include "image_input/avs_reader.h"

#include <optional>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ascii_chars.h"
#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "image_input/raw_samples.h"
#include "image_input/reader_frame.h"
#include "image_input/reader_support.h"

namespace {

// What the header says; each item keeps the value of the last line that sets it.
struct AvsHeader {
    std::int32_t ndim = 0;
    std::uint32_t dim1 = 0;
    std::uint32_t dim2 = 0;
    std::int32_t veclen = 0;
    std::string data;
    std::string field;
    std::string file;  // separate data file, empty when the samples follow the header
    bool ascii_file = false;
    std::int32_t skip = 0;
    std::string endian;
};

using platform::IsDigit;
using platform::IsSpace;

// The formatted-input rules the header lines are matched with: a blank in a
// pattern skips any white space, other characters must match exactly, and a
// conversion skips white space before its value.
class LineScan {
public:
    explicit LineScan(const char* text) : p_(text) {}

    char Peek() const { return *p_; }
    void Blank() {
        while (IsSpace(*p_)) ++p_;
    }
    bool Literal(const char* text) {
        const std::size_t n = std::strlen(text);
        if (std::strncmp(p_, text, n) != 0) return false;
        p_ += n;
        return true;
    }
    // "%i": decimal, octal (leading 0) or hexadecimal (leading 0x), signed;
    // values beyond 32 bits are held at the nearest end of the range.
    bool Int(std::int32_t& value) {
        Blank();
        const char* q = p_;
        if (*q == '+' || *q == '-') ++q;
        if (!IsDigit(*q)) return false;
        char* end = nullptr;
        const long long v = ubrix::StrToLongLongC(p_, &end, 0);
        p_ = end;
        value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
        return true;
    }
    // "%u": an unsigned decimal number (a sign is accepted, as the conversion
    // does; a negative number or one beyond 32 bits becomes the largest value).
    bool Unsigned(std::uint32_t& value) {
        Blank();
        bool negative = false;
        if (*p_ == '+' || *p_ == '-') {
            negative = *p_ == '-';
            if (!IsDigit(p_[1])) return false;
            ++p_;
        }
        if (!IsDigit(*p_)) return false;
        std::uint64_t v = 0;
        for (; IsDigit(*p_); ++p_) {
            v = v * 10 + static_cast<unsigned>(*p_ - '0');
            if (v > UINT32_MAX) v = std::uint64_t(UINT32_MAX) + 1;
        }
        if (negative && v != 0) v = UINT32_MAX;
        value = v > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(v);
        return true;
    }
    // "%s": a word without white space, however long.
    bool Word(std::string& word) {
        Blank();
        const char* start = p_;
        while (*p_ && !IsSpace(*p_)) ++p_;
        if (p_ == start) return false;
        word.assign(start, p_);
        return true;
    }
    // "keyword = " of the keyword patterns.
    bool Keyword(const char* keyword) {
        if (!Literal(keyword)) return false;
        Blank();
        if (!Literal("=")) return false;
        Blank();
        return true;
    }

private:
    const char* p_;
};

// Tries the keyword patterns in their order; the first whose first value
// converts takes the line.
void ParseHeaderLine(const char* line, AvsHeader& h) {
    {
        LineScan s(line);
        std::int32_t v;
        if (s.Keyword("ndim") && s.Int(v)) return void(h.ndim = v);
    }
    {
        LineScan s(line);
        std::uint32_t v;
        if (s.Keyword("dim1") && s.Unsigned(v)) return void(h.dim1 = v);
    }
    {
        LineScan s(line);
        std::uint32_t v;
        if (s.Keyword("dim2") && s.Unsigned(v)) return void(h.dim2 = v);
    }
    {
        LineScan s(line);
        std::int32_t v;
        if (s.Keyword("veclen") && s.Int(v)) return void(h.veclen = v);
    }
    {
        LineScan s(line);
        std::string v;
        if (s.Keyword("data") && s.Word(v)) return void(h.data = v);
    }
    {
        LineScan s(line);
        std::string v;
        if (s.Keyword("field") && s.Word(v)) return void(h.field = v);
    }
    // "variable 1 file=%s filetype=binary skip=%i endian=%s": every value read
    // before the first mismatch is kept.
    LineScan s(line);
    std::string name;
    if (!s.Literal("variable")) return;
    s.Blank();
    if (!s.Literal("1")) return;
    s.Blank();
    if (!s.Literal("file=") || !s.Word(name)) return;
    h.file = name;
    h.ascii_file = false;
    s.Blank();
    if (!s.Literal("filetype=")) return;
    if (!s.Literal("binary")) {
        std::string type;
        if (!IsSpace(s.Peek()) && s.Word(type)) h.ascii_file = type == "ascii";
        return;
    }
    s.Blank();
    std::int32_t skip;
    if (!s.Literal("skip=") || !s.Int(skip)) return;
    h.skip = skip;
    s.Blank();
    std::string endian;
    if (s.Literal("endian=") && s.Word(endian)) h.endian = endian;
}

// One line, however long, without its line feed. A line that begins with
// the two form feeds ending the header is not read further (the samples may
// follow on it). False at the end of the file with nothing read.
bool ReadHeaderLine(std::FILE* file, std::string& line, bool& end_marker) {
    line.clear();
    end_marker = false;
    int c;
    while ((c = std::getc(file)) != EOF) {
        if (c == '\n') return true;
        line.push_back(static_cast<char>(c));
        if (line.size() == 2 && line[0] == '\f' && line[1] == '\f') {
            end_marker = true;
            return true;
        }
    }
    if (std::ferror(file)) throw ubrix::io_error(ubrix::io_error_message);
    return !line.empty();
}

AvsHeader ReadHeader(const ubrix::RegularFile& source) {
    image_input::InputFile header(source);
    static const char kMagic[] = "# AVS";
    for (int i = 0; i < 5; ++i) {
        const int c = std::getc(header.get());
        if (c == EOF && i == 0) throw ubrix::io_error(ubrix::io_error_message);
        if (c != static_cast<unsigned char>(kMagic[i]))
            throw ubrix::format_mismatch("The file is not an AVS Field (not in AVS FLD format).");
    }
    int c;
    while ((c = std::getc(header.get())) != EOF && c != '\n') {
    }
    AvsHeader h;
    std::string line;
    bool end_marker = false;
    while (ReadHeaderLine(header.get(), line, end_marker) && !end_marker) {
        if (line[0] == '#') continue;
        ParseHeaderLine(line.c_str(), h);
    }
    return h;
}

// Positions the stream right after the first two consecutive form feeds of
// the file, or at its end when there are none.
void SeekPastFormFeeds(std::FILE* file) {
    int previous = EOF, c;
    while ((c = std::getc(file)) != EOF) {
        if (c == '\f' && previous == '\f') return;
        previous = c;
    }
}

// The data file beside the header: the header's directory followed by the
// name; an absolute name stands as it is.
std::string DataFilePath(const std::string& header_path, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    const std::size_t separator = header_path.find_last_of("/\\");
    if (separator == std::string::npos) return name;
    return header_path.substr(0, separator + 1) + name;
}

ByteOrder IntegerByteOrder(const std::string& endian) {
    if (endian.empty() || endian == "big-endian") return ByteOrder::BigEndian;
    if (endian == "ibm" || endian == "little-endian") return ByteOrder::LittleEndian;
    throw ubrix::format_error("Unsupported/unknown byte order in AVS Field.");
}

template <class T>
using RawRead = bool (*)(std::FILE*, ByteOrder, float, float, ip::RasterImage<T>*, ubrix::ProgressInterface*,
                         const char*, const char*);

// How the samples the data word names are read.
template <class T>
struct SampleType {
    RawRead<T> read;
    std::uint32_t bytes;
    ByteOrder order;
};

template <class T>
SampleType<T> SampleTypeOf(const AvsHeader& h) {
    if (h.data == "byte") return {&ReadRawSamples<unsigned char, T>, 1, ByteOrder::Unknown};
    if (h.data == "short") return {&ReadRawSamples<unsigned short, T>, 2, IntegerByteOrder(h.endian)};
    if (h.data == "integer") return {&ReadRawSamples<std::uint32_t, T>, 4, IntegerByteOrder(h.endian)};
    if (h.data == "float") return {&ReadRawSamples<float, T>, 4, ByteOrder::Unknown};
    if (h.data == "double") return {&ReadRawSamples<double, T>, 8, ByteOrder::Unknown};
    throw ubrix::format_error("Unsupported data type in AVS Field.");
}

}  // namespace

template <class T>
void LoadAVS(const ubrix::RegularFile& source, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    const char* const path = source.name().c_str();
    if (!image) return;
    const AvsHeader h = ReadHeader(source);

    if (h.ndim != 2) throw ubrix::format_error("This AVS Field is not a 2D image.");
    if (h.dim1 == 0 || h.dim2 == 0) throw ubrix::format_error("Empty FLD Field (one or both dimentions are equal to 0).");
    if (h.veclen != 1) throw ubrix::format_error("Only scalar AVS Fields are supported ('veclen' must be equal to 1)");
    if (h.field != "uniform")
        throw ubrix::format_error("Unsupported AVS Field mapping: only uniform fields are supported!");
    // Text samples would otherwise be taken for binary ones.
    if (!h.file.empty() && h.ascii_file) throw ubrix::format_error("ASCII data files of AVS Fields are not supported.");

    // A data file the header names is opened as the header was: once, and only when it is a regular file.
    std::optional<ubrix::RegularFile> data_file;
    if (!h.file.empty()) data_file.emplace(ubrix::OpenRegularFile(DataFilePath(path, h.file)));
    image_input::InputFile samples(data_file ? *data_file : source);
    if (h.file.empty())
        SeekPastFormFeeds(samples.get());
    else if (h.skip != 0)
        samples.Seek(h.skip, SEEK_SET);  // a failed positioning shows as a short read

    {
        const image_input::ClearOnFailure clear_on_failure(image);
        const SampleType<T> type = SampleTypeOf<T>(h);
        // A file that cannot hold the samples is refused as its short read
        // would be, whatever the size; only a file that does hold them can
        // claim more pixels than an image has.
        image_input::RequireSamplesAhead(samples, h.dim1, h.dim2, type.bytes);
        image_input::CheckPixelCount(h.dim1, h.dim2);
        image->resize(h.dim1, h.dim2);
        const std::string message = ubrix::FormatC("Loading %u x %u AVS Field", image->width, image->height);
        type.read(samples.get(), type.order, 1.0f, 0.0f, image, progress, message.c_str(), path);
    }
}

IMAGE_INPUT_DEFINE_READER(LoadAVS, image_input::kUnopenableIsIoError);
