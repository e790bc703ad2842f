#include "image_input/dicom_nesting.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctag.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include "image_input/descriptor_reader.h"

namespace image_input {
namespace {

constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;
constexpr std::uint16_t kDelimiterGroup = 0xFFFE;
constexpr std::uint16_t kItem = 0xE000, kItemEnd = 0xE00D, kSequenceEnd = 0xE0DD;

// The bytes after the meta group, as the parse sees them: the file, or what
// a deflated transfer syntax inflates to.
class Stream {
public:
    virtual ~Stream() = default;
    virtual std::size_t Read(void* target, std::size_t bytes) = 0;  // fewer only at the end
    virtual std::uint64_t Skip(std::uint64_t bytes) = 0;            // the bytes skipped
    virtual std::uint64_t Position() const = 0;
    // Back to an earlier position; false where the stream cannot.
    virtual bool Rewind(std::uint64_t position) = 0;
};

class FileStream : public Stream {
public:
    explicit FileStream(DescriptorReader& reader) : reader_(reader) {}
    std::size_t Read(void* target, std::size_t bytes) override { return reader_.Read(target, bytes); }
    std::uint64_t Skip(std::uint64_t bytes) override { return reader_.Skip(bytes); }
    std::uint64_t Position() const override { return reader_.position(); }
    bool Rewind(std::uint64_t position) override {
        reader_.Seek(position);
        return true;
    }

private:
    DescriptorReader& reader_;
};

// Raw deflate, as the library reads the deflated transfer syntax; a damaged
// stream ends where it stops inflating, as the parse does.
class InflateStream : public Stream {
public:
    explicit InflateStream(DescriptorReader& reader) : reader_(reader), in_(kChunk), out_(kChunk) {
        std::memset(&z_, 0, sizeof z_);
        ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
    }
    ~InflateStream() override {
        if (ok_) inflateEnd(&z_);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    std::size_t Read(void* target, std::size_t bytes) override {
        auto* out = static_cast<unsigned char*>(target);
        std::size_t done = 0;
        while (done < bytes) {
            if (have_ == used_ && !Inflate()) break;
            const std::size_t n = std::min(bytes - done, have_ - used_);
            std::memcpy(out + done, out_.data() + used_, n);
            used_ += n;
            done += n;
        }
        position_ += done;
        return done;
    }
    std::uint64_t Skip(std::uint64_t bytes) override {
        std::uint64_t done = 0;
        while (done < bytes) {
            if (have_ == used_ && !Inflate()) break;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes - done, have_ - used_));
            used_ += n;
            done += n;
        }
        position_ += done;
        return done;
    }
    std::uint64_t Position() const override { return position_; }
    bool Rewind(std::uint64_t) override { return false; }

private:
    static constexpr std::size_t kChunk = std::size_t(64) << 10;

    bool Inflate() {
        have_ = used_ = 0;
        while (ok_ && !ended_ && have_ == 0) {
            if (z_.avail_in == 0) {
                const std::size_t got = reader_.Read(in_.data(), in_.size());
                if (got == 0) {
                    ended_ = true;
                    break;
                }
                z_.next_in = in_.data();
                z_.avail_in = static_cast<uInt>(got);
            }
            z_.next_out = out_.data();
            z_.avail_out = static_cast<uInt>(out_.size());
            const int status = inflate(&z_, Z_NO_FLUSH);
            have_ = out_.size() - z_.avail_out;
            if (status != Z_OK) ended_ = true;  // the end, or damage: nothing more is parsed
        }
        return have_ > 0;
    }

