// Pixel arithmetic against the rule written out literally (double
// arithmetic rounded to float, floor, half up, clamp): the worked examples,
// whole images for every operation and kind on one and on eight threads, the
// random field replayed from the generator's state, interruption, the
// refusals of numbers that are not finite and of results that would overflow,
// and the operand read from a file.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "float_tiff_file.h"
#include "pixel_arithmetic/pixel_arithmetic.h"
#include "processing/noise.h"
#include "processing/random15.h"
#include "processing/row_parallel.h"
#include "support/deviate_replay.h"
#include "support/test_support.h"

using namespace pixel_arithmetic;

namespace {

using Image = ip::RasterImage<unsigned short>;
using FloatImage = ip::RasterImage<float>;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The rule as written: nullopt where r or V would not be a finite float.
std::optional<std::uint16_t> Reference(int op, float p, float v, float scale, float offset) {
    const double P = p, W = v;
    double r = 0;
    switch (op) {
        case 0: r = W; break;
        case 1: r = P + W; break;
        case 2: r = P - W; break;
        case 3: r = P * W; break;
        case 4: r = W == 0 ? (P != 0 ? 65535 : 0) : P / W; break;
        case 5: r = W >= P ? P : W; break;
        case 6: r = P >= W ? P : W; break;
        case 7: r = P > W ? P - W : W - P; break;
        default: ADD_FAILURE() << "op " << op; return std::nullopt;
    }
    // Below 2^128 - 2^103 a double rounds to a finite float.
    const double limit = 0x1.ffffffp+127;
    if (!(std::fabs(r) < limit)) return std::nullopt;
    const float rf = float(r);
    const double V = double(rf) * double(scale) + double(offset);
    if (!(std::fabs(V) < limit)) return std::nullopt;
    const float Vf = float(V);
    const float F = float(std::floor(double(Vf)));
    double stored = double(Vf) - double(F) >= 0.5 ? double(F) + 1 : double(F);
    if (stored < 0) stored = 0;
    if (stored > 65535) stored = 65535;
    return std::uint16_t(stored);
}

Image Pixels(std::uint32_t w, std::uint32_t h, const std::vector<std::uint16_t>& values) {
    Image image;
    image.resize(w, h);
    for (std::uint32_t i = 0; i < w * h; ++i) image.data[i] = values[i % values.size()];
    return image;
}

Image RandomImage(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Image image;
    image.resize(w, h);
    // The ends of the range often, so that clamping shows.
    for (std::uint16_t& p : image.data) {
        const unsigned pick = gen() % 8;
        p = pick == 0 ? 0 : pick == 1 ? 65535 : std::uint16_t(gen());
    }
    return image;
}

// Operand values of every sort a float file may hold that keep the results finite.
FloatImage RandomOperand(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> wide(-70000.0f, 140000.0f);
    FloatImage operand;
    operand.resize(w, h);
    for (float& v : operand.data) {
        switch (gen() % 6) {
            case 0: v = float(int(gen() % 65536)); break;  // a pixel value, equal ones included
            case 1: v = gen() % 2 ? 0.0f : -0.0f; break;
            case 2: v = float(int(gen() % 7)) * 0.5f - 1.0f; break;  // halves
            default: v = wide(gen); break;
        }
    }
    return operand;
}

// Counts the reports and answers false at the chosen one (from 1; 0 never).
class Sink : public ubrix::ProgressInterface {
public:
    explicit Sink(int stop_at = 0) : stop_at_(stop_at) {}
    bool ReportBytes(const char*, const char*, unsigned, unsigned) override { return Next(); }
    bool ReportPixels(const char* line1, const char* line2, unsigned done, unsigned total) override {
        pixel_reports.push_back({line1, line2, done, total});
        return Next();
    }
    bool ReportPercent(const char*, const char*, float, float) override { return Next(); }
    bool ReportCount(const char*, const char*, unsigned, unsigned) override { return Next(); }
    bool ReportUnknown(const char*, const char*) override { return Next(); }

