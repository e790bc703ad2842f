#include <QLocale>

#include "platform/qt_ui_locale.h"
#include "platform/ui_locale.h"

namespace platform {

void InitUiDecimalSeparatorFromSystem() {
    const QString point = QLocale::system().decimalPoint();
    SetUiDecimalSeparator(point.size() == 1 && point[0].unicode() < 128 ? char(point[0].unicode()) : '.');
}

}  // namespace platform
