/*
 * Tests how a rectangular frame, given by an origin, the corner opposite and an angle, gets its
 * two remaining corners. Update starts from the diagonal corner: it turns the angle by quarter
 * turns until the diagonal lies between the two edge directions, then projects the diagonal onto
 * them. The two Move methods work the other way, taking the angle from the moved corner and
 * rebuilding the diagonal, so the tests of a complete move run Update first to give the other
 * corner its distance. A coordinate of -2^31 marks a point as unset and stops these derivations.
 */
#include "foundation/roi_frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The floats nearest pi/2 and pi: what the angle becomes when a diagonal runs
// along an axis, because the direction is rounded to float before it is
// compared with the frame's quarter turn.
constexpr float HalfPiF = 1.5707963705062866f;
constexpr float PiF = 3.1415927410125732f;
constexpr float U = -2147483648.0f;

ip::point<float> P(float x, float y) { return {x, y}; }

// Leaves the side and normal corners as RoiFrame initialises them, so a test that needs one must
// call Update or assign it first.
RoiFrame Frame(ip::point<float> origin, ip::point<float> diagonal, float angle) {
    RoiFrame f;
    f.origin = origin;
    f.diagonal_corner = diagonal;
    f.angle = angle;
    return f;
}

void ExpectNear(const ip::point<float>& p, float x, float y, const char* what) {
    // Floats between 16 and 32 are about 1.9e-6 apart, so the tolerance allows some ten rounding
    // steps at the coordinates used here.
    EXPECT_NEAR(p.x, x, 2e-5) << what;
    EXPECT_NEAR(p.y, y, 2e-5) << what;
}

TEST(RoiFramePoints, UnsetIsUndefinedIntInEitherCoordinate) {
    EXPECT_TRUE(IsPointSet(P(0, 0)));
    EXPECT_TRUE(IsPointSet(P(-2147483520.0f, 5)));  // the next float above it
    EXPECT_FALSE(IsPointSet(P(U, 0)));
    EXPECT_FALSE(IsPointSet(P(0, U)));
    ip::point<float> p = P(3, 4);
    UnsetPoint(p);
    EXPECT_EQ(p.x, U);
    EXPECT_EQ(p.y, U);
}

TEST(RoiFramePoints, HypotRoundsTheSumToFloat) {
    EXPECT_EQ(Hypot(3, 4), 5);
    EXPECT_EQ(Hypot(-5, 12), 13);
    // 2e40 does not fit a float, so the length is infinite although the root would.
    EXPECT_TRUE(std::isinf(Hypot(1e20f, 1e20f)));
}

