/*
 * Checks how progress reports reach a caller's sink in two cases: byte counts of 64 bits that must
 * fit the sink's 32-bit arguments, and a wrapper that forwards reports to another sink and
 * remembers a false answer. The tests pass in fake sinks derived from ProgressInterface and then
 * read back what the fakes stored. A fake's answer field is set before the call and becomes the
 * report's return value, which lets a test play the user who stops the work.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/interruption_noting_progress.h"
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
    // Both start at 1, so the first case, which expects 0 and 0, fails if the sink is not called
    // at all.
    unsigned done = 1, total = 1;
    bool answer = true;
};

TEST(ReportBytes64, TotalsBeyondThirtyTwoBitsAreHalvedWithTheCountDone) {
    struct Case {
        std::uint64_t done, total;
        unsigned want_done, want_total;
    };
    // A total of 2^32 - 1 still fits and goes through unchanged. The last row needs 32 halvings:
    // each drops the lowest bit, so both numbers end as 0xFFFFFFFF and finished work still reads
    // as finished.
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
    // The sink's false has to come back as the return value, or the caller would not learn of the
    // stop.
    sink.answer = false;
    EXPECT_FALSE(ubrix::ReportBytes64(&sink, "a", "b", 1, 2));
}

// Records every call it gets and answers each report as told.
class Recorder : public ubrix::ProgressInterface {
public:
    bool ReportBytes(const char* a, const char* b, unsigned d, unsigned t) override { return Note("bytes", a, b, d, t); }
    bool ReportPixels(const char* a, const char* b, unsigned d, unsigned t) override {
        return Note("pixels", a, b, d, t);
    }
    bool ReportPercent(const char* a, const char* b, float d, float t) override {
        return Note("percent", a, b, double(d), double(t));
    }
    bool ReportCount(const char* a, const char* b, unsigned d, unsigned t) override { return Note("count", a, b, d, t); }
    bool ReportUnknown(const char* a, const char* b) override { return Note("unknown", a, b, 0, 0); }
    void Restart() override { calls += "restart;"; }
    std::string calls;
    bool answer = true;

private:
    // Takes doubles so that one helper serves both the unsigned and the float reports; a double
    // holds every 32-bit unsigned exactly. The text drops fractions, so 5 and 6 become "5 of 6".
    bool Note(const char* kind, const char* a, const char* b, double d, double t) {
        calls += std::string(kind) + " " + a + "/" + b + " " + std::to_string(int(d)) + " of " + std::to_string(int(t)) + ";";
        return answer;
    }
};

TEST(InterruptionNotingProgress, PassesEveryCallOnAndKeepsTheFirstStop) {
    Recorder to;
    ubrix::InterruptionNotingProgress noting(&to);
    ASSERT_EQ(noting.Sink(), &noting);
    ubrix::ProgressInterface& sink = *noting.Sink();
    EXPECT_TRUE(sink.ReportBytes("a", "b", 1, 2));
    EXPECT_TRUE(sink.ReportPixels("c", "d", 3, 4));
    sink.Restart();
    EXPECT_TRUE(sink.ReportPercent("e", "f", 5, 6));
    EXPECT_TRUE(sink.ReportCount("g", "h", 7, 8));
    EXPECT_TRUE(sink.ReportUnknown("i", "j"));
    EXPECT_FALSE(noting.Interrupted());
    // One string holds all calls in order, so a report that is lost, doubled or passed on out of
    // turn, Restart included, changes it.
    EXPECT_EQ(to.calls,
              "bytes a/b 1 of 2;pixels c/d 3 of 4;restart;percent e/f 5 of 6;count g/h 7 of 8;unknown i/j 0 of 0;");

    // Any kind of report may be the one answered "stop"; a later "go on" does not undo it.
    for (int kind = 0; kind < 5; ++kind) {
        // Each kind gets a fresh wrapper, because a stop noted for one kind would hide that the
        // next kind is not noted.
        SCOPED_TRACE(kind);
        Recorder target;
        ubrix::InterruptionNotingProgress watch(&target);
        target.answer = false;
        const bool answer = kind == 0   ? watch.ReportBytes("", "", 0, 1)
                            : kind == 1 ? watch.ReportPixels("", "", 0, 1)
                            : kind == 2 ? watch.ReportPercent("", "", 0, 1)
                            : kind == 3 ? watch.ReportCount("", "", 0, 1)
                                        : watch.ReportUnknown("", "");
        EXPECT_FALSE(answer);
        EXPECT_TRUE(watch.Interrupted());
        target.answer = true;
        // The return value follows the target's present answer, while Interrupted() keeps the
        // earlier stop.
        EXPECT_TRUE(watch.ReportPixels("", "", 1, 1));
        EXPECT_TRUE(watch.Interrupted());
    }
}

TEST(InterruptionNotingProgress, WithoutATargetTheCalleeGetsNoSink) {
    ubrix::InterruptionNotingProgress noting(nullptr);
    // With nothing to forward to, the wrapper does not offer itself, so code that is handed Sink()
    // must accept null.
    EXPECT_EQ(noting.Sink(), nullptr);
    EXPECT_FALSE(noting.Interrupted());
}

}  // namespace
