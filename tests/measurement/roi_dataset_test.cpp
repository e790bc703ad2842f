// Reading regions from the measurement part of a dataset, and writing it back:
// kind words, the part each kind reads, defaults of missing keys, old key
// names, the region count, and a write-then-read round trip of every kind.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "foundation/exceptions.h"
#include "measurement/roi_dataset.h"
#include "measurement_fixtures.h"

using namespace measurement;

using measurement::LoadRoiDataset;
using measurement::ReadRoiCount;
using measurement::RoiRecord;
using measurement_test::DatasetFixture;
using measurement_test::LocaleCase;

namespace {

// The body must consist of complete key=value lines, since it follows the section header directly.
// Each call starts from a new ROI, so nothing from an earlier load can show up in the result; the
// test for resetting therefore loads its own region by hand.
ROI LoadSection(const std::string& body) {
    DatasetFixture d("[roi_1]\n" + body);
    ROI roi;
    roi.Load(d.ini(), "roi_1");
    return roi;
}

// An annotation frame holds floats, so a coordinate that is missing or unreadable is expected to
// hold the integer marker converted to float. Comparing against the same conversion keeps the
// check exact even if the conversion rounds.
const float kUnsetF = float(UndefinedInt);

}  // namespace

// The file format spells the words with a single n, and that spelling is part of the format:
// "rectangular_annotation" is expected to give no kind. The shorter "anotation" is a second word
// for the rectangle. Correcting the spelling in the reader would make existing datasets lose their
// regions.
TEST(RoiLoad, KindWordsAreMatchedExactly) {
    const struct {
        const char* word;
        RoiKind kind;
    } cases[] = {
        {"profiling", RoiKind::profiling},
        {"relative_penetrametry", RoiKind::relative_penetrametry},
        {"statistics_in_window", RoiKind::statistics_in_window},
        {"rectangular_anotation", RoiKind::rectangular_anotation},
        {"anotation", RoiKind::rectangular_anotation},
        {"circular_anotation", RoiKind::circular_anotation},
        {"Profiling", RoiKind::none},
        {"rectangular_annotation", RoiKind::none},
        {"", RoiKind::none},
    };
    for (const auto& c : cases) {
        const ROI roi = LoadSection(std::string("roi_type=") + c.word + "\nstart_x=5\nstart_y=6\nend_x=9\nend_y=6\n");
        EXPECT_EQ(roi.kind, c.kind) << c.word;
    }
    // Here the key itself is absent, unlike in the table, where each case has a roi_type line.
    EXPECT_EQ(LoadSection("start_x=5\n").kind, RoiKind::none);
}

TEST(RoiLoad, OnlyThePartOfTheKindIsRead) {
    // One set of keys serves several kinds on purpose: start_x could fill a profile, a window or a
    // rectangle, so only the kind decides where it goes. centre_y is left out so that the circle
    // case can show its default.
    const std::string keys = "start_x=10\nstart_y=20\nend_x=15\nend_y=20\ntext=hello\ncentre_x=3\nradius=7\n";
    const ROI profile = LoadSection("roi_type=profiling\n" + keys);
    EXPECT_EQ(profile.profile.start_x, 10);
    EXPECT_EQ(profile.profile.end_x, 15);
    // Both ends count: x from 10 to 15 on one row gives 15 - 10 + 1 = 6 sample points.
    EXPECT_EQ(profile.profile.sample_points.width, 6u);  // sampled on reading
    EXPECT_EQ(profile.statistics_window.start_x, UndefinedInt);
    EXPECT_EQ(profile.anotation.frame.origin.x, kUnsetF);
    EXPECT_EQ(profile.anotation.text, "");
    EXPECT_EQ(profile.circ_anotation.radius, 0);

    // A capitalised word reads nothing at all.
    const ROI none = LoadSection("roi_type=Profiling\n" + keys);
    EXPECT_EQ(none.profile.start_x, UndefinedInt);
    EXPECT_TRUE(none.profile.sample_points.empty());

    const ROI stats = LoadSection("roi_type=statistics_in_window\n" + keys);
    EXPECT_EQ(stats.statistics_window.start_x, 10);
    EXPECT_EQ(stats.statistics_window.end_y, 20);
    EXPECT_EQ(stats.profile.start_x, UndefinedInt);

    // Both corners lie at y = 20 and the angle is 0, so the rectangle has no height and its side
    // corner falls on the diagonal corner, (15, 20).
    const ROI rect = LoadSection("roi_type=anotation\n" + keys + "angle=0\n");
    EXPECT_EQ(rect.anotation.frame.origin.x, 10.0f);
    EXPECT_EQ(rect.anotation.text, "hello");
    EXPECT_FALSE(rect.anotation.custom_text);
    // Side corners brought up to date from the two corners.
    EXPECT_FLOAT_EQ(rect.anotation.frame.side_corner.x, 15.0f);
    EXPECT_FLOAT_EQ(rect.anotation.frame.side_corner.y, 20.0f);
    EXPECT_EQ(rect.circ_anotation.centre_x, UndefinedInt);

    // custom_text is given only here; the rectangle above lacks the key and reads as false. The
    // missing centre_y stays unset, while a missing radius would be 0, so the two defaults must
    // not be confused.
    const ROI circle = LoadSection("roi_type=circular_anotation\n" + keys + "custom_text=1\n");
    EXPECT_EQ(circle.circ_anotation.centre_x, 3);
    EXPECT_EQ(circle.circ_anotation.centre_y, UndefinedInt);
    EXPECT_EQ(circle.circ_anotation.radius, 7);
    EXPECT_TRUE(circle.circ_anotation.custom_text);
    EXPECT_EQ(circle.anotation.text, "");
}

