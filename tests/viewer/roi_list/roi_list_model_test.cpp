// The ROI list without widgets: the list sequences of the region words and
// the window's buttons, the Value cells in both decimal separators, the
// clipboard table, the recomputations after a pixel size or resolution
// change, and datasets read into the list and written back.
#include <gtest/gtest.h>

#include <sstream>

#include "measurement/roi_dataset.h"
#include "roi_list_host_fixture.h"
#include "services/international_ini_file.h"
#include "support/read_ini_file.h"

using measurement::RoiKind;
using roi_list::Column;
using roi_list_test::Host;
using testing_support::LocaleCase;

namespace {

// A region of each kind a line can make, for the delete and select cases.
const char* const kRect = "rect_anotation_win 0 5 5 3 20 40";

// Lines run on a fresh Host and the state expected after the last of them. An active of -1 means
// no active region, mode is the tool's change_tool number, and current_row is the grid's row
// counted as a region index, without the header.
struct SequenceCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> ids;
    int active;
    int mode;
    int current_row;
    bool modified;
};

}  // namespace

// Each case checks the records, the active index, the tool, the grid and the last binding
// together, because one region word has to keep all of them in step.
TEST(RoiListSequences, RegionWordsKeepListGridBindingAndTool) {
    // A new list already holds one region with an empty id. The first add_roi leaves Roi0 and
    // Roi1, so n adds give n + 1 regions. Deleting does not renumber: Roi0, Roi1, Roi2 without the
    // first is Roi1, Roi2, with index 0 active. Deleting the only region leaves one empty region
    // again, and the dataset still counts as modified.
    const SequenceCase cases[] = {
        {"a new list", {}, {""}, 0, 2, 0, false},
        {"add_roi on a new list", {"add_roi"}, {"Roi0", "Roi1"}, 1, 2, 1, true},
        {"three adds", {"add_roi", "add_roi", "add_roi"}, {"Roi0", "Roi1", "Roi2", "Roi3"}, 3, 2, 3, true},
        {"activate_roi outside the list keeps row and tool",
         {"add_roi", "add_roi", "change_tool 3", "activate_roi 7"}, {"Roi0", "Roi1", "Roi2"}, -1, 3, 2, true},
        {"activate_roi without a number", {"add_roi", "activate_roi"}, {"Roi0", "Roi1"}, -1, 2, 1, true},
        {"activate_roi of an annotation selects its tool", {kRect, "add_roi", "activate_roi 0"}, {"Roi0", "Roi1"}, 0, 6,
         0, true},
        {"delete of a single region", {kRect, "del_active_roi"}, {""}, 0, 2, 0, true},
        {"delete of the first of three", {"add_roi", "add_roi", "activate_roi 0", "del_active_roi"}, {"Roi1", "Roi2"},
         0, 2, 0, true},
        {"delete of the last of three", {"add_roi", "add_roi", "del_active_roi"}, {"Roi0", "Roi1"}, 1, 2, 1, true},
        {"delete without an active region does nothing",
         {"add_roi", "add_roi", "activate_roi 9", "del_active_roi"}, {"Roi0", "Roi1", "Roi2"}, -1, 2, 2, true},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Host for each case, so that no ids, tool or modified mark carry over.
        Host h;
        h.Lines(c.lines);
        EXPECT_EQ(h.Ids(), c.ids);
        EXPECT_EQ(h.model.ActiveIndex(), c.active);
        EXPECT_EQ(h.mode, c.mode);
        EXPECT_EQ(h.current_row, c.current_row);
        EXPECT_EQ(h.model.DatasetModified(), c.modified);
        // The last binding must name the active region, or -1 when there is none. Calling back()
        // on the empty case relies on ClearRois in Host's constructor having bound once.
        EXPECT_EQ(h.bound.back(), c.active);
        EXPECT_TRUE(h.GridMirrorsRecords());
    }
}

