#include "image_input/dicom_parse.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <unordered_map>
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
#include <dcmtk/dcmdata/dcxfer.h>

#include "foundation/exceptions.h"
#include "image_input/descriptor_reader.h"
#include "image_input/dicom_attributes.h"
#include "image_input/reader_support.h"
#include "image_input/stack_thread.h"
#include "platform/c_locale.h"

#if defined(__SANITIZE_ADDRESS__)
#define VUMA_ALLOCATOR_COUNT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VUMA_ALLOCATOR_COUNT 1
#endif
#endif
#ifdef VUMA_ALLOCATOR_COUNT
// The sanitizer's runtime has it (its header does not ship with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace image_input {

namespace {

std::uint64_t Sum(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
std::uint64_t Product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t p = 0;
    return __builtin_mul_overflow(a, b, &p) ? UINT64_MAX : p;
}
std::uint64_t Nanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec);
}

}  // namespace

LoadCeiling::LoadCeiling() : self_(std::make_shared<LoadCeiling*>(this)) {
#ifndef VUMA_ALLOCATOR_COUNT
    statm_ = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
#endif
    start_memory_ = Held();
    last_check_ = Nanoseconds(CLOCK_MONOTONIC);
    Resume();
}

LoadCeiling::~LoadCeiling() {
    *self_ = nullptr;
    if (statm_ >= 0) ::close(statm_);
}

bool LoadCeiling::MeasuresResidentMemory() {
#ifdef VUMA_ALLOCATOR_COUNT
    return false;
#else
    return true;
#endif
}

std::uint64_t LoadCeiling::Held() const {
#ifdef VUMA_ALLOCATOR_COUNT
    return __sanitizer_get_current_allocated_bytes();
#else
    // "size resident shared ...", in pages.
    char text[128];
    const ssize_t got = statm_ < 0 ? -1 : ::pread(statm_, text, sizeof text - 1, 0);
    if (got <= 0) return 0;
    text[got] = 0;
    const char* p = text;
    while (*p && *p != ' ') ++p;
    std::uint64_t pages = 0;
    for (++p; *p >= '0' && *p <= '9'; ++p) pages = pages * 10 + std::uint64_t(*p - '0');
    static const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return pages * page;
#endif
}

std::uint64_t LoadCeiling::HeldNow() const {
    const std::uint64_t held = Held();
    return held > start_memory_ ? held - start_memory_ : 0;
}

void LoadCeiling::Read(std::uint64_t bytes) { bytes_read_ = Sum(bytes_read_, bytes); }

void LoadCeiling::Resume() {
    run_start_ = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    running_ = true;
}

void LoadCeiling::Suspend() {
    if (running_) spent_ += Nanoseconds(CLOCK_THREAD_CPUTIME_ID) - run_start_;
    running_ = false;
}

std::uint64_t LoadCeiling::nanoseconds() const {
    return spent_ + (running_ ? Nanoseconds(CLOCK_THREAD_CPUTIME_ID) - run_start_ : 0);
}

bool LoadCeiling::Within(std::uint64_t about_to) {
    if (passed_) return false;
    if (about_to < kLargeRead && ++reads_ % kReadsPerLook != 0) return true;
    const std::uint64_t now = Nanoseconds(CLOCK_MONOTONIC);
    if (about_to < kLargeRead && now - last_check_ < kCheckNanoseconds) return true;
    last_check_ = now;
    return CheckNow(about_to);
}

bool LoadCeiling::CheckNow(std::uint64_t about_to) {
    if (passed_) return false;
    const std::uint64_t held = Sum(HeldNow(), about_to);
    peak_ = std::max(peak_, held);
    const bool memory = held <= Sum(kLoadMemoryAllowance, granted_);
    const bool time = nanoseconds() <= Sum(kLoadNanoseconds, Product(bytes_read_, kLoadNanosecondsPerByte));
    passed_ = !memory || !time;
    return !passed_;
}

