#include "image_input/dicom_parse.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrma.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dctag.h>
#include <dcmtk/dcmdata/dcvr.h>

#include "foundation/exceptions.h"
#include "image_input/dicom_attributes.h"
#include "image_input/descriptor_reader.h"
#include "image_input/reader_support.h"
#include "image_input/stack_thread.h"
#include "platform/c_locale.h"

namespace image_input {

std::string TooDeepText() {
    return ubrix::FormatC("The file cannot be treated as a DICOM image (sequences nested deeper than %u levels)",
                          kMaxDicomNesting);
}
std::string TooManyItemsText() {
    return ubrix::FormatC("The file cannot be treated as a DICOM image (more than %llu sequence items)",
                          static_cast<unsigned long long>(kMostItemTags));
}
std::string OutOfOrderText() {
    return "The file cannot be treated as a DICOM image (elements too far out of order)";
}
std::string InflatesTooFarText(std::uint64_t budget) {
    return ubrix::FormatC(
        "The file cannot be treated as a DICOM image (its deflated data set inflates to more than the %llu bytes "
        "its image and metadata may take)",
        static_cast<unsigned long long>(budget));
}

std::uint64_t ItemTagCounter::Count(const unsigned char* p, std::size_t n) {
    // Little-endian FE FF 00 E0 and big-endian FF FE E0 00, read as one
    // little-endian word each.
    constexpr std::uint32_t kLittle = 0xE000FFFEu, kBig = 0x00E0FEFFu;
    std::uint64_t found = 0;
    // Byte by byte through the window of the last four bytes: tags that
    // began in the bytes before, and the whole of the short reads the
    // parse makes for every header.
    const std::size_t rolled = n < 16 ? n : 3;
    for (std::size_t i = 0; i < rolled; ++i) {
        window_ = window_ >> 8 | std::uint32_t(p[i]) << 24;
        if (++seen_ >= 4) found += (window_ == kLittle) + (window_ == kBig);
    }
    if (rolled < n) {
        // Tags wholly inside p. Blocks without a byte of FE or FF are passed
        // over at once (the test vectorises).
        std::size_t i = 0;
        constexpr std::size_t kBlock = 64;
        while (i + 4 <= n) {
            if (i + kBlock + 3 <= n) {
                unsigned char high = 0;
                for (std::size_t k = 0; k < kBlock; ++k) high |= static_cast<unsigned char>(p[i + k] >= 0xFE);
                if (!high) {
                    i += kBlock;
                    continue;
                }
                for (std::size_t end = i + kBlock; i < end; ++i) {
                    const std::uint32_t w = Le32(p + i);
                    found += (w == kLittle) + (w == kBig);
                }
                continue;
            }
            const std::uint32_t w = Le32(p + i);
            found += (w == kLittle) + (w == kBig);
            ++i;
        }
        window_ = Le32(p + n - 4);
        seen_ += n - rolled;
    }
    total_ += found;
    return found;
}

unsigned DicomDepth(DcmFileFormat& file) {
    // Each container with the level it stands at and the child last visited.
    struct Open {
        DcmObject* container;
        unsigned level;
        DcmObject* child;
    };
    unsigned deepest = 0;
    std::vector<Open> open;
    DcmDataset* ds = file.getDataset();
    DcmMetaInfo* meta = file.getMetaInfo();
    if (ds) open.push_back({ds, 0, nullptr});
    if (meta) open.push_back({meta, 0, nullptr});
    while (!open.empty()) {
        Open& top = open.back();
        DcmObject* next = top.container->nextInContainer(top.child);
        if (!next) {
            open.pop_back();
            continue;
        }
        top.child = next;
        const unsigned level = top.level;
        const DcmEVR kind = next->ident();
        // Items of sequences and the sequences themselves are levels; pixel
        // items and plain elements are leaves.
        if (kind == EVR_SQ || kind == EVR_pixelSQ || kind == EVR_item || kind == EVR_dirRecord) {
            deepest = std::max(deepest, level + 1);
            if (kind != EVR_pixelSQ) open.push_back({next, level + 1, nullptr});
        }
    }
    return deepest;
}

namespace {

enum class Stop { none, item_tags, zeros, inflated, too_deep, out_of_order };

struct Limits {
    std::uint64_t item_tags = kItemTagsOnCallingThread;
    std::uint64_t inflated = kInflatedMetadataAllowance;
    bool until_pixels = false;  // stop before Pixel Data (to learn what the image needs)
};

// What the parse reads, watched: its item tags, headers of zeros, and what
// it inflates.
class ParseGuard {
public:
    // stack_top: the frame of the call that runs the parse.
    ParseGuard(const Limits& limits, const void* stack_top)
        : limits_(limits), stack_top_(reinterpret_cast<std::uintptr_t>(stack_top)) {}