    DescriptorReader& reader_;
    std::vector<unsigned char> in_, out_;
    z_stream z_;
    bool ok_ = false, ended_ = false;
    std::size_t have_ = 0, used_ = 0;
    std::uint64_t position_ = 0;
};

struct Encoding {
    bool explicit_vr = true;
    bool big_endian = false;
};

constexpr Encoding kImplicitLittle{false, false};

std::uint16_t Get16(const unsigned char* p, bool big) {
    return big ? std::uint16_t((p[0] << 8) | p[1]) : std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t Get32(const unsigned char* p, bool big) {
    return big ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
               : std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                     (std::uint32_t(p[3]) << 24);
}

bool KnownTag(std::uint16_t group, std::uint16_t element) {
    return DcmTag(group, element).error().good();
}

// The library's guess for a stream without a transfer syntax, from its first
// six bytes: a standard VR after the tag means explicit VR, and the tag read
// big-endian is taken when only that reading is in the dictionary.
Encoding Guess(const unsigned char* six, std::size_t got) {
    if (got < 6) return Encoding{};
    const char vr_text[3] = {char(six[4]), char(six[5]), 0};
    const bool big =
        !KnownTag(Get16(six, false), Get16(six + 2, false)) && KnownTag(Get16(six, true), Get16(six + 2, true));
    return Encoding{DcmVR(vr_text).isStandard(), big};
}

struct Header {
    std::uint16_t group = 0, element = 0;
    DcmEVR vr = EVR_UNKNOWN;
    std::uint32_t length = 0;
};

struct Level {
    enum Kind { sequence, item, pixels } kind;
    Encoding encoding;
    std::uint64_t end;          // UINT64_MAX: undefined length
    std::uint32_t last_tag = 0;  // in an item: the tag of its last element
};

// Elements of a dataset or item stand in ascending tag order. The library
// takes a few out of order, but zeros (or a dark raw frame) read as elements
// are millions of empty ones of tag (0000,0000), each repeating the last, and
// took the parse seconds for every ten megabytes.
constexpr unsigned kMostOutOfOrder = 64;

class Scanner {
public:
    Scanner(Stream& stream, unsigned limit) : stream_(&stream), limit_(limit) {}

    // Walks the stream in the given encoding. In the meta group the walk
    // stops before the first top-level element of another group.
    DicomNesting Walk(Encoding top, bool meta_group) {
        for (;;) {
            if (Deeper(levels_.size())) return result_;
            const Encoding encoding = levels_.empty() ? top : levels_.back().encoding;
            const std::uint64_t at = stream_->Position();
            if (!levels_.empty() && levels_.back().end != UINT64_MAX) {
                if (at == levels_.back().end) {
                    levels_.pop_back();
                    continue;
                }
                if (at > levels_.back().end) return Bound();
            }
            Header h;
            if (!ReadHeader(encoding, &h)) return result_;  // the parse ends there too
            if (meta_group && levels_.empty() && h.group != 0x0002) {
                stream_->Rewind(at);
                return result_;
            }
            const std::uint64_t value = stream_->Position();
            const std::uint64_t end = h.length == kUndefined ? UINT64_MAX : value + h.length;
            if (end != UINT64_MAX && !levels_.empty() && levels_.back().end != UINT64_MAX && end > levels_.back().end)
                return Bound();
            const Level::Kind context = levels_.empty() ? Level::item : levels_.back().kind;
            if (context != Level::item) {
                if (h.group != kDelimiterGroup) return Bound();
                if (h.element == kSequenceEnd) {
                    levels_.pop_back();
                } else if (h.element != kItem) {
                    return Bound();
                } else if (context == Level::pixels) {
                    if (h.length == kUndefined || stream_->Skip(h.length) < h.length) return result_;
                } else {
                    levels_.push_back({Level::item, encoding, end});
                }
                continue;
            }
            if (h.group == kDelimiterGroup) {
                if (h.element != kItemEnd || levels_.empty()) return Bound();
                levels_.pop_back();
                continue;
            }
            std::uint32_t& last = levels_.empty() ? top_last_tag_ : levels_.back().last_tag;
            const std::uint32_t tag = std::uint32_t(h.group) << 16 | h.element;
            if (tag <= last && ++out_of_order_ > kMostOutOfOrder) {
                result_.verdict = DicomVerdict::not_dicom;
                return result_;
            }
            last = tag;
            if (h.vr == EVR_SQ) {
                levels_.push_back({Level::sequence, encoding, end});
            } else if (h.length == kUndefined) {
                if (h.group == 0x7FE0 && h.element == 0x0010 &&
                    (h.vr == EVR_OB || h.vr == EVR_OW || h.vr == EVR_ox || h.vr == EVR_px)) {
                    levels_.push_back({Level::pixels, encoding, end});
                } else if (h.vr == EVR_UN || h.vr == EVR_UNKNOWN || h.vr == EVR_UNKNOWN2B) {
                    // Read as a sequence in implicit VR little endian, as the library does.
                    levels_.push_back({Level::sequence, kImplicitLittle, end});
                } else {
                    return Bound();  // refused by the library; bounded all the same
                }
            } else if (meta_group && levels_.empty() && h.element == 0x0010 && h.length <= 256) {
                char uid[257] = {};
                if (stream_->Read(uid, h.length) < h.length) return result_;
                syntax_ = uid;
                while (!syntax_.empty() && syntax_.back() == ' ') syntax_.pop_back();
            } else if (!encoding.explicit_vr && h.length >= 8) {
                if (!SkipPossibleSequence(h.length)) return result_;
            } else if (stream_->Skip(h.length) < h.length) {
                return result_;
            }
        }
    }

    DicomNesting& result() { return result_; }
    // The Transfer Syntax UID of the meta group walked, or "".
    const std::string& syntax() const { return syntax_; }

private:
    // Levels opened; beyond the limit the verdict is final.
    bool Deeper(std::size_t depth) {
        result_.depth = std::max<unsigned>(result_.depth, static_cast<unsigned>(std::min<std::size_t>(depth, ~0u)));
        if (depth > limit_) result_.verdict = DicomVerdict::too_deep;
        return result_.verdict == DicomVerdict::too_deep;
    }

    // False at the end of the stream.
    bool ReadHeader(const Encoding& encoding, Header* h) {
        unsigned char b[8];
        if (stream_->Read(b, 4) < 4) return false;
        h->group = Get16(b, encoding.big_endian);
        h->element = Get16(b + 2, encoding.big_endian);
        if (h->group == kDelimiterGroup || !encoding.explicit_vr) {
            if (stream_->Read(b, 4) < 4) return false;
            h->length = Get32(b, encoding.big_endian);
            if (h->group != kDelimiterGroup) {
                const DcmTag tag(h->group, h->element);
                h->vr = tag.error().good() ? tag.getEVR() : EVR_UNKNOWN;
            }
            return true;
        }
        if (stream_->Read(b, 2) < 2) return false;
        const char vr_text[3] = {char(b[0]), char(b[1]), 0};
        const DcmVR vr(vr_text);
        // Non-standard VRs are given the four-byte length, as the library reads them.
        if (vr.usesExtendedLengthEncoding() || !vr.isStandard()) {
            if (stream_->Read(b, 6) < 6) return false;
            h->length = Get32(b + 2, encoding.big_endian);
        } else {
            if (stream_->Read(b, 2) < 2) return false;
            h->length = Get16(b, encoding.big_endian);
        }
        h->vr = vr.isStandard() ? vr.getEVR() : EVR_UNKNOWN;
        return true;
    }

    // An implicit-VR value the dictionary does not call a sequence may still
    // be parsed as one (a private sequence the library knows by its
    // creator): one that starts with an item tag is bounded by the item tags
    // it holds. False at the end of the stream.
    bool SkipPossibleSequence(std::uint32_t length) {
        unsigned char head[4];
        const std::size_t got = stream_->Read(head, 4);
        if (got < 4) return false;
        if (Get16(head, false) != kDelimiterGroup || Get16(head + 2, false) != kItem)
            return stream_->Skip(length - 4) == length - 4;
        std::uint64_t items = 1;
        std::uint64_t left = length - 4;
        const bool complete = CountItemTags(&left, &items);
        if (levels_.size() + 1 + 2 * items > limit_) {
            result_.followed = false;
            Deeper(limit_ + 1);
        }
        return complete;
    }

    // Item tags of either byte order among the next *left bytes (all that
    // remain when *left is UINT64_MAX), added to *items; true when they were
    // all read.
    bool CountItemTags(std::uint64_t* left, std::uint64_t* items) {
        static const unsigned char little[4] = {0xFE, 0xFF, 0x00, 0xE0}, big[4] = {0xFF, 0xFE, 0xE0, 0x00};
        std::array<unsigned char, DescriptorReader::kBlockBytes + 3> chunk;
        std::size_t carried = 0;
        while (*left > 0) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(*left, DescriptorReader::kBlockBytes));
            const std::size_t got = stream_->Read(chunk.data() + carried, want);
            if (*left != UINT64_MAX) *left -= got;
            const std::size_t n = carried + got;
            for (std::size_t i = 0; i + 4 <= n; ++i) {
                if (chunk[i] != 0xFE && chunk[i] != 0xFF) continue;
                if (std::memcmp(&chunk[i], little, 4) == 0 || std::memcmp(&chunk[i], big, 4) == 0) ++*items;
            }
            carried = std::min<std::size_t>(3, n);
            std::memmove(chunk.data(), chunk.data() + n - carried, carried);
            if (got < want) return *left == UINT64_MAX;
        }
        return true;
    }

