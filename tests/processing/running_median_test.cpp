// The running median's methods against a sort, against each other and across
// their switches; the mask median; interruption.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kernel_references.h"
#include "processing/mask_median.h"
#include "processing/median_columns.h"
#include "processing/median_fast.h"
#include "processing/running_median.h"
#include "processing_fixtures.h"

using fixtures::FromRows;
using fixtures::Mask;
using fixtures::Image;
using fixtures::Rows;

namespace {

// Tests that loop over this list expect identical pixels from each entry. A method added here must
// not take the number 7, which SizesAndAttributes expects to be refused.
const std::uint8_t kAllMethods[] = {kMedianAuto,     kMedianSelection,        kMedianSortedArrays, kMedianSortedSegments,
                                    kMedianMultiset, kMedianSegmentMultisets, kMedianFast};

// Passes no progress sink, so nothing can interrupt the filter and the returned range is not
// needed.
Image Median(const Image& src, std::uint32_t a, std::uint32_t b, std::uint8_t method) {
    Image out;
    RunningMedianFilter(src, a, b, method, &out, nullptr);
    return out;
}

TEST(RunningMedian, EveryMethodMatchesTheSortAcrossTheSwitches) {
    struct Window {
        std::uint32_t a, b;
    };
    // Odd and even areas, both walk directions, the switch sizes 169/170 and
    // 624/625, and the network/histogram switch of the fast method (128/129).
    const Window windows[] = {{1, 1},   {2, 2},   {3, 1},   {1, 4},   {3, 3},   {4, 3},   {5, 5},   {2, 7},
                              {8, 16},  {16, 8},  {3, 43},  {43, 3},  {13, 13}, {10, 17}, {17, 10}, {24, 26},
                              {26, 24}, {25, 25}, {26, 26}, {11, 12}, {9, 15}};
    // With only eight values the windows are full of duplicates, so a method that drops a leaving
    // value must remove one copy and keep the others.
    for (const unsigned range : {65535u, 7u}) {
        const Image src = fixtures::Random(47, 45, range, 0, int(range));
        for (const Window w : windows) {
            SCOPED_TRACE(testing::Message() << w.a << " x " << w.b << ", values 0.." << range);
            // The sort runs once per window and serves as the yardstick for all methods, so a
            // failure names the method that deviates.
            const auto expected = Rows(fixtures::ReferenceMedian(src, w.a, w.b));
            for (const std::uint8_t m : kAllMethods) EXPECT_EQ(Rows(Median(src, w.a, w.b, m)), expected) << "method " << int(m);
        }
    }
}

TEST(RunningMedian, FastMethodOnWideRandomImages) {
    // Wide enough for several segments and the overlapping last block of the network.
    for (const auto [w, h, a, b] : {std::array<std::uint32_t, 4>{301, 23, 5, 5}, {1100, 9, 3, 7}, {517, 40, 21, 15},
                                    {999, 12, 1, 9}, {400, 12, 101, 3}}) {
        // The windows of 25, 21 and 9 members use the networks, while 21 x 15 = 315 and 101 x 3 =
        // 303 members exceed the limit of 128 and use histograms.
        SCOPED_TRACE(testing::Message() << w << " x " << h << " window " << a << " x " << b);
        const Image src = fixtures::Random(w, h, w + a);
        EXPECT_EQ(Rows(Median(src, a, b, kMedianFast)), Rows(fixtures::ReferenceMedian(src, a, b)));
    }
}

TEST(RunningMedian, SquaresOfThreeAndFiveOnAwkwardWidthsAndThreads) {
    // The column-sorted networks: widths around the vector lengths (8, 16, 32
    // values), narrow value ranges for ties and 0/1 inputs, 0 and 65535.
    const std::uint32_t widths[] = {32, 33, 47, 63, 64, 65, 129, 255, 300, 517};
    // Vectors of 32 and 16 bytes hold 16 and 8 pixels of 16 bits. Limiting them runs the narrower
    // code paths on a machine that has wider ones.
    for (const auto& [threads, vector_bytes] : {std::pair{1u, 0u}, std::pair{8u, 0u}, std::pair{3u, 32u}, std::pair{3u, 16u}}) {
        const kernel_reference::ThreadCount count(threads);
        // The limit is state outside this test and stays in force for later calls, which is why
        // the last line of the test sets it back to 0.
        processing_detail::LimitColumnMedianVectors(vector_bytes);
        for (const std::uint32_t side : {3u, 5u})
            for (const std::uint32_t w : widths)
                for (const int hi : {65535, 1, 3}) {
                    SCOPED_TRACE(testing::Message() << side << " x " << side << ", width " << w << ", values 0.." << hi
                                                    << ", threads " << threads << ", vectors " << vector_bytes);
                    // Seven rows suffice: for side 5 only the three middle rows have all their
                    // neighbours inside the image, the others use mirrored ones.
                    Image src = fixtures::Random(w, 7, w * 3 + hi, 0, hi);
                    // Stretching 1 to 65535 keeps the order but puts both extremes side by side. A
                    // comparison that took pixels as signed 16-bit numbers would read 65535 as -1
                    // and sort it below 0.
                    if (hi == 1)
                        for (auto& v : src.data) v = v ? 65535 : 0;
                    const auto expected = Rows(fixtures::ReferenceMedian(src, side, side));
                    ASSERT_EQ(Rows(Median(src, side, side, kMedianFast)), expected);
                    // In place, the rows above have already been replaced by medians when a row is
                    // filtered, so the method has to keep their original values for as long as it
                    // needs them.
                    Image self = src;
                    RunningMedianFilter(self, side, side, kMedianFast, &self, nullptr);
                    ASSERT_EQ(Rows(self), expected) << "in place";
                }
    }
    processing_detail::LimitColumnMedianVectors(0);
}

TEST(RunningMedian, FastMethodOnLargeWindowsAtSampledPixels) {
    // Two-level histograms from 4096 values on, 32-bit counts above 65535.
    struct Case {
        std::uint32_t w, h, a, b;
    };
    // 65 x 64 = 4160 values lie just above 4096, and 257 x 256 = 65792 values would wrap a 16-bit
    // count. The images are only slightly larger than their windows.
    for (const Case c : {Case{90, 70, 65, 64}, Case{262, 258, 257, 256}}) {
        SCOPED_TRACE(testing::Message() << c.a << " x " << c.b);
        const Image src = fixtures::Random(c.w, c.h, c.a, 1000, 9000);
        const Image out = Median(src, c.a, c.b, kMedianFast);
        // Sampling keeps the reference affordable, as each pixel of the larger case needs a
        // selection among 65792 values.
        for (std::uint32_t y = 0; y < c.h; y += 23)
            for (std::uint32_t x = 0; x < c.w; x += 29) {
                // The predicate accepts each position, so the full window takes part.
                auto v = fixtures::Neighbourhood(src, c.a, c.b, x, y, [](auto, auto) { return true; });
                // Position size / 2, counted from 0, is the upper middle of an even count, here
                // 2080 of 4160. nth_element places just that value correctly, which is cheaper
                // than a full sort.
                std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
                ASSERT_EQ(out.row(y)[x], v[v.size() / 2]) << x << ", " << y;
            }
    }
}

TEST(RunningMedian, NetworksSelectRankHalfForEverySize) {
    // Every network size on 0/1 inputs (the 0-1 principle): rank n / 2 is 1
    // exactly when there are at most n / 2 zeros.
    std::mt19937 rng(4);
    for (std::uint32_t n = 1; n <= 128; ++n) {
        const auto net = processing_detail::BuildMedianNetwork(n);
        // Up to 20 values each count of ones is tried; above that every seventh, so 21 values are
        // tested with 0, 7, 14 and 21 ones.
        for (std::uint32_t ones = 0; ones <= n; ones += (n > 20 ? 7 : 1)) {
            std::vector<unsigned short> v(n);
            for (std::uint32_t i = 0; i < n; ++i) v[i] = i < ones;
            std::shuffle(v.begin(), v.end(), rng);
            // The pairs must be applied in their stored order, as later ones rely on earlier
            // results. Each leaves the smaller value at p and the larger at q.
            for (const auto& [p, q] : net.pairs)
                if (v[p] > v[q]) std::swap(v[p], v[q]);
            // Only the position net.out has to be right, the rest may stay unsorted. Sorted input
            // would begin with n - ones zeros: for n = 5 and two ones, rank 2 still falls among
            // the three zeros, while for n = 4 and two ones it is the first one.
            EXPECT_EQ(v[net.out], n / 2 >= n - ones ? 1 : 0) << n << " values, " << ones << " ones";
        }
    }
}

TEST(RunningMedian, EvenAreaTakesTheUpperMiddle) {
    Image src = FromRows({{10, 20, 5, 5}, {30, 40, 5, 5}, {5, 5, 5, 5}});
    // The window at (0, 0) holds 10, 20, 30 and 40. Rank 4 / 2 = 2, counted from 0, is 30, with no
    // averaging of the two middle values.
    for (const std::uint8_t m : kAllMethods) EXPECT_EQ(Median(src, 2, 2, m).row(0)[0], 30) << int(m);
    // 26 x 26 (method 4 walking rows): every row's first pixel too.
    const Image big = fixtures::Random(40, 30, 5);
    EXPECT_EQ(Rows(Median(big, 26, 26, kMedianMultiset)), Rows(fixtures::ReferenceMedian(big, 26, 26)));
}

TEST(RunningMedian, SizesAndAttributes) {
    const Image src = fixtures::WithAttributes(fixtures::Random(6, 5, 3));
    for (const std::uint8_t m : kAllMethods) {
        SCOPED_TRACE(int(m));
        Image dst = fixtures::WithAttributes(FromRows({{1}}));
        RunningMedianFilter(src, 1, 1, m, &dst, nullptr);
        EXPECT_EQ(Rows(dst), Rows(src));
        // A separate destination loses its old attributes and does not receive the source's, even
        // for the 1 x 1 window that merely copies pixels. This differs from WindowMeanRaster,
        // which copies them in that case.
        EXPECT_EQ(dst.pixel_size_x, 0.0f);
        EXPECT_TRUE(dst.metadata.empty());

        RunningMedianFilter(src, 6, 5, m, &dst, nullptr);  // as large as the image
        EXPECT_EQ(Rows(dst), Rows(fixtures::ReferenceMedian(src, 6, 5)));

        // A zero side gives zeros in the source's size. The destination still holds the medians of
        // the previous call, so they have to be overwritten.
        RunningMedianFilter(src, 0, 3, m, &dst, nullptr);
        EXPECT_EQ(dst.width, 6u);
        EXPECT_EQ(dst.height, 5u);
        for (auto v : dst.data) EXPECT_EQ(v, 0);

        // One column or one row too many is enough for a refusal, just after 6 x 5 has been
        // accepted.
        for (auto [a, b] : {std::pair{7u, 1u}, std::pair{1u, 6u}}) {
            Image same = src;
            try {
                RunningMedianFilter(same, a, b, m, &same, nullptr);
                ADD_FAILURE();
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "Median window is larger as the image itself.");
            }
            // The refused call worked in place, so unchanged pixels show that the size is checked
            // before anything is written.
            EXPECT_EQ(Rows(same), Rows(src));
        }

        // In place keeps the image's attributes and gives the same pixels.
        Image self = src;
        RunningMedianFilter(self, 3, 2, m, &self, nullptr);
        EXPECT_EQ(Rows(self), Rows(fixtures::ReferenceMedian(src, 3, 2)));
        EXPECT_EQ(self.metadata, src.metadata);
        EXPECT_EQ(self.pixel_size_y, src.pixel_size_y);
    }
    Image empty, dst = FromRows({{4}});
    // An empty source empties the destination instead of being refused, although the window is
    // larger than an image without pixels.
    RunningMedianFilterAuto(empty, 3, 3, &dst, nullptr);
    EXPECT_TRUE(dst.empty());
    // A null destination is accepted: the call has to return without writing or throwing.
    RunningMedianFilterAuto(src, 3, 3, nullptr, nullptr);
    // The window is valid here, so the unknown method number alone causes the exception.
    EXPECT_THROW(RunningMedianFilter(src, 3, 3, 7, &dst, nullptr), std::invalid_argument);
}

