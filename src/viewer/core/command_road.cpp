/*
 * Sends commands to the interpreter and copies them to a mirror. The Issue functions forward to
 * the mirror first and execute second, so a command that then fails has already been mirrored.
 * MirrorOnly and Forward never execute, while Run and Log bypass the mirror.
 */
#include "viewer/core/command_road.h"

#include <exception>

#include "foundation/exceptions.h"
#include "foundation/messaging_interface.h"

namespace viewer {

bool CommandRoad::Issue(MirrorCategory category, const std::string& word, const std::string& args) {
    MirrorOnly(category, word, args);
    return interpreter_.ExecuteCommand(Line(word, args), nullptr);
}

// Mirroring and execution both happen inside RunReported. The lambda drops Issue's result, so a
// line the interpreter declines is not told apart here.
bool CommandRoad::IssueReported(MirrorCategory category, const std::string& word, const std::string& args,
                                const char* lead_in) {
    return RunReported(lead_in, [&] { Issue(category, word, args); });
}

// Mirroring stays outside the try, so its exceptions reach the caller. False means execution threw
// and the failure was shown; a declined line still gives true.
bool CommandRoad::IssueRunFailureShown(MirrorCategory category, const std::string& word, const std::string& args,
                                       const char* lead_in) {
    MirrorOnly(category, word, args);
    try {
        interpreter_.ExecuteCommand(Line(word, args), nullptr);
    } catch (const std::exception& e) {
        ShowFailure(lead_in, ubrix::FailureText(e));
        return false;
    }
    return true;
}

// Forwards without asking whether a category is ticked.
bool CommandRoad::IssueAlwaysMirrored(const std::string& word, const std::string& args) {
    mirror_.ForwardCommand(word, args);
    return interpreter_.ExecuteCommand(Line(word, args), nullptr);
}

void CommandRoad::MirrorOnly(MirrorCategory category, const std::string& word, const std::string& args) {
    if (mirror_.CategoryTicked(category)) mirror_.ForwardCommand(word, args);
}

void CommandRoad::Forward(const std::string& word, const std::string& args) { mirror_.ForwardCommand(word, args); }

bool CommandRoad::Ticked(MirrorCategory category) const { return mirror_.CategoryTicked(category); }

bool CommandRoad::Run(const std::string& line, std::string* reply) { return interpreter_.ExecuteCommand(line, reply); }

void CommandRoad::Log(const std::string& word, const std::string& args, bool groupable) {
    interpreter_.LogCommand(word, args, groupable);
}

}  // namespace viewer