// The region is filled beforehand with data of kinds other than the one in the section. Loading
// must clear those parts too, not just overwrite the part it reads, or a reused ROI would carry an
// old radius or text along.
TEST(RoiLoad, ReadingResetsEverythingTheRegionHeld) {
    DatasetFixture d("[roi_1]\nroi_type=statistics_in_window\nstart_x=1\n");
    ROI roi;
    roi.kind = RoiKind::circular_anotation;
    roi.circ_anotation.radius = 40;
    roi.circ_anotation.text = "old";
    roi.profile.start_x = 4;
    roi.penetro_data.ref_size = 9;
    roi.Load(d.ini(), "roi_1");
    EXPECT_EQ(roi.kind, RoiKind::statistics_in_window);
    EXPECT_EQ(roi.circ_anotation.radius, 0);
    EXPECT_EQ(roi.circ_anotation.text, "");
    EXPECT_EQ(roi.profile.start_x, UndefinedInt);
    EXPECT_EQ(roi.penetro_data.ref_size, 0);
    EXPECT_EQ(roi.statistics_window.start_x, 1);
    // A key missing from the section that is read also ends as unset, next to start_x, which was
    // given.
    EXPECT_EQ(roi.statistics_window.end_x, UndefinedInt);
}

TEST(RoiLoad, MissingKeysGiveTheDatasetDefaults) {
    // Where they differ from a new region's: no markers drawn, sigmas 0 (given).
    const ROI profile = LoadSection("roi_type=profiling\nstart_x=1\nstart_y=1\nend_x=8\nend_y=3\n");
    EXPECT_EQ(profile.profile.width, 1);
    EXPECT_EQ(profile.profile.smooth, 1);
    EXPECT_EQ(profile.profile.mark_a, -1.0f);
    EXPECT_EQ(profile.profile.mark_b, -1.0f);
    EXPECT_EQ(profile.profile.marks_automation, 0);
    EXPECT_FALSE(profile.profile.osd);

    const ROI penetro = LoadSection("roi_type=relative_penetrametry\n");
    EXPECT_EQ(penetro.penetro_data.attenuation_k, 0.0f);
    EXPECT_EQ(penetro.penetro_data.attenuation_k_precision, 0.0f);
    EXPECT_EQ(penetro.penetro_data.ref_thickness_precision, 0.0f);
    EXPECT_EQ(penetro.penetro_data.mes_thickness_precision, 0.0f);
    EXPECT_EQ(penetro.penetro_data.ref_x, UndefinedInt);
    EXPECT_EQ(penetro.penetro_data.mes_size, 0);
    EXPECT_FALSE(penetro.penetro_data.osd);

    // The dataset has a roi_type, but in another section. Asking for an absent section must
    // neither throw nor pick up that key; it leaves a region without a kind.
    DatasetFixture d("[other]\nroi_type=profiling\n");
    ROI roi;
    roi.Load(d.ini(), "roi_7");
    EXPECT_EQ(roi.kind, RoiKind::none);
}

