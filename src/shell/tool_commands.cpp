/*
 * Serves three words by reading their arguments and passing them to the tools role.
 */
#include "shell/tool_commands.h"

#include "platform/c_locale.h"
#include "shell/command_args.h"
#include "shell/tool_operations.h"

namespace shell::tool_words {

bool ExecuteBatch(const CommandCall& call, const CommandRoles& roles) {
    roles.tools->ExecuteBatch(RequireFileName(call.args));
    return true;
}

bool SizeInfo(const CommandCall& call, const CommandRoles& roles) {
    const unsigned long w = roles.tools->ImageWidth(), h = roles.tools->ImageHeight();
    // Multiplied as doubles, so a large image cannot overflow the integer product; 2048 by 1024
    // gives Mem:4.0Mb.
    const double mb = static_cast<double>(w) * static_cast<double>(h) * 2.0 / 1048576.0;
    if (call.reply) *call.reply = ubrix::FormatC("X:%lu, Y:%lu, Mem:%.1fMb", w, h, mb);
    return true;
}

bool ChangeTool(const CommandCall& call, const CommandRoles& roles) {
    // A missing number stays 0, which lies outside 1..8, so ChangeTool throws for it.
    int code = 0;
    ScanFiniteInts(call.args, {&code, 1}, kInvalidArgument);
    roles.tools->ChangeTool(code);
    return true;
}

}  // namespace shell::tool_words
