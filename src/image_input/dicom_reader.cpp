#include "image_input/dicom_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcfcache.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/oflog/oflog.h>

#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "foundation/pixel_policy.h"
#include "services/messaging.h"
#include "image_input/dicom_attributes.h"
#include "image_input/dicom_parse.h"
#include "image_input/reader_frame.h"
#include "image_input/reader_support.h"

namespace {

using image_input::FindUint16;
using image_input::kNotDicomText;

// The JPEG and RLE decoders are process-wide library state; they exist only
// for the duration of one read and are removed (RLE first) on every path.
class DecoderRegistration {
public:
    DecoderRegistration() {
        // The library's own log lines (about every foreign file the chain offers
        // it) would go to standard error; the reader reports what matters itself.
        static const bool quiet = [] {
            OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
            return true;
        }();
        (void)quiet;
        try {
            DJDecoderRegistration::registerCodecs();
            DcmRLEDecoderRegistration::registerCodecs(OFFalse, OFFalse);
        } catch (const std::bad_alloc&) {
            short_of_memory_ = true;
            AppMessaging->Warning("Failed to register JPEG or RLE decoder.");
        } catch (...) {
            AppMessaging->Warning("Failed to register JPEG or RLE decoder.");
        }
    }
    ~DecoderRegistration() {
        DcmRLEDecoderRegistration::cleanup();
        DJDecoderRegistration::cleanup();
    }
    DecoderRegistration(const DecoderRegistration&) = delete;
    DecoderRegistration& operator=(const DecoderRegistration&) = delete;

    // A decoder may be missing because memory ran out.
    bool short_of_memory() const { return short_of_memory_; }

private:
    bool short_of_memory_ = false;
};

enum class Photometric { monochrome2, monochrome1, rgb };

// The image attributes, validated.
struct DicomHeader {
    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    std::uint16_t bits_allocated = 0;
    std::uint16_t bits_stored = 0;
    int high_bit = 0;  // -1 with Bits Stored 0 and no High Bit
    std::uint16_t samples = 0;
    std::uint16_t planar = 0;
    Photometric photometric = Photometric::monochrome2;
    std::uint64_t frame = 0;  // index of the frame read

