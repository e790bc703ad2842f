// The processing words of the command language (convolve .. resize, but
// sizeinfo): their arguments, checked in order, and the one image operation
// each asks of the processing role. The interpreter has logged the line;
// refusals are std::invalid_argument, raised before the operation runs.
#pragma once

#include <string>

#include "shell/processing_operations.h"

namespace shell {

// Every handler returns true once its operation has run.
bool ConvolveWord(ProcessingOperations& ops, const std::string& args);
bool RunningMeanWord(ProcessingOperations& ops, const std::string& args);
bool RunningMaskMeanWord(ProcessingOperations& ops, const std::string& args);
bool RunningMedianWord(ProcessingOperations& ops, const std::string& args);
bool RunningMaskMedianWord(ProcessingOperations& ops, const std::string& args);
bool PseudoPlastWord(ProcessingOperations& ops, const std::string& args);
bool BesselFftWord(ProcessingOperations& ops, const std::string& args);
bool EnhanceDetailsWord(ProcessingOperations& ops, const std::string& args);
bool ExtractDetailsWord(ProcessingOperations& ops, const std::string& args);
bool IsoadaptiveDetailsWord(ProcessingOperations& ops, const std::string& args);
bool AnisoadaptiveDetailsWord(ProcessingOperations& ops, const std::string& args);
bool SpotRemovalWord(ProcessingOperations& ops, const std::string& args);
bool LosRemovalWord(ProcessingOperations& ops, const std::string& args);
bool ErodeWord(ProcessingOperations& ops, const std::string& args);
bool DilateWord(ProcessingOperations& ops, const std::string& args);
bool Rotate180Word(ProcessingOperations& ops, const std::string& args);
bool Rotate90CWWord(ProcessingOperations& ops, const std::string& args);
bool Rotate90CCWWord(ProcessingOperations& ops, const std::string& args);
bool FlipHorizontalWord(ProcessingOperations& ops, const std::string& args);
bool FlipVerticalWord(ProcessingOperations& ops, const std::string& args);
bool CropWord(ProcessingOperations& ops, const std::string& args);
bool ResizeWord(ProcessingOperations& ops, const std::string& args);

}  // namespace shell
