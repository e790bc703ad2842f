/*
 * Puts one event filter on the application object; a call refused for a missing application or
 * filter can be repeated later.
 */
#include "platform/app_message_hook.h"

#include <QCoreApplication>

namespace platform {

bool InstallApplicationMessageHook(QObject* filter) {
    static bool installed = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (installed || !app || !filter) return false;
    app->installEventFilter(filter);
    installed = true;
    return true;
}

}  // namespace platform
