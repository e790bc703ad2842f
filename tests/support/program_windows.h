// The program's whole window set for offscreen tests: made and wired as the
// program starts, deleted as it ends, with no arguments taken and no window
// shown. Needs AppRegistrator and the QApplication.
#pragma once

namespace testing_support {

class ProgramWindows {
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;
};

}  // namespace testing_support
