// Densitometric thickness: the squares' placement and statistics, and the
// thickness and attenuation formulas with their error propagation on the
// worked examples.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/constants.h"
#include "measurement/penetrometry.h"

using namespace measurement;

namespace {

Image16 Flat(std::uint32_t w, std::uint32_t h, std::uint16_t value) {
    Image16 image;
    image.resize(w, h);
    image.data.fill(value);
    return image;
}

AreaGrey Grey(float mean, float sigma = 0) {
    AreaGrey g;
    g.mean = mean;
    g.sigma = sigma;
    return g;
}

}  // namespace

TEST(Penetrometry, SquaresPutTheExtraPixelOfAnEvenSideBeforeTheCentre) {
    const PixelRect even = SquareRect(10, 10, 4);
    EXPECT_EQ(even.x0, 8);
    EXPECT_EQ(even.x1, 12);  // columns 8 to 11
    EXPECT_EQ(even.y0, 8);
    const PixelRect odd = SquareRect(10, 20, 5);
    EXPECT_EQ(odd.x0, 8);
    EXPECT_EQ(odd.x1, 13);
    EXPECT_EQ(SquareRect(UndefinedInt, 5, 5).Count(), 0u);
    EXPECT_EQ(SquareRect(5, 5, 0).Count(), 0u);
    EXPECT_EQ(SquareRect(INT32_MAX, 5, 9).Count(), 0u);  // beyond 32 bits: nowhere
}

TEST(Penetrometry, AreaStatisticsNeedTheWholeSquareInside) {
    Image16 image = Flat(100, 80, 500);
    for (std::uint32_t x = 0; x < 100; x += 2) image.at(x, 40) = 700;
    AreaGrey g;
    // Side 31 centred 10 pixels from the border reaches outside.
    EXPECT_FALSE(SquareGreyValue(image, nullptr, 10, 40, 31, &g));
    EXPECT_FALSE(SquareGreyValue(image, nullptr, UndefinedInt, 40, 31, &g));
    ASSERT_TRUE(SquareGreyValue(image, nullptr, 50, 40, 1, &g));
    EXPECT_EQ(g.mean, 700.0f);
    EXPECT_EQ(g.sigma, 0.0f);
    ASSERT_TRUE(SquareGreyValue(image, nullptr, 50, 40, 4, &g));
    // 16 pixels, 2 of them 700: mean 525, deviation sqrt(2 * 175^2 + 14 * 25^2) / sqrt(15), over the side 4.
    EXPECT_FLOAT_EQ(g.mean, 525.0f);
    EXPECT_NEAR(g.sigma, std::sqrt((2 * 175.0 * 175 + 14 * 25.0 * 25) / 15) / 4, 1e-4);

    ValueLut zero;
    zero.table.fill(0);
    ASSERT_TRUE(SquareGreyValue(image, &zero, 50, 40, 4, &g));
    EXPECT_EQ(g.mean, 0.0f);

    float mean = -1, stdev = -1;
    EXPECT_TRUE(SquareMean(image, {49, 40, 51, 41}, &mean));
    EXPECT_EQ(mean, 600.0f);
    EXPECT_TRUE(SquareStdev(image, {49, 40, 51, 41}, mean, &stdev));
    EXPECT_NEAR(stdev, std::sqrt(2 * 100.0 * 100.0), 1e-3);
    EXPECT_TRUE(SquareMeanThroughLut(image, {49, 40, 51, 41}, zero, &mean));
    EXPECT_EQ(mean, 0.0f);
    EXPECT_TRUE(SquareStdevThroughLut(image, {49, 40, 51, 41}, zero, 0, &stdev));
    EXPECT_EQ(stdev, 0.0f);
    EXPECT_FALSE(SquareMean(image, {49, 40, 49, 41}, &mean));
    EXPECT_FALSE(SquareMean(Image16(), {0, 0, 1, 1}, &mean));
}

TEST(Penetrometry, LargeBrightSquaresKeepAnExactMean) {
    // A float accumulator stops adding 65521 exactly once the sum passes 2^24.
    const Image16 image = Flat(2000, 2000, 65521);
    float mean = 0;
    ASSERT_TRUE(SquareMean(image, {0, 0, 2000, 2000}, &mean));
    EXPECT_EQ(mean, 65521.0f);
}

TEST(Penetrometry, ThicknessFromTheAttenuationCoefficient) {
    const AreaGrey ref = Grey(999), mes = Grey(99);
    EXPECT_NEAR(MeasuredThickness(ref, mes, 10, 0.05f), 56.05, 0.005);
    // Noise-free areas: only the reference sigma and the coefficient's count.
    EXPECT_NEAR(MeasuredThicknessPrecision(ref, mes, 0.05f, 0.005f, 0.1f), 4.61, 0.005);
    EXPECT_NEAR(MeasuredThicknessPrecision(ref, mes, 0.05f, 0, 0.1f), 0.1, 1e-6);
    // Grey-value noise enters through d ln(I + 1) = sigma / (I + 1).
    const float sigma = MeasuredThicknessPrecision(Grey(999, 10), Grey(99, 1), 0.05f, 0, 0);
    EXPECT_NEAR(sigma, std::sqrt(std::pow(10.0 / (1000 * 0.05), 2) + std::pow(1.0 / (100 * 0.05), 2)), 1e-5);
    // A LUT that maps everything to 0 gives the reference thickness.
    EXPECT_FLOAT_EQ(MeasuredThickness(Grey(0), Grey(0), 10, 0.05f), 10.0f);
}

TEST(Penetrometry, AttenuationFromTwoKnownThicknesses) {
    const AreaGrey ref = Grey(999), mes = Grey(99);
    float mu = -1;
    ASSERT_TRUE(EstimatedAttenuation(ref, mes, 10, 20, &mu));
    EXPECT_NEAR(mu, 0.2303, 0.00005);
    EXPECT_EQ(EstimatedAttenuationPrecision(ref, mes, 10, 20, mu, 0, 0), 0.0f);
    const float with_sigma = EstimatedAttenuationPrecision(ref, mes, 10, 20, mu, 0.3f, 0.4f);
    EXPECT_NEAR(with_sigma, 0.5 * mu / 10, 1e-6);

    mu = 7;
    EXPECT_FALSE(EstimatedAttenuation(ref, mes, 10, 10, &mu));
    EXPECT_EQ(mu, 7.0f);
}
