/*
 * Holds one process-wide flag, false at start, with plain unsynchronised access from the GUI
 * thread.
 */
#include "platform/application_state.h"

namespace platform {
namespace {
bool terminated_flag = false;  // GUI thread only
}

bool ApplicationTerminated() { return terminated_flag; }
void SetApplicationTerminated(bool terminated) { terminated_flag = terminated; }

}  // namespace platform