    // Only used while the mask is not 0, and then below 32.
    unsigned shift() const { return static_cast<unsigned>(high_bit + 1 - int(bits_stored)); }
    // 64-bit so that Bits Stored 32 does not shift by the width of the type.
    std::uint32_t mask() const { return static_cast<std::uint32_t>((std::uint64_t(1) << bits_stored) - 1); }
    std::uint64_t frame_bytes() const { return image_input::FrameBytes(rows, columns, samples, bits_allocated); }
};

std::uint64_t FrameToRead(DcmDataset* ds, const char* path) {
    const std::uint64_t frame = image_input::LastFrameIndex(ds);
    if (frame > 0)
        AppMessaging->Warning(
            ubrix::FormatC("DICOM file %.128s\nhas more then one image/frame stored in it.  Using the last one.", path)
                .c_str());
    return frame;
}

void ReadSize(DcmDataset* ds, DicomHeader* h) {
    if (!FindUint16(ds, DCM_Rows, &h->rows))
        throw ubrix::format_error("Mandatory tag 0028:0010 (\"Rows\") is missing.");
    if (!FindUint16(ds, DCM_Columns, &h->columns))
        throw ubrix::format_error("Mandatory tag 0028:0011 (\"Columns\") is missing.");
    if (h->rows == 0 || h->columns == 0)
        throw ubrix::format_error("Either the number of rows or number of columns is set to zero.");
}

// Bits Allocated, Bits Stored, High Bit and what Pixel Representation allows.
void ReadBitLayout(DcmDataset* ds, DicomHeader* h) {
    if (!FindUint16(ds, DCM_BitsAllocated, &h->bits_allocated))
        throw ubrix::format_error("Mandatory tag 0028:0100 (\"Bits Allocated\") is missing.");
    if (!image_input::ReadableBitsAllocated(h->bits_allocated))
        throw ubrix::format_error("Unsupported \"Bits Allocated\" (DICOM tag 0028:0100) (!=8,16,32).");

    if (!FindUint16(ds, DCM_BitsStored, &h->bits_stored)) h->bits_stored = h->bits_allocated;
    if (h->bits_stored > h->bits_allocated)
        throw ubrix::format_error("Invalid \"Bits Stored\" value (more bits stored as allocated).");

    // Signed comparison: Bits Stored 0 gives the lower bound -1.
    std::uint16_t high_bit = 0;
    const int lowest_high_bit = int(h->bits_stored) - 1;
    const int high = FindUint16(ds, DCM_HighBit, &high_bit) ? int(high_bit) : lowest_high_bit;
    if (high > int(h->bits_allocated) - 1 || high < lowest_high_bit)
        throw ubrix::format_error(
            "Invalid \"High Bit\" Tag (the value does not match to \"Bits Allocated\" / \"Bits Stored\").");
    h->high_bit = high;

    std::uint16_t representation = 0;
    if (!FindUint16(ds, DCM_PixelRepresentation, &representation)) representation = 0;
    if ((representation == 2 && h->bits_allocated < 16) || (representation == 4 && h->bits_allocated < 32))
        throw ubrix::format_error("Mismatch between between DICOM \"Pixel Representation\" and \"Bits Allocated\"");
}

// Samples per Pixel and the Photometric Interpretation, which must agree.
void ReadColourModel(DcmDataset* ds, DicomHeader* h) {
    if (!FindUint16(ds, DCM_SamplesPerPixel, &h->samples) || !image_input::ReadableSamples(h->samples))
        throw ubrix::format_error(
            "Invalid/unsupported \"Samples per Pixel\" value (DICOM tag 0028:0002) - neither \"1\" nor \"3\".");

    const char* photometric = nullptr;
    if (ds->findAndGetString(DCM_PhotometricInterpretation, photometric, OFFalse).bad() || !photometric)
        throw ubrix::format_error(
            "Mandatory DICOM tag \"Photometric Interpretation\" (0028:0004) is missing or invalid.\n");
    if (std::strcmp(photometric, "MONOCHROME2") == 0) {
        h->photometric = Photometric::monochrome2;
    } else if (std::strcmp(photometric, "MONOCHROME1") == 0) {
        h->photometric = Photometric::monochrome1;
    } else if (std::strcmp(photometric, "RGB") == 0) {
        h->photometric = Photometric::rgb;
    } else {
        throw ubrix::format_error(
            "Unsupported or unknown DICOM photometric interpretation (only MONOCHROME1, MONOCHROME2 and RGB are "
            "supported).");
    }
    if ((h->photometric == Photometric::rgb) != (h->samples == 3))
        throw ubrix::format_error(
            "Missmatch between DICOM \"Photometric Interpretation\" and \"Samples per Pixel\".\n(like rgb-image "
            "with one sample per pixel or monochrome image with more than one samples per pixel)");
}

// A missing Planar Configuration is "grouped by location"; a monochrome
// image ignores one that says otherwise. Both only warn.
void ReadPlanarConfiguration(DcmDataset* ds, DicomHeader* h) {
    if (!FindUint16(ds, DCM_PlanarConfiguration, &h->planar)) {
        h->planar = 0;
        if (h->samples > 1)
            AppMessaging->Warning(
                "Unable to determine image planar configuration (DICOM tag 0028:0006).  Assuming \"Grouped by "
                "Location\".");
    } else if (h->samples == 1 && h->planar != 0) {
        AppMessaging->Warning(
            "Planar configuration different as \"grouped by location\" (DICOM tag 0028:0006 value != 0) is given "
            "for the monochrome image. Ignoring.");
    }
}

DicomHeader ReadHeader(DcmDataset* ds, const char* path) {
    DicomHeader h;
    h.frame = FrameToRead(ds, path);
    ReadSize(ds, &h);
    ReadBitLayout(ds, &h);
    ReadColourModel(ds, &h);
    ReadPlanarConfiguration(ds, &h);
    return h;
}

bool IsImageAttribute(const DcmTagKey& key) {
    static const DcmTagKey kExcluded[] = {
        DCM_PixelData,           DCM_Rows,          DCM_Columns,
        DCM_BitsAllocated,       DCM_BitsStored,    DCM_HighBit,
        DCM_PixelRepresentation, DCM_SamplesPerPixel, DCM_PhotometricInterpretation,
        DCM_PlanarConfiguration,
    };
    return std::find(std::begin(kExcluded), std::end(kExcluded), key) != std::end(kExcluded);
}

std::uint8_t ValueTypeOf(DcmEVR vr) {
    switch (vr) {
        case EVR_AE: case EVR_AS: case EVR_CS: case EVR_DA: case EVR_DS: case EVR_DT:
        case EVR_IS: case EVR_LO: case EVR_LT: case EVR_OB: case EVR_OW: case EVR_PN:
        case EVR_SH: case EVR_ST: case EVR_TM: case EVR_UI: case EVR_UT: case EVR_ox:
            return ip::MetaPiece::text_value;
        case EVR_SL: case EVR_SS: case EVR_UL: case EVR_US: case EVR_xs:
            return ip::MetaPiece::integer_value;
        case EVR_FL: case EVR_FD:
            return ip::MetaPiece::float_value;
        default:
            return ip::MetaPiece::other_value;
    }
}

// Only a positive finite number is a size: a spacing of 0, a negative one,
// NaN or inf (or one that overflows in micrometres) leaves the sizes as they
// were.
bool IsSize(float micrometres) { return std::isfinite(micrometres) && micrometres > 0; }

enum class Spacing { unread, no_size, size };

// One or two millimetre values, "row spacing\column spacing".
Spacing ScanSpacing(const std::string& text, float* size_x, float* size_y) {
    float first = 0, second = 0;
    const int n = ubrix::ScanC(text.c_str(), "%f\\%f", &first, &second);
    if (n < 1) return Spacing::unread;
    const float y = first * 1000;
    const float x = n == 2 ? second * 1000 : y;
    if (!IsSize(x) || !IsSize(y)) return Spacing::no_size;
    *size_x = x;
    *size_y = y;
    return Spacing::size;
}

// How the library gives the values of a text VR with normalisation on: the
// text split at every backslash (not for the VRs of one free text), each
// value trimmed as its VR says, joined by backslashes again. Taken in one
// pass of ours over the value: the library's own counts the values over the
// whole text again for each value it gives, quadratic in their number.
enum class Trim { none, trailing, both };
struct TextRule {
    bool split;
    Trim trim;
    char pad;
};

TextRule TextRuleOf(DcmEVR vr) {
    switch (vr) {
        case EVR_AE: case EVR_CS: case EVR_DS: case EVR_IS: case EVR_LO: case EVR_SH:
            return {true, Trim::both, ' '};
        case EVR_DA: case EVR_DT: case EVR_PN: case EVR_TM: case EVR_UC:
            return {true, Trim::trailing, ' '};
        case EVR_UI:
            return {true, Trim::trailing, '\0'};
        case EVR_LT: case EVR_ST: case EVR_UT:
            return {false, Trim::trailing, ' '};
        case EVR_UR:
            return {false, Trim::none, ' '};
        default:  // AS, and what the library reads as text without a rule
            return {true, Trim::none, ' '};
    }
}

// The library's trim of one value [a, b): leading blanks; then trailing
// padding, but a value of one character is left as it is, and one that is
// all padding keeps its first character unless that is a blank.
void TrimValue(const char* p, std::size_t& a, std::size_t& b, const TextRule& rule) {
    if (rule.trim == Trim::both)
        while (a < b && p[a] == ' ') ++a;
    if (rule.trim == Trim::none || b - a < 2) return;
    std::size_t o = b - 1;
    while (o > a && p[o] == rule.pad) --o;
    if (o != b - 1) b = p[o] == ' ' ? o : o + 1;
}

std::string JoinedValues(const char* p, std::size_t n, const TextRule& rule) {
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0;;) {
        std::size_t end = i;
        if (rule.split)
            while (end < n && p[end] != '\\') ++end;
        else
            end = n;
        std::size_t a = i, b = end;
        TrimValue(p, a, b, rule);
        out.append(p + a, b - a);
        if (end >= n) break;
        out += '\\';
        i = end + 1;
    }
    const std::size_t zero = out.find('\0');  // the text ends at the first zero character
    if (zero != std::string::npos) out.resize(zero);
    return out;
}