TEST(RoiLoad, NumbersWithEitherSeparatorAndBadValues) {
    for (char separator : {'.', ','}) {
        // The locale has to be in place before anything is loaded, because the same text must give
        // the same numbers under both separators. GTEST_SKIP returns from the whole test, not just
        // from this pass of the loop.
        LocaleCase locale(separator);
        if (!locale.have_locale()) GTEST_SKIP() << "de_DE.UTF-8 not installed";
        // Comma and point are mixed within one section, so a reader that trusted only the current
        // locale's separator would get one of the two coordinates wrong in either pass.
        const ROI rect = LoadSection("roi_type=rectangular_anotation\nstart_x=1,5\nstart_y=2.25\nend_x=abc\nend_y=9\n");
        EXPECT_EQ(rect.anotation.frame.origin.x, 1.5f);
        EXPECT_EQ(rect.anotation.frame.origin.y, 2.25f);
        EXPECT_EQ(rect.anotation.frame.diagonal_corner.x, kUnsetF);  // not a number
        const ROI penetro =
            LoadSection("roi_type=relative_penetrametry\nattenuation_k=0,05\nref_thickness=12.5\nref_size=x\n");
        EXPECT_FLOAT_EQ(penetro.penetro_data.attenuation_k, 0.05f);
        EXPECT_FLOAT_EQ(penetro.penetro_data.ref_thickness, 12.5f);
        // Unreadable text in an integer size gives 0, the same as a missing key, whereas an
        // unreadable frame corner above becomes unset.
        EXPECT_EQ(penetro.penetro_data.ref_size, 0);
        const ROI profile = LoadSection("roi_type=profiling\nmark_a=3,75\nwidth=65537\nsmooth=70000\n");
        EXPECT_EQ(profile.profile.mark_a, 3.75f);
        EXPECT_EQ(profile.profile.width, 1);  // low 16 bits
        // This is the check that proves the wrap: 70000 - 65536 = 4464. The width above wraps to
        // 65537 - 65536 = 1, which is also its default and could not tell the two apart by itself.
        EXPECT_EQ(profile.profile.smooth, 70000 - 65536);
    }
}

// Older datasets name these values absorption instead of attenuation. The mode key changed its
// form as well, from absorption_calc_mode_on to attenuation_k_calc_mode, so the old name can't be
// derived by swapping one word.
TEST(RoiLoad, OldAbsorptionKeysStandInForMissingAttenuationKeys) {
    const ROI old_only = LoadSection(
        "roi_type=relative_penetrametry\nabsorption_k=0.05\nabsorption_k_precision=0.002\nabsorption_calc_mode_on=1\n");
    EXPECT_FLOAT_EQ(old_only.penetro_data.attenuation_k, 0.05f);
    EXPECT_FLOAT_EQ(old_only.penetro_data.attenuation_k_precision, 0.002f);
    EXPECT_TRUE(old_only.penetro_data.attenuation_calc_mode);

    // The new key wins because it is present, not because of its value: the new mode is 0 and must
    // still override the old 1. A reader that fell back whenever the new value was 0 would fail
    // here. With neither precision key given, the default 0 remains.
    const ROI both = LoadSection(
        "roi_type=relative_penetrametry\nabsorption_k=0.05\nattenuation_k=0.07\nabsorption_calc_mode_on=1\n"
        "attenuation_k_calc_mode=0\n");
    EXPECT_FLOAT_EQ(both.penetro_data.attenuation_k, 0.07f);
    EXPECT_FALSE(both.penetro_data.attenuation_calc_mode);
    EXPECT_EQ(both.penetro_data.attenuation_k_precision, 0.0f);
}

TEST(RoiLoad, AutomationModesOutsideTheListReadAsManual) {
    // 7 is the first value past the accepted 6 checked below, and 2147483647 is the largest 32-bit
    // signed integer. Such values fall back to 0 and are not clamped to the nearest mode.
    for (const char* mode : {"7", "9", "-1", "2147483647"})
        EXPECT_EQ(LoadSection(std::string("roi_type=profiling\nprofile_marks_automation=") + mode + "\n")
                      .profile.marks_automation,
                  0)
            << mode;
    EXPECT_EQ(LoadSection("roi_type=profiling\nprofile_marks_automation=6\n").profile.marks_automation, 6);
}

TEST(RoiLoad, AProfileTooLongToSampleFailsAndIsReset) {
    // Each end fits a 32-bit signed integer, but their distance of 4,000,000,000 does not, so the
    // length has to be worked out in a wider type before it is judged. At width 500 the grid would
    // need about two million million points.
    DatasetFixture d("[roi_1]\nroi_type=profiling\nstart_x=-2000000000\nstart_y=0\nend_x=2000000000\nend_y=0\n"
                     "width=500\nsmooth=3\n");
    ROI roi;
    EXPECT_THROW(roi.Load(d.ini(), "roi_1"), ubrix::invalid_operation);
    // The ends had been given in the section, so finding start_x unset shows that the failed load
    // cleared the profile instead of leaving a line without samples.
    EXPECT_EQ(roi.profile.start_x, UndefinedInt);
    EXPECT_TRUE(roi.profile.sample_points.empty());
}

// Zero, negative and unreadable counts all mean one region, so a dataset always yields at least
// region 1. A fraction is unreadable rather than cut short: 2.5 gives 1, not 2. Blanks around the
// number do no harm, and 65535 is the largest count accepted.
TEST(RoiCount, OneRegionUnlessACountAbove1IsGiven) {
    const struct {
        const char* general;
        std::uint32_t count;
    } cases[] = {{"rois_count=3\n", 3},      {"rois_count=0\n", 1},  {"rois_count=-3\n", 1},
                 {"rois_count=abc\n", 1},    {"", 1},                {"rois_count=65535\n", 65535},
                 {"rois_count= 12 \n", 12},  {"rois_count=2.5\n", 1}};
    for (const auto& c : cases) {
        DatasetFixture d(std::string("[general_data]\n") + c.general);
        EXPECT_EQ(ReadRoiCount(d.ini()), c.count) << c.general;
    }
}

