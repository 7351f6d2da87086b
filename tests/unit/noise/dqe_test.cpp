// NNPS and DQE (with the presampled MTF of the edge engine) against the ideal photon-counting detector (NNPS = 1/(q K_a), DQE = sinc²(f Δx):
// 1 at zero, 0.405 at Nyquist), the conversion functions and their fit, the beam-quality table,
// and the refusals of inputs that give no DQE.
#include "noise/dqe.h"
#include "noise/report.h"
#include "noise/phantoms.h"
#include "presampled/edge_mtf.h"

#include "common/errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tarven;
using namespace tarven::noise;
using ::testing::HasSubstr;

namespace {

// Normalised sinc, sin(πx)/(πx), with the removable point at zero set to 1; sinc(0.5) = 2/π ≈
// 0.637, so sinc²(0.5) ≈ 0.405, the Nyquist DQE checked below.
double sinc(double x)
{
    return x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

} // namespace

TEST(Dqe, IdealCountingDetectorGivesSincSquared)
{
    // q comes from the beam-quality table (29653 for RQA5, per the table test), and q * kerma is
    // the level handed to the Poisson phantoms.
    const double dx = 0.1, kerma = 2.5, q = *beamQualityQ("RQA5");
    // A 1250-pixel square tiled by 256-pixel ROIs at half overlap holds 8 × 8 = 64 ROIs (256 + 7
    // steps of 128 = 1152 ≤ 1250); ten realisations with distinct seeds are averaged.
    const int n = 1250, realisations = 10;
    std::vector<double> low, nyq, nnpsLevel;
    for (int k = 0; k < realisations; ++k) {
        // Seeds 1000 + k for the flat field and 2000 + k for the edge keep the two noise fields
        // from repeating each other.
        const auto img = poissonFlat(n, n, q * kerma, dx, 1000 + k);
        const ImageView view{img, n, n};
        NpsOptions o;
        o.pixelX = o.pixelY = dx;
        const auto nnps = normalise(computeNps(std::span(&view, 1), {0, 0, n, n}, {256, 256, 0.5, 0}, o));
        // The presampled MTF measured on the same detector's edge image (tilted 1.5°, ten times the
        // kerma, the standard's 100 mm x 50 mm ROI), which should be |sinc(f Δx)|.
        const auto edge = poissonEdge(1024, 1024, 10 * q * kerma, dx, 1.5, 2000 + k);
        // Rows 12 to 1011 and columns 262 to 761 of the 1024 image, 1000 × 500 pixels around its
        // centre (512), are 100 mm × 50 mm at Δx = 0.1 mm.
        std::vector<double> roi;
        for (int j = 12; j < 1012; ++j)
            roi.insert(roi.end(), edge.begin() + j * 1024 + 262, edge.begin() + j * 1024 + 762);
        // Width 500 and height 1000 must match the rows copied above, 500 values per line.
        const auto mtf = presampled::computeEdgeMtf(roi, 500, 1000, dx);
        // Only a vertical edge gives an MTF along x, the direction of the NNPS cut used next.
        ASSERT_TRUE(mtf.vertical);
        // computeDqe interpolates the MTF onto the NNPS frequencies (see the interpolation test),
        // so the result lies on the cutX grid.
        const auto d =
            computeDqe(mtf.frequency, mtf.mtf, nnps.cutX.frequency, nnps.cutX.value, kerma, q, nnps.cutX.stdError);
        // Zero frequency itself carries no noise after detrending: the low-frequency limit is read as
        // the mean over the bins up to 0.04/Δx, where sinc² ≥ 0.995.
        double s = 0;
        int c = 0;
        // The 1e-9 lets a bin that sits at 0.04/Δx after rounding still count.
        for (std::size_t i = 0; i < d.frequency.size() && d.frequency[i] <= 0.04 / dx + 1e-9; ++i, ++c) s += d.dqe[i];
        low.push_back(s / c);
        // The last bin must be Nyquist, 0.5/Δx = 5 c/mm, so dqe.back() is the Nyquist DQE.
        ASSERT_NEAR(d.frequency.back(), 0.5 / dx, 1e-9);
        nyq.push_back(d.dqe.back());
        double level = 0;
        // Mean of the radial NNPS over its bins; for a counting detector it is 1/(q K_a), so level
        // · q · K_a should be 1.
        for (double v : nnps.radial.value) level += v / static_cast<double>(nnps.radial.value.size());
        nnpsLevel.push_back(level);
    }
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return s / static_cast<double>(v.size());
    };
    // Tolerances: 3 % at low frequency and 5 % of 0.405 (about 0.02) at Nyquist.
    EXPECT_NEAR(mean(low), 1.0, 0.03);
    EXPECT_NEAR(mean(nyq), sinc(0.5) * sinc(0.5), 0.05 * 0.405);
    EXPECT_NEAR(sinc(0.5) * sinc(0.5), 0.405, 0.0005);
    EXPECT_NEAR(mean(nnpsLevel) * q * kerma, 1.0, 0.01);
}