// The text of a value as the library writes it (hex for OB), up to its first
// zero character. That is 3 to 12 characters a byte for binary and numeric
// values: one longer than kLongestValueAsText keeps its record, and its text
// holds its first kLeadingBytes in hex and its length, "00\1f\... (67108864
// bytes)", read without loading the rest. Real files hold such values of a
// few kilobytes (overlays, private headers), which keep their whole text.
constexpr Uint32 kLongestValueAsText = Uint32(64) << 10;
constexpr Uint32 kLeadingBytes = 16;

bool ValueText(DcmElement* element, std::string* text) {
    if (element->isaString()) {
        char* value = nullptr;
        Uint32 length = 0;
        if (element->getString(value, length).bad()) return false;
        *text = value ? JoinedValues(value, length, TextRuleOf(element->getTag().getEVR())) : std::string();
        return true;
    }
    if (element->getLength() > kLongestValueAsText) {
        Uint8 lead[kLeadingBytes];
        DcmFileCache cache;
        if (element->getPartialValue(lead, 0, kLeadingBytes, &cache, EBO_LittleEndian).bad()) return false;
        for (const Uint8 byte : lead) *text += ubrix::FormatC("%02x\\", unsigned(byte));
        *text += ubrix::FormatC("... (%lu bytes)", static_cast<unsigned long>(element->getLength()));
        return true;
    }
    OFString all;
    if (element->getOFStringArray(all, OFTrue).bad()) return false;
    *text = all.c_str();
    return true;
}

// What making a record of the element may add to the memory: the value the
// library loads and the text of it.
std::uint64_t RecordBytes(DcmElement* element) {
    const std::uint64_t length = element->getLength();
    if (element->isaString()) return 2 * length;
    return length > kLongestValueAsText ? 256 : 13 * length;
}

struct Metadata {
    float size_x = 0, size_y = 0;
    std::vector<ip::MetaPiece> records;
};

