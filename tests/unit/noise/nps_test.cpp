// The 2D noise power spectrum against its known answers: white noise (W = σ² Δx Δy), noise through
// a [1, 1, 1]/3 box along x (W = σ² Δx Δy |H|², zero at 1/(3Δx)), a slow background that only
// detrending removes, a cosine that must land on its frequency with its power, Parseval, the
// tiling, and the refusals.
#include "noise/nps.h"
#include "noise/phantoms.h"

#include "common/errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace tarven;
using namespace tarven::noise;
using ::testing::HasSubstr;

namespace {

NpsResult npsOf(const std::vector<double>& pixels, int w, int h, PixelRect area, Tiling t, NpsOptions o)
{
    const ImageView view{pixels, w, h};
    return computeNps(std::span(&view, 1), area, t, o);
}

// Mean of a curve weighted by its samples, with the standard error of that mean (bins of white
// noise are independent).
std::pair<double, double> pooledMean(const NpsCurve& c)
{
    double s = 0, n = 0, v = 0;
    for (std::size_t k = 0; k < c.value.size(); ++k) {
        s += c.value[k] * c.samples[k];
        n += c.samples[k];
        v += std::pow(c.stdError[k] * c.samples[k], 2);
    }
    return {s / n, std::sqrt(v) / n};
}

} // namespace

TEST(Nps, WhiteNoiseIsFlatAtSigmaSquaredPixelArea)
{
    const double sigma = 10.0, dx = 0.1, dy = 0.15;
    const auto img = whiteNoise(1024, 1024, 1000.0, sigma, 11);
    NpsOptions o;
    o.pixelX = dx;
    o.pixelY = dy;
    const auto r = npsOf(img, 1024, 1024, {0, 0, 1024, 1024}, {128, 128, 0.0, 0}, o);
    const double w = sigma * sigma * dx * dy;
    ASSERT_EQ(r.roiCount, 64);
    for (const NpsCurve* c : {&r.radial, &r.cutX, &r.cutY}) {
        ASSERT_FALSE(c->value.empty());
        const auto [mean, se] = pooledMean(*c);
        EXPECT_NEAR(mean, w, 3 * se);
        for (std::size_t k = 0; k < c->value.size(); ++k)
            EXPECT_NEAR(c->value[k], w, 5 * c->stdError[k]) << "bin at " << c->frequency[k] << " c/mm";
    }
    // The radial average reaches the lower Nyquist frequency, 1/(2 Δy), and no further.
    EXPECT_NEAR(r.radial.frequency.back(), 1.0 / (2 * dy), 1.0 / (128 * dx));
    EXPECT_NEAR(r.cutX.frequency.back(), 1.0 / (2 * dx), 1e-9);
    EXPECT_NEAR(r.cutY.frequency.back(), 1.0 / (2 * dy), 1e-9);
    EXPECT_NEAR(r.mean, 1000.0, 0.1);
    EXPECT_NEAR(r.variance, sigma * sigma, 0.02 * sigma * sigma);
    // A flat spectrum up to Nyquist has its centroid near half of it (annuli weight equally).
    EXPECT_NEAR(r.averageFrequency, 0.5 / (2 * dy), 0.05 / (2 * dy));
}

// f_av of a flat NPS is f_N / 2 whatever the number of radial bins: the integral runs from 0 to
// Nyquist with end weights. (A plain bin-weighted mean starting one bin above zero gives
// (n + 1) / n × f_N / 2: 25 % high with 8-pixel ROIs, 3 % with 64.)
TEST(Nps, FlatSpectrumHasAverageFrequencyAtHalfNyquist)
{
    const double dx = 0.2, nyquist = 1.0 / (2 * dx);
    const auto img = whiteNoise(512, 512, 100.0, 5.0, 23);
    NpsOptions o;
    o.pixelX = dx;
    o.pixelY = dx;
    o.detrendOrder = 0; // the ROI mean only: every other sample keeps its white level
    o.scope = DetrendScope::PerRoi;
    for (const int size : {8, 16, 32, 64, 128, 256}) {
        const auto r = npsOf(img, 512, 512, {0, 0, 512, 512}, {size, size, 0.0, 0}, o);
        ASSERT_NEAR(r.radial.frequency.back(), nyquist, 1e-9) << size;
        EXPECT_NEAR(r.averageFrequency / (nyquist / 2), 1.0, 0.02) << "ROI " << size;
    }
}

