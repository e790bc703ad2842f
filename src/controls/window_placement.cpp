#include "controls/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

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