// Every top-level element except the image attributes becomes a record; the
// spacing attributes also give the pixel size (Pixel Spacing first). Each
// under the load's ceiling: beyond it, too costly.
Metadata ReadMetadata(DcmDataset* ds, image_input::LoadCeiling& ceiling) {
    Metadata m;
    for (DcmObject* obj = ds->nextInContainer(nullptr); obj; obj = ds->nextInContainer(obj)) {
        auto* element = dynamic_cast<DcmElement*>(obj);
        if (!element) continue;
        const DcmTag tag = element->getTag();
        if (IsImageAttribute(tag) || !element->isLeaf()) continue;
        if (!ceiling.Within(RecordBytes(element))) break;
        std::string value;
        if (!ValueText(element, &value)) continue;
        if (tag == DCM_PixelSpacing) {
            if (ScanSpacing(value, &m.size_x, &m.size_y) == Spacing::unread) continue;
        } else if (tag == DCM_ImagerPixelSpacing || tag == DCM_DetectorElementSpacing) {
            if (!(m.size_x > 0) && !(m.size_y > 0) && ScanSpacing(value, &m.size_x, &m.size_y) == Spacing::unread)
                continue;
        }
        const auto group = static_cast<unsigned short>(tag.getGroup());
        const auto elem = static_cast<unsigned short>(tag.getElement());
        m.records.emplace_back(ip::MetaPiece::dicom_tag, ubrix::FormatC("%#06hx:%#06hx", group, elem),
                               ValueTypeOf(tag.getEVR()), std::move(value));
    }
    if (!ceiling.CheckNow()) throw ubrix::format_error(image_input::TooCostlyText());
    return m;
}

[[noreturn]] void ThrowNoPixelArray() {
    throw std::runtime_error("Failed to load DICOM pixel array.  Low of memory?");
}

// Pixel Data samples in host order, read piecewise so the value is never held
// whole in the library's own buffer. The bytes are taken as the file has them
// and put in order here, since the library would swap them by the width of the
// VR alone: in a big-endian file an OW value is a stream of 16-bit words, so
// 8-bit samples in OW come word-swapped and are swapped back per word (an odd
// count ends in the pad byte); 8-bit samples in OB are bytes in any file; a
// wider sample is swapped whole (a 32-bit one in OW too, as writers store it).
class PixelBytes {
public:
    PixelBytes(DcmElement* element, E_ByteOrder file_order)
        : element_(element),
          file_order_(file_order),
          swapped_words_(file_order == EBO_BigEndian && element->getTag().getEVR() == EVR_OW) {}
    template <class S>
    void Read(S* target, std::uint64_t offset, std::size_t count) {
        // Offsets stay below the element's 32-bit length (checked by the caller).
        if (count == 0) return;
        if constexpr (sizeof(S) == 1) {
            if (swapped_words_) {
                ReadSwappedWords(target, offset, count);
                return;
            }
        }
        ReadRaw(target, offset, count * sizeof(S));
        if constexpr (sizeof(S) > 1) {
            if (file_order_ != gLocalByteOrder) {
                for (std::size_t i = 0; i < count; ++i) {
                    if constexpr (sizeof(S) == 2)
                        target[i] = __builtin_bswap16(target[i]);
                    else
                        target[i] = __builtin_bswap32(target[i]);
                }
            }
        }
    }

private:
    void ReadRaw(void* target, std::uint64_t offset, std::size_t bytes) {
        if (element_->getPartialValue(target, static_cast<Uint32>(offset), static_cast<Uint32>(bytes), &cache_,
                                      file_order_)
                .bad())
            ThrowNoPixelArray();
    }

    // Byte p of the value stands at p ^ 1 in the file. A range may start or
    // end inside a word (an odd frame or plane size); the element's length is
    // even, so the word holding the last byte is whole in the file.
    void ReadSwappedWords(std::uint8_t* target, std::uint64_t offset, std::size_t count) {
        std::uint8_t word[2];
        if (offset & 1) {
            ReadRaw(word, offset - 1, 2);
            *target++ = word[0];
            ++offset;
            --count;
        }
        const std::size_t whole = count & ~std::size_t(1);
        if (whole > 0) {
            ReadRaw(target, offset, whole);
            for (std::size_t i = 0; i < whole; i += 2) std::swap(target[i], target[i + 1]);
            target += whole;
            offset += whole;
        }
        if (count & 1) {
            ReadRaw(word, offset, 2);
            *target = word[1];
        }
    }

    DcmElement* element_;
    E_ByteOrder file_order_;
    bool swapped_words_;  // 8-bit samples in the words of a big-endian file, on any host
    DcmFileCache cache_;
};

constexpr std::size_t kChunkSamples = std::size_t(64) << 10;

