// "Ave/SD" by row pointers and exact integer sums against the pixel-by-pixel
// statistics as first written: mean, SD, minimum, histogram and tables must
// be the very same, bit for bit, on fixed data.
#include "stats_reference.h"

#include "common/errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace tarven;

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(RoiStatisticsIdentity, RowPointersGiveTheReferenceStatisticsBitForBit)
{
    // 97 x 80 words of wide-range noise behind a 10-byte header; the last
    // row is cut short by 3 bytes, so rows that leave the bytes are covered.
    const std::int64_t cols = 97, rows = 80, header = 10;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(header + 2 * cols * rows - 3));
    std::mt19937 rng(17);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    struct Case {
        const char* name;
        PixelRegion region;
        bool swap, rescale;
        double slope, intercept;
        bool table, histogram;
    };
    const Case cases[] = {
        {"whole image but the cut row", {0, 0, 97, 79}, false, false, 1, 0, false, false},
        {"inner block, swapped", {5, 7, 60, 41}, true, false, 1, 0, false, false},
        {"one pixel", {96, 0, 1, 1}, false, false, 1, 0, false, false},
        {"one column", {13, 0, 1, 79}, true, false, 1, 0, true, false},
        {"rows beyond the bytes count as 0", {90, 70, 7, 10}, false, false, 1, 0, true, false},
        {"the same without a table: words and pixels mixed", {90, 70, 7, 10}, true, false, 1, 0, false, false},
        {"rescaled with a fraction", {3, 3, 50, 50}, false, true, 0.37, -1024.5, false, true},
        {"pixel table", {1, 2, 30, 20}, true, false, 1, 0, true, false},
        {"histogram over 16 bits", {0, 0, 97, 79}, false, false, 1, 0, false, true},
    };
    for (const Case& tc : cases) {
        const PixelAccess px(bytes, header, cols, tc.swap);
        StatsRequest q;
        q.region = tc.region;
        q.rescale = tc.rescale;
        q.slope = tc.slope;
        q.intercept = tc.intercept;
        q.pixelTable = tc.table;
        q.histogram = tc.histogram;
        const RoiStatistics fast = roiStatistics(px, q);
        const RoiStatistics ref = reference::roiStatistics(px, q);
        EXPECT_TRUE(sameBits(fast.mean, ref.mean)) << tc.name << ": " << fast.mean << " vs " << ref.mean;
        EXPECT_TRUE(sameBits(fast.sd, ref.sd)) << tc.name << ": " << fast.sd << " vs " << ref.sd;
        EXPECT_EQ(fast.minimum, ref.minimum) << tc.name;
        EXPECT_EQ(fast.counts, ref.counts) << tc.name;
        EXPECT_EQ(fast.last, ref.last) << tc.name;
        EXPECT_EQ(fast.text, ref.text) << tc.name;
    }
}

} // namespace