// Region 1 becomes a rectangle and region 2 a circle, then the empty region 0 is deleted. Both
// must move down one index with kind and cell together.
TEST(RoiListSequences, DeleteMovesTheFollowingRecordsWithTheirCells) {
    Host h;
    h.Lines({"add_roi", "add_roi", "activate_roi 1", kRect, "activate_roi 2", "circ_anotation_win 50 50 4", "activate_roi 0",
           "del_active_roi"});
    ASSERT_EQ(h.model.Count(), 2u);
    EXPECT_EQ(h.model.Records()[0].roi.kind, RoiKind::rectangular_anotation);
    // Both end pixels count: 20 - 5 + 1 = 16 wide and 40 - 5 + 1 = 36 high.
    EXPECT_EQ(h.model.Records()[0].value, "16x36pix");
    EXPECT_EQ(h.model.Records()[1].roi.kind, RoiKind::circular_anotation);
    // The cell shows the diameter, twice the radius of 4.
    EXPECT_EQ(h.model.Records()[1].value, "8pix D");
    // The region that followed is active at the same index, with its tool.
    EXPECT_EQ(h.model.ActiveIndex(), 0);
    // Activating the empty region 0 had selected tool 2, so 6 can only come from the rectangle
    // that took over index 0.
    EXPECT_EQ(h.mode, 6);
    EXPECT_TRUE(h.GridMirrorsRecords());
}

// The refusal has to come before the first change: count, active region, modified mark, bindings
// and grid must all be as they were.
TEST(RoiListSequences, AFullListRefusesAddBeforeAnythingChanges) {
    Host h;
    // Starts at 1 because the new list already holds one region; 65534 adds fill it.
    for (std::size_t i = 1; i < measurement::kMaxRois; ++i) h.model.AddRoi();
    ASSERT_EQ(h.model.Count(), 65535u);
    // A region in the middle, so that activating another one during the refused add would show.
    // The mark is cleared next for the same reason, as the adds had set it.
    h.model.SetActiveRoi(3);
    h.model.ClearDatasetModified();
    const std::size_t binds = h.bound.size();
    try {
        // Run is called directly because IssueCommand would catch the exception and the test could
        // not see it.
        h.Run("add_roi");
        FAIL() << "add_roi on a full list succeeded";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "The ROI list is full (65535 regions).");
    }
    EXPECT_EQ(h.model.Count(), 65535u);
    EXPECT_EQ(h.model.ActiveIndex(), 3);
    EXPECT_FALSE(h.model.DatasetModified());
    EXPECT_EQ(h.bound.size(), binds);
    EXPECT_TRUE(h.GridMirrorsRecords());
}

