// The manager's source-selection dialog (MSG_USERSELECT): the sources in a
// list with the current default preselected.
#pragma once

#include <string>
#include <vector>

namespace twain_stand_in {

// The index chosen, or -1 when the user cancelled (or no GUI is running).
int RunSelectDialog(const std::vector<std::string>& names, int preselected);

}  // namespace twain_stand_in
