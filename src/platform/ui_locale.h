// The decimal separator of numbers the user types and reads in the windows
// (the user's locale). Files, commands and replies always use '.' instead.
#pragma once

namespace platform {

char UiDecimalSeparator();
void SetUiDecimalSeparator(char separator);

}  // namespace platform
