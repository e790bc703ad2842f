/*
 * Checks MapPixelLeakage, which marks good neighbours of bad pixels with code 1 where the
 * surroundings are even enough. Codes above 1 act as seeds; around each seed four diagonal 5 x 5
 * blocks of good pixels are compared, and the marks go into the same map that later seeds read.
 * ReferenceLeakage repeats this plainly for comparison on random maps, where raster order matters
 * because of those shared marks. Small images then pin down single rules: borders, edges, too few
 * samples, size mismatch, progress and stopping.
 */
#include "calibration/leakage_mapping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../processing/progress_recorder.h"
#include "calibration_fixtures.h"

using namespace calibration_test;

namespace {

using Map = BadPixelMap;

// The pass written out as plainly as it can be: every pixel, every block.
void ReferenceLeakage(const Image& im, Map& map) {
    const int W = int(im.width), H = int(im.height);
    // The blocks run upper left, upper right, lower right, lower left. Offsets start at 1, so the
    // seed's own row and column, and with them the four neighbours to be marked, belong to no
    // block.
    const int signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Code 1 is a mark and not a seed, so marks made during the pass do not spread any
            // further.
            if (map.at(x, y) <= 1) continue;
            float mean[4], s[4];
            bool empty = false;
            for (int b = 0; b < 4; ++b) {
                std::vector<float> v;
                for (int dy = 1; dy <= 5; ++dy)
                    for (int dx = 1; dx <= 5; ++dx) {
                        const int xx = x + signs[b][0] * dx, yy = y + signs[b][1] * dy;
                        // Marks and bad pixels are left out alike, so a mark set by an earlier
                        // seed takes a sample away from a later one.
                        if (xx >= 0 && xx < W && yy >= 0 && yy < H && map.at(xx, yy) == 0) v.push_back(im.at(xx, yy));
                    }
                // One block without samples rules the seed out. This is what happens in the first
                // row, where both upper blocks lie outside the image.
                if (v.empty()) {
                    empty = true;
                    break;
                }
                float sum = 0;
                for (float f : v) sum += f;
                mean[b] = sum / float(v.size());
                float sq = 0;
                for (float f : v) sq += (mean[b] - f) * (mean[b] - f);
                // Fewer than three samples count as deviation 0. The smallest deviation is then 0
                // as well, and the strict comparison further down cannot hold, so such a block
                // prevents marking.
                s[b] = v.size() < 3 ? 0.0f : std::sqrt(sq / float(v.size() - 1));
            }
            if (empty) continue;
            float lo = mean[0], hi = mean[0], smin = s[0];
            for (int b = 1; b < 4; ++b) {
                lo = std::min(lo, mean[b]);
                hi = std::max(hi, mean[b]);
                smin = std::min(smin, s[b]);
            }
            // Block means of 998, 1000, 1001 and 1003 are 5 apart, so the seed marks only if each
            // block deviates by more than 1.67. In a uniform area 0 < 0 is false and nothing is
            // marked.
            if (!((hi - lo) / 3.0f < smin)) continue;
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int i = 0; i < 4; ++i)
                if (nx[i] >= 0 && nx[i] < W && ny[i] >= 0 && ny[i] < H && map.at(nx[i], ny[i]) == 0)
                    map.at(nx[i], ny[i]) = 1;
        }
}

Map Codes(std::uint32_t w, std::uint32_t h) {
    Map m;
    m.resize(w, h);
    for (auto& c : m.data) c = 0;
    return m;
}

TEST(MapPixelLeakage, AgreesWithThePlainPass) {
    std::mt19937 rng(21);
    for (int round = 0; round < 12; ++round) {
        const std::uint32_t W = 5 + rng() % 60, H = 5 + rng() % 40;
        // Every third round has no noise at all and so exercises the case where seeds must not
        // mark anything.
        const Image im = Noisy(W, H, 1000, round % 3 == 0 ? 0 : 3 + int(rng() % 40), rng);
        Map map = Codes(W, H);
        // The multiplication binds first, so the rounds cycle through 2, 8, 14 and 20 percent of
        // seeds.
        const unsigned density = 2 + round % 4 * 6;  // in percent
        for (auto& c : map.data) {
            const unsigned r = rng() % 100;
            // One draw decides the kind: below density a seed of code 2 to 4, the next two percent
            // an existing mark, the rest good.
            c = r < density ? static_cast<unsigned char>(2 + rng() % 3) : r < density + 2 ? 1 : 0;
        }
        Map expected = map;
        ReferenceLeakage(im, expected);
        ProgressRecorder rec;
        EXPECT_TRUE(MapPixelLeakage(im, &map, round % 2 ? &rec : nullptr, nullptr));
        EXPECT_TRUE(std::equal(map.data.begin(), map.data.end(), expected.data.begin())) << "round " << round;
    }
}

