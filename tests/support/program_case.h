// A test case in the whole program offscreen: its settings in a fresh folder,
// the program started without arguments (or only made, for a case that
// shows what it needs itself) and every box recorded; the program ended and
// the settings gone after the case. Needs the QApplication.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/program_windows.h"
#include "support/test_support.h"

class VisualNumericEdit;

namespace testing_support {

class ProgramCase : public ::testing::Test, protected WithProgram {
protected:
    // How far the case takes the program before the test: started as
    // without arguments, or made and wired with no window shown.
    enum class Begin { started, made };
    explicit ProgramCase(Begin begin = Begin::started);
    ~ProgramCase() override;

    // The failure text of the line run on the main window, "" when it did not fail.
    std::string ErrorOf(const std::string& line);

    // The log console's newest line ("" while it has none).
    std::string LastLogged() const;
    // Takes text over as a user's entry and leaves the field.
    static void Type(VisualNumericEdit* edit, const char* text);

    TempDir dir;
    RecordingDialogs dialogs;
};

}  // namespace testing_support
