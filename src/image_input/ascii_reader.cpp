#include "image_input/ascii_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ascii_chars.h"
#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "foundation/pixel_policy.h"
#include "foundation/regular_file.h"
#include "image_input/reader_frame.h"
#include "image_input/reader_support.h"

namespace {

const char* const kDimensionsText =
    "The file is either not an ASCII image or inconsistent (can not retrieve image dimensions).";
const char* const kMissedPixelsText =
    "Inconsistent file for LoadASCII (load-image-from-ascii-file): missed pixels or dimensions problem.";
const char* const kNotANumberText = "In LoadASCII(load-image-from-ascii-file): pixel value not a number.";

// A token is cut after this many characters and its rest is the next token,
// as the matrix files written for the reader have always been read.
constexpr std::size_t kMaxTokenLength = 63;

// The widest row the reader takes: 64 text characters per pixel must fit an
// unsigned 32-bit count, the line capacity the format was defined with.
constexpr std::uint64_t kMaxWidth = 0xFFFFFFFFull / 64;

// The longest row line held: its buffer grows by doubling, so a row costs
// up to twice this beside the image.
constexpr std::uint64_t kMostRowLineBytes = std::uint64_t(64) << 20;

using platform::IsDigit;
using platform::IsSpace;

// Hands out whole lines of a file from one growing buffer, reading no more
// than the file's size had at the open (a file that keeps growing ends
// there). Each line is NUL-terminated in place (the NUL replaces its line
// feed), so a NUL byte inside a line ends it, as it ends a C string. A line
// longer than the cap is cut to the cap and said so (the rest of the
// physical line is skipped unread).
class LineReader {
public:
    LineReader(std::FILE* file, std::uint64_t size) : file_(file), left_(size), buffer_(kChunk + 1) {}

    void ReadRows(std::size_t max_line_length) { max_line_ = max_line_length; }
    std::size_t MaxLine() const { return max_line_; }

    // Bytes of the file not handed out as lines yet (the rest of a cut line
    // among them).
    std::uint64_t Left() const { return left_ + (end_ - begin_); }

    // False when not a single character is left. Otherwise [line, line_end)
    // is the line without its line feed, and *line_end is 0; cut tells that
    // the line went on beyond line_end.
    bool Next(char*& line, char*& line_end, bool& had_line_feed, bool& cut) {
        cut = false;
        if (skipping_ && !SkipRestOfLine()) return false;
        for (;;) {
            if (scan_ < end_) {
                void* lf = std::memchr(buffer_.data() + scan_, '\n', end_ - scan_);
                if (lf) {
                    char* at = static_cast<char*>(lf);
                    line = buffer_.data() + begin_;
                    begin_ = scan_ = static_cast<std::size_t>(at - buffer_.data()) + 1;
                    had_line_feed = true;
                    if (static_cast<std::size_t>(at - line) > max_line_) {
                        at = line + max_line_;
                        cut = true;
                    }
                    line_end = at;
                    *at = 0;
                    return true;
                }
                scan_ = end_;
            }
            if (end_ - begin_ > max_line_) {
                line = buffer_.data() + begin_;
                line_end = line + max_line_;
                *line_end = 0;
                begin_ = scan_ = end_;
                skipping_ = true;
                had_line_feed = false;
                cut = true;
                return true;
            }
            if (at_end_) {
                if (begin_ == end_) return false;
                line = buffer_.data() + begin_;
                line_end = buffer_.data() + end_;
                *line_end = 0;  // the buffer always keeps one byte beyond end_
                begin_ = scan_ = end_;
                had_line_feed = false;
                return true;
            }
            Refill();
        }
    }

private:
    static constexpr std::size_t kChunk = 256 * 1024;

    // Drops what is left of a cut line, up to and including its line feed.
    // False when the file ends first.
    bool SkipRestOfLine() {
        for (;;) {
            if (void* lf = std::memchr(buffer_.data() + begin_, '\n', end_ - begin_)) {
                begin_ = scan_ = static_cast<std::size_t>(static_cast<char*>(lf) - buffer_.data()) + 1;
                skipping_ = false;
                return true;
            }
            begin_ = scan_ = end_;
            if (at_end_) return false;
            Refill();
        }
    }