TEST(MapPixelLeakage, WhichSeedsMarkTheirNeighbours) {
    struct Case {
        const char* what;
        std::uint32_t x, y;  // the seed in a 15 x 15 image of noise
        int step;            // added to every pixel right of the seed's column
        bool uniform;
        bool marks;
    } cases[] = {
        {"homogeneous noise", 7, 7, 0, false, true},
        {"edge through the seed", 7, 7, 3000, false, false},
        {"uniform surrounding", 7, 7, 0, true, false},
        {"first row", 7, 0, 0, false, false},
        {"last column", 14, 7, 0, false, false},
        {"second row: blocks of 5 samples", 7, 1, 0, false, true},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(4);
        Image im = Noisy(15, 15, 1000, c.uniform ? 0 : 20, rng);
        // With a step of 3000 both right-hand blocks lie about 3000 above the left ones. A third
        // of that is 1000, far above the noise deviation of about 12, so the seed must not mark.
        for (std::uint32_t y = 0; y < 15; ++y)
            for (std::uint32_t x = c.x + 1; x < 15; ++x) im.at(x, y) += c.step;
        Map map = Codes(15, 15);
        map.at(c.x, c.y) = 2;
        EXPECT_TRUE(MapPixelLeakage(im, &map, nullptr, nullptr));
        int marked = 0;
        for (auto code : map.data) marked += code == 1;
        // Counts the neighbours that lie inside the image. The seed at (7, 1) still has all four,
        // and its upper blocks are one row of five samples, enough for a deviation.
        const int inside = (c.x > 0) + (c.x < 14) + (c.y > 0) + (c.y < 14);
        EXPECT_EQ(marked, c.marks ? inside : 0) << c.what;
        EXPECT_EQ(map.at(c.x, c.y), 2) << c.what;
    }
}

TEST(MapPixelLeakage, BlocksNeedThreeGoodSamples) {
    std::mt19937 rng(9);
    const Image im = Noisy(15, 15, 1000, 20, rng);
    for (int bad_in_block : {22, 23}) {  // leaves 3 or 2 good samples in the upper left block
        Map map = Codes(15, 15);
        map.at(7, 7) = 3;
        // Fills the block from the row next to the seed outwards: 22 is four full rows and two
        // more, leaving three samples in the farthest row. Code 1 takes a pixel out of the samples
        // without making it a seed.
        int n = 0;
        for (int dy = 1; dy <= 5 && n < bad_in_block; ++dy)
            for (int dx = 1; dx <= 5 && n < bad_in_block; ++dx, ++n) map.at(7 - dx, 7 - dy) = 1;
        MapPixelLeakage(im, &map, nullptr, nullptr);
        EXPECT_EQ(map.at(6, 7), bad_in_block == 22 ? 1 : 0) << bad_in_block;
    }
}

