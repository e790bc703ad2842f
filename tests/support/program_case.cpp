#include "support/program_case.h"

#include <QString>
#include <cstdlib>

#include "controls/visual_numeric_edit.h"
#include "services/registrator.h"
#include "viewer/console/text_console_form.h"

namespace testing_support {

ProgramCase::ProgramCase() {
    setenv("VUMA_SETTINGS_FILE", dir.file("settings.ini").c_str(), 1);
    CreateAppRegistrator();
    StartProgram({});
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

void ProgramCase::Type(VisualNumericEdit* edit, const char* text) { edit->EnterText(QString::fromUtf8(text)); }

}  // namespace testing_support
