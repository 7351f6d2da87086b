#include "ct/ttf.h"
#include "ct_fixture.h"

#include "common/errors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarven::ct {
namespace {

using testing::Disc;
using testing::discSlices;

struct KnownTtf {
    const char* name;
    double contrast, noise;
    int slices;
};

// f50 within 2 % of the analytic TTF of a Gaussian-blurred disc (sigma
// 1.2 px, with the square pixel aperture), the centre within 0.05 pixel, the
// contrast within 3 standard errors, for contrasts of 1000, 340 and 50 HU at
// a total CNR the warning accepts.
TEST(CtTtf, BlurredDiscsGiveTheAnalyticTtf)
{
    const KnownTtf cases[] = {
        {"1000 HU", 1000, 20, 4},
        {"340 HU", 340, 10, 8},
        {"50 HU", 50, 2, 16},
    };
    constexpr double spacing = 0.5, sigma = 1.2, cx = 80.3, cy = 79.6, radius = 25;
    const double f50 = phantom::discTtfFrequency(0.5, sigma) / spacing;
    const double f10 = phantom::discTtfFrequency(0.1, sigma) / spacing;
    for (const KnownTtf& c : cases) {
        SCOPED_TRACE(c.name);
        const auto slices = discSlices(160, spacing, {{cx, cy, radius, sigma, c.contrast}}, 0.0, c.noise, c.slices, 11);
        const TtfResult r = measureTtf(slices, {cx + 1.4, cy - 1.2, 23});
        EXPECT_TRUE(r.warnings.empty()) << (r.warnings.empty() ? "" : r.warnings.front());
        EXPECT_GE(r.cnrTotal, TtfParams::kCnrTotalThreshold);
        EXPECT_NEAR(r.centreX, cx, 0.05);
        EXPECT_NEAR(r.centreY, cy, 0.05);
        EXPECT_NEAR(r.radiusMm, radius * spacing, 0.05 * spacing);
        ASSERT_TRUE(r.f50 && r.f10);
        EXPECT_NEAR(*r.f50 / f50, 1.0, 0.02);
        EXPECT_NEAR(*r.f10 / f10, 1.0, 0.04);
        // Noise: the background SD with the stored values' rounding (1/12 HU^2).
        EXPECT_NEAR(r.noiseSd, std::sqrt(c.noise * c.noise + 1.0 / 12), 0.05 * c.noise + 0.05);
        EXPECT_NEAR(r.contrast, c.contrast, 3 * c.noise / std::sqrt(400.0 * c.slices) + 0.5);
        EXPECT_NEAR(r.cnr, std::abs(r.contrast) / r.noiseSd, 1e-9);
        EXPECT_DOUBLE_EQ(r.ttf.front(), 1.0);
        EXPECT_NEAR(r.frequency.back(), 1.0, 1e-12); // Nyquist of 0.5 mm pixels
        EXPECT_NEAR(r.binMm, 0.05, 1e-12);
    }
}

// A darker insert (negative contrast) gives the same TTF, its contrast negative.
TEST(CtTtf, NegativeContrastInsert)
{
    const auto slices = discSlices(160, 0.5, {{79.5, 80.5, 25, 1.2, -340}}, 40.0, 10, 8, 23);
    const TtfResult r = measureTtf(slices, {78, 82, 26});
    EXPECT_NEAR(r.contrast, -340, 1.5);
    EXPECT_NEAR(r.background, 40, 0.5);
    ASSERT_TRUE(r.f50);
    EXPECT_NEAR(*r.f50 / (phantom::discTtfFrequency(0.5, 1.2) / 0.5), 1.0, 0.02);
}

// Too little contrast for the noise: the TTF is still computed, with the
// warning naming the total CNR and the threshold; more slices lift it.
TEST(CtTtf, LowCnrWarnsAndEnsembleAveragingHelps)
{
    const auto noisy = discSlices(160, 0.5, {{80, 80, 25, 1.2, 50}}, 0.0, 10, 2, 31);
    const TtfResult one = measureTtf(noisy, {80, 80, 25});
    ASSERT_EQ(one.warnings.size(), 1u);
    EXPECT_NE(one.warnings.front().find("CNR too low"), std::string::npos);
    EXPECT_LT(one.cnrTotal, TtfParams::kCnrTotalThreshold);
    const auto many = discSlices(160, 0.5, {{80, 80, 25, 1.2, 50}}, 0.0, 10, 16, 31);
    const TtfResult ensemble = measureTtf(many, {80, 80, 25});
    EXPECT_NEAR(ensemble.cnrTotal / one.cnrTotal, std::sqrt(8.0), 0.3);
}

TEST(CtTtf, BadInputIsRefusedClearly)
{
    const auto disc = discSlices(160, 0.5, {{80, 80, 25, 1.2, 340}}, 0.0, 10, 1, 41);
    const auto flat = discSlices(160, 0.5, {}, 0.0, 10, 2, 43);
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    EXPECT_NE(message([&] { measureTtf(flat, {80, 80, 25}); }).find("no insert edge found"), std::string::npos);
    EXPECT_NE(message([&] { measureTtf(disc, {40, 80, 25}); }).find("leaves the 160 x 160 image"), std::string::npos);
    EXPECT_NE(message([&] { measureTtf(disc, {80, 80, 2}); }).find("at least 3 pixels"), std::string::npos);
    // Slices of another matrix or spacing cannot be averaged.
    auto mixed = disc;
    mixed.push_back(discSlices(128, 0.5, {}, 0.0, 10, 1, 47).front());
    EXPECT_NE(message([&] { measureTtf(mixed, {80, 80, 25}); }).find("one grid"), std::string::npos);
    mixed.back() = disc.front();
    mixed.back().dx = 0.6;
    EXPECT_NE(message([&] { measureTtf(mixed, {80, 80, 25}); }).find("pixel spacing"), std::string::npos);
}

} // namespace
} // namespace tarven::ct
