#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/progress_interface.h"

namespace {

class LastBytes : public ubrix::ProgressInterface {
public:
    bool ReportBytes(const char*, const char*, unsigned d, unsigned t) override {
        done = d;
        total = t;
        return answer;
    }
    bool ReportPixels(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPercent(const char*, const char*, float, float) override { return true; }
    bool ReportCount(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportUnknown(const char*, const char*) override { return true; }
    unsigned done = 1, total = 1;
    bool answer = true;
};

TEST(ReportBytes64, TotalsBeyondThirtyTwoBitsAreHalvedWithTheCountDone) {
    struct Case {
        std::uint64_t done, total;
        unsigned want_done, want_total;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {5, 10, 5, 10},
        {0xFFFFFFFFull, 0xFFFFFFFFull, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {1ull << 31, 1ull << 32, 1u << 30, 1u << 31},  // one past the limit: halved once
        {3ull << 40, 1ull << 42, 3u << 29, 1u << 31},  // 4 TiB: eleven halvings, the same 3/4
        {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    LastBytes sink;
    for (const Case& c : cases) {
        EXPECT_TRUE(ubrix::ReportBytes64(&sink, "a", "b", c.done, c.total));
        EXPECT_EQ(sink.done, c.want_done) << c.total;
        EXPECT_EQ(sink.total, c.want_total) << c.total;
    }
    sink.answer = false;
    EXPECT_FALSE(ubrix::ReportBytes64(&sink, "a", "b", 1, 2));
}

}  // namespace
