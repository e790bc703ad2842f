/*
 * Recognises, reads and writes the parts of a dataset file that need no window. A file is known by
 * the magic text near its start, which WriteDataset puts into the first section. The readers take
 * general numbers and metadata records from an already opened INI object, while the writer builds
 * the whole text in memory before it touches the target. Reader and writer share the type words,
 * the key spelling and the section numbering, so a change on one side needs its match on the
 * other.
 */
#include "viewer/dataset/dataset_format.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <set>
#include <sstream>

#include "foundation/exceptions.h"
#include "foundation/meta_key_text.h"
#include "foundation/regular_file.h"
#include "foundation/program_identity.h"
#include "foundation/replacing_file.h"
#include "foundation/text_helpers.h"
#include "platform/c_locale.h"
#include "services/international_ini_file.h"

namespace dataset {

// WriteDataset stores this text and HasDatasetMagic searches for it, so changing it makes files
// written before unrecognisable.
const std::string kMagic = std::string("'") + ProductName + "' Dataset";
const std::string kNotADataset =
    std::string("File is not a valid ") + ProductName + " dataset (magic seq. check failed) or i/o error.";

bool HasDatasetMagic(const std::string& file_name) {
    try {
        const ubrix::RegularFile file = ubrix::OpenRegularFile(file_name);
        ubrix::RegularFileStream in(file);
        return HasDatasetMagic(in);
    } catch (const ubrix::io_error&) {
        // Only ubrix::io_error means "no dataset" here; other exceptions pass on to the caller.
        return false;  // no regular file to open: no dataset
    }
}

bool HasDatasetMagic(std::istream& in) {
    char head[1024];
    in.read(head, sizeof head);
    // A file shorter than the buffer ends the read early, so only the bytes counted by gcount are
    // searched.
    const std::size_t n = static_cast<std::size_t>(in.gcount());
    const std::size_t text_end = std::find(head, head + n, '\0') - head;
    return std::string_view(head, text_end).find(kMagic) != std::string_view::npos;
}

std::uint8_t KeyTypeOfWord(const std::string& w) {
    if (w == "TIFF" || w == "tiff") return ip::MetaPiece::tiff_tag;
    // Both DICOM and DICONDE are read as the same type, but KeyTypeWord writes only DICONDE, so a
    // file saying DICOM changes its word when saved again. A mixed spelling such as "Dicom" falls
    // through to a plain key.
    if (w == "DICONDE" || w == "diconde" || w == "DICOM" || w == "dicom") return ip::MetaPiece::dicom_tag;
    return ip::MetaPiece::plain_key;
}

std::uint8_t ValueTypeOfWord(const std::string& w) {
    if (w == "INT" || w == "int") return ip::MetaPiece::integer_value;
    if (w == "FLOAT" || w == "float") return ip::MetaPiece::float_value;
    if (w == "ASCII" || w == "ascii") return ip::MetaPiece::text_value;
    return ip::MetaPiece::other_value;
}

const char* KeyTypeWord(std::uint8_t t) {
    switch (t) {
    case ip::MetaPiece::tiff_tag: return "TIFF";
    case ip::MetaPiece::dicom_tag: return "DICONDE";
    default: return "";
    }
}

const char* ValueTypeWord(std::uint8_t t) {
    switch (t) {
    case ip::MetaPiece::integer_value: return "INT";
    case ip::MetaPiece::float_value: return "FLOAT";
    case ip::MetaPiece::text_value: return "ASCII";
    default: return "";
    }
}

std::vector<ip::MetaPiece> ReadMetaInfos(InternationalIniFile& ini) {
    const int count = ini.ReadInteger("general_data", "metainfos_count", 0);
    std::vector<ip::MetaPiece> records;
    // A missing or zero count gives no records, even when metainfo sections are present.
    if (count <= 0) return records;
    // Only the sections present make records, so that memory follows the
    // file's size whatever the count or the section numbers say.
    std::set<long long> numbers;
    std::vector<std::string> sections;
    ini.ReadSections(sections);
    for (const std::string& s : sections) {
        // The prefix "metainfo_" has nine characters, so a shorter name, or the bare prefix,
        // carries no number.
        if (s.size() <= 9) continue;
        std::string prefix = s.substr(0, 9);
        // The unsigned char parameter matters: std::tolower is undefined for negative values,
        // which a plain char can hold for non-ASCII bytes.
        std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (prefix != "metainfo_") continue;
        // The number as "%i" writes it: decimal digits without a leading zero.
        const std::string digits = s.substr(9);
        // An int count has at most ten digits, so a longer number could not be in range, and ten
        // digits cannot overflow std::stoll.
        if (digits.empty() || digits.size() > 10 || digits[0] == '0' ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long long n = std::stoll(digits);
        if (n <= count) numbers.insert(n);
    }
    records.reserve(numbers.size());
    // The set yields ascending numbers without duplicates, so 2 comes before 10 whatever the order
    // of the sections in the file.
    for (const long long n : numbers) {
        // As numbers with leading zeros were refused, the rebuilt name has the same digits as the
        // section that was found.
        const std::string section = "metainfo_" + std::to_string(n);
        // A key another program or an earlier version spelled otherwise is
        // taken in the one spelling.
        const std::uint8_t key_type = KeyTypeOfWord(ini.ReadString(section, "key_type", ""));
        records.emplace_back(key_type, ip::KeyText(key_type, ini.ReadString(section, "key", "")),
                             ValueTypeOfWord(ini.ReadString(section, "value_type", "")),
                             ini.ReadString(section, "value", ""));
    }
    return records;
}

std::string StoredImageName(const std::string& dataset_file, const std::string& image_file) {
    const std::string folder = FolderOf(dataset_file);
    // The folder is compared byte by byte, and the name must be longer than it so that something
    // remains. With a folder of "/data/a/", "/data/a/img/x.tif" is stored as "img/x.tif", while
    // "/data/b/x.tif" stays whole.
    if (!folder.empty() && image_file.size() > folder.size() && image_file.compare(0, folder.size(), folder) == 0)
        return image_file.substr(folder.size());
    return image_file;
}

std::string IniText(const std::string& text) {
    std::string out = "\"";
    // Each character is replaced on its own, so a CR LF pair becomes two blanks. Quotes inside the
    // text are kept as they are.
    for (char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
    out += '"';
    return out;
}

namespace {

// Nine significant digits are enough to bring back the same float when read: 0.1f is written as
// 0.100000001.
std::string Number(double v) { return ubrix::FormatC("%.9g", v); }

}  // namespace

GeneralNumbers ReadGeneralNumbers(InternationalIniFile& ini) {
    // A default-made object supplies the fallbacks, so they stand only in the struct; the
    // precision, for one, falls back to -1 and not to 0.
    const GeneralNumbers d;
    GeneralNumbers n;
    n.pixel_size = ini.ReadFiniteFloat("general_data", "pixelsize", d.pixel_size);
    n.basic_spatial_resolution = ini.ReadFiniteFloat("general_data", "basic_spatial_resolution", d.basic_spatial_resolution);
    n.default_attenuation_k = ini.ReadFiniteFloat("general_data", "default_attenuation_k", d.default_attenuation_k);
    n.default_attenuation_k_precision =
        ini.ReadFiniteFloat("general_data", "default_attenuation_k_precision", d.default_attenuation_k_precision);
    return n;
}

void WriteDataset(const std::string& file_name, const DatasetContent& c) {
    std::ostringstream out;
    out.imbue(std::locale::classic());  // the counts, whatever global locale a library sets
    out << "[identity]\n"
        << "key=" << IniText(kMagic) << "\n\n"
        << "[general_data]\n"
        << "image=" << IniText(c.image.empty() ? "" : StoredImageName(file_name, c.image)) << "\n"
        << "lut=" << IniText(c.lut) << "\n"
        << "pixelsize=" << Number(c.pixel_size) << "\n"
        << "basic_spatial_resolution=" << Number(c.basic_spatial_resolution) << "\n"
        << "negative_display=" << (c.negative_display ? 1 : 0) << "\n"
        << "default_attenuation_k=" << Number(c.default_attenuation_k) << "\n"
        << "default_attenuation_k_precision=" << Number(c.default_attenuation_k_precision) << "\n"
        << "metainfos_count=" << c.metadata.size() << "\n";
    // These keys belong to [general_data], so they must be written before the first metainfo
    // section opens; the regions' own sections follow after the metadata.
    if (c.rois) measurement::WriteRoiGeneralKeys(out, *c.rois);
    for (std::size_t i = 0; i < c.metadata.size(); ++i) {
        const ip::MetaPiece& m = c.metadata[i];
        // Numbering starts at 1 and ends at metainfos_count, because ReadMetaInfos refuses a
        // leading zero and skips numbers above the count.
        out << "\n[metainfo_" << (i + 1) << "]\n"
            << "key_type=" << IniText(KeyTypeWord(m.key_type)) << "\n"
            << "key=" << IniText(ip::KeyText(m.key_type, m.key)) << "\n"
            << "value_type=" << IniText(ValueTypeWord(m.value_type)) << "\n"
            << "value=" << IniText(m.value) << "\n";
    }
    if (c.rois) {
        out << "\n";
        measurement::WriteRoiSections(out, *c.rois);
    }
    const std::string text = out.str();

    // The target is opened only once the text is complete, and Commit has to come last, since it
    // is the step that replaces the old file.
    ubrix::ReplacingFile target(file_name);
    target.Write(text.data(), text.size());
    target.Commit();
}

}  // namespace dataset