TEST(Nps, ParsevalHoldsForEveryDetrending)
{
    const auto img = slowBackgroundNoise(300, 260, 500.0, 80.0, 3.0, 5);
    struct Case {
        int order;
        DetrendScope scope;
        double overlap;
        int size;
    };
    for (const Case c : {Case{0, DetrendScope::WholeArea, 0.5, 64}, Case{1, DetrendScope::WholeArea, 0.0, 128},
                         Case{2, DetrendScope::WholeArea, 0.5, 96}, Case{0, DetrendScope::PerRoi, 0.25, 64},
                         Case{2, DetrendScope::PerRoi, 0.5, 128}}) {
        NpsOptions o;
        o.detrendOrder = c.order;
        o.scope = c.scope;
        o.pixelX = 0.2;
        o.pixelY = 0.14;
        const auto r = npsOf(img, 300, 260, {10, 5, 280, 250}, {c.size, c.size, c.overlap, 0}, o);
        EXPECT_NEAR(r.npsIntegral / r.variance, 1.0, 1e-9) << "order " << c.order << " size " << c.size;
        // The mean signal is that of the ROIs' own pixels, trend and all.
        double mean = 0;
        for (const auto& roi : r.rois)
            for (int y = roi.y; y < roi.y + roi.h; ++y)
                for (int x = roi.x; x < roi.x + roi.w; ++x) mean += img[static_cast<std::size_t>(y) * 300 + x];
        mean /= static_cast<double>(r.pixelCount);
        EXPECT_NEAR(r.mean, mean, 1e-9 * mean);
    }
}

TEST(Nps, BoxFilteredNoiseFollowsTheFilterAndVanishesAtOneThird)
{
    const double sigma = 4.0, dx = 0.1;
    const int realisations = 4;
    NpsCurve sumX, sumY;
    for (int k = 0; k < realisations; ++k) {
        const auto img = boxFilteredNoise(1024, 1024, 100.0, sigma, 100 + k);
        NpsOptions o;
        o.pixelX = o.pixelY = dx;
        const auto r = npsOf(img, 1024, 1024, {0, 0, 1024, 1024}, {256, 256, 0.5, 0}, o);
        if (k == 0) {
            sumX = r.cutX;
            sumY = r.cutY;
        } else {
            for (std::size_t b = 0; b < sumX.value.size(); ++b) sumX.value[b] += r.cutX.value[b];
            for (std::size_t b = 0; b < sumY.value.size(); ++b) sumY.value[b] += r.cutY.value[b];
        }
    }
    const double w = sigma * sigma * dx * dx;
    auto h2 = [&](double u) { return std::pow((1 + 2 * std::cos(2 * std::numbers::pi * u * dx)) / 3, 2); };
    // The shape at a resolution of 0.05/Δx: groups of five 0.01/Δx bins (bin 0, which holds only the
    // samples next to the origin, left out), each within 5 % of W(0).
    auto checkShape = [&](const NpsCurve& c, bool filtered) {
        for (std::size_t b = 1; b + 5 <= c.value.size(); b += 5) {
            double measured = 0, expected = 0;
            for (std::size_t k = b; k < b + 5; ++k) {
                measured += c.value[k] / realisations / w / 5;
                expected += (filtered ? h2(c.frequency[k]) : 1.0) / 5;
            }
            EXPECT_NEAR(measured, expected, 0.05) << "from " << c.frequency[b] << " c/mm";
        }
    };
    checkShape(sumX, true);
    checkShape(sumY, false); // along v the filter passes everything near the v axis
    const auto minAt = std::min_element(sumX.value.begin(), sumX.value.end()) - sumX.value.begin();
    EXPECT_NEAR(sumX.frequency[static_cast<std::size_t>(minAt)], 1.0 / (3 * dx), 0.01 / dx);
    EXPECT_LT(sumX.value[static_cast<std::size_t>(minAt)] / realisations / w, 0.01);
}

TEST(Nps, SecondOrderDetrendRemovesASlowBackground)
{
    const double sigma = 2.0;
    const auto img = slowBackgroundNoise(768, 768, 1000.0, 200.0 * sigma, sigma, 21);
    const double w = sigma * sigma;
    NpsOptions o;
    for (const DetrendScope scope : {DetrendScope::WholeArea, DetrendScope::PerRoi}) {
        o.scope = scope;
        o.detrendOrder = 2;
        const auto r = npsOf(img, 768, 768, {0, 0, 768, 768}, {128, 128, 0.5, 0}, o);
        const auto [mean, se] = pooledMean(r.radial);
        EXPECT_NEAR(mean, w, 3 * se);
        // A per-ROI quadric also takes away the lowest-frequency noise of each ROI (a known bias of
        // that choice), so the first annulus is held to the white level only for the whole-area fit.
        if (scope == DetrendScope::WholeArea) {
            EXPECT_NEAR(r.radial.value.front(), w, 5 * r.radial.stdError.front());
        }
        // Left in (the mean alone removed), the background swamps the lowest frequencies.
        o.detrendOrder = 0;
        const auto raw = npsOf(img, 768, 768, {0, 0, 768, 768}, {128, 128, 0.5, 0}, o);
        EXPECT_GT(raw.radial.value.front(), 10 * w);
    }
}

