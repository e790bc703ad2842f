#include "viewer/profiler/profiler_controls.h"

namespace profiler {

void ProfilerModel::OnChangeOfStartEndGUI() {}
void ProfilerModel::OnChangeOfWidthGUI() {}
void ProfilerModel::OnChangeOfProfileSmoothing() {}
void ProfilerModel::OnSubTrendCheckBoxClick() {}
void ProfilerModel::OnDerivativeCheckBoxClick() {}
void ProfilerModel::OnIntegrationCheckBoxClick() {}
void ProfilerModel::OnFTCheckBoxClick() {}
void ProfilerModel::OnLogYCheckBoxClick() {}
void ProfilerModel::OnOsdCheckBoxClick() {}
void ProfilerModel::OnAutomationComboBoxChange() {}
void ProfilerModel::OnRepresentationComboBoxChange() {}
void ProfilerModel::OnButtonMemClick() {}
void ProfilerModel::OnRecallAndApplyGeometryButtonClick() {}
void ProfilerModel::OnCalibrateButtonClick() {}

}  // namespace profiler
