// The ROI list's state and rules without widgets: the measurement dataset (the
// records with their three cells), the active index and the modified mark;
// the region commands, the annotations, the Value cells and the window's
// handlers. The window mirrors the records in its grid and forwards events.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "measurement/roi_dataset.h"
#include "shell/region_operations.h"
#include "viewer/roi_list/region_access.h"
#include "viewer/roi_list/roi_list_host.h"

class InternationalIniFile;

namespace roi_list {

extern const char* const kRoiListFull;      // "The ROI list is full (65535 regions)."
extern const char* const kManyRoisNote;     // the note beyond 255 regions
extern const char* const kDeleteQuestion;   // the question before deleting a measured region
extern const char* const kClipboardHeader;  // "ID\tDescription\tValue\r\n"

// Grid columns.
enum class Column { Id = 0, Description = 1, Value = 2 };

class RoiListModel : public RegionAccess, public shell::RegionOperations {
public:
    // One empty region, active; no host call is made here (the window binds
    // the tools once they exist, through ClearRois or SetActiveRoi).
    RoiListModel(RoiListHost& host, RoiListView& view);

    const std::vector<measurement::RoiRecord>& Records() const { return rois_; }
    std::size_t Count() const { return rois_.size(); }
    bool DatasetModified() const { return dataset_modified_; }
    // The dataset was saved.
    void ClearDatasetModified() { dataset_modified_ = false; }

    // RegionAccess.
    measurement::ROI* Region(int index) override;
    int ActiveIndex() const override { return active_index_; }
    void SetRoiValue(int index, const std::string& text) override;
    void SetRoiValueNumber(int index, float value, const std::string& unit) override;
    void SetRoiValuePair(int index, float a, const std::string& unit_a, float b, const std::string& unit_b) override;
    std::string GetRoiValue(int index) const override;
    void MarkDatasetModified() override { dataset_modified_ = true; }

    // The record at index (its cells too), or null.
    const measurement::RoiRecord* Record(int index) const;

    // Commands (shell::RegionOperations). AddRoi on a full list throws
    // std::invalid_argument before anything changes.
    void AddRoi() override;
    bool SetActiveRoi(int index) override;
    // Without an active region nothing happens.
    void DeleteActiveRoi() override;
    void ApplyRectAnotationCommand(int corner_a, int xa, int ya, int corner_b, int xb, int yb) override;
    void ApplyCircAnotationCommand(int x, int y, int radius) override;

    // The main window.
    void ClearRois();
    // Clears, then reads the dataset's regions; the last one becomes active.
    // A failure of the reader passes on with the regions read so far listed.
    void LoadRoisFromDataset(InternationalIniFile& ini);
    // The user's side of activate_roi: false when the region is active already
    // under a measurement tool; otherwise the line is issued.
    bool ActivateRoi(int index);
    // After a pixel size change: the Value cells that depend on it.
    void RecalculateValues();
    // After a basic spatial resolution change.
    void RefreshStatistics();

    // Annotations, mouse sides (log without running, XOR redraw) and the changes.
    void SetRectAnotationCorners(int corner_a, int xa, int ya, int corner_b, int xb, int yb);
    void MoveRectAnotationCorners(int corner_a, int xa, int ya, int corner_b, int xb, int yb);
    void SetCircAnotation(int x, int y, int radius);
    void PlaceCircAnotation(int x, int y, int radius);

    // The window's handlers. row is the grid row (1 for region 0).
    void OnSelectCell(int row);
    void OnEditText(Column column, int row, const std::string& text);
    void OnToolButton(int mode);
    void OnAddNewRoiButton();
    void OnDeleteButton();
    void OnCopyToClipboard();
    std::string ClipboardText() const;

private:
    bool InList(int index) const { return index >= 0 && std::size_t(index) < rois_.size(); }
    measurement::RoiRecord* Active() { return InList(active_index_) ? &rois_[std::size_t(active_index_)] : nullptr; }
    bool RectUnchanged(int corner_a, int xa, int ya, int corner_b, int xb, int yb);
    bool CircUnchanged(int x, int y, int radius);
    void RectValueText(std::size_t index);
    void CircValueText(std::size_t index);
    void ShowRow(std::size_t index) { view_.GridShowRows(index, 1); }

    RoiListHost& host_;
    RoiListView& view_;
    std::vector<measurement::RoiRecord> rois_;
    int active_index_ = 0;
    bool dataset_modified_ = false;
};

}  // namespace roi_list
