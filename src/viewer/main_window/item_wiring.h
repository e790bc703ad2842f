// A menu item's or tool button's handler on the main window, run so that a
// failure is reported there (with lead_in before its text, when given):
// nothing crosses the event loop.
#pragma once

#include <QAction>
#include <QObject>

#include "viewer/main_window/viewer_form.h"

inline void OnTriggered(TViewerForm& form, QAction* action, void (TViewerForm::*handler)(),
                        const char* lead_in = nullptr) {
    if (!action) return;
    QObject::connect(action, &QAction::triggered, &form, [&form, handler, lead_in] {
        form.ReportFailures(lead_in, [&] { (form.*handler)(); });
    });
}
