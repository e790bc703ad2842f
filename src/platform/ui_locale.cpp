/*
 * Holds one process-wide decimal separator, '.' until the setter replaces it.
 */
#include "platform/ui_locale.h"

namespace platform {
namespace {
char separator = '.';
}

char UiDecimalSeparator() { return separator; }
void SetUiDecimalSeparator(char s) { separator = s; }

}  // namespace platform