    struct PixelReport {
        std::string line1, line2;
        unsigned done, total;
    };
    std::vector<PixelReport> pixel_reports;
    int reports = 0;

private:
    bool Next() { return ++reports != stop_at_; }
    int stop_at_;
};

struct Threads {
    explicit Threads(unsigned n) { processing_detail::SetProcessingThreads(n); }
    ~Threads() { processing_detail::SetProcessingThreads(0); }
};

void ExpectRule(const Image& before, const Image& after, int op, const std::vector<float>& v, float scale,
                float offset) {
    ASSERT_EQ(before.data.size(), after.data.size());
    int shown = 0;
    for (std::uint32_t i = 0; i < before.data.size(); ++i) {
        const std::optional<std::uint16_t> want = Reference(op, before.data[i], v[i % v.size()], scale, offset);
        ASSERT_TRUE(want.has_value()) << "the case overflows at " << i;
        if (after.data[i] != *want && shown++ < 5)
            ADD_FAILURE() << "op " << op << " pixel " << i << ": p " << before.data[i] << " v " << v[i % v.size()]
                          << " gives " << after.data[i] << ", the rule " << *want;
    }
}

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// ---- the rule ----

TEST(PixelRule, WorkedExamples) {
    struct Case {
        int op;
        float v, scale, offset;
        std::uint16_t p, expected;
    };
    const Case cases[] = {
        {1, 100, 1, 0, 65500, 65535}, {1, 100, 1, 0, 0, 100},       {1, 100, 1, 0, 1000, 1100},
        {2, 70000, 1, 0, 65535, 0},   {2, 70000, 1, 0, 0, 0},       {0, 1000, 2, 5, 17, 2005},
        {1, 10, 2, 0, 5, 30},         {3, 1.5f, 2, 5, 100, 305},
        // divide by 0: 65535 for a pixel other than 0, before the normalisation
        {4, 0, 1, 0, 7, 65535},       {4, 0, 1, 0, 0, 0},           {4, 0, 0.5f, 0, 7, 32768},
        {4, -0.0f, 1, 0, 9, 65535},   {4, -0.0f, 1, 0, 0, 0},       {4, 4, 1, 0, 10, 3},  // 2.5 up
        // rounding half up, then the clamp
        {0, 2.5f, 1, 0, 0, 3},        {0, -0.5f, 1, 0, 0, 0},       {0, -0.6f, 1, 0, 0, 0},
        {0, 2.4999998f, 1, 0, 0, 2},  {0, 0.49999997f, 1, 0, 9, 0}, {0, 65535.5f, 1, 0, 0, 65535},
        {0, 1, -1, 0.5f, 4, 0},       {0, 1, 1, -1.5f, 4, 0},
        // V is rounded to float before the rounding: (1 + 2^-12)(1 - 2^-12) + 1.5
        // is 2.5 - 2^-24 in double and 2.5 as a float
        {0, 1.000244140625f, 0.999755859375f, 1.5f, 0, 3},
        // min, max and difference against an equal scalar
        {5, 1234, 1, 0, 1234, 1234},  {6, 1234, 1, 0, 1234, 1234},  {7, 1234, 1, 0, 1234, 0},
        {5, 10, 1, 0, 20, 10},        {6, 10, 1, 0, 20, 20},        {7, 30, 1, 0, 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " v " << c.v << " scale " << c.scale << " offset "
                                        << c.offset << " p " << c.p);
        EXPECT_EQ(Reference(c.op, c.p, c.v, c.scale, c.offset), c.expected) << "the reference";
        Image image = Pixels(1, 1, {c.p});
        CombineWithScalar(&image, c.op, c.v, c.scale, c.offset, nullptr);
        EXPECT_EQ(image.data[0], c.expected);
        FloatImage operand;
        operand.resize(1, 1);
        operand.data[0] = c.v;
        image = Pixels(1, 1, {c.p});
        CombineWithImage(&image, operand, c.op, c.scale, c.offset, nullptr);
        EXPECT_EQ(image.data[0], c.expected) << "as an image operand";
    }
}

// ---- whole images ----

TEST(PixelArithmetic, ScalarTableFollowsTheRuleForEveryOperation) {
    const Image source = RandomImage(61, 47, 1);
    for (int op = 0; op < 8; ++op) {
        for (const float v : {0.0f, -0.0f, 1.0f, 2.5f, -3.25f, 1234.0f, 65535.0f, 1e-3f, -1e6f, 3e34f}) {
            for (const auto& [scale, offset] : {std::pair{1.0f, 0.0f}, {0.5f, 0.25f}, {-1.5f, 40000.0f}}) {
                if (op == 3 && v == 3e34f) continue;  // overflows, see below
                SCOPED_TRACE(testing::Message() << "op " << op << " v " << v << " scale " << scale);
                Image image = source;
                CombineWithScalar(&image, op, v, scale, offset, nullptr);
                ExpectRule(source, image, op, {v}, scale, offset);
            }
        }
    }
}

TEST(PixelArithmetic, RowsComputedAheadOnThreadsFollowTheRuleAtChunkAndRingEdges) {
    struct Size {
        std::uint32_t w, h;
    };
    // Rows are computed ahead in chunks of 2^16 / width rows (at least one)
    // into a ring of 2^21 pixels: two chunks, the last one short; 34 chunks
    // of 59 rows through a ring of 32; a row a chunk, wider than a chunk.
    for (const Size s : {Size{300, 250}, Size{1100, 2000}, Size{65536, 5}, Size{70001, 3}}) {
        const Image source = RandomImage(s.w, s.h, s.h);
        for (const unsigned threads : {1u, 8u}) {
            SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", " << threads << " threads");
            Threads use(threads);
            Image image = source;
            Sink sink;
            CombineWithScalar(&image, 1, 1234.5f, 0.75f, 3.0f, &sink);
            ExpectRule(source, image, 1, {1234.5f}, 0.75f, 3.0f);
            ASSERT_EQ(sink.pixel_reports.size(), s.h);
            for (std::uint32_t y = 0; y < s.h; ++y) ASSERT_EQ(sink.pixel_reports[y].done, (y + 1) * s.w) << y;
        }
    }
}