// The samples the decoder wrote for one frame, in host order.
class DecodedFrame {
public:
    explicit DecodedFrame(const Uint8* data) : data_(data) {}
    template <class S>
    void Read(S* target, std::uint64_t offset, std::size_t count) const {
        std::memcpy(target, data_ + offset, count * sizeof(S));
    }

private:
    const Uint8* data_;
};

// Samples that are the image's values as they stand.
template <class S, class T>
bool StoredAsTheyStand(const DicomHeader& h) {
    return std::is_same_v<S, T> && h.samples == 1 && h.photometric != Photometric::monochrome1 &&
           h.bits_stored == h.bits_allocated && h.high_bit + 1 == int(h.bits_stored);
}

template <class S, class Source, class T>
void ConvertGrey(Source& bytes, std::uint64_t offset, const DicomHeader& h, T* out, std::size_t count) {
    using P = ip::PixelPolicy<T>;
    const std::uint32_t mask = h.mask();
    const bool invert = h.photometric == Photometric::monochrome1;
    if (mask == 0) {  // Bits Stored 0: every value is 0, inverted or not
        std::fill(out, out + count, P::FromInteger(0));
        return;
    }
    const unsigned shift = h.shift();  // below 32 whenever the mask is not 0
    if constexpr (std::is_same_v<S, T>) {
        if (StoredAsTheyStand<S, T>(h)) {
            bytes.Read(out, offset, count);  // straight into the image
            return;
        }
    }
    std::vector<S> chunk(std::min(count, kChunkSamples));
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(chunk.size(), count - done);
        bytes.Read(chunk.data(), offset + done * sizeof(S), n);
        const S* in = chunk.data();
        T* o = out + done;
        if (invert) {
            for (std::size_t i = 0; i < n; ++i) o[i] = P::FromInteger(mask - ((std::uint32_t(in[i]) >> shift) & mask));
        } else {
            for (std::size_t i = 0; i < n; ++i) o[i] = P::FromInteger((std::uint32_t(in[i]) >> shift) & mask);
        }
        done += n;
    }
}

template <class S, class Source, class T>
void ConvertRgb(Source& bytes, std::uint64_t offset, const DicomHeader& h, T* out, std::size_t count) {
    using P = ip::PixelPolicy<T>;
    const std::uint32_t mask = h.mask();
    const unsigned shift = mask == 0 ? 0 : h.shift();
    auto value = [mask, shift](S s) { return double(float((std::uint32_t(s) >> shift) & mask)); };
    const std::size_t chunk_pixels = std::min(count, kChunkSamples / 3);
    std::vector<S> chunk(chunk_pixels * 3);
    const bool planar = h.planar != 0;
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(chunk_pixels, count - done);
        T* o = out + done;
        if (planar) {
            S* r = chunk.data();
            S* g = r + n;
            S* b = g + n;
            const std::uint64_t plane = std::uint64_t(count) * sizeof(S);
            bytes.Read(r, offset + done * sizeof(S), n);
            bytes.Read(g, offset + plane + done * sizeof(S), n);
            bytes.Read(b, offset + 2 * plane + done * sizeof(S), n);
            for (std::size_t i = 0; i < n; ++i) o[i] = P::Mean3(value(r[i]), value(g[i]), value(b[i]));
        } else {
            const S* in = chunk.data();
            bytes.Read(chunk.data(), offset + done * 3 * sizeof(S), n * 3);
            for (std::size_t i = 0; i < n; ++i)
                o[i] = P::Mean3(value(in[3 * i]), value(in[3 * i + 1]), value(in[3 * i + 2]));
        }
        done += n;
    }
}

template <class S, class Source, class T>
void ConvertFrame(Source& bytes, std::uint64_t offset, const DicomHeader& h, T* out, std::size_t count) {
    if (h.samples == 3)
        ConvertRgb<S>(bytes, offset, h, out, count);
    else
        ConvertGrey<S>(bytes, offset, h, out, count);
}

[[noreturn]] void ThrowUndecodable() {
    throw ubrix::format_error("Compressed DICOM pixel data could not be decoded.");
}

[[noreturn]] void ThrowShortOfMemory() { throw ubrix::memory_allocation_fault(ubrix::memory_allocation_fault_message); }

// The frames up to the one read, in bytes.
std::uint64_t FramesBytes(const DicomHeader& h) { return image_input::BytesThroughFrame(h.frame, h.frame_bytes()); }

// Rows, columns and components of the frame header (SOF) of a JPEG stream;
// false when the bytes hold none before the scan data.
bool JpegFrameSize(const Uint8* p, std::size_t n, std::uint16_t* rows, std::uint16_t* columns,
                   std::uint16_t* components) {
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    std::size_t i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF) return false;
        const Uint8 marker = p[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // end of image, start of scan
        const std::size_t length = std::size_t(p[i + 2] << 8 | p[i + 3]);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 10 > n || length < 8) return false;
            *rows = std::uint16_t(p[i + 5] << 8 | p[i + 6]);
            *columns = std::uint16_t(p[i + 7] << 8 | p[i + 8]);
            *components = p[i + 9];
            return true;
        }
        i += 2 + length;
    }
    return false;
}