TEST(RunningMedian, ConstantImageStaysConstant) {
    Image src;
    src.resize(30, 28);
    // With all values equal, each value that enters or leaves is a duplicate of the rest. The
    // areas 9, 650 and 180 fall into the three size ranges divided at 170 and 625.
    src.data.fill(777);
    for (const std::uint8_t m : kAllMethods)
        for (auto [a, b] : {std::pair{3u, 3u}, std::pair{26u, 25u}, std::pair{12u, 15u}})
            for (auto v : Median(src, a, b, m).data) ASSERT_EQ(v, 777);
}

TEST(RunningMedian, InterruptionKeepsFinishedRowsOrColumns) {
    const Image src = fixtures::WithAttributes(fixtures::Random(160, 40, 11));
    struct Case {
        std::uint8_t method;
        std::uint32_t a, b;
        bool by_columns;
    };
    // Sliding down a column exchanges one window row of a values, sliding along a row exchanges b
    // values. A 3 x 5 window is therefore cheaper by columns, with 3 values per step instead of 5,
    // and an interruption then leaves whole columns finished.
    for (const Case c : {Case{kMedianFast, 5, 5, false}, Case{kMedianFast, 15, 15, false}, Case{kMedianSelection, 3, 3, false},
                         Case{kMedianSortedArrays, 3, 5, true}, Case{kMedianSortedArrays, 5, 3, false},
                         Case{kMedianMultiset, 25, 26, true}, Case{kMedianSortedSegments, 3, 5, true},
                         Case{kMedianSortedSegments, 5, 3, false}, Case{kMedianSegmentMultisets, 4, 9, true},
                         Case{kMedianSegmentMultisets, 9, 4, false}}) {
        const Image ref = fixtures::ReferenceMedian(src, c.a, c.b);
        for (const int k : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "method " << int(c.method) << " " << c.a << " x " << c.b << " after " << k);
            // The sink stops the filter after k finished rows or columns. The initial report comes
            // on top of these, hence k + 1 reports in all.
            fixtures::StoppingSink sink(k);
            Image im = src;
            const FilteredRange done = RunningMedianFilter(im, c.a, c.b, c.method, &im, &sink);
            EXPECT_EQ(done.by_columns, c.by_columns);
            EXPECT_EQ(done.count, std::uint32_t(k));
            ASSERT_EQ(sink.reports.size(), std::size_t(k) + 1);
            EXPECT_EQ(sink.reports[0].line1, "Initializing buffer ...");
            EXPECT_EQ(sink.reports[1].line1, "Filtering 160 x 40 image");
            EXPECT_EQ(sink.reports[1].line2, "with median of " + std::to_string(c.a) + " x " + std::to_string(c.b) +
                                                  " running window");
            // Progress is counted in pixels, whatever the direction: three columns of 40 make 120,
            // three rows of 160 make 480, out of 160 * 40 = 6400.
            EXPECT_EQ(sink.reports[k].done, c.by_columns ? k * 40u : k * 160u);
            EXPECT_EQ(sink.reports[k].total, 6400u);
            for (std::uint32_t y = 0; y < 40; ++y)
                for (std::uint32_t x = 0; x < 160; ++x) {
                    // This flag hides the FilteredRange of the same name. Finished pixels must
                    // equal the median of the original image, and the others must still hold the
                    // source, though both share one buffer.
                    const bool done = c.by_columns ? x < std::uint32_t(k) : y < std::uint32_t(k);
                    ASSERT_EQ(im.row(y)[x], done ? ref.row(y)[x] : src.row(y)[x]) << x << ", " << y;
                }
        }
    }
}