TEST(PixelArithmetic, ImageOperandFollowsTheRuleOnOneAndOnEightThreads) {
    struct Size {
        std::uint32_t w, h;
    };
    // Small; threaded in two chunks of rows; threaded in 34 chunks through a ring of 32.
    for (const Size s : {Size{37, 23}, Size{300, 250}, Size{1100, 2000}}) {
        const Image source = RandomImage(s.w, s.h, s.w);
        const FloatImage operand = RandomOperand(s.w, s.h, s.h);
        const std::vector<float> v(operand.data.begin(), operand.data.end());
        for (const unsigned threads : {1u, 8u}) {
            Threads use(threads);
            for (int op = 0; op < 8; ++op) {
                if (s.w == 1100 && op % 3 != 0) continue;  // the chunks need not be seen for every operation
                SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", " << threads << " threads, op " << op);
                Image image = source;
                CombineWithImage(&image, operand, op, 0.75f, 3.5f, nullptr);
                ExpectRule(source, image, op, v, 0.75f, 3.5f);
            }
        }
    }
}

TEST(PixelArithmetic, ResultsTheOperandRangeCannotVouchForAreCheckedOneByOne) {
    // A denormal divisor only where the pixel is 0 (the quotient is 0), and a
    // huge factor only where it is 0 too: every result finite, though the
    // operand's range alone would allow an overflow.
    Image source = Pixels(4, 2, {0, 5, 0, 65535, 0, 1, 2, 3});
    FloatImage operand;
    operand.resize(4, 2);
    const float values[] = {1e-42f, 3, 3e38f, 1, -1e-40f, 0.5f, -2, 1e-3f};
    for (int i = 0; i < 8; ++i) operand.data[i] = values[i];
    const std::vector<float> v(std::begin(values), std::end(values));
    for (const int op : {3, 4}) {
        Image image = source;
        CombineWithImage(&image, operand, op, 1, 0, nullptr);
        ExpectRule(source, image, op, v, 1, 0);
    }
}

