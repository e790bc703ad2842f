#include "calibration/leakage_mapping.h"

#include <gtest/gtest.h>

TEST(MapPixelLeakage, NullMapIsNothingToDo) {
    ip::RasterImage<unsigned short> image;
    image.resize(4, 4);
    EXPECT_TRUE(MapPixelLeakage(image, nullptr, nullptr, nullptr));
}