    void Refill() {
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            scan_ -= begin_;
            begin_ = 0;
        }
        // Room for a chunk plus the terminating byte; a line longer than the
        // buffer doubles it, so a long line costs linear time.
        if (buffer_.size() - end_ < kChunk + 1) buffer_.resize(buffer_.size() * 2);
        const std::size_t room =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - end_ - 1, left_));
        const std::size_t got = room ? std::fread(buffer_.data() + end_, 1, room, file_) : 0;
        end_ += got;
        left_ -= got;
        if (got < room || left_ == 0) {
            if (std::ferror(file_)) throw ubrix::io_error(ubrix::io_error_message);
            at_end_ = true;
        }
    }

    std::FILE* file_;
    std::uint64_t left_;  // bytes of the file not read yet
    std::size_t max_line_ = ubrix::kMaxTextLineLength;
    bool skipping_ = false;     // the rest of a cut line is still to be dropped
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // start of the next line
    std::size_t scan_ = 0;   // searched for a line feed up to here
    std::size_t end_ = 0;    // bytes held
    bool at_end_ = false;
};

// "%u" at p (white space first): an unsigned decimal number, optionally
// signed. A number that does not fit 32 bits, or a negative one, counts as
// no number (it can only be a dimension nobody can hold).
bool ScanDimension(const char*& p, std::uint32_t& value) {
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!IsDigit(*p)) return false;
    std::uint64_t v = 0;
    bool too_big = false;
    for (; IsDigit(*p); ++p) {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        if (v > 0xFFFFFFFFull) {
            too_big = true;
            v = 0xFFFFFFFFull;
        }
    }
    if (too_big || (negative && v != 0)) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

// One token as "%f" reads it: a decimal number at its start (sign, digits,
// fraction, exponent); the rest of the token is ignored. "nan", "inf" and
// hexadecimal numbers are not accepted. False when the token does not begin
// with a number.
bool ParseToken(const char* s, const char* e, float& value) {
    const char* q = s;
    bool negative = false;
    if (*q == '+' || *q == '-') {
        negative = *q == '-';
        ++q;
    }
    const char* digits = q;
    std::uint64_t mantissa = 0;
    while (q < e && IsDigit(*q)) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
        ++q;
    }
    const std::ptrdiff_t count = q - digits;
    if (count > 0 && q == e && count <= 19) {
        // Plain integer (the common case): converted exactly once, as strtof would.
        const float f = static_cast<float>(mantissa);
        value = negative ? -f : f;
        return true;
    }
    if (count == 1 && *digits == '0' && q < e && (*q == 'x' || *q == 'X')) return false;
    if (count == 0 && !(q + 1 < e && *q == '.' && IsDigit(q[1]))) return false;
    char token[kMaxTokenLength + 1];
    const std::size_t n = static_cast<std::size_t>(e - s);
    std::memcpy(token, s, n);
    token[n] = 0;
    value = std::strtof(token, nullptr);  // the caller holds the C locale
    return true;
}

struct MatrixSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Width: the first number of the file, blank lines skipped; height: only on
// the rest of the width's line. Both are found within the first 64 KiB of
// their line, and a blank line is no longer, or the file is no matrix.
// first_line, when given, receives the file's first line as read.
MatrixSize ReadMatrixSize(LineReader& lines, std::string* first_line) {
    char* line = nullptr;
    char* line_end = nullptr;
    bool line_feed = false, cut = false;
    const char* p = nullptr;
    for (bool first = true;; first = false) {
        if (!lines.Next(line, line_end, line_feed, cut)) throw ubrix::format_mismatch(kDimensionsText);
        if (first && first_line) first_line->assign(line);
        p = line;
        while (IsSpace(*p)) ++p;
        // Only white space makes a line blank: a NUL byte ends the search as
        // any other character that cannot begin the width does.
        if (p != line_end) break;
        if (cut) throw ubrix::format_mismatch(kDimensionsText);
    }
    MatrixSize size;
    if (!ScanDimension(p, size.width) || size.width == 0 || size.width > kMaxWidth)
        throw ubrix::format_mismatch(kDimensionsText);
    if (*p == 0 && !line_feed && !cut && p == line_end) throw ubrix::io_error(ubrix::io_error_message);
    // A number that runs to the cut may go on beyond it.
    if (!ScanDimension(p, size.height) || (cut && p == line_end)) throw ubrix::format_mismatch(kDimensionsText);
    return size;
}

