#include "image_input/dxml_reader.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/ascii_chars.h"
#include "platform/c_locale.h"
#include "foundation/exceptions.h"
#include "image_input/raw_samples.h"
#include "image_input/reader_frame.h"
#include "image_input/reader_support.h"
#include "image_input/xml_outline.h"

namespace {

const char* const kNotDxmlText = "The file is not a DXML (DICOM XML) image.";

struct DxmlAttributes {
    long long rows = 0;
    long long columns = 0;
    long long bits_allocated = 0;
    float spacing_x = 0;  // millimetres, as DICOM gives them
    float spacing_y = 0;
};

using platform::IsDigit;
using platform::IsSpace;

// "%i": after white space, a signed decimal, octal (leading 0) or
// hexadecimal (leading 0x) integer. False when there is none; the target is
// then left as it was.
bool ScanInteger(const char* text, long long& value) {
    const char* p = text;
    while (IsSpace(*p)) ++p;
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    if (!IsDigit(*q)) return false;
    value = ubrix::StrToLongLongC(p, nullptr, 0);
    return true;
}

// Only a document whose first non-blank character opens markup can hold an
// element; anything else is declined without loading the whole file.
bool MayBeXml(const ubrix::RegularFile& source) {
    const ubrix::StdioFile stream = source.OpenStdio();
    std::FILE* file = stream.get();
    int c = std::getc(file);
    if (c == 0xEF) {  // UTF-8 byte order mark
        const bool bom = std::getc(file) == 0xBB && std::getc(file) == 0xBF;
        c = bom ? std::getc(file) : EOF;
    }
    while (c != EOF && IsSpace(static_cast<char>(c))) c = std::getc(file);
    return c == '<';
}

// Real descriptions nest a few levels (an attribute, a sequence item, an
// attribute, ...) and give an attribute element two or three attributes.
// 256 levels take the parser under 64 KiB of stack (about 230 bytes a level
// in the library, sanitized build or not). The parser's walks take it 15 to
// 45 ns a level (Release, on a busy machine): the budget of 2^25 levels in
// total holds them to 0.5 to 1.5 s, whatever the file holds.
// A description as large and deep as 200 000 attributes 42 levels deep (13 MB)
// adds up to 8.4 million levels.
constexpr image_input::XmlLimits kXmlLimits = {256, 64, std::uint64_t(1) << 25};

// What the library's document may take: the promise is 256 MB over the idle
// program beside the image; the rest is for the image's own buffers.
constexpr std::uint64_t kDocumentAllowance = std::uint64_t(224) << 20;

DxmlAttributes ReadAttributes(const ubrix::RegularFile& source) {
    if (!MayBeXml(source)) throw ubrix::format_mismatch(kNotDxmlText);
    const ubrix::StdioFile stream = source.OpenStdio();
    // The scan bounds what the parse costs before the library sees the
    // file; a document beyond its limits is taken for a damaged one.
    const image_input::XmlOutline outline =
        image_input::ScanXmlOutline(stream.get(), "DICOM_DATASET", "DICOM_ATTRIBUTE", kXmlLimits);
    if (outline.beyond_limits || !outline.root_found) throw ubrix::format_mismatch(kNotDxmlText);
    DxmlAttributes a;
    if (!outline.child_found) return a;  // nothing to read: the data set is empty
    if (image_input::DocumentBytesBound(outline) > kDocumentAllowance)
        throw ubrix::format_error("The file cannot be treated as a DXML image (it is too costly to read)");

    TiXmlDocument document;
    {
        // The library copies what it keeps: the text goes before the walk.
        const std::string text = image_input::ReadParserText(stream.get(), outline.parse_bytes);
        document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);  // a failed parse keeps what it read
    }
    const TiXmlElement* dataset = document.FirstChildElement("DICOM_DATASET");
    if (!dataset) throw ubrix::format_mismatch(kNotDxmlText);

