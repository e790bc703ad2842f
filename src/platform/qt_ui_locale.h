// Takes the UI decimal separator from the system locale (called at start-up).
#pragma once

namespace platform {
void InitUiDecimalSeparatorFromSystem();
}
