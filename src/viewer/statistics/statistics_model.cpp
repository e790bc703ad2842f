/*
 * Computes the statistics of a rectangular window kept in a region and records them as rows of a
 * text file. The region holds the window in force: mouse and command write it there and call
 * Calculate, which copies it into the edits and shows the results. Typed corners take the other
 * way and leave as a statistics_win command. The last results, the resolution used and the open
 * export session are kept between calls, and Record is enabled only while there is both a session
 * and a computed result.
 */
#include "viewer/statistics/statistics_model.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>

#include "controls/linked_range_edits.h"
#include "foundation/exceptions.h"
#include "foundation/program_identity.h"
#include "measurement/statistics_window.h"
#include "platform/dialog_service.h"
#include "services/registrator.h"

namespace statistics {

namespace {

using measurement::RoiKind;

const char* const kEndOfSession = "\n\\\\end of session\n";

// ResultsOf divides by the deviation only above this bound; at or below it the window counts as
// uniform and mean/stdev is NaN.
constexpr float SmallestNormalFloat = 1.1754944e-38f;

// Brings a coordinate into 0 to extent - 1: with an extent of 100, -5 becomes 0 and 120 becomes
// 99. An undefined corner must pass first, or the range tests could turn it into a real
// coordinate. An extent of 0 or less sets no upper limit.
int Clamped(int v, std::int64_t extent) {
    if (v == UndefinedInt) return v;
    if (v < 0) return 0;
    if (extent > 0 && v >= extent) return int(extent - 1);
    return v;
}

// One format serves the issued, mirrored and logged command, as in "10 20 30 40". An unset corner
// goes out as the number of UndefinedInt.
std::string Args(int x0, int y0, int x1, int y1) {
    // Integers in decimal: no locale is involved.
    return std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " + std::to_string(y1);
}

int ValueOrUndefined(const controls::EditableIntModel& e) { return e.HasValidValue() ? e.Value : UndefinedInt; }

// The shortest text that reads back to the same float, C locale.
std::string Shortest(float v) {
    // Far longer than the shortest form of any float, so the conversion cannot run out of room and
    // its error code needs no test.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A dot counts only after the last slash: "run.txt" has an extension, "/data.d/run" has none. A
// leading dot in the file name counts too.
bool HasExtension(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// The window's corners into the edits, and the size of each axis whose two
// corners are set, also where one lies beyond the image (the size is then
// shown as its edit's range has it): a size kept from the window before would
// contradict the corners beside it. False when any corner is not valid.
bool PutWindowInEdits(const measurement::StatisticsWindow& win, StatisticsEdits& edits) {
    edits.x_start.Value = win.start_x;
    edits.y_start.Value = win.start_y;
    edits.x_end.Value = win.end_x;
    edits.y_end.Value = win.end_y;
    // Both corners belong to the window, so 10 to 19 gives 10, and so does 19 to 10. The
    // difference is taken in 64 bits because two far corners would overflow 32, and the result is
    // capped at INT32_MAX.
    const auto size_of = [](std::int32_t a, std::int32_t b) {
        return std::int32_t(std::min<std::int64_t>(std::llabs(std::int64_t(b) - a) + 1, INT32_MAX));
    };
    if (win.start_x != UndefinedInt && win.end_x != UndefinedInt) edits.x_size.Value = size_of(win.start_x, win.end_x);
    if (win.start_y != UndefinedInt && win.end_y != UndefinedInt) edits.y_size.Value = size_of(win.start_y, win.end_y);
    return edits.x_start.HasValidValue() && edits.y_start.HasValidValue() && edits.x_end.HasValidValue() &&
           edits.y_end.HasValidValue();
}

// The labels' values of the statistics computed with basic resolution srb.
Results ResultsOf(const measurement::WindowStatistics& s, float srb) {
    Results r;
    r.samples = std::to_string(s.samples);
    r[StatLabel::min] = {true, double(s.min), false};
    r[StatLabel::median] = {true, double(s.median), false};
    r[StatLabel::max] = {true, double(s.max), false};
    r[StatLabel::mean] = {true, s.mean, false};
    r[StatLabel::std] = {true, s.stdev, false};
    // A window of equal pixels has no deviation, and the division would give infinity or NaN as a
    // number. The label is marked NaN instead and holds no value.
    if (s.stdev > SmallestNormalFloat)
        r[StatLabel::mean_to_std] = {true, s.mean / s.stdev, false};
    else
        r[StatLabel::mean_to_std].nan = true;
    // A negative figure means that the measurement gave none, and a NaN also fails this test. The
    // flag then chooses between showing NaN and leaving the label blank.
    const auto at_least_zero = [](float v, bool nan_otherwise) {
        return v >= 0 ? LabelShow{true, double(v), false} : LabelShow{false, 0, nan_otherwise};
    };
    r[StatLabel::median_line_mean] = at_least_zero(s.snr.median_line_mean, false);
    r[StatLabel::median_line_std] = at_least_zero(s.snr.median_line_stdev, false);
    r[StatLabel::unnorm_snr] = at_least_zero(s.snr.unnormalised_snr, true);
    // A missing normalised SNR reads NaN only if a resolution was given; without one it stays
    // blank, as there was nothing to normalise by.
    r[StatLabel::snr] = at_least_zero(s.snr.normalised_snr, srb > 0);
    return r;
}

}  // namespace

StatisticsModel::StatisticsModel(StatisticsHost& host, roi_list::RegionAccess& regions, StatisticsEdits edits)
    : host_(host), regions_(regions), edits_(edits) {
    // The edits are the form's own, reached through references, so these limits act on the visible
    // control. It must outlive the model.
    edits_.basic_sr.Min = 0;
    edits_.basic_sr.Max = 255;
    edits_.basic_sr.Decimals = 5;
}

StatisticsModel::~StatisticsModel() {
    // The window ends a session while it can show a failure (CloseExportFile
    // at the main window's close). One still open here is ended without a
    // box, which a destructor must not open: standard error has the failure.
    if (!export_) return;
    // An exception that left the destructor would end the program.
    try {
        export_->Write(kEndOfSession);
        export_->Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Statistics export not ended: %s\n", e.what());
    }
}

void StatisticsModel::SetRoi(int index) {
    roi_index_ = index;
    // Moving to a region without a usable statistics window clears the results, and that also ends
    // an open recording.
    Calculate();
}

// Lets callers skip work when a statistics region already has these corners. Empty samples mean
// that the last calculation gave nothing, so the same corners are then tried again.
bool StatisticsModel::Unchanged(int x0, int y0, int x1, int y1) {
    const measurement::ROI* roi = Region();
    if (!roi || roi->kind != RoiKind::statistics_in_window) return false;
    const auto& w = roi->statistics_window;
    return w.start_x == x0 && w.start_y == y0 && w.end_x == x1 && w.end_y == y1 && !results_.samples.empty();
}

void StatisticsModel::ShowResults(const Results& r) {
    // Kept as well as shown: Unchanged looks at the sample count, and Record writes its row from
    // these values.
    results_ = r;
    host_.ShowResults(results_);
}

void StatisticsModel::UpdateRecord() {
    record_enabled_ = export_.has_value() && computed_;
    host_.EnableRecord(record_enabled_);
}

// Ends the recording session in both cases. With keep_window the edits keep their corners, so the
// user still sees the window that gave no result; otherwise all six become undefined.
void StatisticsModel::ClearResults(bool keep_window) {
    CloseExportFile();
    if (!keep_window) {
        for (controls::EditableIntModel* e : {&edits_.x_start, &edits_.x_end, &edits_.x_size, &edits_.y_start,
                                              &edits_.y_end, &edits_.y_size})
            e->Value = UndefinedInt;
        host_.ShowEdits();
    }
    // Reset before UpdateRecord, which reads it.
    computed_ = false;
    ShowResults(Results{});
    UpdateRecord();
}

// Lets no exception from the calculation out, so a caller can go on to repaint or mark the
// dataset. After a failure no old numbers stay beside a window they do not belong to.
void StatisticsModel::Calculate() {
    try {
        DoCalculate();
    } catch (...) {
        try {
            // Clearing calls the host and may fail as well, so it has its own try block and the
            // message is still shown.
            ClearResults(false);
        } catch (...) {
            // The message below tells of this failure as of the first.
        }
        host_.ShowMessage("Fail to calculate window statistics due to some error(s).");
    }
}

void StatisticsModel::DoCalculate() {
    const measurement::Image16* image = host_.Image();
    if (image) {
        // The limits are set before any region is looked at: the edits then have the image's range
        // even with no region bound, and the corners put in later are judged against this image.
        controls::SetRangeEditLimits({edits_.x_start, edits_.x_size, edits_.x_end}, image->width);
        controls::SetRangeEditLimits({edits_.y_start, edits_.y_size, edits_.y_end}, image->height);
        host_.ShowEdits();
    }
    const measurement::ValueLut* lut = host_.Lut();
    const measurement::ROI* roi = Region();
    if (!image || !lut || !roi || roi->kind != RoiKind::statistics_in_window) {
        ClearResults(false);
        return;
    }
    const measurement::StatisticsWindow win = roi->statistics_window;
    const bool corners_valid = PutWindowInEdits(win, edits_);
    host_.ShowEdits();
    // The edits keep showing the incomplete or outlying corners, while results and recording end.
    if (!corners_valid) {
        ClearResults(true);
        return;
    }
    // Zero stands for no resolution; the other statistics do not depend on it being set.
    const float srb = edits_.basic_sr.HasValidValue() ? edits_.basic_sr.Value : 0.0f;
    measurement::WindowStatistics s;
    if (!measurement::ComputeWindowStatistics(*image, win.Rect(), lut, srb, &s)) {
        ClearResults(true);
        return;
    }
    // Remembered so that a recorded row names the resolution its SNR was computed with, even if
    // the edit has been changed since.
    srb_used_ = srb;
    computed_ = true;
    ShowResults(ResultsOf(s, srb));
    regions_.SetRoiValue(regions_.ActiveIndex(), "");
    UpdateRecord();
}

// Takes the corners as given, without clamping, and sends no command out, as it is itself the
// receiving end of one. A repeat of the window in force does not mark the dataset as modified.
void StatisticsModel::ApplyWindowCommand(int x0, int y0, int x1, int y1) {
    measurement::ROI* roi = Region();
    if (!roi || Unchanged(x0, y0, x1, y1)) return;
    roi->kind = RoiKind::statistics_in_window;
    roi->statistics_window = {x0, y0, x1, y1};
    Calculate();
    host_.RepaintDisplay();
    regions_.MarkDatasetModified();
}

void StatisticsModel::SetWindow(int x0, int y0, int x1, int y1) {
    if (!Region()) return;
    // Keeps a drag inside the image: 100 pixels wide, an x1 of 130 becomes 99. Clamping comes
    // before the comparison, so further movement outside the edge counts as unchanged and sends no
    // new command.
    if (const measurement::Image16* image = host_.Image()) {
        x0 = Clamped(x0, image->width);
        x1 = Clamped(x1, image->width);
        y0 = Clamped(y0, image->height);
        y1 = Clamped(y1, image->height);
    }
    if (Unchanged(x0, y0, x1, y1)) return;
    const std::string args = Args(x0, y0, x1, y1);
    host_.MirrorCommand("statistics_win", args);
    host_.LogCommand("statistics_win", args, true);
    // XOR drawing removes a shape when it is drawn a second time. This call takes the old window
    // off the screen, and the one after the change puts the new one on, so the region must not
    // change outside this pair.
    host_.DrawRegionXor(roi_index_);
    // Looked up again after the host calls above, so no pointer taken before them is used.
    if (measurement::ROI* roi = Region()) {
        roi->kind = RoiKind::statistics_in_window;
        roi->statistics_window = {x0, y0, x1, y1};
    }
    host_.DrawRegionXor(roi_index_);
    Calculate();
    regions_.MarkDatasetModified();
}

void StatisticsModel::SetWindowStart(int x, int y) {
    const measurement::ROI* roi = Region();
    if (!roi) return;
    // The end corner is kept only if the region already holds a statistics window. Otherwise it
    // goes out undefined, and the window stays incomplete until an end is set.
    const bool stat = roi->kind == RoiKind::statistics_in_window;
    SetWindow(x, y, stat ? roi->statistics_window.end_x : UndefinedInt,
              stat ? roi->statistics_window.end_y : UndefinedInt);
}

void StatisticsModel::SetWindowEnd(int x, int y) {
    const measurement::ROI* roi = Region();
    if (!roi) return;
    // The mirror case: the start of an existing statistics window is kept, and any other region
    // gets an undefined start.
    const bool stat = roi->kind == RoiKind::statistics_in_window;
    SetWindow(stat ? roi->statistics_window.start_x : UndefinedInt,
              stat ? roi->statistics_window.start_y : UndefinedInt, x, y);
}

// Brings the edits of the changed axis into line and sends the corners out as a command. The
// region is not written here; that happens when the command comes back to ApplyWindowCommand.
void StatisticsModel::OnSetupChange(StatEdit sender) {
    if (!Region() || !host_.Image()) {
        ClearResults(true);
        return;
    }
    try {
        using controls::RangeEdit;
        // The sender names the leading edit and limits the work to its axis: x_size links the x
        // edits with size leading and leaves y alone. With none, as Recall passes, both axes are
        // linked and no edit leads.
        RangeEdit x = RangeEdit::none, y = RangeEdit::none;
        bool run_x = true, run_y = true;
        switch (sender) {
        case StatEdit::none: break;
        case StatEdit::x_start: x = RangeEdit::start; run_y = false; break;
        case StatEdit::x_size: x = RangeEdit::size; run_y = false; break;
        case StatEdit::x_end: x = RangeEdit::end; run_y = false; break;
        case StatEdit::y_start: y = RangeEdit::start; run_x = false; break;
        case StatEdit::y_size: y = RangeEdit::size; run_x = false; break;
        case StatEdit::y_end: y = RangeEdit::end; run_x = false; break;
        }
        if (run_x) controls::LinkRangeEdits({edits_.x_start, edits_.x_size, edits_.x_end}, x);
        if (run_y) controls::LinkRangeEdits({edits_.y_start, edits_.y_size, edits_.y_end}, y);
        host_.ShowEdits();
        // An edit the user typed that holds no valid value stays shown as
        // such, and the window in force stays: no unset corner goes out for it.
        for (const controls::EditableIntModel* e : {&edits_.x_start, &edits_.x_size, &edits_.x_end, &edits_.y_start,
                                                    &edits_.y_size, &edits_.y_end})
            if (e->HoldsInvalidEntry()) return;
        const int x0 = ValueOrUndefined(edits_.x_start), y0 = ValueOrUndefined(edits_.y_start);
        const int x1 = ValueOrUndefined(edits_.x_end), y1 = ValueOrUndefined(edits_.y_end);
        // Leaving an edit without altering the window issues nothing, so the log gets no repeated
        // command.
        if (Unchanged(x0, y0, x1, y1)) return;
        const std::string args = Args(x0, y0, x1, y1);
        host_.IssueCommand("statistics_win", args);
    } catch (...) {
        host_.ShowMessage("Fail to alter active statistics window setup due to some error(s).");
    }
}

// Gives a region its first statistics window, centred in the visible part of the image. A region
// that is already of this kind, or has even one corner set, is left as it is.
void StatisticsModel::OnFormShow() {
    const measurement::Image16* image = host_.Image();
    DisplayView v;
    if (!image || !host_.View(&v)) return;
    measurement::ROI* roi = Region();
    if (!roi || roi->kind == RoiKind::statistics_in_window || roi->statistics_window.start_x != UndefinedInt ||
        roi->statistics_window.start_y != UndefinedInt || roi->statistics_window.end_x != UndefinedInt ||
        roi->statistics_window.end_y != UndefinedInt)
        return;
    // These sizes serve when there is no store to fetch the remembered ones from.
    int w = 20, h = 55;
    if (Registrator* store = host_.Store()) {
        w = measurement::StatisticsWindow::FetchXRange(*store);
        h = measurement::StatisticsWindow::FetchYRange(*store);
    }
    // A zoom that is zero, negative or NaN is replaced by 1, so the divisions below stay defined.
    const float zoom = v.zoom > 0 ? v.zoom : 1;
    // Converting a NaN or an out-of-range double to int is undefined in C++, so a NaN becomes 0
    // and the rest is clamped first.
    const auto trunc_int = [](double d) {
        return d != d ? 0 : int(std::clamp(d, double(INT32_MIN) + 1, double(INT32_MAX) - 1));
    };
    // Added in 64 bits, because a start near the limit plus the range could overflow an int.
    const auto end = [](int start, int range) {
        return int(std::clamp<std::int64_t>(std::int64_t(start) + range, INT32_MIN + 1, INT32_MAX));
    };
    // From the middle of the control through the scroll offset to image pixels, then back by half
    // the window. With width 800, offset 0, zoom 2 and w = 20 this is 400 / 2 - 10 = 190, and the
    // end becomes 210.
    const int x0 = trunc_int(double(v.width / 2 + v.offset_x) / zoom - w / 2);
    const int y0 = trunc_int(double(v.height / 2 + v.offset_y) / zoom - h / 2);
    // Kept inside the image as the mouse keeps its windows, so an image
    // smaller than the window, or a view centred near an edge, shows results.
    roi->statistics_window = {Clamped(x0, image->width), Clamped(y0, image->height),
                              Clamped(end(x0, w), image->width), Clamped(end(y0, h), image->height)};
    roi->kind = RoiKind::statistics_in_window;
    Calculate();
}

void StatisticsModel::OnMemButtonClick() {
    // Only a region of the statistics kind is remembered, so another region's unset corners cannot
    // replace the stored window.
    const measurement::ROI* roi = Region();
    Registrator* store = host_.Store();
    if (roi && store && roi->kind == RoiKind::statistics_in_window) roi->statistics_window.Store(*store);
}

void StatisticsModel::OnRecallButtonClick() {
    DisplayView v;
    if (!Region() || !host_.View(&v)) return;
    measurement::StatisticsWindow w;
    if (Registrator* store = host_.Store()) w.Fetch(*store);
    edits_.x_start.Value = w.start_x;
    edits_.y_start.Value = w.start_y;
    edits_.x_end.Value = w.end_x;
    edits_.y_end.Value = w.end_y;
    // The old sizes belong to the window before the recall. Undefined, they cannot contradict the
    // recalled corners when OnSetupChange links each axis.
    edits_.x_size.Value = UndefinedInt;
    edits_.y_size.Value = UndefinedInt;
    host_.ShowEdits();
    OnSetupChange(StatEdit::none);
    host_.RepaintDisplay();
}

void StatisticsModel::OnSelectFileButtonClick() {
    std::string start;
    Registrator* store = host_.Store();
    if (store) store->FetchString("statistics_export_filename", &start);
    int filter = 0;
    std::string name = platform::Dialogs().SaveFile(
        start, {{"Text files (*.txt)", "*.txt"}, {"All files (*)", "*"}}, &filter);
    // An empty name means that no file was chosen; a session already open goes on.
    if (name.empty()) return;
    if (!HasExtension(name)) name += ".txt";
    // Remembered only once the file is open and its header written, so the next dialog does not
    // start from a name that failed.
    if (OpenExportFile(name) && store) store->StoreString("statistics_export_filename", name);
}

bool StatisticsModel::OpenExportFile(const std::string& name) {
    // The former session gets its closing line before the new file is opened. Choosing the same
    // file again therefore appends a new session after a finished one, and if the open fails no
    // session is left.
    CloseExportFile();
    try {
        export_.emplace(ubrix::OpenRegularFileToAppend(name));
    } catch (const ubrix::io_error&) {
        UpdateRecord();
        platform::Dialogs().Show(platform::MessageKind::Error, "Unable to open for writing selected file\n\n'" + name +
                                                                   "'\n\nfile is write-protected or has wrong name!");
        return false;
    }
    const std::string* image_name = host_.ImageName();
    std::string header = image_name ? "\n\\\\window-statistics of '" + *image_name + "' exported from "
                                    : std::string("\n\\\\window-statistics of <unknown image> exported from ");
    header += std::string(ProductName) + " " + VersionText + " :\n\n";
    header +=
        "xStart   yStart   xSize   ySize   min     median    max      mean      stdev      mean/stdev  "
        "median_line_mean    median_line_stdev   unnormed_snr    basic_spatial_resolution    normed_snr\n\n";
    // On failure WriteExport has already dropped the session and shown the reason.
    if (!WriteExport(header)) return false;
    host_.ShowExportName(name);
    UpdateRecord();
    return true;
}

// Needs an open session. After a write error the session is gone, so callers must not use export_
// again when this returns false.
bool StatisticsModel::WriteExport(const std::string& text) {
    try {
        export_->Write(text);
        return true;
    } catch (const ubrix::io_error& e) {
        // The disk refuses rows (full, or past the size limit): no later
        // row may look recorded. The close adds nothing to that report.
        export_.reset();
        // Comes after the reset, since Record is enabled by whether export_ holds a file, and
        // before the message, so the window is already in its final state when that appears.
        EndExportShown();
        host_.ShowMessage(e.what());
        return false;
    }
}

// May be called with no session open; it then only blanks the name and refreshes Record. A failed
// closing write still drops the session, so the file is never closed twice.
void StatisticsModel::CloseExportFile() {
    std::string failure;
    if (export_) {
        try {
            export_->Write(kEndOfSession);
            export_->Close();
        } catch (const ubrix::io_error& e) {
            failure = e.what();
        }
        export_.reset();
    }
    EndExportShown();
    // Shown last, once the session is gone and Record is disabled, so nothing done while the
    // message is up can reach the failed file.
    if (!failure.empty()) host_.ShowMessage(failure);
}

void StatisticsModel::EndExportShown() {
    // The field names the file of an open session only, so it never shows a
    // recording that has ended.
    host_.ShowExportName("");
    UpdateRecord();
}

void StatisticsModel::OnRecordButtonClick() {
    if (!record_enabled_ || !export_) return;
    const measurement::ROI* roi = Region();
    if (!roi) return;
    const measurement::StatisticsWindow& w = roi->statistics_window;
    // Start comes from the stored corner and size from the rectangle, in the order of the header's
    // first four columns.
    const measurement::PixelRect rect = w.Rect();
    std::string row = std::to_string(w.start_x) + "\t" + std::to_string(w.start_y) + "\t" +
                      std::to_string(rect.Width()) + "\t" + std::to_string(rect.Height());
    // A label without a value is written as NaN whether it is shown as NaN or blank, so each row
    // keeps its full number of columns.
    const auto cell = [&row](const LabelShow& l) {
        row += '\t';
        row += l.has_value ? Shortest(float(l.value)) : std::string("NaN");
    };
    // The first nine labels run from min to the unnormalised SNR. The normalised SNR is written
    // apart, because the header puts the resolution before it: 4 + 9 + 2 makes the 15 columns.
    for (int i = 0; i < 9; ++i) cell(results_.labels[i]);
    // Writes the resolution used in the calculation, not the edit's present number; the edit only
    // decides whether the column holds a value or NaN.
    cell(edits_.basic_sr.HasValidValue() ? LabelShow{true, double(srb_used_), false} : LabelShow{});
    cell(results_[StatLabel::snr]);
    row += '\n';
    WriteExport(row);
}

}  // namespace statistics
