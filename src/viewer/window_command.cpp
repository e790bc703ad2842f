/*
 * Hands commands and failure texts to whatever ProgramRoad() returns; a command's answer comes
 * back to the caller unchanged.
 */
#include "viewer/window_command.h"

#include "viewer/program.h"

void ShowCommandFailure(const char* lead_in, const char* what) { ProgramRoad().ShowFailure(lead_in, what); }

bool IssueCommand(MirrorCategory category, const std::string& word, const std::string& args, const char* lead_in) {
    return ProgramRoad().IssueReported(category, word, args, lead_in);
}
