/*
 * Builds synthetic CT test images whose answers are known: seeded Gaussian white noise, the same
 * noise shaped in the frequency domain by the square root of rampShape, and Gaussian-blurred discs
 * added to an image. For each disc, blurredDiscProfile integrates the blurred edge by Simpson's
 * rule using the scaled Bessel function. Its values are tabulated once along the edge and then
 * averaged over a 16 x 16 grid inside each pixel. discTtf gives the matching analytic TTF, and
 * discTtfFrequency inverts it by bisection, so that a measured f50 or f10 can be checked against a
 * fixed value.
 */
#include "ct/phantom.h"

#include "common/errors.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace tarven::ct::phantom {

namespace {

constexpr double pi = std::numbers::pi;

// I0(x) exp(-x) for x >= 0 (Abramowitz and Stegun 9.8.1 and 9.8.2, relative
// error below 2e-7): the disc integral multiplies it by exp(-(rho - r)^2 ...)
// so that no factor overflows.
double besselI0Scaled(double x)
{
    // Below 3.75 the series gives I0 itself, so the exponential is applied here; above it the
    // polynomial already equals sqrt(x) exp(-x) I0(x), so only the division by sqrt(x) remains.
    if (x < 3.75) {
        const double t = (x / 3.75) * (x / 3.75);
        const double i0 = 1.0 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
        return i0 * std::exp(-x);
    }
    const double t = 3.75 / x;
    const double p = 0.39894228 + t * (0.01328592 + t * (0.00225319 + t * (-0.00157565 + t * (0.00916281 +
                     t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))));
    return p / std::sqrt(x);
}

// The blurred disc of unit amplitude at distance rho from its centre:
// integral over r in [0, R] of (r / s^2) exp(-(rho^2 + r^2) / (2 s^2)) I0(rho r / s^2).
double blurredDiscProfile(double rho, double radius, double sigma)
{
    // The integrand is a Gaussian in rho - r, so r more than 9 sigma from rho adds nothing
    // measurable, and the range is clipped to the disc [0, radius]; when rho lies more than 9
    // sigma outside the disc the range is empty and the profile is 0.
    const double lo = std::max(0.0, rho - 9 * sigma), hi = std::min(radius, rho + 9 * sigma);
    if (hi <= lo)
        return 0.0;
    // Composite Simpson needs an even number of intervals: about 40 per sigma of range, at least
    // 80. Example: a range of 18 sigma gives ceil(360) = 360, so n = 720.
    const int n = 2 * std::max(40, static_cast<int>(std::ceil((hi - lo) / sigma * 20)));
    const double h = (hi - lo) / n, s2 = sigma * sigma;
    auto g = [&](double r) {
        const double d = rho - r;
        return r / s2 * std::exp(-d * d / (2 * s2)) * besselI0Scaled(rho * r / s2);
    };
    double sum = g(lo) + g(hi);
    for (int i = 1; i < n; ++i)
        sum += g(lo + i * h) * (i % 2 ? 4 : 2);
    return sum * h / 3;
}

// The normalised sinc, the transfer function of a box one pixel wide; x = 0 is special-cased to
// avoid 0 / 0.
double sinc(double x) { return x == 0 ? 1.0 : std::sin(pi * x) / (pi * x); }

} // namespace