    // From a frame inside the parse; false: the stream must end.
    bool Within(const void* frame) {
        // The stack grows down on every target this builds for.
        const auto at = reinterpret_cast<std::uintptr_t>(frame);
        if (at < stack_top_ && stack_top_ - at > kMostParseStack) return Halt(Stop::too_deep);
        return true;
    }

    // The library marks the stream before each tag it reads (as two reads
    // of two bytes), from a frame that tells the list (the dataset, an
    // item) the element goes to.
    void Mark(const void* frame) {
        mark_frame_ = reinterpret_cast<std::uintptr_t>(frame);
        tag_bytes_ = 0;
    }

    // After the library read these bytes; false: the stream must end.
    bool Read(const unsigned char* p, std::size_t n) {
        if (mark_frame_ != 0) {
            if (n == 2) {
                std::memcpy(tag_ + tag_bytes_, p, 2);
                tag_bytes_ += 2;
                if (tag_bytes_ == 4 && !Tag()) return false;
            }
            if (n != 2 || tag_bytes_ == 4) mark_frame_ = 0;
        }
        if (items_.Count(p, n) > 0 && items_.total() > limits_.item_tags) return Halt(Stop::item_tags);
        // Header fields are read 2 or 4 bytes at a time; a longer read of
        // zeros (a value) neither counts nor breaks the run.
        if (std::any_of(p, p + n, [](unsigned char b) { return b != 0; })) zero_reads_ = 0;
        else if (n <= 4 && ++zero_reads_ >= kMostZeroHeaderReads) return Halt(Stop::zeros);
        return true;
    }
    // Bytes the library may still take from an inflated stream that has
    // handed it `inflated`.
    std::uint64_t InflatedLeft(std::uint64_t inflated) const {
        return inflated >= limits_.inflated ? 0 : limits_.inflated - inflated;
    }
    bool Halt(Stop why) {
        if (stop_ == Stop::none) stop_ = why;
        return false;
    }
    Stop stop() const { return stop_; }

private:
    // A list's element tags read little- and big-endian (the stream does not
    // know which), the greatest of each and its count.
    struct List {
        std::uintptr_t frame;
        std::uint32_t greatest_le, greatest_be;
        std::uint64_t elements;
    };

    // The library inserts each element into its list in tag order, walking
    // back from the end: one out of order costs up to the list's length, so
    // elements in falling order cost the square of their number.
    bool Tag() {
        const std::uint32_t le = std::uint32_t(Le16(tag_)) << 16 | Le16(tag_ + 2);
        const std::uint32_t be = std::uint32_t(Be16(tag_)) << 16 | Be16(tag_ + 2);
        if (le >> 16 == 0xFFFE || be >> 16 == 0xFFFE) {
            // An item: its elements, read from deeper frames, start lists of
            // their own. Delimiters belong to no list.
            if (le == 0xFFFEE000u || be == 0xFFFEE000u)
                while (!lists_.empty() && lists_.back().frame < mark_frame_) lists_.pop_back();
            return true;
        }
        auto it = lists_.end();
        while (it != lists_.begin() && std::prev(it)->frame < mark_frame_) --it;
        if (it == lists_.begin() || std::prev(it)->frame != mark_frame_) it = lists_.insert(it, {mark_frame_, 0, 0, 0}) + 1;
        List& list = *std::prev(it);
        if (le < list.greatest_le) out_of_order_le_ += list.elements;
        list.greatest_le = std::max(list.greatest_le, le);
        if (be < list.greatest_be) out_of_order_be_ += list.elements;
        list.greatest_be = std::max(list.greatest_be, be);
        ++list.elements;
        if (std::min(out_of_order_le_, out_of_order_be_) > kMostOutOfOrderSteps) return Halt(Stop::out_of_order);
        return true;
    }