TEST(RoiFrameUpdate, AngleAndSideCorners) {
    struct Case {
        const char* what;
        ip::point<float> origin, diagonal;
        float angle_in, angle_out;
        ip::point<float> side, normal;
    };
    // Expected angles lie between the diagonal's direction and a quarter turn below it. For the
    // diagonal below the edge the direction is atan2(-20, 10) = -1.107, so 0 is too large and one
    // quarter back gives -1.571. Along -y, -1.57079635 is still just above the float direction
    // -1.57079637, so a second quarter leads to -PiF; that rounded value falls just below the
    // range, and the next update adds a quarter again.
    const Case cases[] = {
        {"inside the first quarter", P(10, 10), P(20, 30), 0, 0, P(20, 10), P(10, 30)},
        {"diagonal below the edge", P(10, 10), P(20, -10), 0, -HalfPiF, P(10, -10), P(20, 10)},
        {"diagonal backwards", P(10, 10), P(0, 0), 0, -PiF, P(0, 10), P(10, 0)},
        {"along x", P(10, 10), P(30, 10), 0, 0, P(30, 10), P(10, 10)},
        {"along y", P(10, 10), P(10, 30), 0, HalfPiF, P(10, 30), P(10, 10)},
        {"along -x", P(10, 10), P(0, 10), 0, PiF, P(0, 10), P(10, 10)},
        {"along -y, first update", P(10, 10), P(10, -10), 0, -PiF, P(10, 10), P(10, -10)},
        {"along -y, second update", P(10, 10), P(10, -10), -PiF, -HalfPiF, P(10, -10), P(10, 10)},
        {"along -y, settled", P(10, 10), P(10, -10), -HalfPiF, -HalfPiF, P(10, -10), P(10, 10)},
        {"point frame, angle above", P(5, 5), P(5, 5), 1.0f, float(1.0 - 1.57079635), P(5, 5), P(5, 5)},
        {"point frame, angle far below", P(5, 5), P(5, 5), -2.0f, float(-2.0 + 1.57079635), P(5, 5), P(5, 5)},
        {"point frame, angle inside", P(5, 5), P(5, 5), -0.5f, -0.5f, P(5, 5), P(5, 5)},
        {"four quarters back", P(10, 10), P(20, 30), 6.2831855f, float(double(6.2831855f) - 4 * 1.57079635),
         P(20, 10), P(10, 30)},
    };
    for (const Case& c : cases) {
        RoiFrame f = Frame(c.origin, c.diagonal, c.angle_in);
        f.Update();
        // Compared exactly, because the quarters must be summed in double and rounded once:
        // 6.2831855f less four quarters leaves about 8e-8, which rounding after each step would
        // change.
        EXPECT_EQ(f.angle, c.angle_out) << c.what;
        ExpectNear(f.side_corner, c.side.x, c.side.y, c.what);
        ExpectNear(f.normal_corner, c.normal.x, c.normal.y, c.what);
        // The diagonal is input to Update and must come back bit for bit.
        EXPECT_EQ(f.diagonal_corner.x, c.diagonal.x) << c.what;
        EXPECT_EQ(f.diagonal_corner.y, c.diagonal.y) << c.what;
    }
}

TEST(RoiFrameUpdate, SecondUpdateChangesNothingForSlantedDiagonals) {
    const float angles[] = {0.0f, 0.3f, -2.0f, 5.0f, -11.0f};
    // Seen from the origin (1, 2) none of these runs along an axis, where a second update may
    // still change the angle.
    const ip::point<float> diagonals[] = {P(20, 30), P(-7, 2.5f), P(0.5f, -40), P(-3, -3.25f)};
    for (float a : angles)
        for (const auto& d : diagonals) {
            RoiFrame f = Frame(P(1, 2), d, a);
            f.Update();
            const RoiFrame once = f;
            f.Update();
            EXPECT_EQ(f.angle, once.angle) << a;
            EXPECT_EQ(f.side_corner.x, once.side_corner.x);
            EXPECT_EQ(f.side_corner.y, once.side_corner.y);
            EXPECT_EQ(f.normal_corner.x, once.normal_corner.x);
            EXPECT_EQ(f.normal_corner.y, once.normal_corner.y);
            // The side corners are the projections of the diagonal: a rectangle.
            EXPECT_NEAR(f.side_corner.x + f.normal_corner.x - f.origin.x, d.x, 1e-4);
            EXPECT_NEAR(f.side_corner.y + f.normal_corner.y - f.origin.y, d.y, 1e-4);
        }
}

TEST(RoiFrameUpdate, UnsetCornerUnsetsTheSideCornersAndKeepsTheAngle) {
    const RoiFrame frames[] = {Frame(P(10, 10), P(U, U), 0.7f), Frame(P(U, 10), P(20, 30), 0.7f),
                               Frame(P(10, U), P(20, 30), 0.7f)};
    for (RoiFrame f : frames) {
        // Both corners start as set points, so the checks below fail unless Update itself unsets
        // them.
        f.side_corner = P(1, 1);
        f.normal_corner = P(2, 2);
        f.Update();
        EXPECT_FALSE(IsPointSet(f.side_corner));
        EXPECT_FALSE(IsPointSet(f.normal_corner));
        EXPECT_EQ(f.angle, 0.7f);
    }
}

