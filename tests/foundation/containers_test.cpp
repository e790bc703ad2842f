/*
 * Exercises the owning vector and the two-dimensional array built on it: resizing, converting
 * assignment, deep copies, moves and swaps. Block addresses are noted before an operation and
 * compared after it, which tells a handover of storage from a copy. Failed or zero-sized requests
 * must leave an object that is empty and can be resized again. Large requests take a separate path
 * in which released blocks are kept for reuse, and builds with AddressSanitizer also check that
 * such memory is poisoned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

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
    // Converting from bytes keeps the numbers as they are: 255 stays 255 and is not scaled to the
    // 16-bit range.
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
    // Real sources follow the pixel rule: truncated toward zero, low bits kept, NaN 0.
    const float reals[] = {-1.5f, 65536.7f, 3.9f, NAN, 1e30f};
    // -1.5 truncates to -1, whose low 16 bits are 65535; 65536.7 becomes 65536, whose low 16 bits
    // are 0; 1e30 does not fit 64 bits and gives 0.
    v.assign(reals, 5);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0], 65535);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(v[3], 0);
    EXPECT_EQ(v[4], 0);
}

TEST(Vector, ResizeToZeroAndCountsBeyond32BitsLeaveItEmpty) {
    ubrix::vector<float> v;
    v.resize(0);  // harmless when empty
    EXPECT_TRUE(v.empty());
    EXPECT_FALSE(bool(v));
    v.resize(4);
    v.fill(2.5f);
    EXPECT_TRUE(bool(v));
    EXPECT_EQ(v.end() - v.data(), 4);
    EXPECT_EQ(v[3], 2.5f);
    v.resize(0);
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_EQ(v.size(), 0u);
    v.resize(4);
    // The count is 2^32, one more than a 32-bit size can express. The four elements held before
    // are given up as well, so the vector ends up empty and not unchanged.
    EXPECT_THROW(v.resize_elements(std::uint64_t(UINT32_MAX) + 1), std::bad_alloc);
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_EQ(v.size(), 0u);
}

TEST(Vector, CopiesAreDeep) {
    ubrix::vector<ip::point<float>> a;
    a.resize(2);
    a[0] = {1, 2};
    a[1] = {3, 4};
    ubrix::vector<ip::point<float>> b = a;
    // Changing the source after the copy shows that the two do not share elements.
    a[0].x = 99;
    EXPECT_EQ(b[0].x, 1);
    EXPECT_EQ(b[1].y, 4);
    EXPECT_NE(b.data(), a.data());
}

TEST(Vector, MovesAndSwapHandTheBlockOverAndEmptyTheSource) {
    // Standard containers move elements while growing only if the move cannot throw, or if no copy
    // is possible, so losing noexcept would bring back deep copies.
    static_assert(std::is_nothrow_move_constructible_v<ubrix::vector<float>>);
    static_assert(std::is_nothrow_move_assignable_v<ubrix::vector<float>>);
    ubrix::vector<float> a;
    a.resize(3);
    a.fill(1.5f);
    const float* block = a.data();
    ubrix::vector<float> b(std::move(a));
    EXPECT_EQ(b.data(), block);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);
    ubrix::vector<float> c;
    c.resize(7);  // its own block is released, not leaked (ASan)
    c = std::move(b);
    EXPECT_EQ(c.data(), block);
    EXPECT_TRUE(b.empty());
    ubrix::vector<float> d;
    d.resize(2);
    const float* other = d.data();
    // The unqualified call relies on argument-dependent lookup to find the swap that belongs to
    // the type.
    swap(c, d);
    EXPECT_EQ(c.data(), other);
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(d.data(), block);
    EXPECT_EQ(d[2], 1.5f);
}

TEST(Array2d, MovesAndSwapHandTheBlockOverAndEmptyTheSource) {
    static_assert(std::is_nothrow_move_constructible_v<ubrix::array2d<unsigned short>>);
    static_assert(std::is_nothrow_move_assignable_v<ubrix::array2d<unsigned short>>);
    ubrix::array2d<unsigned short> a;
    a.resize(2048, 1024);  // the huge-block path: a copy here would be 4 MiB
    a.at(2047, 1023) = 77;
    const unsigned short* block = a.data.data();
    ubrix::array2d<unsigned short> b(std::move(a));
    EXPECT_EQ(b.data.data(), block);
    EXPECT_EQ(b.width, 2048u);
    EXPECT_EQ(b.height, 1024u);
    EXPECT_EQ(b.at(2047, 1023), 77);
    EXPECT_TRUE(a.empty());
    // The sides must go to zero along with the block, or the moved-from array would describe
    // elements it no longer has.
    EXPECT_EQ(a.width, 0u);
    EXPECT_EQ(a.height, 0u);
    EXPECT_EQ(a.data.data(), nullptr);
    ubrix::array2d<unsigned short> c;
    c.resize(3, 2);
    c = std::move(b);
    EXPECT_EQ(c.data.data(), block);
    EXPECT_EQ(c.width, 2048u);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.width, 0u);
    ubrix::array2d<unsigned short> d;
    d.resize(3, 2);
    const unsigned short* other = d.data.data();
    swap(c, d);
    EXPECT_EQ(c.data.data(), other);
    EXPECT_EQ(c.width, 3u);
    EXPECT_EQ(c.height, 2u);
    EXPECT_EQ(d.data.data(), block);
    EXPECT_EQ(d.height, 1024u);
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
    a.resize(4, 3);
    a.clear();
    EXPECT_EQ(a.width, 0u);
    EXPECT_EQ(a.height, 0u);
    EXPECT_EQ(a.data.data(), nullptr);
}

TEST(Array2d, CopyIsDeepAndSelfAssignmentKeepsEverything) {
    ubrix::array2d<float> a;
    a.resize(3, 2);
    for (std::uint32_t i = 0; i < a.size(); ++i) a.data[i] = float(i);
    ubrix::array2d<float> b;
    b = a;
    a.at(2, 1) = -1;
    EXPECT_EQ(b.width, 3u);
    EXPECT_EQ(b.height, 2u);
    // Element (2, 1) lies at 1 * 3 + 2 = 5 and was filled with its own index; b still has it
    // although a has since been changed.
    EXPECT_EQ(b.at(2, 1), 5);
    EXPECT_EQ(b.row(1)[0], 3);
    const float* before = a.data.data();
    // Comparing the address as well as the value shows that self-assignment neither releases nor
    // replaces the block.
    a = a;
    EXPECT_EQ(a.data.data(), before);
    EXPECT_EQ(a.at(2, 1), -1);
    // An empty array copied over a filled one empties it; its sizes come along.
    ubrix::array2d<float> flat;
    flat.resize(5, 0);
    b = flat;
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.width, 5u);
    EXPECT_EQ(b.height, 0u);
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

TEST(HugeBlocks, AReleasedBlockServesTheNextRequestOfItsSize) {
    ubrix::vector<unsigned short> a;
    a.resize(3u << 20);  // 6 MiB
    a.fill(5);
    const unsigned short* first = a.data();
    a.resize(0);
    // Seven elements fewer are 14 bytes, which still rounds up to 6 MiB, so the released block
    // fits.
    a.resize((3u << 20) - 7);  // the same 2 MiB-rounded size
    EXPECT_EQ(a.data(), first);
    ubrix::vector<unsigned short> b;
    b.resize(5u << 20);  // another size: a block of its own
    EXPECT_NE(b.data(), first);
    b.fill(1);
    a.fill(2);
    // Filling a after b must leave the last element of b alone, which shows that the blocks do not
    // overlap.
    EXPECT_EQ(b[(5u << 20) - 1], 1);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(HugeBlocksDeathTest, KeptBlocksAndRoundingSlackStayPoisoned) {
    // This style runs the test program anew for each death check instead of continuing in a forked
    // copy of the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ubrix::vector<unsigned char> v;
            v.resize(3u << 20);
            volatile unsigned char* p = v.data();
            v.resize(0);
            p[10] = 1;
        },
        "use-after-poison");
    // The request is 8 bytes over 3 MiB and rounds up to 4 MiB; the write hits the first byte
    // after the requested length, which is inside the block but not usable. The volatile pointer
    // keeps the compiler from dropping the write.
    EXPECT_DEATH(
        {
            ubrix::vector<unsigned char> v;
            v.resize((3u << 20) + 8);
            volatile unsigned char* p = v.data();
            p[(3u << 20) + 8] = 1;
        },
        "use-after-poison");
}
#endif

}  // namespace