TEST(PixelArithmetic, RandomFieldDrawsOneDeviatePerPixelInRasterOrder) {
    const Image source = RandomImage(29, 17, 3);
    for (int op = 0; op < 8; ++op) {
        for (const float sigma : {0.0f, 1.0f, 250.5f, 1000.0f}) {
            SCOPED_TRACE(testing::Message() << "op " << op << " sigma " << sigma);
            SetRandom15State(1234u + op);
            Image image = source;
            CombineWithRandom(&image, op, sigma, 1.25f, -7.0f, nullptr);
            testing_support::DeviateReplay replay(1234u + op);
            std::vector<float> v(source.data.size());
            for (float& d : v) d = float(replay.Deviate() * sigma);
            EXPECT_EQ(Random15State(), replay.state()) << "one deviate a pixel, also for sigma 0";
            ExpectRule(source, image, op, v, 1.25f, -7.0f);
        }
    }
}

// The deviate stays in double until it is multiplied by sigma: from the
// draws 11867 and 13147, 4973 + 1000 x -1.6905001892 is 3282.4998 and stores
// 3282, where a float deviate (-1.69050014) would give 3282.5 and 3283.
TEST(PixelArithmetic, RandomFieldRoundsOnlyTheProductWithSigma) {
    const std::uint32_t state = testing_support::DeviateReplay::StateBefore(11867, 13147);
    testing_support::DeviateReplay replay(state);
    const double d = replay.Deviate();
    EXPECT_NEAR(d, -1.6905001892, 1e-9);
    EXPECT_EQ(Reference(1, 4973, float(d * 1000.0), 1, 0), 3282);
    EXPECT_EQ(Reference(1, 4973, float(double(float(d)) * 1000.0), 1, 0), 3283);  // the fault this pins
    Image image = Pixels(1, 1, {4973});
    SetRandom15State(state);
    CombineWithRandom(&image, 1, 1000.0f, 1.0f, 0.0f, nullptr);
    EXPECT_EQ(image.data[0], 3282);
    EXPECT_EQ(Random15State(), replay.state());
}