TEST(RunningMedian, InterruptingTheThreadedRowsKeepsExactlyTheReportedOnes) {
    // Wide enough for several column segments on threads.
    const Image src = fixtures::Random(1030, 12, 12);
    // 5 x 5 runs through the networks, while 13 x 11 = 143 members exceed their limit of 128 and
    // use the histograms.
    for (auto [a, b] : {std::pair{5u, 5u}, std::pair{13u, 11u}}) {
        const Image ref = fixtures::ReferenceMedian(src, a, b);
        for (const int k : {1, 3, 8}) {
            fixtures::StoppingSink sink(k);
            Image im = src;
            RunningMedianFilterAuto(im, a, b, &im, &sink);
            ASSERT_EQ(sink.reports.size(), std::size_t(k) + 1);
            // Even with several threads the reports advance by one complete row at a time: 1030,
            // 2060, 3090. A row counts only when all its segments are done.
            for (int i = 1; i <= k; ++i) EXPECT_EQ(sink.reports[i].done, 1030u * i);
            // A row that threads have started beyond the reported ones must not reach the image,
            // or the caller could not tell filtered from original rows.
            for (std::uint32_t y = 0; y < 12; ++y)
                EXPECT_EQ(Rows(im)[y], y < std::uint32_t(k) ? Rows(ref)[y] : Rows(src)[y]) << a << " x " << b << " row " << y;
        }
    }
}

