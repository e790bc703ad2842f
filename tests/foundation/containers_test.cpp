#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "foundation/array2d.h"
#include "foundation/image.h"
#include "foundation/vector.h"

namespace {

TEST(Vector, ResizeDiscardsAndAssignConverts) {
    ubrix::vector<unsigned short> v;
    EXPECT_TRUE(v.empty());
    v.resize(3);
    EXPECT_EQ(v.size(), 3u);
    const unsigned char bytes[] = {0, 128, 255};
    v.assign(bytes, 3);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 128);
    EXPECT_EQ(v[2], 255);
    v.assign(v.data(), 1);  // own pointer: nothing happens
    EXPECT_EQ(v.size(), 3u);
    v.assign(bytes, 0);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.data(), nullptr);
    v.fill(7);  // harmless on an empty vector
}

TEST(Array2d, ZeroSideKeepsSizesAndOverflowIsBadAlloc) {
    ubrix::array2d<unsigned short> a;
    a.resize(5, 0);
    EXPECT_EQ(a.width, 5u);
    EXPECT_EQ(a.height, 0u);
    EXPECT_TRUE(a.empty());
    a.resize(4, 3);
    EXPECT_EQ(a.size(), 12u);
    // 65537 x 65537 wraps in 32 bits; it must fail, not give a small block.
    EXPECT_THROW(a.resize(65537, 65537), std::bad_alloc);
    EXPECT_EQ(a.width, 0u);
    EXPECT_EQ(a.height, 0u);
    EXPECT_TRUE(a.empty());
}

TEST(Array2d, HugeBlockIsUsable) {
    ubrix::array2d<unsigned short> a;
    a.resize(2048, 1024);  // 4 MiB: the huge-page path
    a.data.fill(0xBEEF);
    EXPECT_EQ(a.at(2047, 1023), 0xBEEF);
    ubrix::array2d<unsigned short> b;
    b = a;
    EXPECT_EQ(b.width, 2048u);
    EXPECT_EQ(b.at(5, 5), 0xBEEF);
}

}  // namespace