// The handlers are called as the window's buttons and grid would call them. Run does not record
// its line, so issued holds only what the handlers themselves sent, not the setup lines.
TEST(RoiListButtons, SelectionAddAndDelete) {
    {
        SCOPED_TRACE("the active row selected under a measurement tool issues nothing");
        Host h;
        h.Lines({"add_roi", "change_tool 3"});
        // OnSelectCell takes a grid row, where row 0 is the header, so row 2 is region 1, the one
        // add_roi made active.
        h.model.OnSelectCell(2);
        EXPECT_TRUE(h.issued.empty());
        h.model.OnSelectCell(1);
        EXPECT_EQ(h.issued, std::vector<std::string>{"activate_roi 0"});
        EXPECT_EQ(h.model.ActiveIndex(), 0);
    }
    {
        SCOPED_TRACE("the active row selected under tool 2 issues activate_roi again");
        Host h;
        h.Lines({"add_roi"});
        // The same row as in the block above, but under tool 2 the line is issued although region
        // 1 is already active.
        h.model.OnSelectCell(2);
        EXPECT_EQ(h.issued, std::vector<std::string>{"activate_roi 1"});
        h.model.OnSelectCell(0);  // the header row
        EXPECT_EQ(h.issued.size(), 1u);
    }
    {
        SCOPED_TRACE("a region of kind none is deleted without a question");
        Host h;
        h.Lines({"add_roi"});
        h.model.OnDeleteButton();
        EXPECT_TRUE(h.dialogs.boxes.empty());
        EXPECT_EQ(h.issued, std::vector<std::string>{"del_active_roi "});
        // Two regions became one, so the issued line was also run.
        EXPECT_EQ(h.model.Count(), 1u);
    }
    {
        SCOPED_TRACE("a measured region asks first; No keeps it");
        Host h;
        h.Lines({"add_roi", kRect});
        // One answer for each press: the first press gets No and keeps both regions, the second
        // asks again and gets Yes.
        h.dialogs.answers = {platform::Answer::No, platform::Answer::Yes};
        h.model.OnDeleteButton();
        // Stops the block here if no question came, since the next lines index the first box.
        ASSERT_EQ(h.dialogs.boxes.size(), 1u);
        EXPECT_EQ(h.dialogs.boxes[0].text, roi_list::kDeleteQuestion);
        EXPECT_EQ(h.dialogs.boxes[0].buttons, platform::Buttons::YesNo);
        EXPECT_EQ(h.model.Count(), 2u);
        h.model.OnDeleteButton();
        EXPECT_EQ(h.model.Count(), 1u);
    }
    {
        SCOPED_TRACE("no active region: the Delete button does nothing");
        Host h;
        // Region 1 is still a measured rectangle, so a question would appear if the button looked
        // at anything but the active region.
        h.Lines({"add_roi", kRect, "activate_roi -1"});
        h.model.OnDeleteButton();
        EXPECT_TRUE(h.dialogs.boxes.empty());
        EXPECT_TRUE(h.issued.empty());
    }
    {
        SCOPED_TRACE("from 256 regions on the note comes first, then the add");
        Host h;
        // 254 adds to the first region make 255. The button then makes the 256th without a note,
        // and its next press finds 256 regions, shows the note and still adds the 257th.
        for (int i = 1; i < 255; ++i) h.model.AddRoi();
        h.model.OnAddNewRoiButton();  // the 256th
        EXPECT_TRUE(h.dialogs.boxes.empty());
        h.model.OnAddNewRoiButton();
        ASSERT_EQ(h.dialogs.boxes.size(), 1u);
        EXPECT_EQ(h.dialogs.boxes[0].kind, platform::MessageKind::Information);
        EXPECT_EQ(h.model.Count(), 257u);
    }
    {
        SCOPED_TRACE("the tool buttons issue change_tool");
        Host h;
        for (int mode = 3; mode <= 7; ++mode) h.model.OnToolButton(mode);
        EXPECT_EQ(h.issued, (std::vector<std::string>{"change_tool 3", "change_tool 4", "change_tool 5",
                                                       "change_tool 6", "change_tool 7"}));
        // Each issued line was run in turn, so the last tool stays selected.
        EXPECT_EQ(h.mode, 7);
    }
}

// Texts keep three significant digits without trailing zeros: 3.14159 gives 3.14, 123.4 gives 123
// and 9.999 rounds up to 10. A zero standing alone loses its unit, while in a pair the first unit
// stays, here the x between the two numbers.
TEST(RoiListValues, NumberAndPairTextsInTheUsersSeparator) {
    const struct {
        float a;
        const char* unit_a;
        float b;  // NaN: a number alone
        const char* unit_b;
        const char* point;
        const char* comma;
    } cases[] = {
        {0.0f, "mm", NAN, "", "0", "0"},
        {3.14159f, "mm", NAN, "", "3.14mm", "3,14mm"},
        {12.34f, "mm", NAN, "", "12.3mm", "12,3mm"},
        {123.4f, "mm", NAN, "", "123mm", "123mm"},
        {9.999f, "mm", NAN, "", "10mm", "10mm"},
        {0.0f, "x", 2.5f, "pix", "0x2.5pix", "0x2,5pix"},
    };
    // Every case runs under both separators. One Host serves a whole pass, as each case overwrites
    // the cell of region 0.
    for (char separator : {'.', ','}) {
        LocaleCase locale(separator);
        Host h;
        for (const auto& c : cases) {
            // NaN compares unequal even to itself, so the marker for a missing second number needs
            // isnan.
            if (std::isnan(c.b))
                h.model.SetRoiValueNumber(0, c.a, c.unit_a);
            else
                h.model.SetRoiValuePair(0, c.a, c.unit_a, c.b, c.unit_b);
            EXPECT_EQ(h.model.GetRoiValue(0), separator == '.' ? c.point : c.comma) << c.a;
        }
        // Outside the list: ignored.
        h.model.SetRoiValue(1, "x");
        // The list has one region: index 1 lies just past its end and -1 before its start. Writing
        // there changes nothing, and reading there gives an empty text.
        h.model.SetRoiValueNumber(-1, 1, "mm");
        EXPECT_EQ(h.model.GetRoiValue(1), "");
        EXPECT_TRUE(h.GridMirrorsRecords());
    }
}

