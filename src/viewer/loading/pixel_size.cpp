/*
 * Turns a file's two pixel sizes into one, and keeps the two editors of the pixel size window in
 * step with the values in force. Program calls go through Set and then Change without a command;
 * user edits enter Change directly and may return a command's argument. Both editors share Change,
 * each with its own Rule of references and decimals.
 */
#include "viewer/loading/pixel_size.h"

#include <cmath>

#include "controls/float_format.h"
#include "foundation/constants.h"
#include "foundation/program_identity.h"

FilePixelSize PixelSizeFromFile(float x, float y) {
    FilePixelSize result;
    float m;
    if (x == 0 || y == 0) {
        // Averaging with "not given" would halve every length measured.
        m = x == 0 ? y : x;
    } else {
        m = (x + y) * 0.5f;
        // Sizes 100 and 101 differ by 1, more than 0.5025, and warn; 200 and 201 stay under 1.0025
        // and do not.
        if (m > 0 && std::fabs(x - y) > 0.005f * m) result.non_square_warning = true;
    }
    // A mean of 0 or less leaves millimetres at 0, which means not given.
    if (m > 0) result.millimetres = m * 0.001f;
    return result;
}

std::string NonSquarePixelsWarning() {
    return std::string("The image has different resultions (pixelsizes) specified for the x- and the y-direction") +
           "\n(e.g. \"non-square\" pixels).  It is not supported by the " + ProductName +
           " and therefore,\nan average between the two resolutions will be used.\n"
           "Please recalibrate the pixelsize if you think it is wrong.";
}

PixelSizeEditors::PixelSizeEditors(controls::EditableFloatModel& pixel_size, controls::EditableFloatModel& basic_sr,
                                   std::function<void(controls::EditableFloatModel&)> refresh)
    : pixel_size_(pixel_size), basic_sr_(basic_sr), refresh_(std::move(refresh)) {
    pixel_size_.Min = 0;
    pixel_size_.Max = kPixelSizeLimit;
    basic_sr_.Min = 0;
    basic_sr_.Max = kBasicSpatialResolutionLimit;
}

void PixelSizeEditors::Set(controls::EditableFloatModel& editor, float v) {
    if (v > 0) {
        // Decimals go up before the value is stored, because a refresh rounds the value to them.
        if (editor.Decimals != 5) {
            editor.Decimals = 5;
            refresh_(editor);
        }
        if (v != editor.Value) {
            editor.Value = v;
            refresh_(editor);
        }
    } else {
        editor.Value = UndefinedFloat;
        refresh_(editor);
    }
}

void PixelSizeEditors::Empty(controls::EditableFloatModel& editor, float& last) {
    editor.Value = UndefinedFloat;
    refresh_(editor);
    // Otherwise typing the value again after an emptying would look unchanged
    // and issue nothing, leaving the image without its pixel size.
    last = 0;
}

void PixelSizeEditors::SetPixelSize(float v) {
    Set(pixel_size_, v);
    // Brings the last value and the value in force up to date; false means no command results.
    OnPixelsizeChange(false);
}

void PixelSizeEditors::SetBasicSpatialResolution(float v) {
    Set(basic_sr_, v);
    OnBsrChange(false);
}

std::optional<std::string> PixelSizeEditors::Change(const Rule& rule, bool from_user) {
    controls::EditableFloatModel& editor = rule.editor;
    if (!editor.HasValidValue()) {
        if (from_user) return std::nullopt;  // shown as invalid; the value in force stays
        // Forgetting the last value lets the same number, typed after the program emptied the
        // editor, count as a change.
        if (editor.Value == UndefinedFloat) rule.last = 0;
        rule.in_force = 0;
        return std::nullopt;
    }
    float v = editor.Value;
    // For the pixel size, 2.5 gets 3 decimals, 0.5 gets 4 and 0.05 gets 5.
    editor.Decimals = static_cast<std::uint8_t>(v > 1 ? rule.decimals_above_1
                                                      : v > 0.1f ? rule.decimals_above_01 : rule.decimals_else);
    refresh_(editor);
    // The refresh reads the rounded text back, so the comparison, the command and the value in
    // force all use what the editor shows: a pixel size of 0.12344 becomes 0.1234.
    v = editor.Value;
    std::optional<std::string> command;
    if (v != rule.last) {
        rule.last = v;
        if (from_user) command = controls::FormatFloat(controls::EditFloatFormat(editor.Decimals), v, '.');
    }
    // Emptying comes after the command is formed, so a user's 0 over an earlier value is still
    // issued.
    if (v == 0) Empty(editor, rule.last);
    rule.in_force = v;
    return command;
}

std::optional<std::string> PixelSizeEditors::OnPixelsizeChange(bool from_user) {
    return Change({pixel_size_, last_pixel_size, pixel_size_in_force_, 3, 4, 5}, from_user);
}

std::optional<std::string> PixelSizeEditors::OnBsrChange(bool from_user) {
    return Change({basic_sr_, last_basic_sr, basic_sr_in_force_, 2, 3, 4}, from_user);
}

void PixelSizeEditors::OnEditKeyPress(controls::EditableFloatModel& editor) {
    // Returning early spares the editor a refresh on every further key.
    if (editor.Decimals == 5) return;
    editor.Decimals = 5;
    refresh_(editor);
}
