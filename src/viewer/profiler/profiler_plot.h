// The profiler's plot: painting the curve, axes, markers and edge line on a
// canvas, the plot mouse and the two plot-range fields. The functions are
// members of ProfilerModel (profiler_model.h); their rules live in
// profiler_plot.cpp. The axis rules below are shared with the tests.
#pragma once

#include "viewer/profiler/profiler_model.h"

namespace profiler {

// The step of a tick distance t: the decade of t times 1, 2, 5 or 10 (the
// largest factor not above t / decade); 0 for a t that is not a positive number.
double PlotTickStep(double t);
// The logarithmic axis' step of v: the decade of v times 5, or times 10 when
// v / decade is above 5; 0 for a v that is not a positive number.
double PlotLogStep(double v);

// The FormatFloat pictures of the labels by their step.
const char* PositionLabelFormat(double step);  // spectrum and millimetres
const char* LinearLabelFormat(double step);
const char* LogLabelFormat(double step);

// The texts of the plot.
extern const char* const kPlotValueCaption;  // "gv (grey value)"

}  // namespace profiler