TEST(RoiCount, MoreRegionsThanTheListHoldsAreRefused) {
    // 65536 is the first count refused. 99999999999 does not fit 32 bits, yet it must be refused
    // and not treated as unreadable, which would give 1. The same goes for $10000: it is taken as
    // a hexadecimal number, again 65536, and not as bad text.
    for (const char* count : {"65536", "2147483647", "99999999999", "$10000"}) {
        DatasetFixture d(std::string("[general_data]\nrois_count=") + count + "\n");
        std::vector<RoiRecord> records(2);
        EXPECT_THROW(LoadRoiDataset(d.ini(), &records), ubrix::format_error) << count;
    }
}

TEST(RoiDataset, ReadsRegionsWithTheirCells) {
    DatasetFixture d(
        "[general_data]\nrois_count=0\n"
        "[roi_1]\nroi_type=profiling\nroi_id=P1\nroi_description=weld\nroi_value=12mm\n");
    std::vector<RoiRecord> records;
    LoadRoiDataset(d.ini(), &records);
    ASSERT_EQ(records.size(), 1u);  // a count of 0 reads region 1
    EXPECT_EQ(records[0].id, "P1");
    EXPECT_EQ(records[0].description, "weld");
    EXPECT_EQ(records[0].value, "12mm");

    // The count is 3 but only sections 2 and 3 exist, so a gap must keep its place in the list and
    // not shift the later regions down.
    DatasetFixture circles(
        "[general_data]\nrois_count=3\n"
        "[roi_2]\nroi_type=circular_anotation\nroi_value=ignored\ntext=circle text\n"
        "[roi_3]\nroi_type=anotation\nroi_value=ignored\ntext=rect text\n");
    // The same vector is loaded a second time. The record read before, with id P1, must be
    // replaced and not kept or appended to, which the size and the first record's id check.
    LoadRoiDataset(circles.ini(), &records);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].roi.kind, RoiKind::none);  // missing section
    EXPECT_EQ(records[0].id, "");
    // For both annotation kinds the Value cell is taken from the annotation's text, and roi_value
    // in the file is passed over. For the profile above, roi_value is what fills the cell.
    EXPECT_EQ(records[1].value, "circle text");
    EXPECT_EQ(records[2].value, "rect text");
}

TEST(RoiDataset, GridsBeyondTheLimitTogetherLeaveTheListAsItWas) {
    // x from 0 to 9999 is 10,000 points, and 6000 rows make 60,000,000 samples. Two such regions
    // need 120,000,000, so the limit has to be applied to the sum over the dataset and not to each
    // region alone.
    const std::string wide = "roi_type=profiling\nstart_x=0\nstart_y=0\nend_x=9999\nend_y=0\nwidth=6000\n";
    const struct {
        const char* what;
        std::string sections;
        // Chooses the branch below. In the accepted case the profile needs only 100 x 3 = 300
        // samples; the window spans 100,000 x 100,000 pixels but has no sampling grid, so it must
        // not be added to the total.
        bool refused;
    } cases[] = {
        {"one region beyond the limit",
         "[roi_1]\nroi_type=statistics_in_window\nstart_x=4\n"
         "[roi_2]\nroi_type=profiling\nstart_x=0\nstart_y=0\nend_x=100000000\nend_y=0\nwidth=2\n", true},
        {"two regions within it, beyond it together", "[roi_1]\n" + wide + "[roi_2]\n" + wide, true},
        {"a large window of another kind counts nothing",
         "[roi_1]\nroi_type=profiling\nstart_x=0\nstart_y=0\nend_x=99\nend_y=0\nwidth=3\n"
         "[roi_2]\nroi_type=statistics_in_window\n"
         "start_x=0\nstart_y=0\nend_x=99999\nend_y=99999\n", false},
    };
    for (const auto& c : cases) {
        DatasetFixture d("[general_data]\nrois_count=2\n" + c.sections);
        std::vector<RoiRecord> records(1);
        // A marked record in a list of one lets the checks tell an untouched list from one that
        // was cleared, resized or partly filled before the load failed.
        records[0].id = "kept";
        if (c.refused) {
            // The exception is caught by hand because its text is compared as well, which
            // EXPECT_THROW can't do. ADD_FAILURE is reached only when the load returns normally.
            try {
                LoadRoiDataset(d.ini(), &records);
                ADD_FAILURE() << c.what;
            } catch (const ubrix::invalid_operation& e) {
                EXPECT_STREQ(e.what(), kSamplingLimitText) << c.what;
            }
            ASSERT_EQ(records.size(), 1u) << c.what;
            EXPECT_EQ(records[0].id, "kept") << c.what;
        } else {
            LoadRoiDataset(d.ini(), &records);
            EXPECT_EQ(records.size(), 2u) << c.what;
        }
    }
}