TEST(RunningMedian, FastMethodWalksTallWindowsDownTheColumns) {
    const Image src = fixtures::Random(300, 60, 13);
    // With 3 x 50 each step down exchanges 3 values, against 50 for a step to the right.
    const Image ref = fixtures::ReferenceMedian(src, 3, 50);
    EXPECT_EQ(Rows(Median(src, 3, 50, kMedianFast)), Rows(ref));
    fixtures::StoppingSink sink(2);
    Image im = src;
    RunningMedianFilterAuto(im, 3, 50, &im, &sink);
    // One initial report and one for each of the two finished columns, of 60 pixels each.
    ASSERT_EQ(sink.reports.size(), 3u);
    EXPECT_EQ(sink.reports[2].done, 2u * 60);
    for (std::uint32_t y = 0; y < 60; ++y)
        for (std::uint32_t x = 0; x < 300; ++x) ASSERT_EQ(im.row(y)[x], x < 2 ? ref.row(y)[x] : src.row(y)[x]) << x << ", " << y;
}

TEST(ReplaceInSorted, KeepsTheRangeSorted) {
    std::vector<unsigned short> v = {1, 3, 3, 5, 9};
    // Only one of the two 3s is replaced, and the values between the old and the new place move by
    // one. The range must be sorted beforehand.
    ReplaceInSorted(v.data(), v.data() + v.size(), 3, 7);
    EXPECT_EQ(v, (std::vector<unsigned short>{1, 3, 5, 7, 9}));
    // The longest move: the last value leaves, the new one goes to the front and the other four
    // shift up by one.
    ReplaceInSorted(v.data(), v.data() + v.size(), 9, 0);
    EXPECT_EQ(v, (std::vector<unsigned short>{0, 1, 3, 5, 7}));
    ReplaceInSorted(v.data(), v.data() + v.size(), 5, 5);
    EXPECT_EQ(v, (std::vector<unsigned short>{0, 1, 3, 5, 7}));
    // The result is the first position whose value is not below the one sought: for 4 that is
    // index 3, holding 5. For 8 it is the end of the range, which must not be dereferenced.
    EXPECT_EQ(FindInSorted(v.data(), v.data() + v.size(), 4), v.data() + 3);
    EXPECT_EQ(FindInSorted(v.data(), v.data() + v.size(), 8), v.data() + 5);
}

