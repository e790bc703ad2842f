/*
 * Returns false even for help, matched in any letter case, so no line counts as carried out here.
 */
#include "shell/sub_interpreter.h"

#include "foundation/text_helpers.h"
#include "shell/command_args.h"

namespace shell {

bool HelpOnlyInterpreter::ExecuteCommand(const std::string& line, std::string* reply) {
    if (reply) reply->clear();
    if (LowerAscii(SplitFirstToken(line, nullptr)) == "help" && reply) *reply = help_;
    return false;
}

}  // namespace shell