std::vector<double> whiteNoise(int columns, int rows, double mean, double sd, std::uint32_t seed)
{
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> g(mean, sd);
    // The size is multiplied in size_t so that large matrices do not overflow int.
    std::vector<double> v(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    for (double& x : v)
        x = g(rng);
    return v;
}

// Equals 1 at f = f0, since exp(0.5 - 0.5) = 1, and 0 at f = 0; at f = 2 f0 it is 2 exp(-1.5),
// about 0.446.
double rampShape(double f, double f0) { return f / f0 * std::exp(0.5 - f * f / (2 * f0 * f0)); }

std::vector<double> rampNoise(int columns, int rows, double mean, double whiteSd, double peakCyclesPerPixel,
                              std::uint32_t seed)
{
    // The noise starts with mean 0 because the filter zeroes the DC term (S(0) = 0); the mean is
    // added after the inverse transform.
    std::vector<double> img = whiteNoise(columns, rows, 0.0, whiteSd, seed);
    // A real-to-complex transform stores only columns / 2 + 1 frequencies along each row; the rest
    // follow by Hermitian symmetry.
    const int half = columns / 2 + 1;
    fftw_complex* frequencyPlane = fftw_alloc_complex(static_cast<std::size_t>(rows) * static_cast<std::size_t>(half));
    if (!frequencyPlane)
        throw std::bad_alloc();
    // FFTW_ESTIMATE planning leaves the arrays untouched, so img keeps the noise; the forward plan
    // reads img and the inverse one writes back into it.
    fftw_plan fwd = fftw_plan_dft_r2c_2d(rows, columns, img.data(), frequencyPlane, FFTW_ESTIMATE);
    fftw_plan inv = fftw_plan_dft_c2r_2d(rows, columns, frequencyPlane, img.data(), FFTW_ESTIMATE);
    fftw_execute(fwd);
    for (int v = 0; v < rows; ++v) {
        // Row indices above rows / 2 wrap to negative frequencies, so fv spans [-1/2, 1/2] cycles
        // per pixel; u needs no wrap.
        const double fv = (v <= rows / 2 ? v : v - rows) / static_cast<double>(rows);
        for (int u = 0; u < half; ++u) {
            const double fu = u / static_cast<double>(columns);
            // The amplitude is scaled by sqrt(S) so that the power, and with it the NPS, is scaled
            // by S; one real factor on both parts keeps the phase.
            const double h = std::sqrt(rampShape(std::hypot(fu, fv), peakCyclesPerPixel));
            auto& c = frequencyPlane[static_cast<std::size_t>(v) * static_cast<std::size_t>(half) + static_cast<std::size_t>(u)];
            c[0] *= h;
            c[1] *= h;
        }
    }
    fftw_execute(inv);
    fftw_destroy_plan(fwd);
    fftw_destroy_plan(inv);
    fftw_free(frequencyPlane);
    // FFTW's transforms are unnormalised: forward then inverse multiplies by columns * rows, which
    // this removes.
    const double scale = 1.0 / (static_cast<double>(columns) * rows);
    for (double& x : img)
        x = x * scale + mean;
    return img;
}

void addBlurredDisc(std::vector<double>& image, int columns, int rows, double cx, double cy, double radiusPx,
                    double sigmaPx, double contrast)
{
    if (image.size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
        throw Error("phantom: the image does not match its matrix");
    // Written as negations so that NaN also fails.
    if (!(sigmaPx >= 0.05) || !(radiusPx > 0))
        throw Error("phantom: the blur must be at least 0.05 pixel and the radius positive");
    // The radial profile tabulated over the edge; 1 inside, 0 outside it.
    const double reach = 10 * sigmaPx + 1.5;
    // The table covers the edge at 0.01 pixel steps; reach is 10 sigma plus 1.5 pixels for the
    // aperture. Example: radius 25, sigma 1.2 gives reach 13.5, r0 11.5, r1 38.5 and about 2702
    // entries.
    const double r0 = std::max(0.0, radiusPx - reach), r1 = radiusPx + reach, step = 0.01;
    const auto n = static_cast<std::size_t>(std::ceil((r1 - r0) / step)) + 2;
    std::vector<double> table(n);
    for (std::size_t i = 0; i < n; ++i)
        table[i] = blurredDiscProfile(r0 + static_cast<double>(i) * step, radiusPx, sigmaPx);
    auto profile = [&](double rho) {
        // Inside r0 the disc is flat at 1, except when the table starts at the centre (r0 = 0),
        // where table[0] is the blurred centre value.
        if (rho <= r0)
            return r0 == 0 ? table[0] : 1.0;
        const double t = (rho - r0) / step;
        const auto i = static_cast<std::size_t>(t);
        if (i + 1 >= n)
            return 0.0;
        return table[i] + (t - static_cast<double>(i)) * (table[i + 1] - table[i]);
    };
    constexpr int sub = 16; // sub-samples per pixel side: the square aperture
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            double v;
            // The half-diagonal of a pixel is about 0.71, so a pixel whose centre lies a pixel
            // inside r0 is wholly on the plateau and takes 1 without sampling; one a pixel beyond
            // r1 is left unchanged.
            if (d < r0 - 1)
                v = 1.0;
            else if (d > r1 + 1)
                continue;
            else {
                double sum = 0;
                for (int j = 0; j < sub; ++j)
                    for (int i = 0; i < sub; ++i)
                        sum += profile(std::hypot(x - 0.5 + (i + 0.5) / sub - cx, y - 0.5 + (j + 0.5) / sub - cy));
                v = sum / (sub * sub);
            }
            // Adds rather than sets, so discs and noise can be layered.
            image[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x)] += contrast * v;
        }
}

double discTtf(double f, double sigmaPx)
{
    // Midpoint rule over 720 edge directions in [0, 2 pi).
    constexpr int n = 720;
    double a = 0;
    for (int k = 0; k < n; ++k) {
        const double t = (k + 0.5) * 2 * pi / n;
        a += sinc(f * std::cos(t)) * sinc(f * std::sin(t));
    }
    return std::exp(-2 * pi * pi * sigmaPx * sigmaPx * f * f) * a / n;
}

double discTtfFrequency(double level, double sigmaPx)
{
    // hi doubles until discTtf is at or below level there; lo = 0, where the TTF is 1. Sixty
    // bisections then shrink the bracket by 2^60.
    double lo = 0, hi = 0.5;
    while (discTtf(hi, sigmaPx) > level)
        hi *= 2;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (discTtf(mid, sigmaPx) > level ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

} // namespace tarven::ct::phantom