std::string TooDeepText() {
    return ubrix::FormatC("The file cannot be treated as a DICOM image (sequences nested deeper than %u levels)",
                          kMaxDicomSequenceNesting);
}
std::string TooCostlyText() { return "The file cannot be treated as a DICOM image (it is too costly to read)"; }
std::string InflatesTooFarText(std::uint64_t budget) {
    return ubrix::FormatC(
        "The file cannot be treated as a DICOM image (its deflated data set inflates to more than the %llu bytes "
        "its image and metadata may take)",
        static_cast<unsigned long long>(budget));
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

enum class Stop { none, zeros, inflated, too_deep, too_costly };

// The stack grows down on every target this builds for.
class StackHalt {
public:
    explicit StackHalt(const void* start) : start_(reinterpret_cast<std::uintptr_t>(start)) {}
    // From a frame inside the parse: false once the parse nests beyond the limit.
    bool Within(const void* frame) const {
        const auto at = reinterpret_cast<std::uintptr_t>(frame);
        return !(at < start_ && start_ - at > kMostParseStack);
    }

private:
    std::uintptr_t start_;
};

// Header fields are read 2 or 4 bytes at a time; a longer read of zeros (a
// value) neither counts nor breaks the run.
class ZeroHeaderRun {
public:
    // False once the run is too long.
    bool Read(const unsigned char* p, std::size_t n) {
        if (std::any_of(p, p + n, [](unsigned char b) { return b != 0; })) reads_ = 0;
        else if (n <= 4 && ++reads_ >= kMostZeroHeaderReads) return false;
        return true;
    }

private:
    unsigned reads_ = 0;
};

// The tag the library reads after it marks the stream: two reads of two
// bytes each.
class TagAtMark {
public:
    void Mark(std::uintptr_t frame) {
        frame_ = frame;
        bytes_ = 0;
    }
    // True when this read completed the tag; then tag() and frame() tell it.
    bool Read(const unsigned char* p, std::size_t n) {
        if (frame_ == 0) return false;
        if (n != 2) {
            frame_ = 0;
            return false;
        }
        std::memcpy(tag_ + bytes_, p, 2);
        bytes_ += 2;
        if (bytes_ < 4) return false;
        done_frame_ = frame_;
        frame_ = 0;
        return true;
    }
    const unsigned char* tag() const { return tag_; }
    std::uintptr_t frame() const { return done_frame_; }

private:
    std::uintptr_t frame_ = 0;  // 0: no tag being read
    std::uintptr_t done_frame_ = 0;
    unsigned char tag_[4] = {};
    std::size_t bytes_ = 0;
};

// The library's walks for each element it reads into a list (the dataset,
// an item), a list told by the frame its tags are read from:
// - the sorted insertion walks back from the end past every element
//   greater than the new one (an equal one is dropped there);
// - a private data element (odd group, element 1000 or more) has its
//   creator looked up among the list's private creators (odd group, element
//   0010 to 00FF), from the first to the first of its block, or through all
//   of them; a repeated creator is kept again.
// Tags are read in the dataset's byte order (the meta group's is little
// endian). In a big-endian dataset the library reads the items of a UN value
// of undefined length as little endian, so there both readings are followed
// and the dearer is charged. Our own bookkeeping takes a reading's steps at
// most, and the parse ends once they pass the ceiling.
class LibraryWalks {
public:
    // Steps charged so far, this tag included.
    std::uint64_t Tag(std::uintptr_t frame, const unsigned char* tag, bool big_endian) {
        // Lists read from deeper frames than this tag are complete.
        while (!lists_.empty() && lists_.back().frame < frame) lists_.pop_back();
        const std::uint32_t le = std::uint32_t(Le16(tag)) << 16 | Le16(tag + 2);
        const std::uint32_t be = std::uint32_t(Be16(tag)) << 16 | Be16(tag + 2);
        // Items and delimiters belong to no list: an item's elements are read
        // from a deeper frame.
        if (le >> 16 == 0xFFFE || be >> 16 == 0xFFFE) return steps_;
        if (lists_.empty() || lists_.back().frame != frame) lists_.push_back({frame, {}, {}});
        List& list = lists_.back();
        little_ += Walk(list.little, le);
        if (big_endian) big_ += Walk(list.big, be);
        steps_ = std::max(little_, big_endian ? big_ : 0);
        return steps_;
    }

private:
    struct Reading {
        std::vector<std::uint32_t> tags;  // sorted
        std::unordered_map<std::uint32_t, std::uint64_t> first_creator;  // group << 8 | block: its index
        std::uint64_t creators = 0;
    };
    struct List {
        std::uintptr_t frame;
        Reading little, big;
    };

    static std::uint64_t Walk(Reading& r, std::uint32_t tag) {
        const std::uint16_t group = std::uint16_t(tag >> 16), element = std::uint16_t(tag);
        const bool private_group = (group & 1) != 0 && group > 0x0007 && group != 0xFFFF;
        std::uint64_t steps = 0;
        if (private_group && element >= 0x1000) {
            const auto found = r.first_creator.find(std::uint32_t(group) << 8 | element >> 8);
            steps += found == r.first_creator.end() ? r.creators : found->second + 1;
        }
        if (r.tags.empty() || r.tags.back() < tag) {
            r.tags.push_back(tag);
        } else {
            const auto at = std::upper_bound(r.tags.begin(), r.tags.end(), tag);
            steps += static_cast<std::uint64_t>(r.tags.end() - at);
            if (at == r.tags.begin() || *std::prev(at) != tag) r.tags.insert(at, tag);
        }
        if (private_group && element >= 0x0010 && element <= 0x00FF) {
            r.first_creator.emplace(std::uint32_t(group) << 8 | element, r.creators);
            ++r.creators;
        }
        return steps;
    }

    std::vector<List> lists_;  // by frame, the outermost first
    std::uint64_t little_ = 0, big_ = 0, steps_ = 0;
};

// The library's walks charged against what it took (read or skipped).
class WalkCeiling {
public:
    void Took(std::uint64_t bytes) { bytes_ += bytes; }
    // The library's walks so far; false: too costly.
    bool Walks(std::uint64_t steps) {
        steps_ = steps;
        return steps <= Sum(kMostWalkSteps, Product(bytes_, kWalkStepsPerByte));
    }
    std::uint64_t steps() const { return steps_; }

private:
    std::uint64_t bytes_ = 0;
    std::uint64_t steps_ = 0;
};

// What a deflated dataset may inflate to. The library reads every value
// behind the inflater at once, so what it inflates it holds. The top-level
// Pixel Data value may take what the reader takes of it, when it holds that
// much (its first read asks for the whole value); every other byte, and a
// value's bytes beyond that, share the metadata allowance.
class InflationAllowance {
public:
    // A top-level element begins; need: what the reader takes of it when it
    // is Pixel Data, 0 otherwise.
    void Element(bool pixel_data, std::uint64_t need) {
        pixel_data_ = pixel_data;
        need_ = need;
        value_asked_ = false;
    }
    // A nested element begins (never Pixel Data).
    void NestedElement() { Element(false, 0); }
    // May want bytes be inflated?
    bool Fits(std::uint64_t want) {
        // Header fields are read two or four bytes at a time; the first longer
        // read of Pixel Data asks for its whole value.
        if (pixel_data_ && !value_asked_ && want > 4) {
            value_asked_ = true;
            if (need_ > 0 && want >= need_) pixel_left_ = need_, granted_ = need_;
        }
        const std::uint64_t from_pixels = pixel_data_ ? std::min(want, pixel_left_) : 0;
        return want - from_pixels <= kInflatedMetadataAllowance - metadata_;
    }
    void Took(std::uint64_t got) {
        const std::uint64_t from_pixels = pixel_data_ ? std::min(got, pixel_left_) : 0;
        pixel_left_ -= from_pixels;
        metadata_ += got - from_pixels;
        inflated_ += got;
    }
    std::uint64_t budget() const { return kInflatedMetadataAllowance + granted_; }
    std::uint64_t granted() const { return granted_; }
    std::uint64_t inflated() const { return inflated_; }

private:
    bool pixel_data_ = false;
    std::uint64_t need_ = 0;
    bool value_asked_ = false;
    std::uint64_t pixel_left_ = 0;
    std::uint64_t granted_ = 0;
    std::uint64_t metadata_ = 0;
    std::uint64_t inflated_ = 0;
};

// What the parse reads, watched by the parts above; the first limit met
// ends the stream.
class ParseGuard {
public:
    // start: the frame of the call that runs the parse; file: what it builds.
    ParseGuard(const void* start, DcmDataset* dataset, LoadCeiling& ceiling)
        : stack_(start), dataset_(dataset), ceiling_(ceiling) {}

    bool Within(const void* frame) { return stack_.Within(frame) || Halt(Stop::too_deep); }

    // Before the library reads or skips want bytes.
    bool MayTake(std::uint64_t want, bool reading) {
        if (inflating_ && want > 0 && !inflation_.Fits(want)) return Halt(Stop::inflated);
        if (inflating_) ceiling_.Grant(inflation_.granted());
        // Skipped bytes cost the library nothing, unless it inflates them.
        const bool costs = reading || inflating_;
        return ceiling_.Within(costs ? want : 0) || Halt(Stop::too_costly);
    }

    // The library marks the stream before each tag it reads, from a frame
    // that tells the list (the dataset, an item) the element goes to.
    void Mark(const void* frame) { tag_.Mark(reinterpret_cast<std::uintptr_t>(frame)); }

    // After the library read or skipped n bytes (p: those read, or null).
    bool Took(const unsigned char* p, std::size_t n) {
        walk_ceiling_.Took(n);
        if (inflating_) inflation_.Took(n);
        if (p || inflating_) ceiling_.Read(n);
        if (!p) return true;
        if (tag_.Read(p, n) && !Tag()) return false;
        return zeros_.Read(p, n) || Halt(Stop::zeros);
    }

    void StartInflating() { inflating_ = true; }

    bool Halt(Stop why) {
        if (stop_ == Stop::none) stop_ = why;
        return false;
    }
    Stop stop() const { return stop_; }
    std::uint64_t inflation_budget() const { return inflation_.budget(); }
    ParseCounts counts() const {
        return {ceiling_.bytes_read(), walk_ceiling_.steps(), inflation_.inflated(), ceiling_.peak_memory(),
                ceiling_.nanoseconds()};
    }

private:
    bool Tag() {
        if (!walk_ceiling_.Walks(walks_.Tag(tag_.frame(), tag_.tag(), BigEndian()))) return Halt(Stop::too_costly);
        if (inflating_) {
            // The deflated syntax is explicit little endian; the first element
            // inflated is the dataset's.
            if (dataset_frame_ == 0) dataset_frame_ = tag_.frame();
            if (tag_.frame() != dataset_frame_) {
                inflation_.NestedElement();
            } else {
                const bool pixel_data = Le16(tag_.tag()) == 0x7FE0 && Le16(tag_.tag() + 2) == 0x0010;
                // The attributes before Pixel Data are in the dataset already;
                // what the library reads next, it has not yet put in the list.
                const bool first = pixel_data && !pixel_data_seen_;
                inflation_.Element(first, first ? PixelDataNeed(dataset_) : 0);
                pixel_data_seen_ = pixel_data_seen_ || pixel_data;
            }
        }
        return true;
    }
    // The library knows the dataset's transfer syntax once it begins to
    // read the dataset; before, it reads the meta group (little endian).
    bool BigEndian() {
        const E_TransferSyntax xfer = dataset_->getOriginalXfer();
        if (xfer != xfer_) {
            xfer_ = xfer;
            big_endian_ = xfer != EXS_Unknown && DcmXfer(xfer).getByteOrder() == EBO_BigEndian;
        }
        return big_endian_;
    }

    StackHalt stack_;
    DcmDataset* dataset_;
    E_TransferSyntax xfer_ = EXS_Unknown;
    bool big_endian_ = false;
    TagAtMark tag_;
    LoadCeiling& ceiling_;
    LibraryWalks walks_;
    WalkCeiling walk_ceiling_;
    ZeroHeaderRun zeros_;
    InflationAllowance inflation_;
    bool inflating_ = false;
    std::uintptr_t dataset_frame_ = 0;
    bool pixel_data_seen_ = false;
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

// A guard watches the parse's stream; the streams of values the library
// loads later only charge their reads to the load's ceiling while it lives.
class DescriptorInputStream : public DcmInputStream {
public:
    // The base only keeps the producer's address, as the library's own file
    // stream does.
    DescriptorInputStream(int fd, offile_off_t size, offile_off_t offset, std::shared_ptr<LoadCeiling*> ceiling,
                          ParseGuard* guard = nullptr)
        : DcmInputStream(&producer_), producer_(fd, size, offset), fd_(fd), size_(size), start_(offset),
          ceiling_(std::move(ceiling)), guard_(guard) {}
    DcmInputStreamFactory* newFactory() const override;

    OFBool good() const override { return !halted_ && DcmInputStream::good(); }
    OFCondition status() const override { return halted_ ? kHalted : DcmInputStream::status(); }
    OFBool eos() override { return halted_ || DcmInputStream::eos(); }
    offile_off_t avail() override { return halted_ ? 0 : DcmInputStream::avail(); }

    offile_off_t read(void* buf, offile_off_t buflen) override {
        if (halted_) return 0;
        const std::uint64_t want = buflen > 0 ? static_cast<std::uint64_t>(buflen) : 0;
        if (guard_) {
            if (!guard_->Within(__builtin_frame_address(0)) || !guard_->MayTake(want, true)) return Halted();
        } else if (LoadCeiling* ceiling = *ceiling_; ceiling && !ceiling->Within(want)) {
            return Halted();
        }
        const offile_off_t got = buflen > 0 ? DcmInputStream::read(buf, buflen) : 0;
        if (got <= 0) return got;
        if (guard_) {
            if (!guard_->Took(static_cast<const unsigned char*>(buf), static_cast<std::size_t>(got))) return Halted();
        } else if (LoadCeiling* ceiling = *ceiling_) {
            ceiling->Read(static_cast<std::uint64_t>(got));
        }
        return got;
    }
    void mark() override {
        DcmInputStream::mark();
        if (guard_) guard_->Mark(__builtin_frame_address(0));
    }
    offile_off_t skip(offile_off_t skiplen) override {
        if (halted_) return 0;
        if (!guard_) return DcmInputStream::skip(skiplen);
        if (!guard_->MayTake(skiplen > 0 ? static_cast<std::uint64_t>(skiplen) : 0, false)) return Halted();
        const offile_off_t skipped = skiplen > 0 ? DcmInputStream::skip(skiplen) : 0;
        if (skipped > 0 && !guard_->Took(nullptr, static_cast<std::size_t>(skipped))) return Halted();
        return skipped;
    }
    // The library asks for the inflater where its own reading of the meta
    // group puts the dataset: what follows is what it inflates.
    OFCondition installCompressionFilter(E_StreamCompression filter) override {
        const OFCondition installed = DcmInputStream::installCompressionFilter(filter);
        if (installed.good() && guard_) guard_->StartInflating();
        return installed;
    }

private:
    offile_off_t Halted() {
        halted_ = true;
        return 0;
    }

    DescriptorProducer producer_;
    int fd_;
    offile_off_t size_;
    offile_off_t start_;
    std::shared_ptr<LoadCeiling*> ceiling_;
    ParseGuard* guard_;
    bool halted_ = false;
};

class DescriptorStreamFactory : public DcmInputStreamFactory {
public:
    DescriptorStreamFactory(int fd, offile_off_t size, offile_off_t offset, std::shared_ptr<LoadCeiling*> ceiling)
        : fd_(fd), size_(size), offset_(offset), ceiling_(std::move(ceiling)) {}
    DcmInputStream* create() const override { return new DescriptorInputStream(fd_, size_, offset_, ceiling_); }
    DcmInputStreamFactory* clone() const override { return new DescriptorStreamFactory(*this); }
    DcmInputStreamFactoryType ident() const override { return DFT_DcmInputFileStreamFactory; }

private:
    int fd_;
    offile_off_t size_;
    offile_off_t offset_;
    std::shared_ptr<LoadCeiling*> ceiling_;
};

DcmInputStreamFactory* DescriptorInputStream::newFactory() const {
    // Behind a decompression filter positions are not file offsets: the library then reads values at once.
    if (currentProducer() != &producer_) return nullptr;
    return new DescriptorStreamFactory(fd_, size_, start_ + tell(), ceiling_);
}

// The parse under the guard, on the thread it is called on; what it built
// is destroyed there unless it is complete and within the nesting limit.
struct Attempt {
    std::unique_ptr<DcmFileFormat> file;
    OFCondition status;
    Stop stop = Stop::none;
    unsigned depth = 0;
    std::uint64_t inflation_budget = 0;
    ParseCounts counts;
    // The bytes the library left unread when it stopped.
    std::uint64_t unread = 0;
};

Attempt ParseOnce(const ubrix::RegularFile& source, std::uint32_t max_read_length, LoadCeiling& ceiling) {
    Attempt a;
    a.file = std::make_unique<DcmFileFormat>();
    ParseGuard guard(__builtin_frame_address(0), a.file->getDataset(), ceiling);
    {
        // On the heap: the stack is the library's.
        const auto stream = std::make_unique<DescriptorInputStream>(
            source.fd(), static_cast<offile_off_t>(source.size()), 0, ceiling.link(), &guard);
        a.file->transferInit();
        a.status = a.file->readUntilTag(*stream, EXS_Unknown, EGL_noChange, max_read_length, DCM_UndefinedTagKey);
        a.file->transferEnd();
        a.unread = static_cast<std::uint64_t>(std::max<offile_off_t>(stream->avail(), 0));
    }
    // What the library did after its last read counts too.
    if (!ceiling.CheckNow()) guard.Halt(Stop::too_costly);
    a.stop = guard.stop();
    a.inflation_budget = guard.inflation_budget();
    a.counts = guard.counts();
    // Zeros after Pixel Data are padding the library reads as empty
    // elements: the dataset ends there.
    DcmDataset* ds = a.file->getDataset();
    if (a.stop == Stop::zeros && ds && ds->tagExists(DCM_PixelData, OFFalse)) {
        a.stop = Stop::none;
        a.status = EC_Normal;
    }
    // So are fewer bytes than an element's header (padding to a block of the
    // medium): the library stops before them, where a value cut short leaves
    // nothing unread.
    constexpr std::uint64_t kShortestHeader = 8;
    if (a.stop == Stop::none && a.status == EC_StreamNotifyClient && a.unread > 0 && a.unread < kShortestHeader &&
        ds && ds->tagExists(DCM_PixelData, OFFalse))
        a.status = EC_Normal;
    a.depth = DicomDepth(*a.file);
    if (a.stop != Stop::none || a.depth > kMaxDicomNesting) a.file.reset();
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

DicomParse ParseDicomFile(const ubrix::RegularFile& source, std::uint32_t max_read_length, std::size_t* stack_used,
                          LoadCeiling* load) {
    std::unique_ptr<LoadCeiling> own;
    if (!load) own = std::make_unique<LoadCeiling>();
    LoadCeiling& ceiling = load ? *load : *own;
    DicomParse parse;
    unsigned char head[132] = {};
    std::size_t got = 0;
    try {
        got = std::make_unique<DescriptorReader>(source.fd(), source.size())->Read(head, sizeof head);
    } catch (const std::bad_alloc&) {
        throw ubrix::memory_allocation_fault(ubrix::memory_allocation_fault_message);
    }
    parse.preamble = got == sizeof head && std::memcmp(head + 128, "DICM", 4) == 0;
    if (!parse.preamble && !CanStartDataset(head, got, source.size())) throw ubrix::format_mismatch(kNotDicomText);

    Attempt a;
    try {
        // A thread costs a load of 32 MB a sixth of its time: the caller's
        // own stack serves when it has the room, and more for the gap the
        // system keeps below a growing stack.
        constexpr std::size_t kStackGapRoom = std::size_t(2) << 20;
        if (!stack_used && StackRoomHere() >= kParseStack + kStackGapRoom) {
            a = ParseOnce(source, max_read_length, ceiling);
        } else {
            // The processor time is the parse thread's meanwhile.
            auto work = [&] {
                ceiling.Resume();
                struct Stopped {
                    LoadCeiling& c;
                    ~Stopped() { c.Suspend(); }
                } stopped{ceiling};
                a = ParseOnce(source, max_read_length, ceiling);
            };
            ceiling.Suspend();
            struct Resumed {
                LoadCeiling& c;
                ~Resumed() { c.Resume(); }
            } resumed{ceiling};
            RunWithStack(kParseStack, work, stack_used);
        }
    } catch (const std::bad_alloc&) {
        throw ubrix::memory_allocation_fault(ubrix::memory_allocation_fault_message);
    } catch (...) {
        throw ubrix::io_error(ubrix::io_error_message);
    }
    if (a.stop == Stop::zeros) throw ubrix::format_mismatch(kNotDicomText);
    if (a.stop == Stop::too_deep || a.depth > kMaxDicomNesting) Refuse(parse.preamble, TooDeepText());
    if (a.stop == Stop::too_costly) Refuse(parse.preamble, TooCostlyText());
    if (a.stop == Stop::inflated) Refuse(parse.preamble, InflatesTooFarText(a.inflation_budget));
    // The library's own value buffers are allocated without exceptions; a
    // failed one ends the read with this status.
    if (a.status == EC_MemoryExhausted) throw ubrix::memory_allocation_fault(ubrix::memory_allocation_fault_message);
    if (a.status.bad())
        throw ubrix::format_mismatch(ubrix::FormatC("The file cannot be treated as a DICOM image (status code: %u)",
                                                    unsigned(a.status.code())));
    parse.file = std::move(a.file);
    parse.depth = a.depth;
    parse.counts = a.counts;
    return parse;
}

}  // namespace image_input
