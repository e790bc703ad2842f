// The handlers of the file, image, LUT, calibration and pixel-arithmetic
// words: each parses and checks its arguments and drives the files role.
// Their rows are in command_table.cpp.
#pragma once

#include <string>

#include "shell/command_interpreter.h"
#include "shell/file_operations.h"

namespace shell {

// load: the file, opened once, as a dataset, else as an image; neither
// raises ubrix::format_mismatch naming the file.
void LoadDatasetOrImage(FileOperations& ops, const std::string& name);

namespace file_words {

bool Close(const CommandCall& call, const CommandRoles& roles);
bool Clear(const CommandCall& call, const CommandRoles& roles);
bool Acquire(const CommandCall& call, const CommandRoles& roles);
bool LoadImage(const CommandCall& call, const CommandRoles& roles);
bool LoadMask(const CommandCall& call, const CommandRoles& roles);
bool EnableMask(const CommandCall& call, const CommandRoles& roles);
bool DiscardMask(const CommandCall& call, const CommandRoles& roles);
bool LoadDataset(const CommandCall& call, const CommandRoles& roles);
bool Load(const CommandCall& call, const CommandRoles& roles);
bool SaveImageAs(const CommandCall& call, const CommandRoles& roles);
bool SaveDatasetAs(const CommandCall& call, const CommandRoles& roles);
bool AdjustPixels(const CommandCall& call, const CommandRoles& roles);
bool LoadLut(const CommandCall& call, const CommandRoles& roles);
bool ResetLut(const CommandCall& call, const CommandRoles& roles);
bool ApplyLut(const CommandCall& call, const CommandRoles& roles);
bool SetPixelSize(const CommandCall& call, const CommandRoles& roles);
bool SetBasicSpatialResolution(const CommandCall& call, const CommandRoles& roles);
bool PixelArithmetics(const CommandCall& call, const CommandRoles& roles);

}  // namespace file_words
}  // namespace shell
