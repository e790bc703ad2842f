/*
 * Keeps a turned rectangle consistent when one of its points changes. Update works from origin and
 * diagonal_corner to the angle and both side corners; the two Move methods go the other way,
 * taking the angle from the moved corner and rebuilding the diagonal. Points still unset end a
 * calculation early, so a frame can be filled in step by step.
 */
#include "foundation/roi_frame.h"

#include <cmath>

namespace {

// The quarter turn the frames have always used: a little larger than pi/2 and
// smaller than the float nearest pi/2. Stored angles depend on it, so it stays.
constexpr double Q = 1.57079635;
// 1 / Q, taking the place of a division by Q.
constexpr long double R = 0.63661976296290734L;

constexpr float unset = float(UndefinedInt);

bool SamePoint(const ip::point<float>& a, const ip::point<float>& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// One coordinate at the unset value is enough for the whole point to count as not set.
bool IsPointSet(const ip::point<float>& p) { return p.x != unset && p.y != unset; }

void UnsetPoint(ip::point<float>& p) {
    p.x = unset;
    p.y = unset;
}

float Hypot(float a, float b) {
    const float sum = static_cast<float>(double(a) * a + double(b) * b);
    return static_cast<float>(std::sqrt(double(sum)));
}

void RoiFrame::Update() {
    // The angle is left alone here, so the next Update with a full diagonal starts from it.
    if (!IsPointSet(origin) || !IsPointSet(diagonal_corner)) {
        UnsetPoint(side_corner);
        UnsetPoint(normal_corner);
        return;
    }
    const double dx = double(diagonal_corner.x) - origin.x;
    const double dy = double(diagonal_corner.y) - origin.y;
    const float D = (dx == 0 && dy == 0) ? 0.0f : static_cast<float>(std::atan2(dy, dx));
    // Shifts angle by whole quarter turns to at most Q below D; otherwise an edge length could
    // come out negative. With D = 0.5 and angle = 1.0 the floor gives -1, and angle becomes about
    // -0.571.
    if (angle > D || double(D) - angle > Q)
        angle = static_cast<float>(angle + Q * std::floor((double(D) - angle) * R));
    const float L = Hypot(static_cast<float>(dy), static_cast<float>(dx));
    // Projects the diagonal onto both edges: origin (0, 0), diagonal (3, 4) and angle 0 give L =
    // 5, w = 3, h = 4.
    const float w = static_cast<float>(L * std::cos(double(D) - angle));
    const float h = static_cast<float>(L * std::cos(double(D) - angle - Q));
    side_corner.x = static_cast<float>(origin.x + w * std::cos(double(angle)));
    side_corner.y = static_cast<float>(origin.y + w * std::sin(double(angle)));
    normal_corner.x = static_cast<float>(origin.x + h * std::cos(angle + Q));
    normal_corner.y = static_cast<float>(origin.y + h * std::sin(angle + Q));
}

void RoiFrame::MoveSideCorner(const ip::point<float>& p) {
    if (!IsPointSet(origin)) {
        side_corner = p;
        return;
    }
    angle = SamePoint(p, origin) ? 0.0f
                                 : static_cast<float>(std::atan2(double(p.y) - origin.y, double(p.x) - origin.x));
    side_corner = p;
    // Without the other corner there is no edge length to keep, so the diagonal stays as it was.
    if (!IsPointSet(normal_corner)) return;
    const float l = Hypot(static_cast<float>(double(normal_corner.x) - origin.x),
                          static_cast<float>(double(normal_corner.y) - origin.y));
    normal_corner.x = static_cast<float>(origin.x + l * std::cos(angle + Q));
    normal_corner.y = static_cast<float>(origin.y + l * std::sin(angle + Q));
    diagonal_corner.x = static_cast<float>(double(normal_corner.x) + side_corner.x - origin.x);
    diagonal_corner.y = static_cast<float>(double(normal_corner.y) + side_corner.y - origin.y);
}

void RoiFrame::MoveNormalCorner(const ip::point<float>& p) {
    if (!IsPointSet(origin)) {
        normal_corner = p;
        return;
    }
    const float direction = SamePoint(p, origin)
                                ? 0.0f
                                : static_cast<float>(std::atan2(double(p.y) - origin.y, double(p.x) - origin.x));
    // The normal edge lies Q ahead of the side edge: p straight along +y from origin gives an
    // angle near 0.
    angle = static_cast<float>(direction - Q);
    normal_corner = p;
    if (!IsPointSet(side_corner)) return;
    const float l = Hypot(static_cast<float>(double(side_corner.x) - origin.x),
                          static_cast<float>(double(side_corner.y) - origin.y));
    side_corner.x = static_cast<float>(origin.x + l * std::cos(double(angle)));
    side_corner.y = static_cast<float>(origin.y + l * std::sin(double(angle)));
    diagonal_corner.x = static_cast<float>(double(normal_corner.x) + side_corner.x - origin.x);
    diagonal_corner.y = static_cast<float>(double(normal_corner.y) + side_corner.y - origin.y);
}