TEST(Dqe, ConversionFunctionsInvertAndFit)
{
    struct Case {
        ConversionKind kind;
        double a, b;
    };
    // Each kind maps kerma to pixel as a + b g(K), with g(K) = K, ln K or √K; e.g. Logarithmic at
    // K = 1 gives 2000.
    for (const Case c : {Case{ConversionKind::Linear, 100.0, 40.0}, Case{ConversionKind::Logarithmic, 2000.0, 300.0},
                         Case{ConversionKind::SquareRoot, 50.0, 120.0}}) {
        const Conversion conv{c.kind, c.a, c.b};
        const std::vector<double> kermas = {0.5, 1.0, 2.5, 5.0, 10.0};
        std::vector<double> pixels;
        for (double k : kermas) {
            const double gk = c.kind == ConversionKind::Linear ? k
                              : c.kind == ConversionKind::Logarithmic ? std::log(k)
                                                                      : std::sqrt(k);
            pixels.push_back(c.a + c.b * gk);
        }
        // Exact pixel values must invert to the kermas within 1e-9 relative, and the fit on them
        // must recover a and b within 1e-6.
        const auto back = linearise(pixels, conv);
        for (std::size_t i = 0; i < kermas.size(); ++i) EXPECT_NEAR(back[i], kermas[i], 1e-9 * kermas[i]);
        const auto fit = fitConversion(c.kind, kermas, pixels);
        EXPECT_NEAR(fit.conversion.a, c.a, 1e-6 * std::abs(c.a));
        EXPECT_NEAR(fit.conversion.b, c.b, 1e-6 * std::abs(c.b));
        EXPECT_LT(fit.rmsResidual, 1e-6);
    }
    // Residuals report what the function does not explain: one point off by +3 on a line.
    const auto fit = fitConversion(ConversionKind::Linear, std::vector{1.0, 2.0, 3.0, 4.0}, std::vector{10.0, 20.0, 33.0, 40.0});
    // Least squares on (1,10), (2,20), (3,33), (4,40) gives a = 0, b = 10.3, so residuals -0.3,
    // -0.6, 2.1, -1.2: the third is the outlier, and a fitted intercept makes them sum to zero.
    EXPECT_GT(fit.residual[2], 1.0);
    EXPECT_NEAR(fit.residual[0] + fit.residual[1] + fit.residual[2] + fit.residual[3], 0.0, 1e-9);
}

TEST(Dqe, BeamQualitiesAreTabulated)
{
    // An unknown quality such as RQA6 yields an empty result rather than a number.
    EXPECT_EQ(beamQualityQ("RQA3"), 20673.0);
    EXPECT_EQ(beamQualityQ("RQA5"), 29653.0);
    EXPECT_EQ(beamQualityQ("RQA7"), 32490.0);
    EXPECT_EQ(beamQualityQ("RQA9"), 31077.0);
    EXPECT_FALSE(beamQualityQ("RQA6"));
}

TEST(Dqe, MtfIsInterpolatedOntoTheNnpsFrequencies)
{
    const std::vector<double> mf = {0.0, 1.0, 2.0}, m = {1.0, 0.8, 0.4};
    const std::vector<double> nf = {0.5, 1.5, 2.0}, nn = {1e-5, 1e-5, 2e-5};
    // Linear interpolation gives MTF 0.9 at 0.5 and 0.6 at 1.5; DQE = MTF²/(K q NNPS), e.g. 0.36 /
    // (2 · 25000 · 1e-5) = 0.72 at 1.5 and 0.16 / 1.0 = 0.16 at 2.0.
    const auto d = computeDqe(mf, m, nf, nn, 2.0, 25000.0);
    EXPECT_NEAR(d.mtf[0], 0.9, 1e-12);
    EXPECT_NEAR(d.mtf[1], 0.6, 1e-12);
    EXPECT_NEAR(d.dqe[1], 0.36 / (2.0 * 25000.0 * 1e-5), 1e-12);
    EXPECT_NEAR(d.dqe[2], 0.16 / (2.0 * 25000.0 * 2e-5), 1e-12);
}