// Cells are separated by tabs and every line, the last included, ends in a carriage return and
// line feed. The blank region of a new list still gives a line with its two tabs.
TEST(RoiListValues, ClipboardTableKeepsCarriageReturns) {
    Host h;
    h.model.OnCopyToClipboard();
    EXPECT_EQ(h.clipboard, "ID\tDescription\tValue\r\n\t\t\r\n");
    h.Lines({"add_roi", kRect});
    // OnEditText counts grid rows with the header, so row 2 is region 1.
    h.model.OnEditText(Column::Description, 2, "weld 7");
    h.model.OnCopyToClipboard();
    EXPECT_EQ(h.clipboard, "ID\tDescription\tValue\r\nRoi0\t\t\r\nRoi1\tweld 7\t16x36pix\r\n");
    // Neither typing a cell nor copying the table goes through a command line.
    EXPECT_TRUE(h.issued.empty());
}

// Cells measured in pixels are rewritten for the new pixel size, typed texts stay, and the active
// profile is left to RecalculateProfiler, which this host only counts.
TEST(RoiListValues, PixelSizeChangeRewritesPixelDependentCells) {
    Host h;
    // 0: a profile with markers 2 and 7, 1: a rectangle, 2: a circle, 3: a
    // circle with a typed text, 4: the active profile, which its window redoes.
    h.Lines({"add_roi", "add_roi", "add_roi", "add_roi"});
    // Filled in directly, because none of the words Run knows makes a profile. The end points are
    // set before PrepareSampling is called, and the markers after it.
    measurement::ROI& profile = *h.model.Region(0);
    profile.kind = RoiKind::profiling;
    profile.profile.start_x = 0;
    profile.profile.start_y = 0;
    profile.profile.end_x = 10;
    profile.profile.end_y = 0;
    profile.profile.PrepareSampling();
    profile.profile.mark_a = 2;
    profile.profile.mark_b = 7;
    h.Lines({"activate_roi 1", kRect, "activate_roi 2", "circ_anotation_win 100 100 10", "activate_roi 3",
           "circ_anotation_win 10 10 3"});
    // Row 4 is region 3, the active circle under tool 7, so the text becomes its custom text and
    // not just a cell.
    h.model.OnEditText(Column::Value, 4, "pore");
    h.model.Region(4)->kind = RoiKind::profiling;
    // A text no calculation would give, so a rewrite of the active profile's cell by the model
    // itself would show.
    h.model.SetRoiValue(4, "kept");
    h.Run("activate_roi 4");

    // With 0.05 mm to a pixel the markers, 7 - 2 = 5 pixels apart, give 0.25mm; the rectangle 16 x
    // 0.05 = 0.8 by 36 x 0.05 = 1.8; the circle 20 x 0.05 = 1mm.
    h.pixel_size = 0.05f;
    h.model.RecalculateValues();
    EXPECT_EQ(h.model.GetRoiValue(0), "0.25mm");
    EXPECT_EQ(h.model.GetRoiValue(1), "0.8x1.8mm");
    // The annotation keeps its own copy of the text, which has to change along with the cell.
    EXPECT_EQ(h.model.Region(1)->anotation.text, "0.8x1.8mm");
    EXPECT_EQ(h.model.GetRoiValue(2), "1mm D");
    EXPECT_EQ(h.model.Region(2)->circ_anotation.text, "1mm D");
    EXPECT_EQ(h.model.GetRoiValue(3), "pore");
    EXPECT_EQ(h.model.GetRoiValue(4), "kept");
    EXPECT_EQ(h.profiler_recalculations, 1);
    EXPECT_TRUE(h.GridMirrorsRecords());

    // Size 0 means that no pixel size is known, so the cells return to pixels.
    h.pixel_size = 0;
    h.model.RecalculateValues();
    EXPECT_EQ(h.model.GetRoiValue(0), "5pix");
    EXPECT_EQ(h.model.GetRoiValue(1), "16x36pix");
}

