// The 3D mouse's maths: a sensor report becomes one pan3d line. The time
// base is the report interval in sensor periods, so the motion does not
// depend on how often the driver reports.
#pragma once

#include <string>

namespace viewer {

struct SensorReport {
    double x = 0, y = 0, z = 0;  // the translation
    double length = 0;           // its Euclidean length
    double period = 0;           // the sensor's nominal report interval, ms
};

struct Pan3DStep {
    int dx = 0;
    int dy = 0;
    float factor = 1.0f;
};

// Advances last_tick (0 = no report since the last rest) and returns the
// step of the report; false for a report without motion.
bool SensorStep(const SensorReport& report, unsigned now_ms, unsigned& last_tick, Pan3DStep* step);

// The arguments of the pan3d line for a step at the display's zoom: the
// factor is cut so the zoom stays at most 64; false when nothing moves.
bool Pan3DArguments(float zoom, Pan3DStep step, std::string* args);

}  // namespace viewer
