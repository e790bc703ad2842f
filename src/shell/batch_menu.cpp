/*
 * Runs a chosen batch job file as a command of the host. Both questions come before any change, so
 * cancelling the file dialog leaves the image untouched even when the LUT was accepted.
 */
#include "shell/batch_menu.h"

#include <exception>

#include "foundation/exceptions.h"
#include "foundation/messaging_interface.h"
#include "foundation/text_helpers.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "shell/quote_file_name.h"

namespace shell {

const char* const kBatchFileFilters = "Vuma! Batch Jobs (*.vmb;*.txt)|*.vmb;*.txt|All files (*.*)|*.*";

namespace {

const char* const kBatchJobsDirKey = "batch_jobs_dir";

}  // namespace

void ExecuteBatchFromMenu(BatchMenuHost& host, Registrator* settings) {
    try {
        const bool apply_lut = host.AskApplyLutFirst();
        std::string folder;
        // A failed fetch leaves the folder empty, and the dialog is then opened with "".
        if (settings) settings->FetchString(kBatchJobsDirKey, &folder);
        const std::string file = host.ChooseBatchFile(folder, kBatchFileFilters);
        if (file.empty()) return;
        if (apply_lut) host.ApplyLutToImage();
        // One quoted form serves both the mirrored line and the executed one, so they agree.
        const std::string quoted = QuoteFileName(file);
        host.MirrorImageProcessing("execute_batch", quoted);
        host.ExecuteCommand("execute_batch " + quoted);
        // Reached only if the command did not throw; otherwise the previously remembered folder
        // stays.
        if (settings) settings->StoreString(kBatchJobsDirKey, FolderOf(file));
    } catch (const std::exception& e) {
        const std::string text =
            std::string("Failed to execute the batch job due to the following error:\n\n") + ubrix::FailureText(e);
        AppMessaging->Error(text.c_str());
    } catch (...) {
        AppMessaging->Error("Failed to execute the batch job due to some unknown error.");
    }
}

}  // namespace shell