// The count stays at 0 for a region of kind none, rises to 1 once the active region holds
// statistics, and stays at 1 after activate_roi -1, although region 0 keeps its kind.
TEST(RoiListValues, ResolutionChangeRecomputesOnlyAnActiveStatisticsRegion) {
    Host h;
    h.model.RefreshStatistics();
    EXPECT_EQ(h.statistics_calculations, 0);
    h.model.Region(0)->kind = RoiKind::statistics_in_window;
    h.model.RefreshStatistics();
    EXPECT_EQ(h.statistics_calculations, 1);
    h.Run("activate_roi -1");
    h.model.RefreshStatistics();
    EXPECT_EQ(h.statistics_calculations, 1);
}

TEST(RoiListValues, StatisticsWinWithoutActiveRegionSwitchesTheToolOnly) {
    Host h;
    // Index 5 lies outside the list and leaves no region active. The word still selects tool 5 and
    // passes the window on; its missing fourth number arrives as UndefinedInt.
    h.Lines({"activate_roi 5", "statistics_win 1 2 30"});
    EXPECT_EQ(h.mode, 5);
    ASSERT_EQ(h.statistics_windows.size(), 1u);
    EXPECT_EQ(h.statistics_windows[0], (std::array<int, 4>{1, 2, 30, UndefinedInt}));
    EXPECT_EQ(h.model.Region(0)->kind, RoiKind::none);
}

// OnEditText marks the dataset only for a changed text. A Value typed in the active row under an
// annotation tool also goes into the region itself.
TEST(RoiListEdits, TypedCellsMarkTheDatasetAndMayBecomeAnnotationTexts) {
    Host h;
    h.Lines({"add_roi"});
    h.model.ClearDatasetModified();
    // Row 1 is region 0, which add_roi had named Roi0, so the typed text equals the old one.
    h.model.OnEditText(Column::Id, 1, "Roi0");  // unchanged
    EXPECT_FALSE(h.model.DatasetModified());
    h.model.OnEditText(Column::Id, 1, "first");
    EXPECT_TRUE(h.model.DatasetModified());
    EXPECT_EQ(h.model.Records()[0].id, "first");
    EXPECT_TRUE(h.issued.empty() && h.logged.empty());

    // Under tool 6 the active row's Value becomes the rectangle's custom text.
    h.Run("change_tool 6");
    // Row 2 is the active region 1. It was of kind none, and the typed text alone turns it into a
    // rectangle annotation.
    h.model.OnEditText(Column::Value, 2, "crack");
    EXPECT_EQ(h.model.Region(1)->kind, RoiKind::rectangular_anotation);
    EXPECT_TRUE(h.model.Region(1)->anotation.custom_text);
    // An emptied cell gives up the custom text, but the region stays a rectangle annotation.
    h.model.OnEditText(Column::Value, 2, "");
    EXPECT_FALSE(h.model.Region(1)->anotation.custom_text);
    // Another row's Value is only a cell.
    h.model.OnEditText(Column::Value, 1, "note");
    EXPECT_EQ(h.model.Region(0)->kind, RoiKind::none);
    EXPECT_TRUE(h.GridMirrorsRecords());
}

