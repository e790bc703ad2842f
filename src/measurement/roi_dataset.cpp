/*
 * Reads and writes a list of measurement regions as numbered sections of an ini-style dataset,
 * with their number under rois_count. LoadRoiDataset first has CheckRoiDataset judge the count and
 * the total sampling size from the keys alone, then lets each region load itself. Writing goes
 * through SectionWriter, which fixes how each type of value looks in the file. The key names
 * written here have to match those the regions' Load methods read.
 */
#include "measurement/roi_dataset.h"

#include <cctype>

#include "foundation/exceptions.h"
#include "measurement/profile.h"
#include "measurement/value_text.h"
#include "platform/c_locale.h"
#include "services/international_ini_file.h"

namespace measurement {
namespace {

// An empty text is not a number here, so a missing or blank rois_count is not taken for an
// oversized one. A minus sign fails too.
bool AllDigits(const std::string& t) {
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// The cast to unsigned char matters because isspace is undefined for negative char values. A text
// of blanks only ends with b == e and gives "".
std::string Trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Writes key=value lines of one section.
class SectionWriter {
public:
    // Keeps a reference, so the stream must outlive the writer.
    explicit SectionWriter(std::ostream& out) : out_(out) {}

    // Always in quotes, which the reader strips, so blanks at either end and
    // quotes inside survive; a line break would end the value and start a
    // line of its own, so it becomes a blank.
    void Text(const char* key, const std::string& value) {
        // Works on a copy, so the caller's record keeps its line breaks; "a\r\nb" is written with
        // two blanks.
        std::string v = value;
        for (char& c : v)
            if (c == '\n' || c == '\r') c = ' ';
        out_ << key << "=\"" << v << "\"\n";
    }
    void Int(const char* key, long long value) { out_ << key << '=' << ubrix::FormatC("%lld", value) << '\n'; }
    // UndefinedInt is what a missing key reads as: it is left out.
    void Coordinate(const char* key, std::int32_t value) {
        // Leaving the key out lets an unset coordinate read back as unset.
        if (value != UndefinedInt) Int(key, value);
    }
    // Writes the int 1 or 0, so the stream's boolalpha setting has no effect.
    void Bool(const char* key, bool value) { out_ << key << '=' << (value ? 1 : 0) << '\n'; }
    // Nine significant digits give every float back exactly.
    void Float(const char* key, float value) { out_ << key << '=' << ubrix::FormatC("%.9g", double(value)) << '\n'; }
    void FloatCoordinate(const char* key, float value) {
        // The marker is converted to float before comparing, so any rounding in that conversion is
        // the same on both sides.
        if (value != float(UndefinedInt)) Float(key, value);
    }

private:
    std::ostream& out_;
};

// The sampling grid is not written, since it can be rebuilt from the line and the width.
// CheckRoiDataset reads the line and width keys by the same names, so a rename has to be made
// there as well.
void WriteProfile(SectionWriter& w, const Profile& p) {
    w.Coordinate("start_x", p.start_x);
    w.Coordinate("start_y", p.start_y);
    w.Coordinate("end_x", p.end_x);
    w.Coordinate("end_y", p.end_y);
    w.Int("width", p.width);
    w.Int("smooth", p.smooth);
    w.Bool("derivative", p.derivative);
    w.Bool("fourier_magnitude", p.fourier_magnitude);
    w.Bool("profile_bkg_correction", p.bkg_correction);
    w.Bool("profile_integration", p.integration);
    w.Bool("log_y", p.log_y);
    w.Float("mark_a", p.mark_a);
    w.Float("mark_b", p.mark_b);
    w.Int("profile_marks_automation", p.marks_automation);
    w.Bool("osd", p.osd);
}

void WritePenetroData(SectionWriter& w, const PenetroData& p) {
    w.Float("attenuation_k", p.attenuation_k);
    w.Float("attenuation_k_precision", p.attenuation_k_precision);
    w.Bool("attenuation_k_calc_mode", p.attenuation_calc_mode);
    // An unset centre is left out, while the size next to it is written regardless.
    w.Coordinate("ref_center_x", p.ref_x);
    w.Coordinate("ref_center_y", p.ref_y);
    w.Int("ref_size", p.ref_size);
    w.Float("ref_thickness", p.ref_thickness);
    w.Float("ref_thickness_precision", p.ref_thickness_precision);
    w.Coordinate("mes_center_x", p.mes_x);
    w.Coordinate("mes_center_y", p.mes_y);
    w.Int("mes_size", p.mes_size);
    w.Float("mes_thickness", p.mes_thickness);
    w.Float("mes_thickness_precision", p.mes_thickness_precision);
    w.Bool("osd", p.osd);
}

// These keys have the same names as a profile's line; they do not clash because a section holds
// the part of one kind only.
void WriteStatisticsWindow(SectionWriter& w, const StatisticsWindow& s) {
    w.Coordinate("start_x", s.start_x);
    w.Coordinate("start_y", s.start_y);
    w.Coordinate("end_x", s.end_x);
    w.Coordinate("end_y", s.end_y);
}

// A text as the file holds it: the user's own as written, one the program
// made (a Value cell, an annotation's size) with its numbers in the C form.
std::string FileText(const std::string& text, bool users_own, char decimal_separator) {
    return users_own ? text : RoiValueFileText(text, decimal_separator);
}

void WriteAnotation(SectionWriter& w, const Anotation& a, char decimal_separator) {
    w.FloatCoordinate("start_x", a.frame.origin.x);
    w.FloatCoordinate("start_y", a.frame.origin.y);
    w.FloatCoordinate("end_x", a.frame.diagonal_corner.x);
    w.FloatCoordinate("end_y", a.frame.diagonal_corner.y);
    w.Float("angle", a.frame.angle);
    w.Text("text", FileText(a.text, a.custom_text, decimal_separator));
    // Stored with the text so that, once read back, the next save still knows whether the text may
    // be converted.
    w.Bool("custom_text", a.custom_text);
}

void WriteCircAnotation(SectionWriter& w, const CircAnotation& c, char decimal_separator) {
    w.Coordinate("centre_x", c.centre_x);
    w.Coordinate("centre_y", c.centre_y);
    w.Int("radius", c.radius);
    w.Text("text", FileText(c.text, c.custom_text, decimal_separator));
    w.Bool("custom_text", c.custom_text);
}

}  // namespace

// Indexes start at 0 and section names at 1: index 0 is "roi_1". Reader and writer both take the
// name from here.
std::string RoiSectionName(std::size_t index) { return "roi_" + std::to_string(index + 1); }

std::uint32_t ReadRoiCount(InternationalIniFile& ini) {
    const int count = ini.ReadInteger("general_data", "rois_count", 0);
    // Reading again with another default tells a stored 0 from a value the reader cannot take: a
    // stored 0 gives 0 both times, while a missing or unreadable one gives 0 and then 1.
    const bool unreadable = count == 0 && ini.ReadInteger("general_data", "rois_count", 1) == 1;
    std::string text = Trimmed(ini.ReadString("general_data", "rois_count", ""));
    // Without the sign, "+99999999999" passes AllDigits and is refused like "99999999999".
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    // Digits the reader cannot take are a count beyond 32 bits: too large all the same.
    const bool too_large = count > int(kMaxRois) || (unreadable && AllDigits(text));
    if (too_large)
        throw ubrix::format_error("The dataset holds more regions of interest (rois_count " + text +
                                  ") than the 65535 that can be loaded.");
    // Zero, negative, missing and non-numeric counts all give one region, so a dataset saved from
    // an empty list loads as a single region.
    return count < 1 ? 1u : std::uint32_t(count);
}

// The limit applies to the sum over all profiles: two of 60000000 points each would pass alone but
// are refused together. The width is cut to 16 bits before counting, so 65537 counts as 1.
void CheckRoiDataset(InternationalIniFile& ini) {
    const std::uint32_t n = ReadRoiCount(ini);
    std::uint64_t points = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::string section = RoiSectionName(i);
        // Other kinds have no sampling grid, and their start and end keys must not be counted as a
        // profile's line.
        if (RoiKindFromWord(ini.ReadString(section, "roi_type", "")) != RoiKind::profiling) continue;
        // The keys as Profile::Load reads them.
        points += ProfileSamplePoints(ini.ReadInteger(section, "start_x", UndefinedInt),
                                      ini.ReadInteger(section, "start_y", UndefinedInt),
                                      ini.ReadInteger(section, "end_x", UndefinedInt),
                                      ini.ReadInteger(section, "end_y", UndefinedInt),
                                      std::uint16_t(std::uint32_t(ini.ReadInteger(section, "width", 1))));
        if (points > kMaxSamplePoints) throw ubrix::invalid_operation(kSamplingLimitText);
    }
}

void LoadRoiDataset(InternationalIniFile& ini, std::vector<RoiRecord>* records) {
    // Runs before the list is touched, so a refused count or sampling total leaves the caller's
    // records as they were. A failure in a region's own Load further down comes after the old
    // contents are gone.
    CheckRoiDataset(ini);
    const std::uint32_t n = ReadRoiCount(ini);
    records->assign(n, RoiRecord());
    for (std::uint32_t i = 0; i < n; ++i) {
        RoiRecord& r = (*records)[i];
        const std::string section = RoiSectionName(i);
        r.roi.Load(ini, section);
        r.id = ini.ReadString(section, "roi_id", "");
        r.description = ini.ReadString(section, "roi_description", "");
        // An annotation's value is taken from its own text, so a differing roi_value in the
        // section is ignored.
        if (r.roi.kind == RoiKind::rectangular_anotation)
            r.value = r.roi.anotation.text;
        else if (r.roi.kind == RoiKind::circular_anotation)
            r.value = r.roi.circ_anotation.text;
        else
            r.value = ini.ReadString(section, "roi_value", "");
    }
}

// Writes the line without a section header; the caller has to place it under general_data, where
// ReadRoiCount looks for it.
void WriteRoiGeneralKeys(std::ostream& out, const std::vector<RoiRecord>& records) {
    out << "rois_count=" << ubrix::FormatC("%zu", records.size()) << '\n';
}

void WriteRoiSections(std::ostream& out, const std::vector<RoiRecord>& records, char decimal_separator) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RoiRecord& r = records[i];
        out << '[' << RoiSectionName(i) << "]\n";
        SectionWriter w(out);
        // A region of kind none gets an empty word but still keeps its id, description and value
        // in the file.
        w.Text("roi_type", RoiKindWord(r.roi.kind));
        w.Text("roi_id", r.id);
        w.Text("roi_description", r.description);
        // An annotation's cell is its text, the user's own when custom_text is set.
        const bool users_text = (r.roi.kind == RoiKind::rectangular_anotation && r.roi.anotation.custom_text) ||
                                (r.roi.kind == RoiKind::circular_anotation && r.roi.circ_anotation.custom_text);
        w.Text("roi_value", FileText(r.value, users_text, decimal_separator));
        switch (r.roi.kind) {
        case RoiKind::profiling:
            WriteProfile(w, r.roi.profile);
            break;
        case RoiKind::relative_penetrametry:
            WritePenetroData(w, r.roi.penetro_data);
            break;
        case RoiKind::statistics_in_window:
            WriteStatisticsWindow(w, r.roi.statistics_window);
            break;
        case RoiKind::rectangular_anotation:
            WriteAnotation(w, r.roi.anotation, decimal_separator);
            break;
        case RoiKind::circular_anotation:
            WriteCircAnotation(w, r.roi.circ_anotation, decimal_separator);
            break;
        case RoiKind::none:
            break;
        }
        out << '\n';
    }
}

}  // namespace measurement
