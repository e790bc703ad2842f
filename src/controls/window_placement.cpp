#include "controls/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>

namespace {

// One axis of the rule; 64-bit sums, so no placement overflows.
int KeepOnAxis(int start, int extent, long long start_of_area, long long end_of_area) {
    if (start > start_of_area && static_cast<long long>(start) + extent > end_of_area)
        return static_cast<int>(std::max(start_of_area, end_of_area - extent));
    if (start < start_of_area) return static_cast<int>(start_of_area);
    return start;
}

}  // namespace

FormPlacement KeepInWorkArea(const FormPlacement& form, int work_area_right, int work_area_bottom) {
    FormPlacement out = form;
    out.left = KeepOnAxis(form.left, form.width, 0, work_area_right);
    out.top = KeepOnAxis(form.top, form.height, 0, work_area_bottom);
    return out;
}

FormPlacement KeepInWorkArea(const FormPlacement& form, const FormPlacement& area) {
    FormPlacement out = form;
    out.left = KeepOnAxis(form.left, form.width, area.left, static_cast<long long>(area.left) + area.width);
    out.top = KeepOnAxis(form.top, form.height, area.top, static_cast<long long>(area.top) + area.height);
    return out;
}

FormPlacement BesideMainWindow(const FormPlacement& main, int width, int height, const FormPlacement& area) {
    const long long area_right = static_cast<long long>(area.left) + area.width;
    const long long area_bottom = static_cast<long long>(area.top) + area.height;
    const long long main_right = static_cast<long long>(main.left) + main.width;
    const long long main_bottom = static_cast<long long>(main.top) + main.height;
    // Room on each side of the main window inside the work area.
    const long long room[4] = {area_right - main_right, static_cast<long long>(main.left) - area.left,
                               area_bottom - main_bottom, static_cast<long long>(main.top) - area.top};
    const long long need[4] = {width, width, height, height};
    int side = -1;
    for (int s = 0; s < 4 && side < 0; ++s)
        if (room[s] >= need[s]) side = s;
    if (side < 0) {
        // Nowhere without covering: the side with the most room relative to the need.
        side = 0;
        for (int s = 1; s < 4; ++s)
            if (room[s] - need[s] > room[side] - need[side]) side = s;
    }
    FormPlacement out{0, 0, width, height};
    const auto clamp = [](long long v) {
        return static_cast<int>(std::clamp<long long>(v, INT32_MIN / 2, INT32_MAX / 2));
    };
    switch (side) {
    case 0: out.left = clamp(main_right); out.top = main.top; break;
    case 1: out.left = clamp(static_cast<long long>(main.left) - width); out.top = main.top; break;
    case 2: out.left = main.left; out.top = clamp(main_bottom); break;
    default: out.left = main.left; out.top = clamp(static_cast<long long>(main.top) - height); break;
    }
    return KeepInWorkArea(out, area);
}

void KeepFormInWorkArea(QWidget* form) {
    if (!form || form->isMaximized()) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = form->frameGeometry();
    const FormPlacement now{frame.x(), frame.y(), frame.width(), frame.height()};
    const FormPlacement moved = KeepInWorkArea(now, {area.x(), area.y(), area.width(), area.height()});
    if (moved.left != now.left || moved.top != now.top) form->move(moved.left, moved.top);
}