// The random field of a fresh start on a flat image follows the deviate's
// rule everywhere. With the square sum rounded square by square, 17 of its
// pixels were one grey value off, the one at (229, 76) 32666 for 32665.
TEST(PixelArithmetic, RandomFieldOfAFreshStartFollowsTheDeviateRule) {
    const std::uint32_t w = 1000, h = 1000;
    Image image = Pixels(w, h, {32768});
    SetRandom15State(1);
    CombineWithRandom(&image, 1, 1000.0f, 1.0f, 0.0f, nullptr);
    testing_support::DeviateReplay replay(1);
    std::size_t differing = 0;
    for (std::uint32_t i = 0; i < w * h; ++i) {
        const std::optional<std::uint16_t> want = Reference(1, 32768, float(replay.Deviate() * 1000.0), 1, 0);
        ASSERT_TRUE(want.has_value());
        differing += image.data[i] != *want;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(image.at(229, 76), 32665);
    EXPECT_EQ(Random15State(), replay.state());
}

// ---- progress and interruption ----

TEST(PixelArithmetic, ReportsEveryRowAndStopsAfterTheInterruptedOne) {
    struct Kind {
        const char* name;
        std::function<void(Image*, Sink*)> run;
    };
    const std::uint32_t w = 1100, h = 2000;  // 34 chunks of rows on threads
    FloatImage operand;
    operand.resize(w, h);
    operand.data.fill(1000.0f);
    const Kind kinds[] = {
        {"scalar", [](Image* image, Sink* sink) { CombineWithScalar(image, 1, 1000, 1, 0, sink); }},
        {"image", [&](Image* image, Sink* sink) { CombineWithImage(image, operand, 1, 1, 0, sink); }},
        {"random", [](Image* image, Sink* sink) { CombineWithRandom(image, 1, 0, 1, 1000, sink); }},
    };
    for (const Kind& kind : kinds) {
        for (const unsigned threads : {1u, 8u}) {
            // Chunks of 59 rows in a ring of 32: within the first, at its end,
            // the next one's first, the last row before the ring wraps, the
            // first after, the last row.
            for (const std::uint32_t y : {0u, 58u, 59u, 1887u, 1888u, h - 1}) {
                SCOPED_TRACE(testing::Message() << kind.name << ", " << threads << " threads, row " << y);
                Threads use(threads);
                // Each row its own values, so a row given back from the wrong
                // place shows.
                Image image = Pixels(w, h, {7});
                for (std::uint32_t row = 0; row < h; ++row)
                    for (std::uint32_t x = 0; x < w; x += w - 1)
                        image.data[std::size_t(row) * w + x] = std::uint16_t(7 + (row * 13 + x) % 5000);
                const Image before = image;
                Sink sink(int(y) + 1);
                kind.run(&image, &sink);
                ASSERT_EQ(sink.pixel_reports.size(), y + 1);
                const Sink::PixelReport& last = sink.pixel_reports.back();
                EXPECT_EQ(last.line1, "Calculating...");
                EXPECT_EQ(last.line2, "");
                EXPECT_EQ(last.done, (y + 1) * w);
                EXPECT_EQ(last.total, w * h);
                for (std::uint32_t row = 0; row < h; ++row) {
                    for (const std::size_t i : {std::size_t(row) * w, std::size_t(row) * w + w / 2,
                                                std::size_t(row) * w + w - 1}) {
                        const std::uint16_t want = std::uint16_t(before.data[i] + (row <= y ? 1000 : 0));
                        ASSERT_EQ(image.data[i], want) << "row " << row;
                    }
                }
            }
        }
    }
}

// ---- refusals ----

TEST(PixelArithmetic, NumbersThatAreNotFiniteAndFieldsThatCouldOverflowAreRefused) {
    struct Case {
        int op, kind;
        float value, scale, offset;
        const char* error;  // "" accepted
    };
    const char* operand = "The second operand is not a finite number.";
    const char* normalization = "The normalization is not a finite number.";
    const char* overflow = "floating point overflow";
    const Case cases[] = {
        {1, 0, kNan, 1, 0, operand},          {1, 0, -kInf, 1, 0, operand},
        {1, 2, kNan, 1, 0, operand},          {1, 2, kInf, 1, 0, operand},
        {1, 1, kNan, 1, 0, ""},  // the image kind has no scalar
        {1, 0, 1, kInf, 0, normalization},    {1, 1, 0, 1, kNan, normalization},
        {-1, 0, 1, kNan, 0, normalization},   {1, 0, 1e38f, 1e38f, 0, ""},  // the table decides later
        // the random field: |d| <= 5.81, the smallest |d| other than 0 4.7e-7
        {1, 2, 5e37f, 1, 0, ""},              {0, 2, 1e38f, 1, 0, overflow},
        {3, 2, 5e32f, 1, 0, ""},              {3, 2, 1e34f, 1, 0, overflow},
        {4, 2, 1, 1, 0, ""},                  {4, 2, 1e-27f, 1, 0, ""},
        {4, 2, 1e-29f, 1, 0, overflow},       {4, 2, 1e-40f, 1, 0, overflow},
        {4, 2, 1, 1e26f, 0, ""},              {4, 2, 1, 1e28f, 0, overflow},
        {0, 2, 1, 1e38f, 0, overflow},        {0, 2, 1, 1e37f, 0, ""},
        {5, 2, 1e37f, 1, 3e38f, overflow},    {-1, 2, 1e38f, 1, 0, ""},  // no results to overflow
        {1, 3, 1, 1, 0, "Unknown/missing type of the second operand."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " kind " << c.kind << " value " << c.value << " scale "
                                        << c.scale << " offset " << c.offset);
        EXPECT_EQ(ErrorOf([&] { CheckNumbers(c.op, c.kind, c.value, c.scale, c.offset); }), c.error);
        if (*c.error == 0 && c.kind == 2 && c.op >= 0) {
            // What the check lets through runs without an overflow.
            Image image = RandomImage(64, 64, 9);
            EXPECT_NO_THROW(CombineWithRandom(&image, c.op, c.value, c.scale, c.offset, nullptr));
        }
    }
    EXPECT_THROW(CheckNumbers(3, 2, 1e34f, 1, 0), std::overflow_error);
    EXPECT_THROW(CheckNumbers(1, 0, kNan, 1, 0), std::invalid_argument);
}

TEST(PixelArithmetic, ScalarResultsThatOverflowRefuseOnlyWhereTheImageHoldsTheirValues) {
    Image image = Pixels(3, 2, {0, 1, 2, 3, 65535, 9});
    const Image before = image;
    try {
        CombineWithScalar(&image, 3, 1e38f, 1, 0, nullptr);
        ADD_FAILURE() << "not refused";
    } catch (const std::overflow_error& e) {
        EXPECT_STREQ(e.what(), "floating point overflow");
    }
    EXPECT_TRUE(std::equal(image.data.begin(), image.data.end(), before.data.begin())) << "a pixel was written";
    // 3 x 1e38 is still a float: without the larger values it runs.
    image = Pixels(2, 2, {0, 1, 2, 3});
    CombineWithScalar(&image, 3, 1e38f, 1, 0, nullptr);
    EXPECT_EQ(image.data[0], 0);
    EXPECT_EQ(image.data[3], 65535);
    // A normalisation that overflows is refused the same way.
    image = Pixels(2, 1, {1, 65535});
    EXPECT_THROW(CombineWithScalar(&image, 1, 0, 3e38f, 3e38f, nullptr), std::overflow_error);
    EXPECT_EQ(image.data[0], 1);
}

TEST(PixelArithmetic, OperandImagesWithValuesThatAreNotFiniteOrOverflowWriteNothing) {
    struct Case {
        float last;  // the value in the operand's last pixel
        int op;
        const char* error;
    };
    for (const Case c : {Case{kNan, 0, "The image in the second operand holds values that are not finite numbers."},
                         Case{kNan, 5, "The image in the second operand holds values that are not finite numbers."},
                         Case{-kInf, 1, "The image in the second operand holds values that are not finite numbers."},
                         Case{2e38f, 3, "floating point overflow"}, Case{1e-44f, 4, "floating point overflow"},
                         Case{3e38f, 1, ""}}) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " last " << c.last);
        for (const unsigned threads : {1u, 8u}) {
            Threads use(threads);
            // An odd count of pixels: the last one falls beyond the vectors of four.
            Image image = Pixels(401, 301, {3, 65535});
            FloatImage operand;
            operand.resize(401, 301);
            operand.data.fill(2);
            operand.data[operand.data.size() - 1] = c.last;
            const Image before = image;
            EXPECT_EQ(ErrorOf([&] { CombineWithImage(&image, operand, c.op, 1, 0, nullptr); }), c.error);
            if (*c.error) {
                EXPECT_TRUE(std::equal(image.data.begin(), image.data.end(), before.data.begin()))
                    << "a pixel was written";
            }
        }
    }
}