// ---- mask median ----


TEST(MaskMedian, MatchesTheSortOverMembers) {
    const Image src = fixtures::Random(23, 19, 8);
    for (const auto& mask : {Mask({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), Mask({{0, 1, 0}, {1, 0, 1}, {0, 1, 0}, {1, 1, 1}}),
                             Mask({{1, 0, 0, 1}}), Mask({{0, 0, 0}, {0, 5, 0}, {0, 0, 0}})}) {
        Image out;
        MaskMedianRaster(src, mask, &out, nullptr);
        const Image ref = fixtures::ReferenceMasked(src, mask, fixtures::MedianOf);
        EXPECT_EQ(Rows(out), Rows(ref));
    }
    // A full 3 x 3 mask is the 3 x 3 window; a centre-only mask copies.
    Image a, b;
    MaskMedianRaster(src, Mask({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), &a, nullptr);
    RunningMedianFilterAuto(src, 3, 3, &b, nullptr);
    EXPECT_EQ(Rows(a), Rows(b));
    MaskMedianRaster(src, Mask({{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}), &a, nullptr);
    EXPECT_EQ(Rows(a), Rows(src));
}

// A disk of diameter d; with `ring`, only its outer pixel ring.
ip::RasterImage<unsigned char> Disk(std::uint32_t d, bool ring = false) {
    ip::RasterImage<unsigned char> m;
    m.resize(d, d);
    // For the ring of 25 the centre is 12 and inner is 11 * 11 = 121. Along the middle row the
    // distances 12 and 11 stay and 10 is dropped, so the ring is two pixels thick there and has a
    // wide hole.
    const double c = (d - 1) / 2.0, r2 = (d / 2.0) * (d / 2.0), inner = (d / 2.0 - 1.5) * (d / 2.0 - 1.5);
    for (std::uint32_t i = 0; i < d; ++i)
        for (std::uint32_t j = 0; j < d; ++j) {
            const double q = (i - c) * (i - c) + (j - c) * (j - c);
            m.row(i)[j] = q <= r2 && !(ring && q < inner) ? 1 : 0;
        }
    return m;
}

TEST(MaskMedian, NetworksAndHistogramsOnThreadsMatchTheSort) {
    // Networks up to 128 members, histograms above (disks of 13 and 15 and
    // the ring of 25, whose steps cross holes), windows by way of full masks;
    // widths below one network block, several segments, ties and extremes.
    const ip::RasterImage<unsigned char> masks[] = {
        Disk(3), Disk(5), Disk(11), Disk(13), Disk(15), Disk(25, true), Mask({{1, 0, 0, 0, 1}}),
        Mask({{1}, {0}, {1}, {1}}), Mask({{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}})};
    struct Size {
        std::uint32_t w, h;
    };
    // Both sizes have to hold the ring of 25 x 25. The disk of 11 has 97 members and stays with
    // the networks, the disk of 13 has 137 and goes to the histograms.
    const Size sizes[] = {{31, 26}, {300, 27}};
    for (const Size& size : sizes)
        for (const int hi : {65535, 3, 1})
            for (const auto& mask : masks) {
                if (mask.width > size.w || mask.height > size.h) continue;
                Image src = fixtures::Random(size.w, size.h, size.w + hi + mask.width, 0, hi);
                if (hi == 1)
                    for (auto& v : src.data) v = v ? 65535 : 0;
                // Computed outside the loop over thread counts, so one and eight threads are held
                // to the same pixels.
                const auto want = Rows(fixtures::ReferenceMasked(src, mask, fixtures::MedianOf));
                for (unsigned threads : {1u, 8u}) {
                    const kernel_reference::ThreadCount count(threads);
                    Image out, self = src;
                    MaskMedianRaster(src, mask, &out, nullptr);
                    MaskMedianRaster(self, mask, &self, nullptr);
                    ASSERT_EQ(Rows(out), want) << size.w << " x " << size.h << ", mask " << mask.width << " x "
                                               << mask.height << ", values 0.." << hi << ", threads " << threads;
                    ASSERT_EQ(Rows(self), want) << "in place";
                }
            }
}

TEST(MaskMedian, RefusalsZerosAndInterruption) {
    const Image src = fixtures::WithAttributes(fixtures::Random(5, 4, 2));
    Image im = src;
    try {
        // Six members in one row against an image 5 wide: only the width is too large.
        MaskMedianRaster(im, Mask({{1, 1, 1, 1, 1, 1}}), &im, nullptr);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Median mask is biger than the image.");
    }
    EXPECT_EQ(Rows(im), Rows(src));
    // A mask without members gives zeros, not a copy of the source, while the in-place call keeps
    // the attributes.
    MaskMedianRaster(im, Mask({{0, 0}, {0, 0}}), &im, nullptr);
    for (auto v : im.data) EXPECT_EQ(v, 0);
    EXPECT_EQ(im.metadata, src.metadata);

    fixtures::StoppingSink sink(2);
    // The previous call left only zeros, so the source is restored before the interruption is
    // tested.
    im = src;
    const auto mask = Mask({{1, 1}, {1, 1}});
    const FilteredRange done = MaskMedianRaster(im, mask, &im, &sink);
    // The mask median finishes by rows, so the count of 2 stands for the two top rows of the four.
    EXPECT_FALSE(done.by_columns);
    EXPECT_EQ(done.count, 2u);
    ASSERT_EQ(sink.reports.size(), 3u);
    EXPECT_EQ(sink.reports[1].line2, "with median of 2 x 2 running mask");
    // A full 2 x 2 mask has the same members as the 2 x 2 window, so the window's reference
    // applies, including the upper middle for four values.
    const Image ref = fixtures::ReferenceMedian(src, 2, 2);
    EXPECT_EQ(Rows(im)[0], Rows(ref)[0]);
    EXPECT_EQ(Rows(im)[1], Rows(ref)[1]);
    EXPECT_EQ(Rows(im)[2], Rows(src)[2]);
    EXPECT_EQ(Rows(im)[3], Rows(src)[3]);
}

}  // namespace