    Limits limits_;
    std::uintptr_t stack_top_;
    std::uintptr_t mark_frame_ = 0;  // 0: no tag being read
    unsigned char tag_[4] = {};
    std::size_t tag_bytes_ = 0;
    std::vector<List> lists_;  // by frame, the outermost first
    std::uint64_t out_of_order_le_ = 0, out_of_order_be_ = 0;
    ItemTagCounter items_;
    unsigned zero_reads_ = 0;
    Stop stop_ = Stop::none;
};

// The library's input stream over a descriptor that is already open: read in
// 16 KiB blocks from a position of its own (the parse asks for two to four
// bytes at a time), and able to make more streams over the same descriptor,
// so values too long to read at once are read later from the same file
// (never opened again by name).
class DescriptorProducer : public DcmProducer {
public:
    DescriptorProducer(int fd, offile_off_t size, offile_off_t offset)
        : reader_(fd, static_cast<std::uint64_t>(size), static_cast<std::uint64_t>(offset)) {}
    OFBool good() const override { return status_.good(); }
    OFCondition status() const override { return status_; }
    OFBool eos() override { return reader_.remaining() == 0; }
    offile_off_t avail() override { return static_cast<offile_off_t>(reader_.remaining()); }
    offile_off_t read(void* buf, offile_off_t buflen) override {
        if (!status_.good() || buflen <= 0) return 0;
        const std::size_t got = reader_.Read(buf, static_cast<std::size_t>(buflen));
        if (reader_.failed()) status_ = EC_InvalidStream;
        return static_cast<offile_off_t>(got);
    }
    offile_off_t skip(offile_off_t skiplen) override {
        return skiplen <= 0 ? 0 : static_cast<offile_off_t>(reader_.Skip(static_cast<std::uint64_t>(skiplen)));
    }
    void putback(offile_off_t num) override {
        if (num < 0 || static_cast<std::uint64_t>(num) > reader_.position())
            status_ = EC_PutbackFailed;
        else
            reader_.Seek(reader_.position() - static_cast<std::uint64_t>(num));
    }

private:
    DescriptorReader reader_;
    OFCondition status_ = EC_Normal;
};

const OFConditionConst kHaltedConst(OFM_dcmdata, 0xF1, OF_error, "the parse was halted");
const OFCondition kHalted(kHaltedConst);

class DescriptorInputStream : public DcmInputStream {
public:
    // The base only keeps the producer's address, as the library's own file
    // stream does. A guard watches a parse; a value read later has none.
    DescriptorInputStream(int fd, offile_off_t size, offile_off_t offset, ParseGuard* guard = nullptr)
        : DcmInputStream(&producer_), producer_(fd, size, offset), fd_(fd), size_(size), start_(offset),
          guard_(guard) {}
    DcmInputStreamFactory* newFactory() const override;

    OFBool good() const override { return !halted_ && DcmInputStream::good(); }
    OFCondition status() const override { return halted_ ? kHalted : DcmInputStream::status(); }
    OFBool eos() override { return halted_ || DcmInputStream::eos(); }
    offile_off_t avail() override { return halted_ ? 0 : DcmInputStream::avail(); }

    offile_off_t read(void* buf, offile_off_t buflen) override {
        if (halted_) return 0;
        if (!guard_) return DcmInputStream::read(buf, buflen);
        if (!guard_->Within(__builtin_frame_address(0))) {
            halted_ = true;
            return 0;
        }
        buflen = Budget(buflen);
        const offile_off_t got = buflen > 0 ? DcmInputStream::read(buf, buflen) : 0;
        if (got > 0 && !guard_->Read(static_cast<const unsigned char*>(buf), static_cast<std::size_t>(got)))
            halted_ = true;
        return halted_ ? 0 : got;
    }
    void mark() override {
        DcmInputStream::mark();
        if (guard_) guard_->Mark(__builtin_frame_address(0));
    }
    offile_off_t skip(offile_off_t skiplen) override {
        if (halted_) return 0;
        if (guard_) skiplen = Budget(skiplen);
        return skiplen > 0 ? DcmInputStream::skip(skiplen) : 0;
    }
    // The library asks for the inflater where its own reading of the meta
    // group puts the dataset: what follows is what it inflates.
    OFCondition installCompressionFilter(E_StreamCompression filter) override {
        const OFCondition installed = DcmInputStream::installCompressionFilter(filter);
        if (installed.good()) inflated_from_ = tell();
        return installed;
    }

private:
    // What may be taken of want bytes; halts at the inflation budget.
    offile_off_t Budget(offile_off_t want) {
        if (inflated_from_ < 0 || want <= 0) return want;
        const std::uint64_t left = guard_->InflatedLeft(static_cast<std::uint64_t>(tell() - inflated_from_));
        if (static_cast<std::uint64_t>(want) <= left) return want;
        guard_->Halt(Stop::inflated);
        halted_ = true;
        return 0;
    }

