// Takes the UI decimal separator from the system locale (called at start-up,
// once the application object exists).
#pragma once

class QLocale;

namespace platform {

void InitUiDecimalSeparatorFromSystem();
// A locale's decimal point as the windows use it: '.' where it is no single
// ASCII character, since the numeric controls work on 8-bit characters.
char DecimalSeparatorOf(const QLocale& locale);

}  // namespace platform
