// A test case in the whole program offscreen: its settings in a fresh folder,
// the program started without arguments and every box recorded; the program
// ended and the settings gone after the case. Needs the QApplication.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/program_windows.h"
#include "support/test_support.h"

class VisualNumericEdit;

namespace testing_support {

class ProgramCase : public ::testing::Test, protected WithProgram {
protected:
    ProgramCase();
    ~ProgramCase() override;

    // The log console's newest line ("" while it has none).
    std::string LastLogged() const;
    // Takes text over as a user's entry and leaves the field.
    static void Type(VisualNumericEdit* edit, const char* text);

    TempDir dir;
    RecordingDialogs dialogs;
};

}  // namespace testing_support
