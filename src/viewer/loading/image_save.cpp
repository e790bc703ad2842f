/*
 * Runs a save through its host: the guard first, then the absolute name, the write, and the record
 * for value-keeping formats only.
 */
#include "viewer/loading/image_save.h"

#include "foundation/exceptions.h"
#include "foundation/image_guard.h"
#include "foundation/image_operation_hold.h"
#include "shell/file_command_args.h"

bool SaveKeepsAllValues(int format_code) {
    return format_code == 1 || format_code == 2 || format_code == 3 || format_code == 5 || format_code == 7;
}

void SaveImageThrough(ImageSaveHost& host, const std::string& given_name, int format_code) {
    ubrix::RequireImageOperations(host.ImageOperationsAllowed());
    const std::string name = file_commands::AbsoluteFileName(given_name);
    {
        // The block ends the hold before recording; a throwing WriteImage skips the record.
        const ubrix::ImageOperationHold<ImageSaveHost> hold(host);
        host.WriteImage(name, format_code);
    }
    if (SaveKeepsAllValues(format_code)) host.RecordSavedImage(name);
}