TEST(PixelArithmetic, UnknownOperationsAndOtherSizesChangeNothing) {
    const char* unknown = "Unknown/unsupported pixel operation requested.";
    Image image = Pixels(3, 3, {5});
    FloatImage operand;
    operand.resize(3, 3);
    operand.data.fill(1);
    for (const int op : {-1, 8}) {
        EXPECT_EQ(ErrorOf([&] { CombineWithScalar(&image, op, 1, 1, 0, nullptr); }), unknown);
        EXPECT_EQ(ErrorOf([&] { CombineWithImage(&image, operand, op, 1, 0, nullptr); }), unknown);
        // The random kind draws the first pixel's deviate first.
        SetRandom15State(77);
        GaussianNoise();
        const std::uint32_t one = Random15State();
        SetRandom15State(77);
        EXPECT_EQ(ErrorOf([&] { CombineWithRandom(&image, op, 1, 1, 0, nullptr); }), unknown);
        EXPECT_EQ(Random15State(), one);
    }
    FloatImage other;
    other.resize(3, 2);
    other.data.fill(1);
    EXPECT_EQ(ErrorOf([&] { CombineWithImage(&image, other, -1, 1, 0, nullptr); }),
              "Image in the second operand must have the same\ndimentions as the current one (but it haven't)");
    for (const std::uint16_t p : image.data) EXPECT_EQ(p, 5);
}

