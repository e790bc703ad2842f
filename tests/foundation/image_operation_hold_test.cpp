/*
 * Checks a scope guard that forbids image operations on its host while it lives and allows them
 * again at the end. A recording host stands in for the real one.
 */
#include "foundation/image_operation_hold.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Records every call, so both the count of holds and their order show.
struct CountingHost {
    // Net balance: forbidding adds one, allowing takes one away, so 0 means that nothing is held.
    int holds = 0;
    std::string calls;
    void AllowImageOperations(bool allow) {
        holds += allow ? -1 : 1;
        calls += allow ? '+' : '-';
    }
};

using Hold = ubrix::ImageOperationHold<CountingHost>;

TEST(ImageOperationHold, EndsWithItsScopeOnceEvenAfterRelease) {
    CountingHost host;
    {
        Hold hold(host);
        EXPECT_EQ(host.holds, 1);
        hold.Release();
        EXPECT_EQ(host.holds, 0);
        // Neither this second release nor the destructor may call the host again.
        hold.Release();
    }
    EXPECT_EQ(host.calls, "-+");
}

TEST(ImageOperationHold, AFailureInsideTheScopeGivesItBack) {
    CountingHost host;
    EXPECT_THROW(
        {
            Hold hold(host);
            throw std::runtime_error("fails");
        },
        std::runtime_error);
    EXPECT_EQ(host.calls, "-+");
}

TEST(ImageOperationHold, PassingGivesItBackForTheCallAndTakesItAgainAlsoOnFailure) {
    CountingHost host;
    {
        Hold hold(host);
        // Starts at -1 so that a callback that never ran can't pass for 0.
        int holds_inside = -1;
        hold.Passing([&] { holds_inside = host.holds; });
        EXPECT_EQ(holds_inside, 0);
        EXPECT_EQ(host.holds, 1);
        EXPECT_THROW(hold.Passing([] { throw std::runtime_error("fails"); }), std::runtime_error);
        EXPECT_EQ(host.holds, 1);
    }
    // Construction gives "-", each Passing "+-", the destructor the last "+".
    EXPECT_EQ(host.calls, "-+-+-+");
}

}  // namespace