// Every value takes a character and a separator (a blank or the line feed
// of its row) but the last, which may end the file; a token cut at its
// maximum length is longer still. A file with fewer bytes behind its size
// line cannot hold the matrix.
std::uint64_t LeastMatrixBytes(MatrixSize size) {
    const std::uint64_t values = std::uint64_t(size.width) * size.height;  // below 2^58: the width is capped
    return values ? 2 * values - 1 : 0;
}

std::string OverlongRowText(std::uint32_t row, std::size_t most, std::uint32_t width) {
    return ubrix::FormatC(
        "Inconsistent file for LoadASCII (load-image-from-ascii-file): row %u is a line of more than %llu "
        "characters, the most a row of %u values may take.",
        unsigned(row + 1), static_cast<unsigned long long>(most), unsigned(width));
}

// The rows into the image, sized already: every pixel is stored or an
// exception leaves. With store false nothing is stored (the image may be
// null): only the texts a short file fails with are found.
template <bool store, class T>
void ReadMatrixRows(LineReader& lines, MatrixSize size, ip::RasterImage<T>* image) {
    char* line = nullptr;
    char* line_end = nullptr;
    bool line_feed = false, cut = false;
    const std::uint32_t width = size.width, height = size.height;
    ubrix::CLocaleScope c_locale;
    for (std::uint32_t y = 0; y < height; ++y) {
        if (!lines.Next(line, line_end, line_feed, cut)) throw ubrix::io_error(ubrix::io_error_message);
        if (cut) throw ubrix::format_error(OverlongRowText(y, lines.MaxLine(), width));
        [[maybe_unused]] T* const row = store ? image->row(y) : nullptr;
        const char* p = line;
        for (std::uint32_t x = 0; x < width; ++x) {
            while (IsSpace(*p)) ++p;
            if (*p == 0) throw ubrix::format_error(kMissedPixelsText);
            const char* token_end = p;
            while (*token_end && !IsSpace(*token_end) && static_cast<std::size_t>(token_end - p) < kMaxTokenLength)
                ++token_end;
            float v = 0;
            if (!ParseToken(p, token_end, v)) throw ubrix::format_error(kNotANumberText);
            if constexpr (store) row[x] = ip::PixelPolicy<T>::FromReal(static_cast<double>(v));
            p = token_end;
        }
    }
}

template <class T>
void ReadMatrix(const ubrix::RegularFile& source, ip::RasterImage<T>* image, std::string* first_line) {
    if (!image) return;
    const ubrix::StdioFile file = source.OpenStdio();
    LineReader lines(file.get(), source.size());
    const MatrixSize size = ReadMatrixSize(lines, first_line);
    // A row may take 64 characters a pixel, the line capacity the format was
    // defined with, or the common text-line cap where that is more; but a
    // row is held whole while it is read, so no row line takes more than
    // kMostRowLineBytes (a row of a million values and more, or of blanks).
    lines.ReadRows(static_cast<std::size_t>(std::min<std::uint64_t>(
        std::max<std::uint64_t>(std::uint64_t(size.width) * 64, ubrix::kMaxTextLineLength), kMostRowLineBytes)));

    const image_input::ClearOnFailure clear_on_failure(image);
    image_input::CheckPixelCount(size.width, size.height);
    if (lines.Left() < LeastMatrixBytes(size)) {
        // Too short for the matrix: the rows are read without an image, so
        // the failure keeps the text a read into one gives.
        ReadMatrixRows<false, T>(lines, size, nullptr);
        throw ubrix::format_error(kMissedPixelsText);  // not reached: the rows cannot all be there
    }
    image->resize(size.width, size.height);
    ReadMatrixRows<true>(lines, size, image);
}

}  // namespace

template <class T>
void LoadASCII(const ubrix::RegularFile& source, ip::RasterImage<T>* image, ubrix::ProgressInterface*) {
    ReadMatrix(source, image, nullptr);
}

IMAGE_INPUT_DEFINE_READER(LoadASCII, image_input::kUnopenableIsIoError);

void LoadASCIIKeepingFirstLine(const ubrix::RegularFile& file, ip::RasterImage<float>* image,
                               std::string* first_line) {
    ReadMatrix(file, image, first_line);
}
