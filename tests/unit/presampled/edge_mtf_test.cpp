// Presampled MTF by the tilted edge and the tilted slit, against phantoms
// rendered analytically (Gaussian PSF integrated over square pixels) whose
// MTF is known in closed form.
#include "presampled/edge_mtf.h"
#include "presampled/phantom.h"

#include "common/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace tarven;
using namespace tarven::presampled;

namespace {

constexpr double kDx = 0.1; // mm

EdgeMtfResult measure(const EdgePhantom& s, const EdgeMtfOptions& o = {})
{
    const std::vector<double> px = renderPhantom(s);
    return computeEdgeMtf(px, s.width, s.height, kDx, o);
}

// The frequency (cycles per pixel) where the analytic MTF falls to level.
double analyticCrossing(const EdgePhantom& s, double level)
{
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (phantomMtf(s, mid) > level ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Largest error from 0 to Nyquist in units of the bound 1/(2N) * max(MTF, 0.02)
// (the floor: rounding the pixel values to integers alone moves a tiny MTF
// by several per cent). Below 1 passes.
struct Worst {
    double ratio = 0, frequency = 0, measured = 0, expected = 0;
};
Worst worstError(const EdgePhantom& s, const std::vector<double>& f, const std::vector<double>& m, int N)
{
    Worst w;
    const double bound = 1.0 / (2.0 * N);
    for (std::size_t i = 0; i < f.size(); ++i) {
        const double fpx = f[i] * kDx;
        if (fpx > 0.5 + 1e-9)
            break;
        const double expected = phantomMtf(s, fpx);
        const double ratio = std::abs(m[i] - expected) / (bound * std::max(expected, 0.02));
        if (ratio > w.ratio)
            w = {ratio, f[i], m[i], expected};
    }
    return w;
}

std::string describe(const EdgePhantom& s, const EdgeMtfOptions& o)
{
    return std::string(s.slitWidth > 0 ? "slit" : "edge") + " " + std::to_string(s.angleDeg) + " deg, " +
           (s.vertical ? "vertical" : "horizontal") + ", " + (s.rising ? "rising" : "falling") + ", " +
           (o.method == Reprojection::IecNLine ? "IEC" : "binning") + (s.noise ? ", noisy" : "");
}

std::string messageOf(auto&& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

const double kAngles[] = {1.5, 2.0, 3.0, 5.0, 8.0};

} // namespace

// Noise-free edges at every angle, both orientations and polarities, both
// re-projections: angle within 0.02 deg, MTF within 1/(2N) of the analytic
// one up to Nyquist, MTF50 within 1 %.
TEST(EdgeMtf, NoiseFreeEdgesMeetTheBound)
{
    for (double angle : kAngles)
        for (bool vertical : {true, false})
            for (bool rising : {true, false})
                for (Reprojection method : {Reprojection::IecNLine, Reprojection::Binning}) {
                    EdgePhantom s;
                    s.angleDeg = vertical ? angle : -angle;
                    s.vertical = vertical;
                    s.rising = rising;
                    if (!vertical)
                        std::swap(s.width, s.height);
                    EdgeMtfOptions o;
                    o.method = method;
                    const EdgeMtfResult r = measure(s, o);
                    SCOPED_TRACE(describe(s, o));
                    EXPECT_EQ(r.vertical, vertical);
                    EXPECT_EQ(r.risingEdge, rising);
                    EXPECT_NEAR(r.angleDeg, s.angleDeg, 0.02);
                    const int N = static_cast<int>(std::lround(1.0 / std::tan(angle * std::numbers::pi / 180)));
                    EXPECT_EQ(r.linesPerGroup, N);
                    const Worst w = worstError(s, r.frequency, r.mtf, N);
                    EXPECT_LT(w.ratio, 1.0) << "at " << w.frequency << " c/mm: " << w.measured << " vs "
                                            << w.expected;
                    const double mtf50 = analyticCrossing(s, 0.5) / kDx;
                    EXPECT_NEAR(r.mtf50, mtf50, 0.01 * mtf50);
                    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
                }
}

// Noisy edges: the mean MTF of 20 noise realisations within the same bound;
// the spread between realisations is reported.
TEST(EdgeMtf, MeanOfNoisyEdgesMeetsTheBound)
{
    for (double angle : kAngles)
        for (Reprojection method : {Reprojection::IecNLine, Reprojection::Binning}) {
            // Poisson-like noise on plateaus of 5000 and 20000 (SD 71 and
            // 141). The bound is tight at small angles (1.3 % at 1.5 deg), so
            // the ROI is narrow across the edge (less noise in the LSF's
            // tails) and long along it, up to 768 lines while the edge stays
            // in the middle 40 % of the width.
            const double t = std::tan(angle * std::numbers::pi / 180);
            EdgePhantom s;
            s.angleDeg = angle;
            s.width = 64;
            s.height = std::min(768, static_cast<int>(0.4 * s.width / t));
            s.low = 5000;
            s.high = 20000;
            s.noise = true;
            EdgeMtfOptions o;
            o.method = method;
            const int N = static_cast<int>(std::lround(1.0 / std::tan(angle * std::numbers::pi / 180)));
            // A common grid to Nyquist (c/mm) for the mean over realisations.
            std::vector<double> grid;
            for (int i = 0; i <= 50; ++i)
                grid.push_back(i * 0.01 / kDx);
            std::vector<double> sum(grid.size(), 0.0), sumSq(grid.size(), 0.0);
            double angleSum = 0;
            constexpr int kRuns = 20;
            for (int run = 0; run < kRuns; ++run) {
                s.seed = static_cast<std::uint32_t>(100 + run);
                const EdgeMtfResult r = measure(s, o);
                angleSum += r.angleDeg;
                for (std::size_t g = 0; g < grid.size(); ++g) {
                    const auto it = std::lower_bound(r.frequency.begin(), r.frequency.end(), grid[g]);
                    double m = r.mtf.front();
                    if (it != r.frequency.begin()) {
                        const auto k = static_cast<std::size_t>(it - r.frequency.begin());
                        const double t = (grid[g] - r.frequency[k - 1]) / (r.frequency[k] - r.frequency[k - 1]);
                        m = r.mtf[k - 1] + t * (r.mtf[k] - r.mtf[k - 1]);
                    }
                    sum[g] += m;
                    sumSq[g] += m * m;
                }
            }
            SCOPED_TRACE(describe(s, o));
            EXPECT_NEAR(angleSum / kRuns, angle, 0.02);
            std::vector<double> meanMtf(grid.size());
            double spread = 0;
            for (std::size_t g = 0; g < grid.size(); ++g) {
                meanMtf[g] = sum[g] / kRuns;
                spread = std::max(spread, std::sqrt(std::max(0.0, sumSq[g] / kRuns - meanMtf[g] * meanMtf[g])));
            }
            const Worst w = worstError(s, grid, meanMtf, N);
            EXPECT_LT(w.ratio, 1.0) << "at " << w.frequency << " c/mm: " << w.measured << " vs " << w.expected;
            RecordProperty("spread_" + std::to_string(static_cast<int>(angle * 10)) +
                               (method == Reprojection::IecNLine ? "_iec" : "_bin"),
                           std::to_string(spread));
            std::printf("noisy edge %.1f deg %s: worst error %.2f of the bound, largest SD between runs %.4f\n", angle,
                        method == Reprojection::IecNLine ? "IEC" : "binning", w.ratio, spread);
        }
}

// The tilted slit against |sinc(w f)| exp(-2 pi^2 sigma^2 f^2) |aperture|.
TEST(EdgeMtf, TiltedSlitMeetsTheBound)
{
    for (double angle : {2.0, 5.0})
        for (bool rising : {true, false})
            for (Reprojection method : {Reprojection::IecNLine, Reprojection::Binning}) {
                EdgePhantom s;
                s.angleDeg = angle;
                s.slitWidth = 1.5;
                s.rising = rising;
                EdgeMtfOptions o;
                o.slit = true;
                o.method = method;
                const EdgeMtfResult r = measure(s, o);
                SCOPED_TRACE(describe(s, o));
                EXPECT_NEAR(r.angleDeg, angle, 0.02);
                EXPECT_TRUE(r.esf.empty());
                const int N = static_cast<int>(std::lround(1.0 / std::tan(angle * std::numbers::pi / 180)));
                const Worst w = worstError(s, r.frequency, r.mtf, N);
                EXPECT_LT(w.ratio, 1.0) << "at " << w.frequency << " c/mm: " << w.measured << " vs " << w.expected;
            }
}

// Without the kernel correction the [-1, 0, 1] derivative and the bin width
// lower the MTF by sin(2 pi nu)/(2 pi nu) * sinc(nu), nu in cycles per bin:
// at Nyquist with 4 bins per pixel 0.900 * 0.974.
TEST(EdgeMtf, KernelCorrectionDividesOutTheDerivativeAndTheBin)
{
    EdgePhantom s;
    s.angleDeg = 3;
    EdgeMtfOptions on, off;
    on.method = off.method = Reprojection::Binning;
    off.kernelCorrection = false;
    const EdgeMtfResult a = measure(s, on), b = measure(s, off);
    ASSERT_EQ(a.frequency, b.frequency);
    for (std::size_t i = 1; i < a.frequency.size(); ++i) {
        const double nu = a.frequency[i] * a.binWidth;
        const double pi = std::numbers::pi;
        const double factor = std::sin(2 * pi * nu) / (2 * pi * nu) * std::sin(pi * nu) / (pi * nu);
        ASSERT_NEAR(b.mtf[i], a.mtf[i] * factor, 1e-12) << a.frequency[i];
    }
    const auto nyquist = static_cast<std::size_t>(std::lround(0.5 / kDx / a.frequency[1]));
    EXPECT_NEAR(b.mtf[nyquist] / a.mtf[nyquist], 0.9003 * 0.9745, 2e-3);
}

// Smoothing averages over f +/- 0.01/dx and keeps MTF(0) = 1; on a smooth
// MTF it changes little.
TEST(EdgeMtf, SmoothingKeepsTheMtfNormalised)
{
    EdgePhantom s;
    s.angleDeg = 2;
    EdgeMtfOptions o;
    o.smooth = true;
    const EdgeMtfResult r = measure(s, o);
    EXPECT_TRUE(r.smoothed);
    EXPECT_DOUBLE_EQ(r.mtf.front(), 1.0);
    const Worst w = worstError(s, r.frequency, r.mtf, r.linesPerGroup);
    EXPECT_LT(w.ratio, 1.0);
    // A noisy edge's MTF is rougher without the smoothing.
    s.noise = true;
    const EdgeMtfResult rough = measure(s), smooth = measure(s, o);
    const auto roughness = [](const std::vector<double>& m) {
        double sum = 0;
        for (std::size_t i = 1; i + 1 < m.size(); ++i)
            sum += std::abs(m[i + 1] - 2 * m[i] + m[i - 1]);
        return sum;
    };
    EXPECT_LT(roughness(smooth.mtf), 0.5 * roughness(rough.mtf));
}

// Results that describe the measurement: frequencies to 1/dx, positions in
// mm, N, the fitted edge through the ROI, MTF at whole c/mm.
TEST(EdgeMtf, ResultStatesItsParameters)
{
    EdgePhantom s;
    s.angleDeg = 2;
    const EdgeMtfResult r = measure(s);
    EXPECT_EQ(r.roiWidth, 128);
    EXPECT_EQ(r.roiHeight, 256);
    EXPECT_DOUBLE_EQ(r.pixelSpacing, kDx);
    EXPECT_DOUBLE_EQ(r.nyquist, 5.0);
    EXPECT_EQ(r.linesPerGroup, 29);
    EXPECT_EQ(r.groups, 256 / 29);
    EXPECT_EQ(r.linesUsed, 29 * (256 / 29));
    EXPECT_NEAR(r.binWidth, kDx * std::cos(2 * std::numbers::pi / 180) / 29, 1e-9);
    EXPECT_DOUBLE_EQ(r.frequency.front(), 0.0);
    EXPECT_LE(r.frequency.back(), 1 / kDx + 1e-9);
    EXPECT_GT(r.frequency.back() + r.frequency[1], 1 / kDx);
    EXPECT_EQ(r.esf.size(), r.esfPosition.size());
    EXPECT_EQ(r.lsf.size(), r.lsfPosition.size());
    // The ESF rises through the middle of its two plateaus at the fitted edge.
    const auto mid = std::lower_bound(r.esfPosition.begin(), r.esfPosition.end(), 0.0) - r.esfPosition.begin();
    EXPECT_NEAR(r.esf[static_cast<std::size_t>(mid)], 2500, 40);
    EXPECT_NEAR(r.edgeContrast, 3000, 1);
    // The edge line: through the centre shifted by 0.3, 2 deg from the columns.
    const double t = std::tan(2 * std::numbers::pi / 180);
    EXPECT_NEAR(r.edgeX0, 63.5 + 0.3 - 127.5 * t, 0.05);
    EXPECT_NEAR(r.edgeX1, 63.5 + 0.3 + 127.5 * t, 0.05);
    EXPECT_DOUBLE_EQ(r.edgeY1, 255);
    ASSERT_EQ(r.mtfAt.size(), 6u); // 0.5, 1, 2, 3, 4, 5 c/mm
    EXPECT_DOUBLE_EQ(r.mtfAt[1].frequency, 1.0);
    EXPECT_NEAR(r.mtfAt[5].mtf, phantomMtf(s, 0.5), 0.01);
    EXPECT_LT(r.fitResidual, 0.05);
}

// The standard's conditions that are not met are warnings, not refusals.
TEST(EdgeMtf, WarnsWhereTheStandardsConditionsAreNotMet)
{
    struct Case {
        const char* name;
        EdgePhantom shape;
        EdgeMtfOptions options;
        const char* warning;
    };
    EdgePhantom steep;
    steep.angleDeg = 14;
    EdgePhantom flat;
    flat.angleDeg = 0.8;
    flat.height = 512;
    EdgePhantom short_;
    short_.angleDeg = 2;
    short_.height = 40; // N = 29: one group
    EdgePhantom clipped;
    clipped.high = 32767;
    EdgePhantom nearSide;
    nearSide.angleDeg = 8;
    nearSide.offset = -40; // the edge runs out of the left side
    const Case cases[] = {
        {"14 deg", steep, {}, "outside the standard's 1° to 10°"},
        {"0.8 deg", flat, {}, "outside the standard's 1° to 10°"},
        {"40 lines at N = 29", short_, {}, "fewer than the 2 groups of N lines"},
        {"clipped", clipped, {}, "the image may be clipped"},
        {"edge leaves the side", nearSide, {}, "leaves the ROI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EdgeMtfResult r = measure(c.shape, c.options);
        const bool found = std::any_of(r.warnings.begin(), r.warnings.end(),
                                       [&](const std::string& w) { return w.find(c.warning) != std::string::npos; });
        EXPECT_TRUE(found) << (r.warnings.empty() ? std::string("no warning") : r.warnings.front());
    }
}

// Bad input: a clear message, never a result made up from nothing.
TEST(EdgeMtf, RefusesWhatHasNoEdgeOrCannotBeMeasured)
{
    const std::vector<double> flat(128 * 256, 1000.0);
    EdgePhantom noiseOnly;
    noiseOnly.high = noiseOnly.low;
    noiseOnly.noise = true;
    const std::vector<double> noise = renderPhantom(noiseOnly);
    EdgePhantom upright;
    upright.angleDeg = 0;
    const std::vector<double> zeroDeg = renderPhantom(upright);
    EdgePhantom diagonal;
    diagonal.angleDeg = 45;
    diagonal.width = diagonal.height = 128;
    const std::vector<double> fortyFive = renderPhantom(diagonal);
    EdgePhantom edge;
    const std::vector<double> good = renderPhantom(edge);
    std::vector<double> withNan = good;
    withNan[500] = std::nan("");
    const std::span<const double> oneLine(good.data(), 128);
    struct Case {
        const char* name;
        std::span<const double> values;
        int width, height;
        double dx;
        const char* message;
    };
    const Case cases[] = {
        {"flat", flat, 128, 256, kDx, "no edge found in the ROI"},
        {"noise only", noise, 128, 256, kDx, "no edge found in the ROI"},
        {"0 deg", zeroDeg, 128, 256, kDx, "tilted only 0°"},
        {"45 deg", fortyFive, 128, 128, kDx, "too close to 45°"},
        {"one line", oneLine, 128, 1, kDx, "needs many lines along it"},
        {"pixel spacing 0", good, 128, 256, 0.0, "the pixel spacing must be a positive number of mm (it is 0)"},
        {"pixel spacing NaN", good, 128, 256, std::nan(""), "the pixel spacing must be a positive number"},
        {"wrong size", good, 128, 300, kDx, "values, not 128 x 300"},
        {"not finite", withNan, 128, 256, kDx, "not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string m = messageOf([&] { (void)computeEdgeMtf(c.values, c.width, c.height, c.dx); });
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
    }
    EdgeMtfOptions o;
    o.method = Reprojection::Binning;
    o.oversample = 3;
    EXPECT_NE(messageOf([&] { (void)computeEdgeMtf(good, 128, 256, kDx, o); }).find("4 to 10 bins per pixel"),
              std::string::npos);
}

// The tables: TAB-separated, CR LF, heading line first.
TEST(EdgeMtf, TablesAreTabSeparatedWithHeadings)
{
    EdgePhantom s;
    const EdgeMtfResult r = measure(s);
    const std::string mtf = edgeMtfTable(r, EdgeTable::Mtf);
    EXPECT_EQ(mtf.rfind("c/mm\tMTF\r\n0\t1\r\n", 0), 0u);
    EXPECT_EQ(static_cast<std::size_t>(std::count(mtf.begin(), mtf.end(), '\n')), r.frequency.size() + 1);
    EXPECT_EQ(edgeMtfTable(r, EdgeTable::Esf).rfind("mm\tESF\r\n", 0), 0u);
    EXPECT_EQ(edgeMtfTable(r, EdgeTable::Lsf, ',', "\n").rfind("mm,LSF\n", 0), 0u);
    const std::string summary = edgeMtfTable(r, EdgeTable::Summary);
    EXPECT_NE(summary.find("method\tIEC N-line, N = 29\t\r\n"), std::string::npos);
    EXPECT_NE(summary.find("lines per group N\t29\t\r\n"), std::string::npos);
    EXPECT_NE(summary.find("MTF50\t"), std::string::npos);
    // CSV quotes a field that holds the separator.
    const std::string csv = edgeMtfTable(r, EdgeTable::Summary, ',', "\n");
    EXPECT_NE(csv.find("\nmethod,\"IEC N-line, N = 29\",\n"), std::string::npos);
}

// A faint edge in strong noise (contrast 100, noise SD about 75): the
// direction is found either way round. (The mean absolute gradient, which
// the noise dominates, picks the wrong one for 6 of these 20 images.) With
// a contrast of 300 the angle follows.
TEST(EdgeMtf, FaintNoisyEdgeIsFoundInBothOrientations)
{
    for (std::uint32_t seed = 1; seed <= 10; ++seed)
        for (bool vertical : {true, false}) {
            EdgePhantom s;
            s.angleDeg = 4;
            s.vertical = vertical;
            if (!vertical)
                std::swap(s.width, s.height);
            s.low = 5500;
            s.high = 5600;
            s.noise = true;
            s.seed = seed;
            SCOPED_TRACE(std::string(vertical ? "vertical" : "horizontal") + ", seed " + std::to_string(seed));
            EXPECT_EQ(measure(s).vertical, vertical);
            if (seed == 1) {
                s.high = 5800;
                EXPECT_NEAR(measure(s).angleDeg, 4, 0.1);
            }
        }
}