TEST(Dqe, RefusesInputsThatGiveNoDqe)
{
    const std::vector<double> mf = {0.0, 1.0, 2.0}, m = {1.0, 0.8, 0.4};
    // nf reaches 2.5 c/mm, beyond the MTF's last frequency of 2.0, so there is nothing to
    // interpolate; nf2 stays inside, isolating the kerma, q and zero-NNPS refusals.
    const std::vector<double> nf = {0.5, 1.5, 2.5}, nn = {1e-5, 1e-5, 1e-5};
    const std::vector<double> nf2 = {0.5, 1.5}, nn2 = {1e-5, 1e-5}, zero2 = {1e-5, 0.0};
    EXPECT_THAT([&] { computeDqe(mf, m, nf, nn, 2.0, 1.0); }, ::testing::ThrowsMessage<Error>(HasSubstr("c/mm")));
    EXPECT_THAT([&] { computeDqe(mf, m, nf2, nn2, 0.0, 1.0); }, ::testing::ThrowsMessage<Error>(HasSubstr("air kerma")));
    EXPECT_THAT([&] { computeDqe(mf, m, nf2, nn2, 1.0, -1.0); }, ::testing::ThrowsMessage<Error>(HasSubstr("q")));
    EXPECT_THAT([&] { computeDqe(mf, m, nf2, zero2, 1.0, 1.0); }, ::testing::ThrowsMessage<Error>(HasSubstr("positive")));
    NpsCurve c;
    c.frequency = {1.0};
    c.value = {1.0};
    c.stdError = {0.1};
    EXPECT_THAT([&] { normaliseCurve(c, 0.0); }, ::testing::ThrowsMessage<Error>(HasSubstr("positive mean")));
    EXPECT_THAT([&] { normaliseCurve(c, -3.0); }, ::testing::ThrowsMessage<Error>(HasSubstr("positive mean")));
    // Pixel 5 lies below a = 8 for the square root; b = 0 cannot be divided by; a log inverse with
    // b = 1e-3 would need exp(40000) for pixel 40, beyond a double.
    const std::vector<double> px = {10.0, 40.0, 5.0};
    EXPECT_THAT([&] { linearise(px, {ConversionKind::SquareRoot, 8.0, 1.0}); },
                ::testing::ThrowsMessage<Error>(HasSubstr("not invertible")));
    EXPECT_THAT([&] { linearise(px, {ConversionKind::Linear, 0.0, 0.0}); },
                ::testing::ThrowsMessage<Error>(HasSubstr("not invertible")));
    EXPECT_THAT([&] { linearise(px, {ConversionKind::Logarithmic, 0.0, 1e-3}); },
                ::testing::ThrowsMessage<Error>(HasSubstr("not invertible")));
    // Two equal kermas leave no slope to fit.
    EXPECT_THAT([&] { fitConversion(ConversionKind::Linear, std::vector{1.0, 1.0}, std::vector{5.0, 6.0}); },
                ::testing::ThrowsMessage<Error>(HasSubstr("two different")));
}

// Curve tables come from files the user picks: ours, another program's, or anything.
TEST(Dqe, CurveTablesAreReadOrRefused)
{
    // Our own export: a comment line, CR LF endings, a heading row, and the NNPS value and
    // standard error found by their headings among six columns.
    const std::string ours = "# ROIs: 64\r\nfrequency (c/mm)\tNPS (mm²)\tNPS standard error (mm²)\tsamples\tNNPS (mm²)\t"
                             "NNPS standard error (mm²)\r\n0\t7\t0.5\t2\t1.2E-5\t1E-6\r\n0.1\t7.5\t0.2\t36\t1.3E-5\t4E-7\r\n";
    const auto t = parseCurveTable(ours, "NNPS", true, "n.tsv");
    EXPECT_EQ(t.frequency, (std::vector<double>{0.0, 0.1}));
    EXPECT_EQ(t.value, (std::vector<double>{1.2e-5, 1.3e-5}));
    EXPECT_EQ(t.stdError, (std::vector<double>{1e-6, 4e-7}));
    // A headless table is read as frequency then value; with no third column the standard errors
    // stay empty.
    const auto bare = parseCurveTable("0,1\n0.5,0.8\n", "MTF", false, "m.csv");
    EXPECT_EQ(bare.value, (std::vector<double>{1.0, 0.8}));
    EXPECT_TRUE(bare.stdError.empty());
    struct Case {
        std::string text;
        bool headingRequired;
        const char* message;
    };
    for (const Case& c : {Case{"", false, "no rows"}, Case{"# only\n", false, "no rows"},
                          Case{"f\tMTF\n0\t1\nx\t2\n", false, "line 3"}, Case{"0\n1\n", false, "too few columns"},
                          Case{"f\tNPS (mm²)\n0\t1\n", true, "no column headed \"NNPS\""},
                          Case{"0\t1\n0.5\t0.8\t0.1\n1\n", false, "too few columns"}}) {
        EXPECT_THAT([&] { parseCurveTable(c.text, "NNPS", c.headingRequired, "t.tsv"); },
                    ::testing::ThrowsMessage<Error>(HasSubstr(c.message)))
            << c.text;
    }
}
