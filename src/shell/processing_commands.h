// The processing words of the command language (convolve .. resize, but
// sizeinfo): their arguments, checked in order, and the one image operation
// each asks of the processing role (rows: command_table.cpp). The interpreter
// has logged the line; refusals are std::invalid_argument, raised before the
// operation runs.
#pragma once

#include "shell/command_interpreter.h"
#include "shell/processing_operations.h"

namespace shell::processing_words {

// Each drives roles.processing and returns true once its operation has run.
bool Convolve(const CommandCall& call, const CommandRoles& roles);
bool RunningMean(const CommandCall& call, const CommandRoles& roles);
bool RunningMaskMean(const CommandCall& call, const CommandRoles& roles);
bool RunningMedian(const CommandCall& call, const CommandRoles& roles);
bool RunningMaskMedian(const CommandCall& call, const CommandRoles& roles);
bool PseudoPlast(const CommandCall& call, const CommandRoles& roles);
bool BesselFft(const CommandCall& call, const CommandRoles& roles);
bool EnhanceDetails(const CommandCall& call, const CommandRoles& roles);
bool ExtractDetails(const CommandCall& call, const CommandRoles& roles);
bool IsoadaptiveDetails(const CommandCall& call, const CommandRoles& roles);
bool AnisoadaptiveDetails(const CommandCall& call, const CommandRoles& roles);
bool SpotRemoval(const CommandCall& call, const CommandRoles& roles);
bool LosRemoval(const CommandCall& call, const CommandRoles& roles);
bool Erode(const CommandCall& call, const CommandRoles& roles);
bool Dilate(const CommandCall& call, const CommandRoles& roles);
bool Rotate180(const CommandCall& call, const CommandRoles& roles);
bool Rotate90CW(const CommandCall& call, const CommandRoles& roles);
bool Rotate90CCW(const CommandCall& call, const CommandRoles& roles);
bool FlipHorizontal(const CommandCall& call, const CommandRoles& roles);
bool FlipVertical(const CommandCall& call, const CommandRoles& roles);
bool Crop(const CommandCall& call, const CommandRoles& roles);
bool Resize(const CommandCall& call, const CommandRoles& roles);

}  // namespace shell::processing_words
