// The group handler of the file, image, LUT, calibration and pixel-arithmetic
// words: parses and checks each word's arguments and calls the viewer.
#pragma once

#include <string>

#include "shell/file_operations.h"

namespace shell {

// word is lower case and was logged by the interpreter; failures pass on.
bool ExecuteFileCommand(FileOperations& ops, const std::string& word, const std::string& args);

// load: the file as a dataset, else as an image; neither raises
// ubrix::format_mismatch naming the file.
void LoadDatasetOrImage(FileOperations& ops, const std::string& name);

}  // namespace shell
