// "AutoW"'s histogram estimate by row sums and bright-column lists against
// the pixel-by-pixel estimate as first written: every field the same.
#include "autowindow_reference.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace tarven;

namespace {

// Each case writes a word image behind a 6-byte header, runs both estimates on the same
// PixelAccess, and requires every AutoWindow field to match, naming the case when one differs.
TEST(AutoWindowIdentity, TheFastEstimateGivesTheReferenceWindow)
{
    // A fixed seed makes the noise, and so any failure, the same on every run.
    std::mt19937 rng(23);
    struct Case {
        const char* name;
        std::int64_t cols, rows;
        int valueBits;     // noise amplitude
        bool stripes;      // a bright band of rows and columns
        bool swap, monochrome1;
        std::int64_t cutBytes; // bytes missing at the end of the file
    };
    // The 600-column case exceeds 512, so it takes the extremes-only pass; the others build row
    // and column sums.
    const Case cases[] = {
        {"512 square, 12-bit noise", 512, 512, 12, false, false, false, 0},
        {"bright cross, swapped", 300, 200, 10, true, true, false, 0},
        {"16-bit range", 128, 256, 16, true, false, false, 0},
        {"MONOCHROME1", 64, 64, 8, true, false, true, 0},
        {"rows missing at the end", 100, 90, 11, true, false, false, 2 * 100 * 7 + 5},
        {"one pixel", 1, 1, 16, false, false, false, 0},
        {"flat", 40, 30, 0, false, false, false, 0},
        {"wide and short", 512, 3, 9, true, false, false, 0},
        {"above 512: extremes only", 600, 20, 12, true, false, false, 0},
    };
    for (const Case& tc : cases) {
        const std::int64_t header = 6;
        // Two bytes per word follow the header, less the cut: 2 * 100 * 7 + 5 removes seven rows
        // and two and a half words.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(header + 2 * tc.cols * tc.rows - tc.cutBytes));
        for (std::int64_t y = 0; y < tc.rows; ++y)
            for (std::int64_t x = 0; x < tc.cols; ++x) {
                const std::int64_t off = header + 2 * (y * tc.cols + x);
                // A word with either byte past the end is skipped, so the lone byte of a cut word
                // stays zero.
                if (off + 1 >= static_cast<std::int64_t>(bytes.size()))
                    continue;
                // Zero bits gives a flat 700; otherwise the noise is masked to valueBits bits, 0
                // to 4095 for 12.
                int v = tc.valueBits == 0 ? 700 : static_cast<int>(rng() & ((1u << tc.valueBits) - 1));
                if (tc.valueBits == 16)
                    v -= 32768;
                // Stripe rows (y % 17 < 3) and columns (x % 23 < 2) get 2^valueBits added, at most
                // 4096; the cast below keeps only the low 16 bits.
                if (tc.stripes && (y % 17 < 3 || x % 23 < 2))
                    v += 1 << (tc.valueBits > 14 ? 12 : tc.valueBits);
                const auto w = static_cast<std::uint16_t>(v);
                // Swapped data stores the high byte first.
                bytes[static_cast<std::size_t>(off)] = static_cast<std::uint8_t>(tc.swap ? w >> 8 : w & 0xFF);
                bytes[static_cast<std::size_t>(off + 1)] = static_cast<std::uint8_t>(tc.swap ? w & 0xFF : w >> 8);
            }
        const PixelAccess px(bytes, header, tc.cols, tc.swap);
        const AutoWindow fast = autoWindow(px, tc.cols, tc.rows, tc.monochrome1);
        const AutoWindow ref = reference::autoWindow(px, tc.cols, tc.rows, tc.monochrome1);
        // Every case leaves pixels in the file, so the fast estimate must find a window.
        EXPECT_TRUE(fast.found) << tc.name;
        EXPECT_EQ(fast.found, ref.found) << tc.name;
        EXPECT_EQ(fast.minimum, ref.minimum) << tc.name;
        EXPECT_EQ(fast.maximum, ref.maximum) << tc.name;
        EXPECT_EQ(fast.low, ref.low) << tc.name;
        EXPECT_EQ(fast.high, ref.high) << tc.name;
        EXPECT_EQ(fast.centre, ref.centre) << tc.name;
        EXPECT_EQ(fast.width, ref.width) << tc.name;
        EXPECT_EQ(fast.level, ref.level) << tc.name;
    }
}

} // namespace
