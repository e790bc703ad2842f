/*
 * Passes the system locale's decimal point, reduced to one char, to the UI setting.
 */
#include "platform/qt_ui_locale.h"

#include <QLocale>

#include "platform/ui_locale.h"

namespace platform {

char DecimalSeparatorOf(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    // Testing size first keeps point[0] off an empty string; ',' (44) passes, U+066B (1643) gives
    // '.'.
    return point.size() == 1 && point[0].unicode() > 32 && point[0].unicode() < 127 ? char(point[0].unicode()) : '.';
}

void InitUiDecimalSeparatorFromSystem() { SetUiDecimalSeparator(DecimalSeparatorOf(QLocale::system())); }

}  // namespace platform
