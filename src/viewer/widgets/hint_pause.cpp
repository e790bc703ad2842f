#include "viewer/widgets/hint_pause.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

bool HintPause::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Widgets that show tips of their own parts (menus, item views) keep theirs.
    if (!widget || widget->toolTip().isEmpty()) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), ms_);
    return true;
}