// A load replaces the whole list, makes the last region active with its tool, and leaves the
// dataset unmodified, since nothing in it differs from the file yet.
TEST(RoiListDatasets, LoadShowsCellsActivatesTheLastAndClearsTheMark) {
    testing_support::TempDir dir;
    const std::string path = dir.file("d.vms");
    testing_support::WriteFile(path,
                               "[general_data]\nrois_count=3\n"
                               "[roi_1]\nroi_type=profiling\nroi_id=P\nroi_value=3mm\n"
                               "[roi_2]\nroi_type=circular_anotation\nroi_id=C\nroi_value=ignored\ncentre_x=5\n"
                               "centre_y=5\nradius=2\ntext=4pix D\n"
                               "[roi_3]\nroi_type=statistics_in_window\nroi_id=S\nroi_description=area\n");
    Host h;
    // Four regions against three in the file, so the load must also drop records and grid rows.
    h.Lines({"add_roi", "add_roi", "add_roi"});
    InternationalIniFile ini = testing_support::ReadIniFile<InternationalIniFile>(path);
    h.model.LoadRoisFromDataset(ini);
    EXPECT_EQ(h.Ids(), (std::vector<std::string>{"P", "C", "S"}));
    EXPECT_EQ(h.model.GetRoiValue(0), "3mm");
    // An annotation's cell comes from its text key; the roi_value written beside it is passed
    // over. The profile above has its cell from roi_value.
    EXPECT_EQ(h.model.GetRoiValue(1), "4pix D");
    EXPECT_EQ(h.model.ActiveIndex(), 2);
    // The tool of the statistics region, which is the last one in the file.
    EXPECT_EQ(h.mode, 5);
    EXPECT_FALSE(h.model.DatasetModified());
    EXPECT_TRUE(h.GridMirrorsRecords());

    // Written back and read again: the same list.
    std::ostringstream out;
    // The section line has to come first, because the keys written next belong to it.
    out << "[general_data]\n";
    measurement::WriteRoiGeneralKeys(out, h.model.Records());
    measurement::WriteRoiSections(out, h.model.Records());
    testing_support::WriteFile(dir.file("e.vms"), out.str());
    // A fresh Host, so that what is compared can only come from the written file.
    Host again;
    InternationalIniFile ini2 = testing_support::ReadIniFile<InternationalIniFile>(dir.file("e.vms"));
    again.model.LoadRoisFromDataset(ini2);
    ASSERT_EQ(again.model.Count(), 3u);
    for (int i = 0; i < 3; ++i) {
        const measurement::RoiRecord& a = h.model.Records()[std::size_t(i)];
        const measurement::RoiRecord& b = again.model.Records()[std::size_t(i)];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.description, b.description);
        EXPECT_EQ(a.value, b.value);
        EXPECT_EQ(a.roi.kind, b.roi.kind);
    }
    EXPECT_EQ(again.model.Region(1)->circ_anotation.radius, 2);

    // Clearing: one empty region, active, the caption restored, no mark.
    h.Lines({kRect});
    h.model.ClearRois();
    EXPECT_EQ(h.Ids(), std::vector<std::string>{""});
    EXPECT_EQ(h.model.Region(0)->kind, RoiKind::none);
    EXPECT_EQ(h.model.ActiveIndex(), 0);
    EXPECT_EQ(h.mode, 2);
    EXPECT_FALSE(h.model.DatasetModified());
    // The constructor's ClearRois has already restored the caption once, and the call above adds
    // another.
    EXPECT_GE(h.captions, 2);
}

