#include "ct/ctnoise.h"
#include "ct_fixture.h"

#include "common/errors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarven::ct {
namespace {

using testing::throughDicom;

std::vector<Slice> noiseSlices(int n, int count, std::uint32_t seed, double sd, double peakCpp = 0)
{
    std::vector<Slice> out;
    for (int k = 0; k < count; ++k) {
        const auto s = static_cast<std::uint32_t>(seed + k);
        const auto img = peakCpp > 0 ? phantom::rampNoise(n, n, 0.0, sd, peakCpp, s) : phantom::whiteNoise(n, n, 0.0, sd, s);
        out.push_back(throughDicom(img, n, n, 0.5, "n" + std::to_string(k) + ".dcm"));
    }
    return out;
}

// White noise of SD 10 HU on 0.5 mm pixels: the NPS level sigma^2 dx dy
// (with the stored values' rounding, 1/12 HU^2) within 3 standard errors,
// f_av within 2 % of f_N / 2, the NPS integral equal to the pixel variance.
TEST(CtNoise, WhiteNoiseLevelAndAverageFrequency)
{
    const auto slices = noiseSlices(256, 4, 101, 10);
    NoiseParams p;
    p.region = {0, 0, 256, 256};
    p.roiSize = 64;
    p.detrendOrder = 0;
    const CtNoiseResult r = measureCtNoise(slices, p);
    ASSERT_EQ(r.rois.size(), 16u);
    EXPECT_EQ(r.nps.roiCount, 64);
    const double level = (100 + 1.0 / 12) * 0.25;
    double sum = 0;
    int k = 0;
    for (int j = 0; j < r.nps.ny; ++j)
        for (int i = 0; i < r.nps.nx; ++i)
            if (i != r.nps.nx / 2 || j != r.nps.ny / 2) { // the mean removed leaves nothing at zero
                sum += r.nps.at(i, j);
                ++k;
            }
    // Each sample is exponentially distributed with SD equal to its mean;
    // half of them are independent (W(-u, -v) = W(u, v)).
    const double se = level / std::sqrt(r.nps.roiCount * k / 2.0);
    EXPECT_NEAR(sum / k, level, 3 * se);
    EXPECT_NEAR(r.averageFrequency / (1.0 / 2), 1.0, 0.02); // f_N = 1 c/mm
    EXPECT_NEAR(r.noiseSd, std::sqrt(100 + 1.0 / 12), 0.15);
    EXPECT_NEAR(r.noiseFromNps / r.noiseSd, 1.0, 0.005);
    EXPECT_NEAR(r.meanHu, 0.0, 0.1);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_NEAR(r.nps.radial.frequency.back(), 1.0, r.nps.radial.frequency[1] - r.nps.radial.frequency[0]);
}

// Ramp-filtered noise with its peak at 0.15 cycles/pixel = 0.3 c/mm: f_peak
// within one bin of the radial NPS, for a ring and a grid of 128-pixel ROIs
// and each detrend order.
TEST(CtNoise, FilteredNoisePeakWithinOneBin)
{
    const auto slices = noiseSlices(512, 8, 201, 20, 0.15);
    struct Case {
        RoiLayout layout;
        int count, order;
    } cases[] = {{RoiLayout::Ring, 8, 0}, {RoiLayout::Ring, 8, 2}, {RoiLayout::Grid, 9, 1}};
    for (const Case& c : cases) {
        NoiseParams p;
        p.region = {64, 64, 384, 384};
        p.roiSize = 128;
        p.layout = c.layout;
        p.count = c.count;
        p.detrendOrder = c.order;
        const CtNoiseResult r = measureCtNoise(slices, p);
        const double bin = r.nps.radial.frequency[1] - r.nps.radial.frequency[0];
        EXPECT_NEAR(bin, 1.0 / 64, 1e-12);
        EXPECT_NEAR(r.peakFrequency, 0.3, bin) << "layout " << int(c.layout) << " order " << c.order;
        EXPECT_EQ(r.rois.size(), static_cast<std::size_t>(c.count));
    }
}

TEST(CtNoise, RingRoisStayInsideTheRegion)
{
    NoiseParams p;
    p.region = {100, 50, 300, 200};
    p.roiSize = 64;
    p.layout = RoiLayout::Ring;
    p.count = 6;
    const auto rois = placeRois(p, 512, 512);
    ASSERT_EQ(rois.size(), 6u);
    for (const auto& r : rois) {
        EXPECT_GE(r.x, 100);
        EXPECT_GE(r.y, 50);
        EXPECT_LE(r.x + r.w, 400);
        EXPECT_LE(r.y + r.h, 250);
    }
    // First at 12 o'clock, touching the top of the inscribed circle.
    EXPECT_EQ(rois[0].x, 250 - 32);
    EXPECT_EQ(rois[0].y, 50);
}

TEST(CtNoise, BadInputIsRefusedClearly)
{
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    const auto slices = noiseSlices(128, 1, 301, 10);
    NoiseParams p;
    p.region = {64, 64, 128, 64};
    p.roiSize = 32;
    EXPECT_NE(message([&] { measureCtNoise(slices, p); }).find("leaves the 128 x 128 image"), std::string::npos);
    p.region = {0, 0, 64, 32};
    EXPECT_NE(message([&] { measureCtNoise(slices, p); }).find("too few ROIs"), std::string::npos);
    p.roiSize = 33;
    EXPECT_NE(message([&] { measureCtNoise(slices, p); }).find("even number"), std::string::npos);
    // An insert under one of the ROIs.
    auto withInsert = testing::discSlices(128, 0.5, {{100, 30, 10, 1, 60}}, 0.0, 10, 1, 303);
    p.region = {0, 0, 128, 128};
    p.roiSize = 32;
    const std::string insert = message([&] { measureCtNoise(withInsert, p); });
    EXPECT_NE(insert.find("is not uniform"), std::string::npos) << insert;
    // Slices on different grids.
    auto mixed = slices;
    mixed.push_back(noiseSlices(64, 1, 305, 10).front());
    EXPECT_NE(message([&] { measureCtNoise(mixed, p); }).find("one grid"), std::string::npos);
}

} // namespace
} // namespace tarven::ct
