/*
 * Sets up the whole program for a test on a settings file in the case's own folder, and takes it
 * down in reverse order. The helpers run command lines and read back the log or the error text.
 */
#include "support/program_case.h"

#include <QString>
#include <cstdlib>
#include <exception>

#include "controls/visual_numeric_edit.h"
#include "services/registrator.h"
#include "viewer/console/text_console_form.h"

namespace testing_support {

ProgramCase::ProgramCase(Begin begin) {
    // Set before the registrator and the program are made, and removed only after both are gone.
    setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
    CreateAppRegistrator();
    if (begin == Begin::started)
        StartProgram({});
    else
        MakeProgram();
}

ProgramCase::~ProgramCase() {
    EndProgram();
    DeleteAppRegistrator();
    unsetenv("VUMA_SETTINGS_FILE");
}

std::string ProgramCase::LastLogged() const {
    const auto& lines = Windows().console->model.Lines();
    return lines.empty() ? std::string() : lines.back();
}

std::string ProgramCase::ErrorOf(const std::string& line) {
    try {
        Main().ExecuteCommand(line);
    } catch (const std::exception& e) {
        return e.what();
    }
    // Empty means that nothing was thrown.
    return "";
}

void ProgramCase::Type(VisualNumericEdit* edit, const char* text) { edit->EnterText(QString::fromUtf8(text)); }

}  // namespace testing_support
