// Batch jobs: a text file of command lines after the magic line, run one by
// one through the interpreter under a progress sink that can interrupt them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ubrix {
class ProgressInterface;
}

namespace shell {

extern const char* const kBatchNestingMessage;

// The command lines of a batch job file: everything up to and including the
// first line holding the magic text is skipped, then comment lines ('#' first)
// and blank lines; each other line is kept whole, cut at its first CR or LF.
// Throws ubrix::io_error when the file cannot be read, is no regular file or
// holds a line longer than ubrix::kMaxTextLineLength, ubrix::format_mismatch
// when it has no magic line.
std::vector<std::string> ReadBatchJob(const std::string& name);

// What a running job needs of the main window.
class BatchHost {
public:
    virtual ~BatchHost() = default;
    // One line through the interpreter, without a reply.
    virtual void ExecuteCommand(const std::string& line) = 0;
    // The job's progress window; its reports run pending events.
    virtual std::unique_ptr<ubrix::ProgressInterface> CreateBatchProgress() = 0;
    virtual void ShowLogConsole() = 0;
};

// Runs the job in the file name (nothing for an empty name). batch_nesting
// counts running jobs; a job refuses to start inside another. A line that
// fails with message m ends the job with std::runtime_error "\"line\" caused: m".
void ExecuteBatch(const std::string& name, BatchHost& host, int& batch_nesting);

}  // namespace shell
