/*
 * Loads the whole job into memory before the first command runs, then hands the lines to the host
 * one at a time. ExecuteBatch reads the file before it looks at the nesting count, so an
 * unreadable file or a missing magic line is reported first, and a job without commands ends with
 * no count taken and no progress window. The caller owns the count; NestingHold raises it while
 * the loop runs and lowers it after a normal end, an interrupt or an exception. Lines that ran
 * before a failing one are not undone.
 */
#include "shell/batch_runner.h"

#include <limits>
#include <stdexcept>

#include "foundation/exceptions.h"
#include "foundation/program_identity.h"
#include "foundation/regular_file.h"
#include "foundation/progress_interface.h"
#include "foundation/text_helpers.h"
#include "shell/log_console_model.h"

namespace shell {

const char* const kBatchNestingMessage =
    "Nesting of batches is not allowed for the moment.  Contact developer if you think you really need this "
    "feature.";

namespace {

bool IsBlankLine(const std::string& line) {
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A size beyond the unsigned range sticks at its limit; a plain cast would wrap it to a small
// number.
unsigned CountArg(std::size_t n) {
    return n > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max()
                                                    : static_cast<unsigned>(n);
}

// Ends the job's hold on the nesting count on every way out.
class NestingHold {
public:
    explicit NestingHold(int& nesting) : nesting_(nesting) { ++nesting_; }
    ~NestingHold() { --nesting_; }
    NestingHold(const NestingHold&) = delete;
    NestingHold& operator=(const NestingHold&) = delete;

private:
    int& nesting_;
};

}  // namespace

std::vector<std::string> ReadBatchJob(const std::string& name) {
    const ubrix::RegularFile source = ubrix::OpenRegularFile(name);
    ubrix::RegularFileStream file(source);
    std::vector<std::string> lines;
    bool magic = false;
    std::string line;
    // Whole physical lines: a long line is one command, never split into
    // several; one beyond the cap ends the read with the I/O error.
    while (ubrix::ReadTextLine(file, line)) {
        if (!magic) {
            magic = line.find(kBatchMagic) != std::string::npos;
            continue;
        }
        // Only a '#' in the first column marks a comment; one after leading blanks stays in the
        // job as a command.
        if (!line.empty() && line[0] == '#') continue;
        if (IsBlankLine(line)) continue;
        const std::size_t end = line.find_first_of("\r\n");
        if (end != std::string::npos) line.resize(end);
        lines.push_back(line);
    }
    // Tested before the magic flag, so a read that breaks off early is reported as an I/O error
    // and not as a wrong format.
    if (file.bad()) throw ubrix::io_error(ubrix::io_error_message);
    if (!magic) {
        throw ubrix::format_mismatch("The file " + name + " is not a correctly build " + ProductName +
                                     " batch job (magic sequence test failed).");
    }
    return lines;
}

void ExecuteBatch(const std::string& name, BatchHost& host, int& batch_nesting) {
    if (name.empty()) return;
    const std::vector<std::string> lines = ReadBatchJob(name);
    if (lines.empty()) return;
    // Thrown before the hold is taken, so a refused inner job leaves the outer job's count at 1.
    if (batch_nesting >= 1) throw std::runtime_error(kBatchNestingMessage);

    NestingHold hold(batch_nesting);
    const std::unique_ptr<ubrix::ProgressInterface> progress = host.CreateBatchProgress();
    const unsigned n = CountArg(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The report comes before the command, so i is the number of lines already done: 0, 1 and
        // 2 of 3 for three lines. An interrupt ends the job without an exception.
        if (progress && !progress->ReportCount("Executing batch job...", "", CountArg(i), n)) break;
        // lines is this call's own copy: nested calls during the command cannot touch it.
        const std::string& line = lines[i];
        try {
            host.ExecuteCommand(line);
        } catch (const std::exception& e) {
            throw std::runtime_error("\"" + line + "\" caused: " + ubrix::FailureText(e));
        }
        if (SplitFirstToken(line, nullptr) == "help") host.ShowLogConsole();
    }
}

}  // namespace shell