namespace {

// One record for each kind, with values chosen to be hard to write and read back. The round trip
// test below addresses the records by index and the float test searches them by kind, so a change
// of order or a dropped kind affects both.
std::vector<RoiRecord> EveryKind() {
    std::vector<RoiRecord> r(6);
    r[0].id = "Roi0";  // kind none with cells only
    r[0].description = "  leading and trailing blanks  ";
    r[0].value = "\"quoted\"";

    r[1].roi.kind = RoiKind::profiling;
    Profile& p = r[1].roi.profile;
    // The line runs over 40 - (-3) + 1 = 44 columns and has width 5, which is where the 44 x 5
    // grid checked after the round trip comes from.
    p.start_x = -3;
    p.start_y = 7;
    p.end_x = 40;
    p.end_y = 12;
    p.width = 5;
    p.smooth = 9;
    p.derivative = p.fourier_magnitude = p.bkg_correction = p.integration = p.log_y = true;
    // One third has no finite decimal form, so it comes back equal only if enough digits are
    // written; nine significant digits are enough for any float.
    p.mark_a = 1.0f / 3.0f;
    p.mark_b = 17.25f;
    p.marks_automation = 4;
    p.osd = true;
    p.PrepareSampling();  // as reading the line makes it
    r[1].id = "Roi1";
    r[1].value = "3,14mm";

    r[2].roi.kind = RoiKind::relative_penetrametry;
    PenetroData& d = r[2].roi.penetro_data;
    d.attenuation_k = 0.0512345f;
    // -1 differs from the 0 that a missing key gives, so it must be written out; leaving it out of
    // the file would silently change it.
    d.attenuation_k_precision = -1;
    d.attenuation_calc_mode = true;
    d.ref_x = 100;
    d.ref_y = 200;
    d.ref_size = 31;
    d.ref_thickness = 10.5f;
    d.ref_thickness_precision = 0.1f;
    // An unset coordinate next to a set one: it must come back as unset and not as 0 or some other
    // number.
    d.mes_x = UndefinedInt;
    d.mes_y = 5;
    d.mes_size = 65535;
    d.mes_thickness = -2.5f;
    d.mes_thickness_precision = -1;
    d.osd = true;

    r[3].roi.kind = RoiKind::statistics_in_window;
    // The start lies beyond the end in both directions. The corners must come back in this order,
    // so neither writing nor reading may sort them.
    r[3].roi.statistics_window = {30, 40, 10, 20};

    r[4].roi.kind = RoiKind::rectangular_anotation;
    Anotation& a = r[4].roi.anotation;
    a.frame.origin = {1.5f, 2.75f};
    a.frame.diagonal_corner = {100.125f, 50};
    a.frame.angle = 0.3f;
    // Must follow the corners and the angle, since it derives the remaining corners from them.
    // Reading does the same, and without this call the written frame would differ from the one
    // read.
    a.frame.Update();
    // Semicolon, equals sign and brackets all have a meaning in an ini file; inside a text they
    // must not end the value, start a comment or open a section.
    a.text = "crack; 12 mm = long [roi_9]";
    a.custom_text = true;
    // Loading fills an annotation's Value cell from its text, so the two must agree here, or the
    // comparison of whole records would fail.
    r[4].value = a.text;

    r[5].roi.kind = RoiKind::circular_anotation;
    CircAnotation& c = r[5].roi.circ_anotation;
    c.centre_x = 12;
    c.centre_y = -4;
    c.radius = 33;
    c.text = "pore";
    r[5].value = c.text;
    return r;
}

// Compares exactly, not within a tolerance. The side and normal corners are computed values, so
// they match only if the origin, the diagonal corner and the angle came back unchanged.
void ExpectSameFrame(const RoiFrame& a, const RoiFrame& b) {
    EXPECT_EQ(a.origin.x, b.origin.x);
    EXPECT_EQ(a.origin.y, b.origin.y);
    EXPECT_EQ(a.diagonal_corner.x, b.diagonal_corner.x);
    EXPECT_EQ(a.diagonal_corner.y, b.diagonal_corner.y);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.side_corner.x, b.side_corner.x);
    EXPECT_EQ(a.normal_corner.y, b.normal_corner.y);
}

}  // namespace