TEST(RoiFrameMoveSideCorner, TurnsAboutTheOriginKeepingTheOtherEdge) {
    RoiFrame f = Frame(P(0, 0), P(10, 5), 0);
    f.Update();
    // Update put the side corner at (10, 0) and the normal corner at (0, 5). The move turns the
    // side edge to +y, so the normal edge points to -x and its length 5 ends at (-5, 0); the
    // diagonal is side + normal - origin = (-5, 10).
    f.MoveSideCorner(P(0, 10));
    EXPECT_EQ(f.angle, HalfPiF);
    EXPECT_EQ(f.side_corner.x, 0);
    EXPECT_EQ(f.side_corner.y, 10);
    ExpectNear(f.normal_corner, -5, 0, "normal corner keeps its distance 5");
    ExpectNear(f.diagonal_corner, -5, 10, "diagonal");
}

TEST(RoiFrameMoveSideCorner, OntoTheOrigin) {
    RoiFrame f = Frame(P(10, 10), P(20, 30), 0);
    f.Update();
    // A corner on the origin has no direction; it counts as 0, and the side edge has no length, so
    // the diagonal coincides with the normal corner.
    f.MoveSideCorner(P(10, 10));
    EXPECT_EQ(f.angle, 0);
    ExpectNear(f.normal_corner, 10, 30, "normal corner turned to Q at distance 20");
    EXPECT_EQ(f.diagonal_corner.x, f.normal_corner.x);
    EXPECT_EQ(f.diagonal_corner.y, f.normal_corner.y);
}

TEST(RoiFrameMoveSideCorner, UnsetNormalCornerOrOrigin) {
    RoiFrame f = Frame(P(10, 10), P(20, 30), 0);
    UnsetPoint(f.normal_corner);
    // Without a normal corner there is no edge length to keep: the side corner and the angle
    // change, the rest stays.
    f.MoveSideCorner(P(10, 20));
    EXPECT_EQ(f.angle, HalfPiF);
    EXPECT_EQ(f.side_corner.y, 20);
    EXPECT_FALSE(IsPointSet(f.normal_corner));
    EXPECT_EQ(f.diagonal_corner.x, 20);  // stale until the next Update
    EXPECT_EQ(f.diagonal_corner.y, 30);

    RoiFrame g = Frame(P(U, U), P(20, 30), 0.25f);
    g.normal_corner = P(1, 2);
    // With the origin unset no direction can be formed, so the side corner is stored and nothing
    // else changes, even though the normal corner is set.
    g.MoveSideCorner(P(7, 8));
    EXPECT_EQ(g.side_corner.x, 7);
    EXPECT_EQ(g.angle, 0.25f);
    EXPECT_EQ(g.normal_corner.x, 1);
    EXPECT_EQ(g.diagonal_corner.x, 20);
}

TEST(RoiFrameMoveNormalCorner, SetsTheAngleAQuarterBack) {
    RoiFrame f = Frame(P(3, 4), P(11, 9), 0);
    f.Update();  // side corner at distance 8
    ExpectNear(f.side_corner, 11, 4, "before");
    f.MoveNormalCorner(P(3, 9));
    // Not zero: the float direction 1.5707963705 less the quarter turn 1.57079635 leaves 2.05e-8.
    EXPECT_NEAR(f.angle, 2.05e-8, 0.01e-8);
    EXPECT_EQ(f.normal_corner.x, 3);
    EXPECT_EQ(f.normal_corner.y, 9);
    ExpectNear(f.side_corner, 11, 4, "side");
    ExpectNear(f.diagonal_corner, 11, 9, "diagonal");

    // Onto the origin: direction 0, so the angle is minus the quarter turn.
    RoiFrame g = Frame(P(3, 4), P(11, 9), 0);
    g.Update();
    g.MoveNormalCorner(P(3, 4));
    EXPECT_EQ(g.angle, float(-1.57079635));
    ExpectNear(g.side_corner, 3, -4, "side turned to -Q at distance 8");

    RoiFrame h = Frame(P(3, 4), P(11, 9), 0.5f);
    UnsetPoint(h.side_corner);
    // An unset side corner has no distance to keep, so it stays unset and the diagonal is not
    // rebuilt.
    h.MoveNormalCorner(P(3, 9));
    EXPECT_FALSE(IsPointSet(h.side_corner));
    EXPECT_EQ(h.diagonal_corner.x, 11);
}

}  // namespace
