// The pixel size and basic spatial resolution of the viewed image: the value a
// loaded file's two pixel sizes give, the checks of the commands that set them,
// and the rules of the pixel size window's two editors.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "controls/editable_number_model.h"

// The pixel size in millimetres that a file's x and y sizes in micrometres
// give (0 = not given), and whether the user must be told that two different
// sizes were averaged.
struct FilePixelSize {
    float millimetres = 0;
    bool non_square_warning = false;
};
// One size of 0 is "not given": the other one holds alone. Two given sizes
// are averaged, with the warning when they differ by more than 0.5 % of
// their mean.
FilePixelSize PixelSizeFromFile(float x_micrometres, float y_micrometres);

// The warning shown when two different pixel sizes are averaged.
std::string NonSquarePixelsWarning();

// The editors' upper limits in millimetres.
inline constexpr float kPixelSizeLimit = 999;
inline constexpr float kBasicSpatialResolutionLimit = 255;

// The rules of the pixel size window, over its two editors' models. The
// window owns the editors; refresh(editor) must show the editor's value anew
// (its UpdateText, which also reads the rounded value back).
class PixelSizeEditors {
public:
    PixelSizeEditors(controls::EditableFloatModel& pixel_size, controls::EditableFloatModel& basic_sr,
                     std::function<void(controls::EditableFloatModel&)> refresh);

    // The program sets a value (0 or less empties the editor). Issues nothing.
    void SetPixelSize(float v);
    void SetBasicSpatialResolution(float v);

    // The editor was left. With from_user (the user's or the calibrator's
    // edit), a changed value gives the argument text of the command to issue
    // ("set_pixelsize" or "set_basicspatialresolution"), with '.' as decimal
    // separator; otherwise nothing.
    std::optional<std::string> OnPixelsizeChange(bool from_user);
    std::optional<std::string> OnBsrChange(bool from_user);

    // A key was typed into the editor: it shows five decimals from now on.
    void OnEditKeyPress(controls::EditableFloatModel& editor);

    // The value in force: the editor's valid value, 0 for an invalid one the
    // program set; a user's entry that is no valid value (an emptied editor,
    // a number beyond the limit) leaves the value in force as it was.
    float GetPixelSize() const { return pixel_size_in_force_; }
    float GetBasicSpatialResolution() const { return basic_sr_in_force_; }

    float last_pixel_size = 0;
    float last_basic_sr = 0;

private:
    struct Rule {
        controls::EditableFloatModel& editor;
        float& last;
        float& in_force;
        int decimals_above_1, decimals_above_01, decimals_else;
    };
    void Set(controls::EditableFloatModel& editor, float v);
    std::optional<std::string> Change(const Rule& rule, bool from_user);
    void Empty(controls::EditableFloatModel& editor, float& last);

    float pixel_size_in_force_ = 0;
    float basic_sr_in_force_ = 0;

    controls::EditableFloatModel& pixel_size_;
    controls::EditableFloatModel& basic_sr_;
    std::function<void(controls::EditableFloatModel&)> refresh_;
};