    for (const TiXmlNode* node = dataset->FirstChild("DICOM_ATTRIBUTE"); node;
         node = dataset->IterateChildren("DICOM_ATTRIBUTE", node)) {
        const TiXmlElement* entry = node->ToElement();
        if (!entry) continue;
        const char* tag = entry->Attribute("TAG");
        if (!tag) continue;
        const TiXmlNode* first = entry->FirstChild();
        if (!first || first->Type() != TiXmlNode::TINYXML_TEXT) continue;
        const char* value = first->Value();
        if (std::strcmp(tag, "0028:0010") == 0) {
            ScanInteger(value, a.rows);
        } else if (std::strcmp(tag, "0028:0011") == 0) {
            ScanInteger(value, a.columns);
        } else if (std::strcmp(tag, "0028:0030") == 0) {
            float x = 0, y = 0;
            const int n = ubrix::ScanC(value, "%f %f", &x, &y);
            if (n >= 1) a.spacing_x = x;
            if (n >= 2) a.spacing_y = y;
        } else if (std::strcmp(tag, "0028:0100") == 0) {
            ScanInteger(value, a.bits_allocated);
        }
    }
    return a;
}

// The companion file: the extension of the last path component replaced by
// ".raw", or ".raw" appended when it has none.
std::string CompanionPath(const std::string& path) {
    std::size_t i = path.size();
    while (i > 0 && path[i] != '\\' && path[i] != '/' && path[i] != '.') --i;
    const std::size_t end = path[i] == '.' ? i : path.size();  // path[size()] is the terminating 0
    return path.substr(0, end) + ".raw";
}

}  // namespace

template <class T>
void LoadDXML(const ubrix::RegularFile& source, ip::RasterImage<T>* image, ubrix::ProgressInterface* progress) {
    const char* const path = source.name().c_str();
    if (!image) return;
    const DxmlAttributes a = ReadAttributes(source);  // the document is released here
    if (a.columns == 0 || a.rows == 0 || a.bits_allocated == 0)
        throw ubrix::format_error("Empty DXML image (one of dimentions or 'bits_alocated' are zero).");
    if (a.columns < 0 || a.rows < 0)
        throw ubrix::format_error("Invalid DXML image (negative number of rows or columns).");

    const ubrix::RegularFile companion = ubrix::OpenRegularFile(CompanionPath(path));
    image_input::InputFile samples(companion);
    {
        const image_input::ClearOnFailure clear_on_failure(image);
        image_input::CheckPixelCount(std::uint64_t(a.columns), std::uint64_t(a.rows));
        if (a.bits_allocated != 8 && a.bits_allocated != 16 && a.bits_allocated != 32)
            throw ubrix::format_error("Unsupported gray value depth in DXML image.");
        image_input::RequireSamplesAhead(samples, std::uint64_t(a.columns), std::uint64_t(a.rows),
                                         std::uint64_t(a.bits_allocated) / 8);
        image->resize(static_cast<std::uint32_t>(a.columns), static_cast<std::uint32_t>(a.rows));
        const std::string message = ubrix::FormatC("Loading %u x %u DICOM image", image->width, image->height);
        std::FILE* f = samples.get();
        const char* m = message.c_str();
        if (a.bits_allocated == 8)
            ReadRawSamples<unsigned char>(f, ByteOrder::Unknown, 1.0f, 0.0f, image, progress, m, path);
        else if (a.bits_allocated == 16)
            ReadRawSamples<unsigned short>(f, ByteOrder::LittleEndian, 1.0f, 0.0f, image, progress, m, path);
        else
            ReadRawSamples<std::uint32_t>(f, ByteOrder::LittleEndian, 1.0f, 0.0f, image, progress, m, path);
    }
    // Pixel Spacing is in millimetres; the image holds micrometres.
    image->pixel_size_x = static_cast<float>(double(a.spacing_x) * 1000.0);
    image->pixel_size_y = static_cast<float>(double(a.spacing_y) * 1000.0);
}

IMAGE_INPUT_DEFINE_READER(LoadDXML, image_input::Declined(kNotDxmlText));
