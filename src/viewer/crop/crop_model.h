// The crop window without a window: the start, size and end edits of both
// axes, the rectangle's corners, its exclusive-or drawing on the display and
// the crop command built from it.
#pragma once

#include <cstdint>
#include <string>

#include "controls/editable_number_model.h"
#include "foundation/constants.h"
#include "foundation/image.h"

class GlimmetModel;

namespace crop {

// The edit the user left; none re-validates everything (the mouse side).
enum class CropEdit { none, x_start, x_size, x_end, y_start, y_size, y_end };

// What the model asks of its window and of the program.
class CropHost {
public:
    virtual ~CropHost() = default;
    // Null when there is none.
    virtual const ip::RasterImage<unsigned short>* Image() = 0;
    virtual GlimmetModel* Display() = 0;
    // The display is shown anew; its paint draws the rectangle from the corners.
    virtual void InvalidateDisplay() = 0;
    // Whether the display's paint draws the rectangle in exclusive-or now (a
    // drag of it is under way). Only then is a change drawn over it so.
    virtual bool DisplayDrawsRectangleInXor() = 0;
    // The six edits show their values (and colours) again.
    virtual void ShowEdits() = 0;
    virtual void EnableCrop(bool on) = 0;
    // "word args" mirrored when the remote controller's image-processing box
    // is ticked, then run. A refusal of the run is shown and gives false; a
    // refusal of the mirror is thrown before anything runs.
    virtual bool IssueCommand(const std::string& word, const std::string& args) = 0;
    // Closes the window (which returns the main window to panning).
    virtual void Close() = 0;
};

// The six edits, owned by the window (its widgets are the models).
struct CropEdits {
    controls::EditableIntModel& x_start;
    controls::EditableIntModel& x_size;
    controls::EditableIntModel& x_end;
    controls::EditableIntModel& y_start;
    controls::EditableIntModel& y_size;
    controls::EditableIntModel& y_end;
};

class CropModel {
public:
    CropModel(CropHost& host, CropEdits edits);

    // Inclusive corners in image pixels, in any order; UndefinedInt: unset.
    std::int32_t x0 = UndefinedInt, y0 = UndefinedInt, x1 = UndefinedInt, y1 = UndefinedInt;

    // Corners unset, edits cleared, Crop disabled.
    void ResetWindow();
    // The edits' limits from the image's size.
    void UpdateLimits();
    // The mouse side: each defined coordinate clamped into the image, the
    // corners put into the start and end edits, then a full re-validation.
    void SetWindow(int x0, int y0, int x1, int y1);
    // An edit was left (or none: the mouse side).
    void OnSetupChange(CropEdit sender);
    void OnCropButtonClick();
    void OnCancelButtonClick() { host_.Close(); }

    bool CropEnabled() const { return crop_enabled_; }

private:
    void DrawXor();
    void EnableCrop(bool on);

    CropHost& host_;
    CropEdits edits_;
    bool crop_enabled_ = false;
};

}  // namespace crop