TEST(RoiDataset, WrittenRegionsOfEveryKindReadBackUnderEitherLocale) {
    for (char separator : {'.', ','}) {
        LocaleCase locale(separator);
        if (!locale.have_locale()) GTEST_SKIP() << "de_DE.UTF-8 not installed";
        const std::vector<RoiRecord> written = EveryKind();
        std::ostringstream out;
        // WriteRoiGeneralKeys is called within a section the caller has opened, and other keys
        // such as image may follow it. WriteRoiSections comes last because it opens sections of
        // its own.
        out << "[general_data]\n";
        measurement::WriteRoiGeneralKeys(out, written);
        out << "image=x.tif\n\n";
        measurement::WriteRoiSections(out, written);
        // The old key names are understood on reading but must not be written any more.
        EXPECT_EQ(out.str().find("absorption"), std::string::npos);

        DatasetFixture d(out.str());
        std::vector<RoiRecord> read;
        LoadRoiDataset(d.ini(), &read);
        ASSERT_EQ(read.size(), written.size()) << out.str();
        // The profile's Value cell comes back with the file's '.'.
        std::vector<RoiRecord> expected = written;
        // Only this cell changes: it holds a text with a decimal comma that the program made. In
        // the '.' pass the comma is no decimal separator, so 3,14mm comes back as it was.
        if (separator == ',') expected[1].value = "3.14mm";
        for (std::size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE(i);
            // The comparison of whole records also covers fields that nobody listed below; the
            // single checks that follow are there to name the field when something differs.
            EXPECT_TRUE(read[i] == expected[i]) << "the whole record, every part of every kind";
            EXPECT_EQ(read[i].roi.kind, expected[i].roi.kind);
            EXPECT_EQ(read[i].id, expected[i].id);
            EXPECT_EQ(read[i].description, expected[i].description);
            EXPECT_EQ(read[i].value, expected[i].value);
        }
        const Profile& p = read[1].roi.profile;
        const Profile& wp = written[1].roi.profile;
        EXPECT_EQ(p.start_x, wp.start_x);
        EXPECT_EQ(p.start_y, wp.start_y);
        EXPECT_EQ(p.end_x, wp.end_x);
        EXPECT_EQ(p.end_y, wp.end_y);
        EXPECT_EQ(p.width, wp.width);
        EXPECT_EQ(p.smooth, wp.smooth);
        EXPECT_TRUE(p.derivative && p.fourier_magnitude && p.bkg_correction && p.integration && p.log_y);
        EXPECT_EQ(p.mark_a, wp.mark_a);
        EXPECT_EQ(p.mark_b, wp.mark_b);
        EXPECT_EQ(p.marks_automation, 4);
        EXPECT_TRUE(p.osd);
        EXPECT_EQ(p.sample_points.width, 44u);
        EXPECT_EQ(p.sample_points.height, 5u);

        const PenetroData& d2 = read[2].roi.penetro_data;
        const PenetroData& wd = written[2].roi.penetro_data;
        EXPECT_EQ(d2.attenuation_k, wd.attenuation_k);
        EXPECT_EQ(d2.attenuation_k_precision, -1.0f);
        EXPECT_TRUE(d2.attenuation_calc_mode);
        EXPECT_EQ(d2.ref_x, 100);
        EXPECT_EQ(d2.ref_y, 200);
        EXPECT_EQ(d2.ref_size, 31);
        EXPECT_EQ(d2.ref_thickness, wd.ref_thickness);
        EXPECT_EQ(d2.ref_thickness_precision, wd.ref_thickness_precision);
        EXPECT_EQ(d2.mes_x, UndefinedInt);
        EXPECT_EQ(d2.mes_y, 5);
        EXPECT_EQ(d2.mes_size, 65535);
        EXPECT_EQ(d2.mes_thickness, -2.5f);
        EXPECT_EQ(d2.mes_thickness_precision, -1.0f);
        EXPECT_TRUE(d2.osd);

        const StatisticsWindow& s = read[3].roi.statistics_window;
        EXPECT_EQ(s.start_x, 30);
        EXPECT_EQ(s.start_y, 40);
        EXPECT_EQ(s.end_x, 10);
        EXPECT_EQ(s.end_y, 20);

        ExpectSameFrame(read[4].roi.anotation.frame, written[4].roi.anotation.frame);
        EXPECT_EQ(read[4].roi.anotation.text, written[4].roi.anotation.text);
        EXPECT_TRUE(read[4].roi.anotation.custom_text);

        const CircAnotation& c = read[5].roi.circ_anotation;
        EXPECT_EQ(c.centre_x, 12);
        EXPECT_EQ(c.centre_y, -4);
        EXPECT_EQ(c.radius, 33);
        EXPECT_EQ(c.text, "pore");
        EXPECT_FALSE(c.custom_text);
    }
}