// ---- the operand file ----

TEST(PixelArithmetic, OperandFileIsReadThroughTheSameSink) {
    testing_support::TempDir dir;
    const std::string path = dir.file("operand.tif");
    std::vector<float> values(12);
    for (int i = 0; i < 12; ++i) values[i] = float(i) * 1.5f;
    pixel_arithmetic_test::WriteFloatTiff(path, 4, 3, values);

    Image image = Pixels(4, 3, {100});
    Sink sink;
    PixelArithmetics(&image, 2, kImageOperand, 0, path, 2, 1, &sink);
    ExpectRule(Pixels(4, 3, {100}), image, 2, values, 2, 1);
    EXPECT_EQ(sink.reports, 3 + 3) << "the reader's rows and the calculation's";

    // Interrupted while the operand is read: nothing is combined, no error.
    for (const int stop_at : {1, 3}) {
        image = Pixels(4, 3, {100});
        Sink stopping(stop_at);
        PixelArithmetics(&image, 1, kImageOperand, 0, path, 1, 0, &stopping);
        EXPECT_TRUE(stopping.pixel_reports.empty());
        for (const std::uint16_t p : image.data) EXPECT_EQ(p, 100);
    }

    // An unknown operation is refused after the file was read; a file of
    // another size and an unreadable one before anything is written.
    Sink reading;
    EXPECT_EQ(ErrorOf([&] { PixelArithmetics(&image, -1, kImageOperand, 0, path, 1, 0, &reading); }),
              "Unknown/unsupported pixel operation requested.");
    EXPECT_EQ(reading.reports, 3);
    Image wide = Pixels(5, 3, {100});
    EXPECT_EQ(ErrorOf([&] { PixelArithmetics(&wide, -1, kImageOperand, 0, path, 1, 0, nullptr); }),
              "Image in the second operand must have the same\ndimentions as the current one (but it haven't)");
    testing_support::WriteFile(dir.file("text.tif"), "no image at all");
    EXPECT_EQ(ErrorOf([&] { PixelArithmetics(&image, 1, kImageOperand, 0, dir.file("text.tif"), 1, 0, nullptr); }),
              "Unsupported image format.");
    for (const std::uint16_t p : image.data) EXPECT_EQ(p, 100);

    // A NaN in the last row of the file.
    values[11] = kNan;
    pixel_arithmetic_test::WriteFloatTiff(path, 4, 3, values);
    EXPECT_EQ(ErrorOf([&] { PixelArithmetics(&image, 1, kImageOperand, 0, path, 1, 0, nullptr); }),
              "The image in the second operand holds values that are not finite numbers.");
    for (const std::uint16_t p : image.data) EXPECT_EQ(p, 100);
}

TEST(PixelArithmetic, AnEmptyImageIsLeftAtOnce) {
    Image empty;
    Sink sink;
    // Not even an unknown operation or a missing file is reported.
    EXPECT_NO_THROW(PixelArithmetics(&empty, -1, kImageOperand, 0, "/no/such/file.tif", 1, 0, &sink));
    EXPECT_NO_THROW(PixelArithmetics(&empty, -1, kRandomOperand, kNan, "", 1, 0, &sink));
    EXPECT_EQ(sink.reports, 0);
}

}  // namespace
