// The statistics window without a window: its bound region (an index into the
// region list), the six linked edits of the region's statistics window, the
// results as the labels show them, the default window on show, Mem and
// Recall, and the export file with its session lines and result rows.
#pragma once

#include <optional>
#include <string>

#include "controls/editable_number_model.h"
#include "foundation/regular_file.h"
#include "measurement/window_statistics.h"
#include "viewer/roi_list/region_access.h"

class Registrator;

namespace statistics {

enum class StatEdit { none, x_start, x_size, x_end, y_start, y_size, y_end };

// The ten result labels, in the export's column order.
enum class StatLabel { min, median, max, mean, std, mean_to_std, median_line_mean, median_line_std, unnorm_snr, snr };
inline constexpr int StatLabelCount = 10;

// What one label shows: a value, or nothing ("NaN" when nan).
struct LabelShow {
    bool has_value = false;
    double value = 0;
    bool nan = false;
};

struct Results {
    std::string samples;  // "" when cleared
    LabelShow labels[StatLabelCount];
    const LabelShow& operator[](StatLabel l) const { return labels[int(l)]; }
    LabelShow& operator[](StatLabel l) { return labels[int(l)]; }
};

// The display's visible part.
struct DisplayView {
    int width = 0, height = 0, offset_x = 0, offset_y = 0;
    float zoom = 1;
};

class StatisticsHost {
public:
    virtual ~StatisticsHost() = default;
    virtual const measurement::Image16* Image() = 0;
    virtual const measurement::ValueLut* Lut() = 0;
    // False when no display control is bound.
    virtual bool View(DisplayView* view) = 0;
    virtual void RepaintDisplay() = 0;
    // The region drawn in red exclusive-or without texts (the same call erases it).
    virtual void DrawRegionXor(int index) = 0;
    virtual void ShowEdits() = 0;
    virtual void ShowResults(const Results& results) = 0;
    virtual void EnableRecord(bool on) = 0;
    // "word args" mirrored when the other-commands box is ticked, not run.
    virtual void MirrorCommand(const std::string& word, const std::string& args) = 0;
    // The log, without running.
    virtual void LogCommand(const std::string& word, const std::string& args, bool groupable) = 0;
    // "word args" mirrored when the other-commands box is ticked, then run
    // through the interpreter; a failure of either is thrown.
    virtual void IssueCommand(const std::string& word, const std::string& args) = 0;
    // A notice through the program's message sink.
    virtual void ShowMessage(const std::string& text) = 0;
    // Null when there is no settings store.
    virtual Registrator* Store() = 0;
    // Null when no image name is bound.
    virtual const std::string* ImageName() = 0;
    virtual void ShowExportName(const std::string& name) = 0;
};

// The edits, owned by the window (its widgets are the models).
struct StatisticsEdits {
    controls::EditableIntModel& x_start;
    controls::EditableIntModel& x_size;
    controls::EditableIntModel& x_end;
    controls::EditableIntModel& y_start;
    controls::EditableIntModel& y_size;
    controls::EditableIntModel& y_end;
    controls::EditableFloatModel& basic_sr;
};

class StatisticsModel {
public:
    StatisticsModel(StatisticsHost& host, roi_list::RegionAccess& regions, StatisticsEdits edits);
    ~StatisticsModel();
    StatisticsModel(const StatisticsModel&) = delete;
    StatisticsModel& operator=(const StatisticsModel&) = delete;

    // -1: none.
    void SetRoi(int index);
    int RoiIndex() const { return roi_index_; }

    void Calculate();
    void ClearResults(bool keep_window);

    // statistics_win: stores the corners as given (no clamping).
    void ApplyWindowCommand(int x0, int y0, int x1, int y1);
    // The mouse side: clamped into the image, logged and mirrored, applied
    // directly. Nothing without a bound region.
    void SetWindow(int x0, int y0, int x1, int y1);
    void SetWindowStart(int x, int y);
    void SetWindowEnd(int x, int y);

    // An edit was left (none: re-validate everything, as Recall does).
    void OnSetupChange(StatEdit sender);
    // The default window of a region that never had one, centred in view and
    // clamped into the image.
    void OnFormShow();
    void OnMemButtonClick();
    void OnRecallButtonClick();

    // The export file opens only as a regular file (or a new one); a failed
    // write or close of it is shown as the input/output error and ends the
    // session, and a failed write leaves nothing of itself in the file. The
    // window closes the file (CloseExportFile) while it can show a failure;
    // the destructor ends a session still open without a box.
    void OnSelectFileButtonClick();
    bool OpenExportFile(const std::string& name);
    void CloseExportFile();
    bool ExportFileOpen() const { return export_.has_value(); }
    // One row of the shown results, on disk at once.
    void OnRecordButtonClick();
    bool RecordEnabled() const { return record_enabled_; }

    const Results& Shown() const { return results_; }

private:
    measurement::ROI* Region() { return regions_.Region(roi_index_); }
    bool Unchanged(int x0, int y0, int x1, int y1);
    void UpdateRecord();
    // False when the write failed; the session has then ended.
    bool WriteExport(const std::string& text);
    void EndExportShown();
    void ShowResults(const Results& r);
    void DoCalculate();

    StatisticsHost& host_;
    roi_list::RegionAccess& regions_;
    StatisticsEdits edits_;
    int roi_index_ = -1;
    Results results_;
    bool computed_ = false;  // the labels hold a computation
    float srb_used_ = 0;
    std::optional<ubrix::AppendingFile> export_;
    bool record_enabled_ = false;
};

}  // namespace statistics
