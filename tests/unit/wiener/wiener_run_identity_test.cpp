// The fast Wiener run (twiddles kept per length, one least-squares plan per
// ROI length and order, strips read by row) against the run as first
// written: every array of the working state must come out bit for bit the
// same, for both directions and every kind of trend removal.
#include "wiener_run_reference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

using namespace tarven;

namespace {

// Compares raw bytes, not values, so 0.0 against -0.0 or two NaNs with different bits count as
// different; b must hold at least as many elements as a, since only a's size is used.
template <class A>
bool sameBits(const A& a, const A& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(a[0]) * a.size()) == 0;
}

// One configuration of the run; each field is copied into the matching WsParams or WsSource field
// in the loop below, with length running along the analysis direction and extent across it.
struct Case {
    const char* name;
    int length, extent, segment, lines, stepAlong, stepAcross;
    bool directionY, trend;
    int trendOrder;
    bool trendAverage;
    int trendAverageOrder;
    bool swap;
    std::int32_t intercept;
};

TEST(WsRunIdentity, TheFastRunGivesTheReferenceRunsStateBitForBit)
{
    // A 300 x 260 noisy image with a slope and a curve, behind a 64-byte header.
    const std::int64_t cols = 300, rows = 260, header = 64;
    // Two bytes per pixel after the header, low byte first as written below: 64 + 2 * 300 * 260 =
    // 156064 bytes.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(header + 2 * cols * rows));
    // A fixed seed gives every test run the same image.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 25.0);
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < cols; ++c) {
            // The double is cut to int and then wrapped to 16 bits; at column 0 the curve alone
            // adds 0.003 * 150 * 150 = 67.5 above 1000.
            const auto v = static_cast<std::uint16_t>(
                static_cast<int>(1000 + 0.7 * c - 0.4 * r + 0.003 * (c - 150) * (c - 150) + noise(rng)));
            bytes[static_cast<std::size_t>(header + 2 * (r * cols + c))] = static_cast<std::uint8_t>(v & 0xFF);
            bytes[static_cast<std::size_t>(header + 2 * (r * cols + c) + 1)] = static_cast<std::uint8_t>(v >> 8);
        }

    // The reference run divides by extent / 2 in its middle-strip test, so every extent here is at
    // least 2, and each case must fit at least one segment for the check that nFast is positive.
    const Case cases[] = {
        {"no trend", 256, 200, 64, 8, 32, 16, false, false, 0, false, 0, false, 0},
        {"line trend 2, average trend 1", 256, 200, 128, 16, 64, 16, false, true, 2, true, 1, false, -1024},
        {"direction Y", 250, 256, 128, 16, 64, 16, true, true, 2, true, 1, false, 0},
        {"swapped rows, 24 lines, length not a multiple of 8", 203, 250, 64, 24, 40, 24, false, true, 1, true, 2, true,
         77},
        {"direction Y, strips overlapping", 250, 256, 128, 16, 64, 5, true, true, 2, false, 0, true, 3},
        {"high orders, more than 16 lines", 200, 240, 64, 40, 50, 33, false, true, 7, true, 5, false, 12},
        {"order 0 and a negative order", 128, 100, 32, 5, 7, 9, true, true, 0, true, -1, true, 0},
        {"negative line order, order 16", 256, 64, 256, 3, 1, 20, false, true, -2, true, 16, false, 0},
        {"segments of 1 and 2 samples", 64, 20, 2, 1, 3, 4, false, true, 1, false, 0, false, 5},
        {"one-sample segments", 16, 8, 1, 2, 1, 1, true, false, 0, true, 3, true, 0},
        {"longest segment", 256, 10, 256, 10, 1, 1, false, true, 3, false, 0, false, 0},
    };
    for (const Case& tc : cases) {
        WsParams p;
        p.directionY = tc.directionY;
        p.length = tc.length;
        p.extent = tc.extent;
        p.segment = tc.segment;
        p.lines = tc.lines;
        p.stepAlong = tc.stepAlong;
        p.stepAcross = tc.stepAcross;
        p.maxSegments = 1000;
        p.delta = 0.143;
        p.trend = tc.trend;
        p.trendOrder = tc.trendOrder;
        p.trendAverage = tc.trendAverage;
        p.trendAverageOrder = tc.trendAverageOrder;
        WsSource src;
        src.bytes = bytes;
        src.header = header;
        src.columns = cols;
        // The ROI starts at column 3, row 2; the largest rectangles still fit: 256 + 3 <= 300
        // columns and 256 + 2 <= 260 rows.
        src.left = 3;
        src.top = 2;
        // In direction Y the analysis runs down the columns, so length becomes the height and
        // extent the width.
        src.width = tc.directionY ? tc.extent : tc.length;
        src.height = tc.directionY ? tc.length : tc.extent;
        src.swap = tc.swap;
        src.intercept = tc.intercept;

        auto fast = std::make_unique<WsState>(), ref = std::make_unique<WsState>();
        int fastProfiles = 0, refProfiles = 0;
        // The second hook takes no argument and counts profile draws. In the first case, strips
        // start at 0, 16, ..., 192 and only 0 is a multiple of 200 / 2, so there is one draw.
        const int nFast = wsRun(*fast, p, src, {{}, [&] { ++fastProfiles; }});
        const int nRef = reference::run(*ref, p, src, {{}, [&] { ++refProfiles; }});
        EXPECT_EQ(nFast, nRef) << tc.name;
        EXPECT_GT(nFast, 0) << tc.name;
        EXPECT_EQ(fastProfiles, refProfiles) << tc.name;
        // The whole arrays are compared, not just their used lengths, so values left over from
        // earlier strips and segments must also agree.
        EXPECT_TRUE(sameBits(fast->wsSpectrum, ref->wsSpectrum)) << tc.name;
        EXPECT_TRUE(sameBits(fast->lineProfile, ref->lineProfile)) << tc.name;
        EXPECT_TRUE(sameBits(fast->fftRe, ref->fftRe)) << tc.name;
        EXPECT_TRUE(sameBits(fast->fftIm, ref->fftIm)) << tc.name;
        EXPECT_TRUE(sameBits(fast->fitX, ref->fitX)) << tc.name;
        EXPECT_TRUE(sameBits(fast->fitY, ref->fitY)) << tc.name;
        EXPECT_TRUE(sameBits(fast->fitCoef, ref->fitCoef)) << tc.name;
        EXPECT_TRUE(sameBits(fast->stripData, ref->stripData)) << tc.name;
        EXPECT_EQ(fast->specLength, ref->specLength) << tc.name;
        EXPECT_EQ(fast->dataLength, ref->dataLength) << tc.name;
    }
}

// Checks wsFft, which keeps its twiddles per length, against reference::fft, which rebuilds them
// on each call, for every length from 1 to 1024.
TEST(WsFftIdentity, EveryLengthGivesTheReferenceTransformBitForBit)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1000, 1000);
    for (int n = 1; n <= 1024; n *= 2)
        for (int round = 0; round < 3; ++round) { // the second and third use the kept twiddles
            std::vector<double> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                re[static_cast<std::size_t>(i)] = u(rng);
                // Round 0 transforms purely real input, as the run does; the later rounds add an
                // imaginary part.
                im[static_cast<std::size_t>(i)] = round == 0 ? 0.0 : u(rng);
            }
            // Copies are taken before either call, because both transforms work in place.
            std::vector<double> rr = re, ri = im;
            wsFft(re, im, n);
            reference::fft(rr, ri, n);
            EXPECT_TRUE(sameBits(re, rr)) << n;
            EXPECT_TRUE(sameBits(im, ri)) << n;
        }
}

} // namespace
