/*
 * Passes window commands to the program's command road and returns its result.
 */
#include "viewer/main_window/window_command.h"

#include "viewer/program.h"

bool IssueCommand(MirrorCategory category, const std::string& word, const std::string& args, const char* lead_in) {
    return ProgramRoad().IssueReported(category, word, args, lead_in);
}
