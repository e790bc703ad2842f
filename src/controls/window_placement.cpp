#include "controls/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// One axis of the rule; 64-bit sums, so no placement overflows.
int KeepOnAxis(int start, int extent, int end_of_area) {
    if (start > 0 && static_cast<long long>(start) + extent > end_of_area)
        return static_cast<int>(std::max(0LL, static_cast<long long>(end_of_area) - extent));
    if (start < 0) return 0;
    return start;
}

}  // namespace

FormPlacement KeepInWorkArea(const FormPlacement& form, int work_area_right, int work_area_bottom) {
    FormPlacement out = form;
    out.left = KeepOnAxis(form.left, form.width, work_area_right);
    out.top = KeepOnAxis(form.top, form.height, work_area_bottom);
    return out;
}

void KeepFormInWorkArea(QWidget* form) {
    if (!form || form->isMaximized()) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = form->frameGeometry();
    const FormPlacement now{frame.x(), frame.y(), frame.width(), frame.height()};
    // The rule knows only the work area's right and bottom edges; its left and
    // top count as 0, so a task bar at the left or top is not kept clear.
    const FormPlacement moved = KeepInWorkArea(now, area.x() + area.width(), area.y() + area.height());
    if (moved.left != now.left || moved.top != now.top) form->move(moved.left, moved.top);
}
