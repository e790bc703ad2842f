// RoiFrame: the geometry of a rectangle turned by any angle, kept as origin,
// diagonal corner, angle and the two side corners, consistent with each other.
#pragma once

#include "foundation/constants.h"
#include "foundation/image.h"

// True when neither coordinate is UndefinedInt (as a float).
bool IsPointSet(const ip::point<float>& p);
void UnsetPoint(ip::point<float>& p);
// sqrt(a*a + b*b) with the sum rounded to float before the root.
float Hypot(float a, float b);

struct RoiFrame {
    // Recomputes the angle (normalised so that the diagonal lies between the
    // two edges) and both side corners from origin, diagonal corner and the old angle.
    void Update();
    // Turns the frame about the origin so that side_corner is p; the other edge keeps its length.
    void MoveSideCorner(const ip::point<float>& p);
    // As MoveSideCorner, for normal_corner.
    void MoveNormalCorner(const ip::point<float>& p);

    ip::point<float> origin{float(UndefinedInt), float(UndefinedInt)};
    ip::point<float> diagonal_corner{float(UndefinedInt), float(UndefinedInt)};
    float angle = 0;  // radians, direction from origin to side_corner
    ip::point<float> side_corner{float(UndefinedInt), float(UndefinedInt)};
    ip::point<float> normal_corner{float(UndefinedInt), float(UndefinedInt)};

    bool operator==(const RoiFrame&) const = default;
};
