// The profiler's control handlers: each field, switch and choice becomes a
// profiler command line on the command road, with the switches kept
// consistent with each other and with the marker automation. The handlers are
// members of ProfilerModel (profiler_model.h); their rules live in
// profiler_controls.cpp.
#pragma once

#include "viewer/profiler/profiler_model.h"