    DescriptorProducer producer_;
    int fd_;
    offile_off_t size_;
    offile_off_t start_;
    ParseGuard* guard_;
    bool halted_ = false;
    offile_off_t inflated_from_ = -1;  // tell() where inflation began
};

class DescriptorStreamFactory : public DcmInputStreamFactory {
public:
    DescriptorStreamFactory(int fd, offile_off_t size, offile_off_t offset) : fd_(fd), size_(size), offset_(offset) {}
    DcmInputStream* create() const override { return new DescriptorInputStream(fd_, size_, offset_); }
    DcmInputStreamFactory* clone() const override { return new DescriptorStreamFactory(*this); }
    DcmInputStreamFactoryType ident() const override { return DFT_DcmInputFileStreamFactory; }

private:
    int fd_;
    offile_off_t size_;
    offile_off_t offset_;
};

DcmInputStreamFactory* DescriptorInputStream::newFactory() const {
    // Behind a decompression filter positions are not file offsets: the library then reads values at once.
    if (currentProducer() != &producer_) return nullptr;
    return new DescriptorStreamFactory(fd_, size_, start_ + tell());
}

// One parse under the limits, on the thread it is called on; what it built
// is destroyed there unless it is complete and within the nesting limit.
struct Attempt {
    std::unique_ptr<DcmFileFormat> file;
    OFCondition status;
    Stop stop = Stop::none;
    unsigned depth = 0;
};

Attempt ParseOnce(const ubrix::RegularFile& source, const Limits& limits, std::uint32_t max_read_length) {
    Attempt a;
    ParseGuard guard(limits, __builtin_frame_address(0));
    a.file = std::make_unique<DcmFileFormat>();
    {
        DescriptorInputStream stream(source.fd(), static_cast<offile_off_t>(source.size()), 0, &guard);
        a.file->transferInit();
        a.status = a.file->readUntilTag(stream, EXS_Unknown, EGL_noChange, max_read_length,
                                        limits.until_pixels ? DCM_PixelData : DCM_UndefinedTagKey);
        a.file->transferEnd();
    }
    a.stop = guard.stop();
    // Zeros after Pixel Data are padding the library reads as empty
    // elements: the dataset ends there.
    DcmDataset* ds = a.file->getDataset();
    if (a.stop == Stop::zeros && ds && ds->tagExists(DCM_PixelData, OFFalse)) {
        a.stop = Stop::none;
        a.status = EC_Normal;
    }
    a.depth = DicomDepth(*a.file);
    if (a.stop != Stop::none || a.depth > kMaxDicomNesting) a.file.reset();
    return a;
}

Attempt Run(const ubrix::RegularFile& source, const Limits& limits, std::uint32_t max_read_length) {
    if (limits.item_tags <= kItemTagsOnCallingThread) return ParseOnce(source, limits, max_read_length);
    Attempt a;
    auto work = [&] { a = ParseOnce(source, limits, max_read_length); };
    RunWithStack(static_cast<std::size_t>(limits.item_tags) * kStackBytesPerItemTag + kStackMargin, work);
    return a;
}

// The first element of a file without the preamble: a tag of the command
// group (zeros read so), of a group reserved from private use or of an item
// cannot start a dataset, nor a value longer than the file. The encoding is
// the library's guess from the first six bytes: a standard VR after the tag
// means explicit VR, and the tag read big-endian is taken when only that
// reading is in the dictionary.
bool KnownTag(std::uint16_t group, std::uint16_t element) { return DcmTag(group, element).error().good(); }

bool CanStartDataset(const unsigned char* b, std::size_t got, std::uint64_t size) {
    if (got < 8) return false;
    const bool big = !KnownTag(Le16(b), Le16(b + 2)) && KnownTag(Be16(b), Be16(b + 2));
    const char vr_text[3] = {char(b[4]), char(b[5]), 0};
    const DcmVR vr(vr_text);
    const bool explicit_vr = vr.isStandard();
    const std::uint16_t group = big ? Be16(b) : Le16(b);
    if (group == 0x0000 || group == 0x0001 || group == 0x0003 || group == 0x0005 || group == 0x0007 ||
        group == 0xFFFE || group == 0xFFFF)
        return false;
    std::uint64_t header = 8, length = big ? Be32(b + 4) : Le32(b + 4);
    if (explicit_vr) {
        if (vr.usesExtendedLengthEncoding()) {
            if (got < 12) return false;
            header = 12;
            length = big ? Be32(b + 8) : Le32(b + 8);
        } else {
            length = big ? Be16(b + 6) : Le16(b + 6);
        }
    }
    return length == 0xFFFFFFFFu || header + length <= size;
}

[[noreturn]] void Refuse(bool preamble, const std::string& text) {
    if (preamble) throw ubrix::format_error(text);
    throw ubrix::format_mismatch(text);
}

}  // namespace

DicomParse ParseDicomFile(const ubrix::RegularFile& source, std::uint32_t max_read_length) {
    DicomParse parse;
    unsigned char head[132] = {};
    DescriptorReader reader(source.fd(), source.size());
    const std::size_t got = reader.Read(head, sizeof head);
    parse.preamble = got == sizeof head && std::memcmp(head + 128, "DICM", 4) == 0;
    if (!parse.preamble && !CanStartDataset(head, got, source.size())) throw ubrix::format_mismatch(kNotDicomText);

    Limits limits;
    bool need_known = false;
    for (;;) {
        Attempt a;
        try {
            a = Run(source, limits, max_read_length);
        } catch (const std::bad_alloc&) {
            throw ubrix::memory_allocation_fault(ubrix::memory_allocation_fault_message);
        } catch (...) {
            throw ubrix::io_error(ubrix::io_error_message);
        }
        if (a.stop == Stop::zeros) throw ubrix::format_mismatch(kNotDicomText);
        if (a.stop == Stop::too_deep) Refuse(parse.preamble, TooDeepText());
        if (a.stop == Stop::out_of_order) Refuse(parse.preamble, OutOfOrderText());
        if (a.stop == Stop::item_tags) {
            if (limits.item_tags >= kMostItemTags) Refuse(parse.preamble, TooManyItemsText());
            limits.item_tags = std::min(kMostItemTags, std::max<std::uint64_t>(16384, limits.item_tags * 8));
            continue;
        }
        if (a.stop == Stop::inflated) {
            if (limits.until_pixels || need_known) Refuse(parse.preamble, InflatesTooFarText(limits.inflated));
            limits.until_pixels = true;  // what does the image need?
            continue;
        }
        if (a.depth > kMaxDicomNesting) Refuse(parse.preamble, TooDeepText());
        // The library's own value buffers are allocated without exceptions; a
        // failed one ends the read with this status.
        if (a.status == EC_MemoryExhausted)
            throw ubrix::memory_allocation_fault(ubrix::memory_allocation_fault_message);
        if (limits.until_pixels) {
            DcmDataset* ds = a.file ? a.file->getDataset() : nullptr;
            const std::uint64_t need = ds ? PixelDataNeed(ds) : 0;
            limits.inflated = need > UINT64_MAX - kInflatedMetadataAllowance ? UINT64_MAX
                                                                              : need + kInflatedMetadataAllowance;
            limits.until_pixels = false;
            need_known = true;
            continue;
        }
        if (a.status.bad())
            throw ubrix::format_mismatch(ubrix::FormatC("The file cannot be treated as a DICOM image (status code: %u)",
                                                        unsigned(a.status.code())));
        parse.file = std::move(a.file);
        parse.depth = a.depth;
        return parse;
    }
}

}  // namespace image_input
