#include "support/program_windows.h"

#include "viewer/program.h"

namespace testing_support {

ProgramWindows::ProgramWindows() {
    CreateWindows();
    WireWindows();
}

ProgramWindows::~ProgramWindows() { DeleteWindows(); }

}  // namespace testing_support