// The texts the program made hold '.' in the file whatever separator the
// windows show: the Value cells and an annotation's size; what the user
// wrote (ids, descriptions, an annotation's own text) is kept as written.
TEST(RoiDataset, TheTextsTheProgramMadeHoldAPointAndTheUsersOwnAreKept) {
    // value is what the record holds and file_value what the file must contain. A comma turns into
    // a point only between two digits, so 1,5x22,25mm changes twice, while in ",5 1, 2," no comma
    // has a digit on both sides and all stay. With custom_text set, the text belongs to the user
    // and is not touched.
    const struct {
        const char* what;
        RoiKind kind;
        bool custom_text;
        const char* value;
        const char* file_value;
    } cases[] = {
        {"a penetrameter's thickness", RoiKind::relative_penetrametry, false, "11,06 +/- 0,22 mm",
         "11.06 +/- 0.22 mm"},
        {"a profile's distance", RoiKind::profiling, false, "3,14mm", "3.14mm"},
        {"a statistics window's empty cell", RoiKind::statistics_in_window, false, "", ""},
        {"a rectangle's size", RoiKind::rectangular_anotation, false, "1,5x22,25mm", "1.5x22.25mm"},
        {"a circle's diameter", RoiKind::circular_anotation, false, "2,5mm D", "2.5mm D"},
        {"a rectangle's own text", RoiKind::rectangular_anotation, true, "Riss 2,5 mm, 3 Stellen",
         "Riss 2,5 mm, 3 Stellen"},
        {"a circle's own text", RoiKind::circular_anotation, true, "Pore 0,4", "Pore 0,4"},
        {"a comma that is no decimal", RoiKind::profiling, false, ",5 1, 2,", ",5 1, 2,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RoiRecord> records(1);
        RoiRecord& r = records[0];
        r.roi.kind = c.kind;
        r.id = "Roi 1,5";
        r.description = "weld 2,5";
        r.value = c.value;
        // The text and its flag go into both annotation parts whatever the kind is, so one loop
        // body serves every case; for the other kinds only the Value cell is looked at.
        r.roi.anotation.text = c.value;
        r.roi.anotation.custom_text = c.custom_text;
        r.roi.circ_anotation.text = c.value;
        r.roi.circ_anotation.custom_text = c.custom_text;
        r.roi.circ_anotation.radius = 4;
        std::ostringstream out;
        // The separator is passed in here, so this test needs no installed locale, unlike the
        // round trip above.
        measurement::WriteRoiSections(out, records, ',');
        const std::string text = out.str();
        // The search includes the quotes and the line end, so the whole value has to match; a
        // longer text that merely contains the expected one would not pass.
        EXPECT_NE(text.find("roi_value=\"" + std::string(c.file_value) + "\"\n"), std::string::npos) << text;
        if (c.kind == RoiKind::rectangular_anotation || c.kind == RoiKind::circular_anotation) {
            EXPECT_NE(text.find("\ntext=\"" + std::string(c.file_value) + "\"\n"), std::string::npos) << text;
        }
        EXPECT_NE(text.find("roi_id=\"Roi 1,5\"\nroi_description=\"weld 2,5\"\n"), std::string::npos) << text;
        // With '.' as the separator every text is written as it is.
        std::ostringstream point;
        measurement::WriteRoiSections(point, records, '.');
        EXPECT_NE(point.str().find("roi_value=\"" + std::string(c.value) + "\"\n"), std::string::npos) << point.str();
    }
}

TEST(RoiDataset, ALineBreakInATextCannotStartKeysOfItsOwn) {
    std::vector<RoiRecord> written(1);
    written[0].roi.kind = RoiKind::circular_anotation;
    written[0].roi.circ_anotation.radius = 5;
    // Written as it is, this text would put a second radius key and a new section into the file.
    // Each break character becomes one blank: \n gives one and \r\n gives two, hence the double
    // blank before [roi_2] in the expected text.
    written[0].roi.circ_anotation.text = "a\nradius=99\r\n[roi_2]";
    written[0].id = "x\ny";
    std::ostringstream out;
    out << "[general_data]\n";
    measurement::WriteRoiGeneralKeys(out, written);
    measurement::WriteRoiSections(out, written);
    DatasetFixture d(out.str());
    std::vector<RoiRecord> read;
    LoadRoiDataset(d.ini(), &read);
    ASSERT_EQ(read.size(), 1u);
    // 99 here would mean that the line inside the text had been read as a key.
    EXPECT_EQ(read[0].roi.circ_anotation.radius, 5);
    EXPECT_EQ(read[0].roi.circ_anotation.text, "a radius=99  [roi_2]");
    EXPECT_EQ(read[0].id, "x y");
}

namespace {

// A float field of a region kind, as the record holds it.
struct FloatField {
    const char* name;
    RoiKind kind;
    // Returns a reference into the given region, so one entry serves to set the field, to read it
    // back and, by its address, to recognise the angle. The table's lambdas capture nothing and
    // therefore convert to this plain function pointer.
    float& (*in)(ROI&);
};

// The table is kept by hand: a float field added to a region kind is tested only once it has a row
// here. Its kind must also occur in EveryKind, where the test looks for a record to change.
const FloatField kFloatFields[] = {
    {"mark_a", RoiKind::profiling, [](ROI& r) -> float& { return r.profile.mark_a; }},
    {"mark_b", RoiKind::profiling, [](ROI& r) -> float& { return r.profile.mark_b; }},
    {"attenuation_k", RoiKind::relative_penetrametry, [](ROI& r) -> float& { return r.penetro_data.attenuation_k; }},
    {"attenuation_k_precision", RoiKind::relative_penetrametry,
     [](ROI& r) -> float& { return r.penetro_data.attenuation_k_precision; }},
    {"ref_thickness", RoiKind::relative_penetrametry, [](ROI& r) -> float& { return r.penetro_data.ref_thickness; }},
    {"ref_thickness_precision", RoiKind::relative_penetrametry,
     [](ROI& r) -> float& { return r.penetro_data.ref_thickness_precision; }},
    {"mes_thickness", RoiKind::relative_penetrametry, [](ROI& r) -> float& { return r.penetro_data.mes_thickness; }},
    {"mes_thickness_precision", RoiKind::relative_penetrametry,
     [](ROI& r) -> float& { return r.penetro_data.mes_thickness_precision; }},
    {"start_x", RoiKind::rectangular_anotation, [](ROI& r) -> float& { return r.anotation.frame.origin.x; }},
    {"start_y", RoiKind::rectangular_anotation, [](ROI& r) -> float& { return r.anotation.frame.origin.y; }},
    {"end_x", RoiKind::rectangular_anotation, [](ROI& r) -> float& { return r.anotation.frame.diagonal_corner.x; }},
    {"end_y", RoiKind::rectangular_anotation, [](ROI& r) -> float& { return r.anotation.frame.diagonal_corner.y; }},
    {"angle", RoiKind::rectangular_anotation, [](ROI& r) -> float& { return r.anotation.frame.angle; }},
};

// The values at the ends of the float range, "no value" first.
const struct {
    const char* name;
    // 1.0e-40f lies below FLT_MIN, about 1.18e-38, and is held with reduced precision. -0 equals 0
    // under ==, so losing its sign shows only when the bits are compared.
    float value;
} kEdgeFloats[] = {
    {"UndefinedFloat", UndefinedFloat}, {"-UndefinedFloat", -UndefinedFloat}, {"FLT_MIN", FLT_MIN},
    {"a denormal", 1.0e-40f},           {"-0", -0.0f},
};

// Builds the whole file the same way each time, so two results can be compared as strings and any
// difference comes from the records.
std::string Saved(const std::vector<RoiRecord>& records) {
    std::ostringstream out;
    out << "[general_data]\n";
    measurement::WriteRoiGeneralKeys(out, records);
    out << "image=x.tif\n\n";
    measurement::WriteRoiSections(out, records);
    return out.str();
}

}  // namespace

// Every float field of every kind keeps the ends of the float range through
// a save and a load, and the second save is the first byte for byte: the
// largest float written with nine digits is "no value" again, not the
// field's default.
TEST(RoiDataset, EveryFloatFieldKeepsTheEndsOfTheFloatRangeThroughSaveAndLoad) {
    for (char separator : {'.', ','}) {
        LocaleCase locale(separator);
        if (!locale.have_locale()) GTEST_SKIP() << "de_DE.UTF-8 not installed";
        for (const auto& edge : kEdgeFloats) {
            for (const FloatField& f : kFloatFields) {
                SCOPED_TRACE(testing::Message() << separator << " " << edge.name << " " << f.name);
                // A new set for every combination, so only one field at a time holds an edge
                // value. Five values and 13 fields make 65 saves and loads for each separator.
                std::vector<RoiRecord> written = EveryKind();
                // The search that follows has no end check and relies on EveryKind holding a
                // record of every kind named in the table.
                std::size_t at = 0;
                while (written[at].roi.kind != f.kind) ++at;
                RoiFrame& frame = written[at].roi.anotation.frame;
                // The angle of a frame with corners is brought into the
                // corners' turn on reading; without corners it stays as read.
                if (&f.in(written[at].roi) == &frame.angle) {
                    // Both corners have to be unset before the edge value is stored and the frame
                    // updated; with corners present, the angle would be turned to fit them and
                    // could not come back as written.
                    UnsetPoint(frame.origin);
                    UnsetPoint(frame.diagonal_corner);
                }
                f.in(written[at].roi) = edge.value;
                frame.Update();  // as the program holds an annotation
                const std::string first = Saved(written);

                DatasetFixture d(first);
                std::vector<RoiRecord> read;
                LoadRoiDataset(d.ini(), &read);
                ASSERT_EQ(read.size(), written.size());
                // Compares bits, since == would accept 0 for -0. The expected value is taken from
                // the record after Update, just as it was saved.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(f.in(read[at].roi)),
                          std::bit_cast<std::uint32_t>(f.in(written[at].roi)))
                    << f.in(read[at].roi);
                // Saving what was read must give the same file, which also catches a change in any
                // other field that is written.
                EXPECT_EQ(Saved(read), first);
            }
        }
    }
}