TEST(MapPixelLeakage, OnlyGoodNeighboursAreMarkedAndMarksCountAtOnce) {
    std::mt19937 rng(2);
    const Image im = Noisy(20, 20, 1000, 25, rng);
    Map map = Codes(20, 20);
    // With the left, right and upper neighbours already coded, (8, 9) is the one good neighbour
    // left. The codes 4 and 3 are seeds themselves, so the pass visits them too.
    map.at(8, 8) = 2;
    map.at(7, 8) = 4;  // left neighbour: a seed, never lowered
    map.at(9, 8) = 1;
    map.at(8, 7) = 3;
    Map expected = map;
    ReferenceLeakage(im, expected);
    MapPixelLeakage(im, &map, nullptr, nullptr);
    EXPECT_EQ(map.at(7, 8), 4);
    EXPECT_EQ(map.at(9, 8), 1);
    EXPECT_EQ(map.at(8, 7), 3);
    EXPECT_TRUE(std::equal(map.data.begin(), map.data.end(), expected.data.begin()));

    // Seeds two apart on a row: the first one's marks leave the second's
    // upper-left and lower-left blocks, which the raster order decides.
    Map pair = Codes(20, 20);
    // If the first seed marks its neighbours, (9, 8), (7, 8) and (8, 7) drop out of the second
    // seed's upper-left block. (8, 9) lies in the second seed's own row and so in none of its
    // blocks.
    pair.at(8, 8) = 2;
    pair.at(10, 9) = 2;
    Map pair_expected = pair;
    ReferenceLeakage(im, pair_expected);
    MapPixelLeakage(im, &pair, nullptr, nullptr);
    EXPECT_TRUE(std::equal(pair.data.begin(), pair.data.end(), pair_expected.data.begin()));
}

TEST(MapPixelLeakage, NothingToDoAndSizeMismatch) {
    const Image im = Filled(6, 5, 100);
    RecordingMessages messages;
    Map empty;
    empty.resize(0, 0);
    // A null map and a map without pixels both count as success with no message, in contrast to
    // the size mismatch below.
    EXPECT_TRUE(MapPixelLeakage(im, nullptr, nullptr, &messages));
    EXPECT_TRUE(MapPixelLeakage(im, &empty, nullptr, &messages));
    EXPECT_TRUE(messages.messages.empty());

    // 5 x 6 and 6 x 5 both hold 30 pixels, so a check of the pixel count alone would not notice
    // the mismatch.
    Map other = Codes(5, 6);
    other.at(2, 2) = 2;
    const Map before = other;
    EXPECT_FALSE(MapPixelLeakage(im, &other, nullptr, &messages));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0],
              (RecordingMessages::Message{
                  'E', "Dimentions of the bad pixel map do not match image size.  Bad pixel leakage mapping is skipped."}));
    EXPECT_TRUE(std::equal(other.data.begin(), other.data.end(), before.data.begin()));

    ProgressRecorder rec;  // no seed: no report
    Map none = Codes(6, 5);
    none.at(1, 1) = 1;
    EXPECT_TRUE(MapPixelLeakage(im, &none, &rec, nullptr));
    EXPECT_TRUE(rec.events.empty());
}

TEST(MapPixelLeakage, ReportsEverySeedAndStopsWhenAsked) {
    std::mt19937 rng(6);
    const Image im = Noisy(30, 20, 1000, 20, rng);
    Map map = Codes(30, 20);
    map.at(7, 5) = 2;
    map.at(20, 5) = 3;
    map.at(12, 14) = 2;
    {
        Map m = map;
        ProgressRecorder rec;
        EXPECT_TRUE(MapPixelLeakage(im, &m, &rec, nullptr));
        ASSERT_EQ(rec.events.size(), 3u);  // no Restart afterwards
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(rec.reports[i].line1, "Calibrating 30 x 20 image");
            EXPECT_EQ(rec.reports[i].line2, "(detecting pixel leakage risks)");
            // Progress counts seeds, not pixels, and each report gives the number of seeds before
            // the current one, so the last one reads 2 of 3.
            EXPECT_EQ(rec.reports[i].done, i);
            EXPECT_EQ(rec.reports[i].total, 3u);
        }
    }
    // Seeds are visited in raster order: (7, 5), (20, 5), then (12, 14). Stopping at the second
    // report leaves the third seed without marks.
    ProgressRecorder rec(1);  // the second report stops it
    Map m = map;
    EXPECT_FALSE(MapPixelLeakage(im, &m, &rec, nullptr));
    EXPECT_EQ(rec.reports.size(), 2u);
    EXPECT_EQ(m.at(6, 5), 1);  // first seed's marks stay
    EXPECT_EQ(m.at(21, 5), 1);  // the seed whose report stopped it is marked
    EXPECT_EQ(m.at(11, 14), 0);
}

}  // namespace