    // The walk cannot follow the stream from here (the library refuses it, or
    // reads it in a way the walk does not know): what the library may still
    // nest is bounded by the item tags left, each a level with its sequence.
    // The element header just read may hold two of them.
    DicomNesting Bound() {
        result_.followed = false;
        std::uint64_t left = UINT64_MAX, items = 2;
        CountItemTags(&left, &items);
        if (levels_.size() + 1 + 2 * items > limit_) Deeper(limit_ + 1);
        return result_;
    }

    Stream* stream_;
    unsigned limit_;
    std::vector<Level> levels_;
    std::uint32_t top_last_tag_ = 0;
    unsigned out_of_order_ = 0;
    DicomNesting result_;
    std::string syntax_;
};

// The first element of a file without the preamble: a tag of the command
// group (zeros read so), of a group reserved from private use or of an item
// cannot start a dataset, nor a value longer than the file.
bool CanStartDataset(const unsigned char* b, std::size_t got, std::uint64_t size) {
    if (got < 8) return false;
    const Encoding e = Guess(b, got);
    const std::uint16_t group = Get16(b, e.big_endian);
    if (group == 0x0000 || group == 0x0001 || group == 0x0003 || group == 0x0005 || group == 0x0007 ||
        group == kDelimiterGroup || group == 0xFFFF)
        return false;
    std::uint64_t header = 8, length = Get32(b + 4, e.big_endian);
    if (e.explicit_vr) {
        const char vr_text[3] = {char(b[4]), char(b[5]), 0};
        const DcmVR vr(vr_text);
        if (vr.usesExtendedLengthEncoding()) {
            if (got < 12) return false;
            header = 12;
            length = Get32(b + 8, e.big_endian);
        } else {
            length = Get16(b + 6, e.big_endian);
        }
    }
    return length == kUndefined || header + length <= size;
}

}  // namespace