// The fragments of encapsulated Pixel Data, item 0 being the offset table.
struct Fragments {
    DcmPixelData* pixels = nullptr;
    DcmPixelSequence* items = nullptr;
};

Fragments EncapsulatedFragments(DcmDataset* ds) {
    DcmElement* element = nullptr;
    if (ds->findAndGetElement(DCM_PixelData, element, OFFalse).bad() || !element) ThrowNoPixelArray();
    Fragments f;
    f.pixels = dynamic_cast<DcmPixelData*>(element);
    if (!f.pixels || f.pixels->getEncapsulatedRepresentation(ds->getOriginalXfer(), nullptr, f.items).bad() ||
        !f.items)
        ThrowUndecodable();
    return f;
}

// The fragment that begins the frame read, by the decoders' own rule: one
// fragment a frame, or else the offset table. 0 when neither tells; the
// decoder then refuses the frame. Found in one walk over the list, since the
// library's search seeks each fragment from the first.
std::uint32_t StartFragment(DcmPixelSequence* items, std::uint64_t frame, std::uint64_t frames) {
    if (frame == 0) return 1;
    const std::uint64_t count = items->card();
    if (count == frames + 1) return static_cast<std::uint32_t>(frame + 1);
    auto* table = dynamic_cast<DcmPixelItem*>(items->nextInContainer(nullptr));
    if (!table || table->getLength() != 4 * frames) return 0;
    Uint8 entry[4];
    DcmFileCache cache;
    if (table->getPartialValue(entry, static_cast<Uint32>(4 * frame), 4, &cache).bad()) return 0;
    const std::uint64_t offset = std::uint64_t(entry[0]) | std::uint64_t(entry[1]) << 8 |
                                 std::uint64_t(entry[2]) << 16 | std::uint64_t(entry[3]) << 24;
    std::uint64_t bytes = 0;
    std::uint64_t index = 1;
    for (DcmObject* item = items->nextInContainer(table); item && index + 1 < count;
         item = items->nextInContainer(item), ++index) {
        bytes += item->getLength() + 8;  // the item's tag and length
        if (bytes == offset) return static_cast<std::uint32_t>(index + 1);
        if (bytes > offset) return 0;
    }
    return 0;
}

// What the fragments can hold, seen before anything is decoded: RLE expands
// a byte to at most 128, and a JPEG frame must be the size the attributes
// give (its decoder would fill a larger image with a small picture and
// zeros).
void CheckFragments(const Fragments& f, E_TransferSyntax xfer, const DicomHeader& h, std::uint32_t start) {
    std::uint64_t bytes = 0;
    std::uint32_t index = 0;
    DcmPixelItem* first = nullptr;  // of the frame read
    for (DcmObject* item = f.items->nextInContainer(nullptr); item; item = f.items->nextInContainer(item), ++index) {
        if (index == 0) continue;
        bytes += item->getLength();
        if (index == start) first = dynamic_cast<DcmPixelItem*>(item);
    }
    if (xfer == EXS_RLELossless) {
        std::uint64_t most = 0;
        if (__builtin_mul_overflow(bytes, 128u, &most) || FramesBytes(h) > most) ThrowUndecodable();
        return;
    }
    Uint8* data = nullptr;
    if (!first || first->getUint8Array(data).bad() || !data) return;
    std::uint16_t rows = 0, columns = 0, components = 0;
    if (JpegFrameSize(data, first->getLength(), &rows, &columns, &components) &&
        (rows != h.rows || columns != h.columns || components != h.samples))
        ThrowUndecodable();
}

// The frame read is the last: its fragments run from its first to the end.
// Several of them are joined into one, since the RLE decoder reads a frame
// from one fragment only and the library seeks each fragment from the first.
// The copy is the frame's compressed bytes, left in the file until now.
std::unique_ptr<DcmPixelData> JoinedFragments(const Fragments& f, E_TransferSyntax xfer, std::uint32_t start) {
    std::vector<DcmPixelItem*> parts;
    std::uint64_t bytes = 0;
    std::uint32_t index = 0;
    for (DcmObject* item = f.items->nextInContainer(nullptr); item; item = f.items->nextInContainer(item), ++index) {
        if (index < start) continue;
        auto* part = dynamic_cast<DcmPixelItem*>(item);
        if (!part) ThrowUndecodable();
        parts.push_back(part);
        bytes += part->getLength();
    }
    if (bytes >= UINT32_MAX) ThrowUndecodable();
    auto joined = std::make_unique<DcmPixelItem>(DcmTag(DCM_Item, EVR_OB));
    Uint8* data = nullptr;
    if (joined->createUint8Array(static_cast<Uint32>(bytes), data).bad() || (bytes > 0 && !data))
        ThrowShortOfMemory();
    DcmFileCache cache;
    for (DcmPixelItem* part : parts) {
        const Uint32 length = part->getLength();
        if (length > 0 && part->getPartialValue(data, 0, length, &cache).bad()) ThrowUndecodable();
        data += length;
    }
    auto sequence = std::make_unique<DcmPixelSequence>(DcmTag(DCM_PixelData, EVR_OB));
    if (sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB))).bad() ||
        sequence->insert(joined.get()).bad())
        ThrowShortOfMemory();
    joined.release();  // the sequence owns it
    auto pixels = std::make_unique<DcmPixelData>(DcmTag(DCM_PixelData, EVR_OB));
    pixels->putOriginalRepresentation(xfer, nullptr, sequence.release());
    return pixels;
}

