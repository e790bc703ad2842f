// Misc > Execute Batch: ask about the value LUT, choose the job file from the
// remembered folder, mirror and run the execute_batch line, remember the folder.
#pragma once

#include <string>

class Registrator;

namespace shell {

// What the menu action needs of the main window.
class BatchMenuHost {
public:
    virtual ~BatchMenuHost() = default;
    // Asks whether to apply a non-linear value LUT first; false when linear.
    virtual bool AskApplyLutFirst() = 0;
    // The open dialog at folder with the batch filters; "" when cancelled.
    virtual std::string ChooseBatchFile(const std::string& folder, const std::string& filters) = 0;
    virtual void ApplyLutToImage() = 0;
    // Mirrors the line when its category ("image processing") is ticked.
    virtual void MirrorImageProcessing(const std::string& word, const std::string& args) = 0;
    virtual void ExecuteCommand(const std::string& line) = 0;
};

extern const char* const kBatchFileFilters;

// The whole menu action; failures end in an error box, none passes on.
void ExecuteBatchFromMenu(BatchMenuHost& host, Registrator* settings);

}  // namespace shell
