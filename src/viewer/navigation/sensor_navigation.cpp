/*
 * Turns one sensor report into pan and zoom amounts scaled by the time since the last report, then
 * into the text of the command. SensorStep runs first; its caller keeps last_tick between reports.
 */
#include "viewer/navigation/sensor_navigation.h"

#include <cmath>

#include "foundation/numeric_convert.h"
#include "platform/c_locale.h"

namespace viewer {

bool SensorStep(const SensorReport& report, unsigned now_ms, unsigned& last_tick, Pan3DStep* step) {
    if (report.length == 0.0) {
        last_tick = 0;
        return false;
    }
    float t = 1.0f;
    if (last_tick != 0) {
        // A period of 0 or less counts as one; a long pause counts as at most 10 periods.
        const double period = report.period > 0 ? report.period : 1.0;
        // Unsigned subtraction stays right across the counter's wrap.
        const double elapsed = double(unsigned(now_ms - last_tick)) / period;
        t = float(elapsed > 10.0 ? 10.0 : elapsed);
    }
    last_tick = now_ms;
    float factor = std::exp(float(report.z * t * 0.001));
    // Close to 1 the factor becomes exactly 1, so z * t = 9 (1.009) does not zoom and
    // Pan3DArguments can drop a step that also has no pan.
    if (factor >= 0.99f && factor <= 1.01f) factor = 1.0f;
    step->factor = factor;
    step->dy = ubrix::SaturateCast<int>(report.y * t);
    step->dx = ubrix::SaturateCast<int>(-report.x * t);
    return true;
}

bool Pan3DArguments(float zoom, Pan3DStep step, std::string* args) {
    if (zoom * step.factor >= 64.0f) step.factor = 64.0f / zoom;
    if (step.dx == 0 && step.dy == 0 && step.factor == 1.0f) return false;
    *args = ubrix::FormatC("%i %i %f", step.dx, step.dy, double(step.factor));
    return true;
}

}  // namespace viewer
