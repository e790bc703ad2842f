// KeepFormInWorkArea: moves a window that sticks out of the desktop work area
// back into it; the rule itself is a plain function of rectangles.
#pragma once

class QWidget;

struct FormPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The new place of a form on a work area whose left and top count as 0:
// a form sticking out at the right (bottom) with a positive left (top) moves
// back by the overhang, but not beyond 0; a negative left (top) becomes 0; a
// left (top) of exactly 0 stays, however wide (high) the form is.
FormPlacement KeepInWorkArea(const FormPlacement& form, int work_area_right, int work_area_bottom);
// The same rule on a work area with its own left and top (a panel at the
// left or top of the screen is kept clear): they take the place of 0.
FormPlacement KeepInWorkArea(const FormPlacement& form, const FormPlacement& work_area);

// Where a tool window of the given frame size goes when no placement of its
// own is stored: beside the main window's frame inside the work area (to its
// right, else its left, else below, else above, each aligned with the main
// window's near edge and slid along it to stay inside); where the screen has
// no such room, at the side with the most room, kept in the work area.
FormPlacement BesideMainWindow(const FormPlacement& main_frame, int width, int height,
                               const FormPlacement& work_area);

// Applies the rule to form (frame position and size) with the whole available
// geometry of the primary screen; a maximised form is left alone.
void KeepFormInWorkArea(QWidget* form);
