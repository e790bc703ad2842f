// The profiler's plot: painting the curve, axes, markers and edge line on a
// canvas, the plot mouse and the two plot-range fields. The functions are
// members of ProfilerModel (profiler_model.h); their rules live in
// profiler_plot.cpp.
#pragma once

#include "viewer/profiler/profiler_model.h"
