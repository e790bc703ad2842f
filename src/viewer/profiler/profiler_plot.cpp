#include "viewer/profiler/profiler_plot.h"

#include "platform/canvas.h"

namespace profiler {

void ProfilerModel::PaintPlot(platform::Canvas&, int, int) { x_step = -1; }
void ProfilerModel::OnProfilePlotPaintBoxMouseDown(PlotButton, bool, int, int) {}
void ProfilerModel::OnProfilePlotPaintBoxMouseMove(bool, int, int) {}
void ProfilerModel::OnProfilePlotPaintBoxMouseUp() { drag_mode = 0; }
void ProfilerModel::OnProfilePlotPaintBoxMouseLeave() {
    cursor = -1;
    UpdateReadouts();
}
void ProfilerModel::OnPlotRangeManualChange() {}
void ProfilerModel::OnPlotRangeDblClick(ProfilerEdit) {}

}  // namespace profiler