DicomNesting MeasureDicomNesting(int fd, std::uint64_t size, unsigned limit) {
    DescriptorReader reader(fd, size);
    unsigned char head[132] = {};
    const std::size_t got = reader.Read(head, sizeof head);
    const bool preamble = got == sizeof head && std::memcmp(head + 128, "DICM", 4) == 0;
    const std::uint64_t start = preamble ? 132 : 0;
    if (!preamble && !CanStartDataset(head, got, size)) return {DicomVerdict::not_dicom, 0, true};

    // The meta group, always little endian, is read as the library reads it
    // when the file starts with group 2 (after the preamble or without one).
    reader.Seek(start);
    unsigned char six[6] = {};
    std::size_t six_got = reader.Read(six, sizeof six);
    reader.Seek(start);
    FileStream file(reader);
    Scanner scanner(file, limit);
    scanner.result().preamble = preamble;
    if (six_got >= 2 && six[0] == 0x02 && six[1] == 0x00) {
        const DicomNesting meta = scanner.Walk(Guess(six, six_got), true);
        if (meta.verdict != DicomVerdict::parse || !meta.followed) return meta;
    }
    const std::uint64_t dataset = reader.position();
    const E_TransferSyntax xfer =
        scanner.syntax().empty() ? EXS_Unknown : DcmXfer(scanner.syntax().c_str()).getXfer();

    if (xfer == EXS_Unknown) {
        six_got = reader.Read(six, sizeof six);
        reader.Seek(dataset);
        return scanner.Walk(Guess(six, six_got), false);
    }
    const DcmXfer known(xfer);
    const Encoding encoding{known.isExplicitVR(), known.getByteOrder() == EBO_BigEndian};
    if (known.getStreamCompression() == ESC_none) return scanner.Walk(encoding, false);
    InflateStream inflated(reader);
    Scanner deflated(inflated, limit);
    deflated.result() = scanner.result();
    return deflated.Walk(encoding, false);
}

}  // namespace image_input