// The frame read of encapsulated Pixel Data, decoded alone with the
// registered codecs: a file of many frames costs one frame's memory. The
// decoders write the samples in host order and the colour planes as the
// dataset's Planar Configuration says.
class CompressedFrame {
public:
    CompressedFrame(DcmDataset* ds, const DicomHeader& h) : ds_(ds), h_(h) {
        const Fragments fragments = EncapsulatedFragments(ds);
        // Decoders need a buffer of even length; the frame index is 32-bit to them.
        const std::uint64_t size = h.frame_bytes() + (h.frame_bytes() & 1);
        if (h.frame > UINT32_MAX || size > UINT32_MAX) ThrowUndecodable();
        size_ = static_cast<std::uint32_t>(size);
        const std::uint32_t start = StartFragment(fragments.items, h.frame, h.frame + 1);
        if (start == 0) ThrowUndecodable();
        CheckFragments(fragments, ds->getOriginalXfer(), h, start);
        // The reader assumes "grouped by location" for a colour image that says
        // nothing (and warned); the JPEG decoder needs to be told.
        if (h.samples > 1 && !ds->tagExists(DCM_PlanarConfiguration, OFFalse) &&
            ds->putAndInsertUint16(DCM_PlanarConfiguration, 0).bad())
            ThrowShortOfMemory();
        if (fragments.items->card() == std::uint64_t(start) + 1) {
            pixels_ = fragments.pixels;
            start_ = start;
        } else {
            joined_ = JoinedFragments(fragments, ds->getOriginalXfer(), start);
            pixels_ = joined_.get();
            start_ = 1;
        }
    }

    std::uint32_t size() const { return size_; }

    // Into `buffer` of size() bytes.
    void Decode(void* buffer, const DecoderRegistration& decoders) {
        Uint32 fragment = start_;
        OFString colour_model;
        DcmFileCache cache;
        OFCondition status;
        try {
            status = pixels_->getUncompressedFrame(ds_, static_cast<Uint32>(h_.frame), fragment, buffer, size_,
                                                   colour_model, &cache);
        } catch (const std::bad_alloc&) {
            ThrowShortOfMemory();
        }
        // The decoders allocate without exceptions and say so in the status.
        if (status == EC_MemoryExhausted || (status.bad() && decoders.short_of_memory())) ThrowShortOfMemory();
        if (status.bad()) ThrowUndecodable();
    }

private:
    DcmDataset* ds_;
    const DicomHeader& h_;
    std::unique_ptr<DcmPixelData> joined_;  // the frame's fragments as one, when it has several
    DcmPixelData* pixels_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t start_ = 0;
};

// Converters that read implicit-VR files write the elements they know no VR
// for as UN; the dictionary gives the VR back (Rows as US, Pixel Spacing as
// DS). Process-wide, and every parse in the program wants it.
void ReadUnknownAsDictionaryVR() {
    static const bool set = [] {
        dcmEnableUnknownVRConversion.set(OFTrue);
        return true;
    }();
    (void)set;
}

// The whole file parsed from the open descriptor, values over 4 KB left in
// the file until they are read.
std::unique_ptr<DcmFileFormat> ReadDataset(const ubrix::RegularFile& source, image_input::LoadCeiling& ceiling) {
    ReadUnknownAsDictionaryVR();
    image_input::DicomParse parse = image_input::ParseDicomFile(source, 4096, nullptr, &ceiling);
    DcmDataset* ds = parse.file->getDataset();
    if (!ds) throw ubrix::format_error("No dataset can be extracted from the DICOM file.");

    // The library also parses files without the preamble, so small raw files of
    // other formats can look like a dataset; without Rows and Pixel Data they
    // belong to a later slot.
    if (!ds->tagExists(DCM_Rows, OFFalse) && !ds->tagExists(DCM_PixelData, OFFalse) && !parse.preamble)
        throw ubrix::format_mismatch(kNotDicomText);
    return std::move(parse.file);
}