// In a rect_anotation_win line each corner is a code with its x and y: 0 is the origin and 3 the
// diagonal corner. The blocks cover a repeated line, a single moved corner, the order of the
// codes, the units, a typed text and a list without an active region.
TEST(RoiListAnnotations, RectangleCommands) {
    {
        SCOPED_TRACE("origin and diagonal corner in one line, then the same line again");
        Host h;
        h.Run(kRect);
        EXPECT_EQ(h.mode, 6);
        const measurement::ROI& r = *h.model.Region(0);
        EXPECT_EQ(r.kind, RoiKind::rectangular_anotation);
        EXPECT_EQ(r.anotation.frame.origin.x, 5.0f);
        EXPECT_EQ(r.anotation.frame.diagonal_corner.y, 40.0f);
        EXPECT_EQ(h.model.GetRoiValue(0), "16x36pix");
        EXPECT_EQ(r.anotation.text, "16x36pix");
        EXPECT_TRUE(h.model.DatasetModified());
        // The mark is cleared and the repaints are noted, so the repeated line has to prove that
        // it neither marks nor repaints.
        h.model.ClearDatasetModified();
        const int repaints = h.repaints;
        h.Run(kRect);
        EXPECT_FALSE(h.model.DatasetModified());
        EXPECT_EQ(h.repaints, repaints);
    }
    {
        SCOPED_TRACE("one corner moved: the angle stays, the side corners follow");
        Host h;
        // Only the diagonal corner moves, to 30, 50. The origin stays at 5, 5, so the other two
        // corners become 30, 5 and 5, 50, and the cell 30 - 5 + 1 = 26 by 50 - 5 + 1 = 46.
        h.Lines({kRect, "rect_anotation_win 3 30 50"});
        const RoiFrame& f = h.model.Region(0)->anotation.frame;
        EXPECT_EQ(f.angle, 0.0f);
        EXPECT_NEAR(f.side_corner.x, 30.0f, 1e-4);
        EXPECT_NEAR(f.side_corner.y, 5.0f, 1e-4);
        EXPECT_NEAR(f.normal_corner.x, 5.0f, 1e-4);
        EXPECT_NEAR(f.normal_corner.y, 50.0f, 1e-4);
        EXPECT_EQ(h.model.GetRoiValue(0), "26x46pix");
    }
    {
        SCOPED_TRACE("reversed codes give the same rectangle");
        Host a, b;
        a.Run(kRect);
        // The code decides which corner is set, not its place in the line.
        b.Run("rect_anotation_win 3 20 40 0 5 5");
        const RoiFrame& fa = a.model.Region(0)->anotation.frame;
        const RoiFrame& fb = b.model.Region(0)->anotation.frame;
        EXPECT_EQ(fa.origin.x, fb.origin.x);
        EXPECT_EQ(fa.origin.y, fb.origin.y);
        EXPECT_EQ(fa.diagonal_corner.x, fb.diagonal_corner.x);
        EXPECT_EQ(fa.diagonal_corner.y, fb.diagonal_corner.y);
        EXPECT_EQ(b.model.GetRoiValue(0), "16x36pix");
    }
    {
        SCOPED_TRACE("a pixel size gives millimetres; a typed text stays");
        Host h;
        h.pixel_size = 0.1f;
        // 10 to 19 is 10 pixels and 10 to 29 is 20 pixels, which at 0.1 mm each gives 1 by 2.
        h.Run("rect_anotation_win 0 10 10 3 19 29");
        EXPECT_EQ(h.model.GetRoiValue(0), "1x2mm");
        h.model.OnEditText(Column::Value, 1, "seam");
        // The sides are now 31 pixels long, but the custom text takes precedence over the new
        // measure.
        h.Run("rect_anotation_win 3 40 40");
        EXPECT_EQ(h.model.GetRoiValue(0), "seam");
    }
    {
        SCOPED_TRACE("no active region: nothing changes");
        Host h;
        // The word selects tool 6 even without a region to change.
        h.Lines({"activate_roi 3", kRect});
        EXPECT_EQ(h.mode, 6);
        EXPECT_EQ(h.model.Region(0)->kind, RoiKind::none);
        EXPECT_FALSE(h.model.DatasetModified());
    }
}

