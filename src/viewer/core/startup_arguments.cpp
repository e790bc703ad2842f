/*
 * Turns the program's arguments into calls on a StartupTarget. TakeStartupArguments walks them in
 * order: one that begins with --listen= goes through ListenPort to Listen, another goes to
 * TakeFile, which tries it as a file to load and then as a batch job. What goes wrong is reported
 * through Error.
 */
#include "viewer/core/startup_arguments.h"

#include <exception>

#include "foundation/exceptions.h"
#include "foundation/program_identity.h"
#include "platform/c_locale.h"
#include "shell/quote_file_name.h"

namespace viewer {
namespace {

const char kListen[] = "--listen=";

// Only a format_mismatch from the load leads to the batch attempt; another failure of the load
// goes to the outer handlers. So does a failure of the batch run that is no std::exception.
void TakeFile(const std::string& arg, bool last, StartupTarget& target) {
    const std::string product = ProductName;
    try {
        try {
            target.ExecuteCommand("load " + QuoteFileName(arg));
            return;
        } catch (const ubrix::format_mismatch&) {
        }
        // Neither dataset nor image: perhaps a batch job.
        target.EmptyImage();
        if (last) target.ClearImage();
        try {
            target.ExecuteCommand("execute_batch " + QuoteFileName(arg));
        } catch (const ubrix::format_mismatch&) {
            target.Error("Failed to load/execute provided file:\n\n" + arg + "\n\nsince it does not look like a valid " +
                         product + " dataset, an image\n" + "in one of the supported formats or a correctly build " +
                         product + " batch job.");
        } catch (const std::exception& e) {
            target.Error("Failed to execute\n\n" + arg + "\n\ndue to the following error:\n\n" + ubrix::FailureText(e));
        }
    } catch (const std::exception& e) {
        if (last) target.ClearImage();
        target.Error("Failed to load\n\n" + arg + "\n\ndue to the following error:\n\n" + ubrix::FailureText(e));
    } catch (...) {
        if (last) target.ClearImage();
        target.Error("Failed to load\n\n" + arg + "\n\ndue to some unknown error.");
    }
}

}  // namespace

int ListenPort(const std::string& argument) {
    // sizeof counts the terminating zero, so the prefix compared and skipped is 9 characters long.
    // As an example, --listen=0x1F90 gives 8080.
    if (argument.compare(0, sizeof kListen - 1, kListen) != 0) return -1;
    long long port = -1;
    if (ubrix::ScanC(argument.c_str() + sizeof kListen - 1, "%lli", &port) != 1) return -1;
    // Checked while still 64 bits wide, so the cast cannot alter the value: 4294967376 would
    // otherwise turn into 80.
    if (port < -1 || port > 2147483647LL) return -1;
    return int(port);
}

void TakeStartupArguments(const std::vector<std::string>& args, StartupTarget& target) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty()) break;
        const bool last = i + 1 == args.size();
        if (arg.compare(0, sizeof kListen - 1, kListen) == 0) {
            try {
                // The tests run left to right, so Listen is reached only with a port from 1 to
                // 65535; the -1 of an unreadable number stops at the first.
                const int port = ListenPort(arg);
                // TCP ports end at 65535; a larger number would wrap to another port.
                if (port <= 0 || port > 65535 || !target.Listen(port))
                    target.Error("Wrong port number provided, remotely controlled operation disabled!");
            } catch (const std::exception& e) {
                target.Error(ubrix::FailureText(e));
            } catch (...) {
                target.Error("some unknown error");
            }
            continue;
        }
        TakeFile(arg, last, target);
    }
}

}  // namespace viewer