// Pixel Data, holding the frames up to h.frame: checked before the image is
// sized, so a header that claims more than the file holds allocates nothing.
DcmElement* PixelData(DcmDataset* ds, const DicomHeader& h) {
    DcmElement* pixels = nullptr;
    if (ds->findAndGetElement(DCM_PixelData, pixels, OFFalse).bad() || !pixels || pixels->getLength() == 0)
        ThrowNoPixelArray();
    if (FramesBytes(h) > pixels->getLength())
        throw std::runtime_error("Unexpectedly small pixel array returned by DCMTK.");
    return pixels;
}

template <class Source, class T>
void ConvertSamples(Source& bytes, std::uint64_t offset, const DicomHeader& h, ip::RasterImage<T>* image) {
    const std::size_t count = std::size_t(h.rows) * h.columns;
    T* out = image->data.data();
    switch (h.bits_allocated) {
        case 8: ConvertFrame<std::uint8_t>(bytes, offset, h, out, count); break;
        case 16: ConvertFrame<std::uint16_t>(bytes, offset, h, out, count); break;
        default: ConvertFrame<std::uint32_t>(bytes, offset, h, out, count); break;
    }
}

template <class T>
bool ImageTakesTheSamples(const DicomHeader& h) {
    switch (h.bits_allocated) {
        case 8: return StoredAsTheyStand<std::uint8_t, T>(h);
        case 16: return StoredAsTheyStand<std::uint16_t, T>(h);
        default: return StoredAsTheyStand<std::uint32_t, T>(h);
    }
}

// The frame h.frame of native Pixel Data into the image, sized already.
template <class T>
void ReadFrame(DcmDataset* ds, DcmElement* pixels, const DicomHeader& h, ip::RasterImage<T>* image) {
    PixelBytes bytes(pixels, DcmXfer(ds->getOriginalXfer()).getByteOrder() == EBO_BigEndian ? EBO_BigEndian
                                                                                          : EBO_LittleEndian);
    ConvertSamples(bytes, h.frame * h.frame_bytes(), h, image);
}

// The frame h.frame decoded into the image, sized already: straight in when
// its samples are the image's values, else through one frame's buffer.
template <class T>
void DecodeFrame(CompressedFrame& frame, const DicomHeader& h, const DecoderRegistration& decoders,
                 ip::RasterImage<T>* image) {
    if (ImageTakesTheSamples<T>(h) && frame.size() == image->data.size() * sizeof(T)) {
        frame.Decode(image->data.data(), decoders);
        return;
    }
    std::vector<Uint8> buffer;
    try {
        buffer.resize(frame.size());
    } catch (const std::bad_alloc&) {
        ThrowShortOfMemory();
    }
    frame.Decode(buffer.data(), decoders);
    DecodedFrame bytes(buffer.data());
    ConvertSamples(bytes, 0, h, image);
}

}  // namespace

template <class T>
void LoadDICOM(const ubrix::RegularFile& source, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    const char* const path = source.name().c_str();
    if (!image) return;
    if (!dcmDataDict.isDictionaryLoaded())
        AppMessaging->Warning("No data dictionary loaded, check environment variable: DCMDICTPATH");

    // The load's time and memory, from here to its records; the pixels
    // that follow cost a few ns for every byte they read.
    image_input::LoadCeiling ceiling;
    DecoderRegistration decoders;
    // Destroyed before the decoders are removed.
    const std::unique_ptr<DcmFileFormat> file = ReadDataset(source, ceiling);
    DcmDataset* ds = file->getDataset();
    const DicomHeader h = ReadHeader(ds, path);

    if (progress) {
        const std::string line = ubrix::FormatC("Loading %u x %u x %u bpp DICOM file", unsigned(h.columns),
                                                unsigned(h.rows), unsigned(h.samples) * h.bits_allocated);
        progress->ReportUnknown(line.c_str(), path);  // the read cannot be stopped
    }

    // The records come before the image is touched: a file too costly to
    // record leaves the image as it was.
    Metadata metadata = ReadMetadata(ds, ceiling);
    ceiling.Detach();

    // From here a failure empties the image: no half-read image is ever shown.
    const image_input::ClearOnFailure clear_on_failure(image);
    const bool encapsulated = DcmXfer(ds->getOriginalXfer()).isEncapsulated();
    std::unique_ptr<CompressedFrame> frame;
    DcmElement* pixels = nullptr;
    if (encapsulated)
        frame = std::make_unique<CompressedFrame>(ds, h);
    else
        pixels = PixelData(ds, h);
    image->resize(h.columns, h.rows);
    image->pixel_size_x = metadata.size_x;
    image->pixel_size_y = metadata.size_y;
    image->metadata = std::move(metadata.records);
    if (encapsulated)
        DecodeFrame(*frame, h, decoders, image);
    else
        ReadFrame(ds, pixels, h, image);
}

IMAGE_INPUT_DEFINE_READER(LoadDICOM, image_input::Declined(kNotDicomText));