// The cell is rewritten when the radius changes, not when only the centre moves. The steps build
// on one another, so their order matters.
TEST(RoiListAnnotations, CircleCommands) {
    Host h;
    h.Run("circ_anotation_win 100 100 10");
    EXPECT_EQ(h.mode, 7);
    EXPECT_EQ(h.model.GetRoiValue(0), "20pix D");
    // Moving the centre keeps the cell even after the pixel size changed.
    h.pixel_size = 0.05f;
    // The radius is still 10, so the cell keeps its pixels; a rewrite at 0.05 mm would have given
    // 1mm.
    h.Run("circ_anotation_win 120 80 10");
    EXPECT_EQ(h.model.Region(0)->circ_anotation.centre_x, 120);
    EXPECT_EQ(h.model.GetRoiValue(0), "20pix D");
    // A new radius is measured with the pixel size now set: 22 x 0.05 = 1.1.
    h.Run("circ_anotation_win 120 80 11");
    EXPECT_EQ(h.model.GetRoiValue(0), "1.1mm D");
    h.Run("circ_anotation_win 100 100 10");
    EXPECT_EQ(h.model.GetRoiValue(0), "1mm D");
    // The same line again changes nothing.
    h.model.ClearDatasetModified();
    h.Run("circ_anotation_win 100 100 10");
    EXPECT_FALSE(h.model.DatasetModified());
    // Radius 0 empties the cell, as does an unset centre.
    h.Run("circ_anotation_win 100 100 0");
    EXPECT_EQ(h.model.GetRoiValue(0), "");
    EXPECT_EQ(h.model.Region(0)->circ_anotation.text, "");
    // The first line fills the cell again, so that the second, which gives only an x, has
    // something to empty.
    h.Lines({"circ_anotation_win 100 100 5", "circ_anotation_win 100"});
    EXPECT_EQ(h.model.GetRoiValue(0), "");
    // A typed text stays through a new radius.
    h.Run("circ_anotation_win 100 100 5");
    h.model.OnEditText(Column::Value, 1, "pore");
    h.Run("circ_anotation_win 100 100 9");
    EXPECT_EQ(h.model.GetRoiValue(0), "pore");
    EXPECT_TRUE(h.GridMirrorsRecords());
}

// The two circle lines are equal, so the radius alone shows no change. The rectangle in between
// has overwritten the cell, and it must not keep 16x36pix.
TEST(RoiListAnnotations, ACircleAfterARectangleShowsItsOwnDiameter) {
    Host h;
    h.Lines({"circ_anotation_win 10 10 4", kRect, "circ_anotation_win 10 10 4"});
    EXPECT_EQ(h.model.GetRoiValue(0), "8pix D");
}

// A mouse drag changes the model directly and only logs the matching line. Each change makes two
// XOR draws, since drawing an outline a second time in the same place removes it: one for the old
// shape and one for the new.
TEST(RoiListAnnotations, MouseSidesLogAndRedrawWithoutRunning) {
    Host h;
    h.model.SetRectAnotationCorners(0, 5, 5, 3, 20, 40);
    EXPECT_EQ(h.logged, std::vector<std::string>{"rect_anotation_win 0 5 5 3 20 40"});
    EXPECT_TRUE(h.issued.empty());
    EXPECT_EQ(h.xor_draws, 2);
    EXPECT_EQ(h.model.GetRoiValue(0), "16x36pix");
    EXPECT_TRUE(h.model.DatasetModified());
    // Unchanged: neither logged nor drawn.
    h.model.SetRectAnotationCorners(3, 20, 40, -1, 0, 0);
    EXPECT_EQ(h.logged.size(), 1u);
    EXPECT_EQ(h.xor_draws, 2);

    h.model.SetCircAnotation(7, 8, 3);
    EXPECT_EQ(h.logged.back(), "circ_anotation_win 7 8 3");
    EXPECT_EQ(h.xor_draws, 4);
    EXPECT_EQ(h.model.GetRoiValue(0), "6pix D");
    h.model.SetCircAnotation(7, 8, 3);
    EXPECT_EQ(h.logged.size(), 2u);

    // Without an active region both setters return without logging, so the count stays at the two
    // earlier lines.
    h.Run("activate_roi -1");
    h.model.SetCircAnotation(1, 1, 1);
    h.model.SetRectAnotationCorners(0, 1, 1, 3, 2, 2);
    EXPECT_EQ(h.logged.size(), 2u);
}