TEST(Nps, CosineLandsOnItsFrequencyWithItsPower)
{
    // A cosine of amplitude A on the grid frequency k/(N Δ) of a 64 × 64 ROI: all its power,
    // A²/2, in the two samples ±f, each W = Δx Δy Nx Ny A²/4.
    const int n = 64, k = 5;
    const double a = 3.0, dx = 0.2, dy = 0.1;
    for (const bool alongX : {true, false}) {
        std::vector<double> img(static_cast<std::size_t>(n) * n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                img[static_cast<std::size_t>(j) * n + i] =
                    a * std::cos(2 * std::numbers::pi * k * (alongX ? i : j) / n);
        NpsOptions o;
        o.pixelX = dx;
        o.pixelY = dy;
        o.detrendOrder = 0;
        const auto r = npsOf(img, n, n, {0, 0, n, n}, {n, n, 0.0, 0}, o);
        const int ic = n / 2 + (alongX ? k : 0), jc = n / 2 + (alongX ? 0 : k);
        const double expected = dx * dy * n * n * a * a / 4;
        EXPECT_NEAR(r.at(ic, jc), expected, 1e-9 * expected);
        EXPECT_NEAR(r.at(n - ic, n - jc), expected, 1e-9 * expected);
        EXPECT_NEAR(alongX ? r.u(ic) : r.v(jc), k / (n * (alongX ? dx : dy)), 1e-12);
        EXPECT_NEAR(r.npsIntegral, a * a / 2, 1e-9);
    }
}

TEST(Nps, TilingFollowsSizeOverlapAndCount)
{
    const auto rois = tileArea({20, 30, 1250, 1250}, {256, 256, 0.5, 0});
    ASSERT_EQ(rois.size(), 64u);
    EXPECT_EQ(rois.front(), (PixelRect{20, 30, 256, 256}));
    EXPECT_EQ(rois[1], (PixelRect{148, 30, 256, 256}));
    EXPECT_EQ(rois.back(), (PixelRect{20 + 7 * 128, 30 + 7 * 128, 256, 256}));
    EXPECT_EQ(tileArea({0, 0, 1250, 1250}, {256, 256, 0.5, 10}).size(), 10u);

    const auto img = whiteNoise(1300, 1300, 0.0, 1.0, 1);
    const auto r = npsOf(img, 1300, 1300, {20, 30, 1250, 1250}, {256, 256, 0.5, 0}, {});
    EXPECT_EQ(r.pixelCount, 64LL * 256 * 256);
    EXPECT_EQ(r.areaPixels, 1152LL * 1152); // 256 + 7 steps of 128 on each side
}

TEST(Nps, RefusesWhatCannotWork)
{
    const auto img = whiteNoise(300, 300, 0.0, 1.0, 1);
    const ImageView view{img, 300, 300};
    struct Case {
        PixelRect area;
        Tiling tiling;
        NpsOptions options;
        const char* message;
    };
    NpsOptions badOrder;
    badOrder.detrendOrder = 3;
    NpsOptions badPixel;
    badPixel.pixelX = 0.0;
    const Case cases[] = {
        {{0, 0, 200, 300}, {256, 256, 0.5, 0}, {}, "smaller than one ROI"},
        {{0, 0, 300, 300}, {255, 255, 0.5, 0}, {}, "not supported"},
        {{0, 0, 300, 300}, {6, 6, 0.5, 0}, {}, "not supported"},
        {{0, 0, 300, 300}, {128, 128, 1.0, 0}, {}, "overlap"},
        {{100, 100, 300, 300}, {128, 128, 0.5, 0}, {}, "outside the image"},
        {{0, 0, 300, 300}, {128, 128, 0.5, 0}, badOrder, "order"},
        {{0, 0, 300, 300}, {128, 128, 0.5, 0}, badPixel, "pixel size"},
    };
    for (const auto& c : cases) {
        try {
            computeNps(std::span(&view, 1), c.area, c.tiling, c.options);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    const ImageView shortData{std::span(img).first(1000), 300, 300};
    EXPECT_THROW(computeNps(std::span(&shortData, 1), {0, 0, 300, 300}, {128, 128, 0.5, 0}, {}), Error);
    const PixelRect mixed[] = {{0, 0, 64, 64}, {64, 0, 32, 32}};
    EXPECT_THROW(computeNps(std::span(&view, 1), mixed, {}), Error);
}

TEST(Nps, SeveralImagesAverageAndCountTheirRois)
{
    const auto a = whiteNoise(256, 256, 0.0, 1.0, 1), b = whiteNoise(256, 256, 0.0, 3.0, 2);
    const ImageView views[] = {{a, 256, 256}, {b, 256, 256}};
    const auto r = computeNps(views, {0, 0, 256, 256}, {128, 128, 0.0, 0}, {});
    EXPECT_EQ(r.roiCount, 8);
    EXPECT_EQ(r.images, 2);
    EXPECT_NEAR(r.variance, (1.0 + 9.0) / 2, 0.3);
    EXPECT_NEAR(r.npsIntegral / r.variance, 1.0, 1e-9);
}
