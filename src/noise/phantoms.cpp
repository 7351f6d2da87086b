/*
 * Generates synthetic test images for the noise engine: flat Gaussian noise, Gaussian noise
 * blurred along rows, Gaussian noise on a smooth quadric background, and Poisson-counted flat
 * fields and slanted edges. Each generator builds its own NoiseSource from the caller's seed and
 * draws in row-major pixel order, so equal seeds and sizes give identical images. Sizes are
 * checked before any buffer is allocated, and results are row-major doubles of width × height, as
 * an ImageView expects.
 */
#include "noise/phantoms.h"

#include "common/errors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarven::noise {

namespace {

// Advances x by a fixed step and scrambles the new value; used only to spread one seed over the
// generator's state words.
std::uint64_t splitmix(std::uint64_t& x)
{
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k)
{
    // k must lie in 1..63, since a shift by 64 is undefined; the callers pass 7 and 45.
    return (x << k) | (x >> (64 - k));
}

void checkSize(int width, int height)
{
    // The limit keeps width × height at most 2^28 values.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw Error("A phantom must be from 1 to 16384 pixels on each side.");
}

std::size_t count(int width, int height)
{
    // Widens before multiplying, so the product cannot overflow int.
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Fraction of the unit interval t ∈ [0, 1] integral of clamp(h0 − s t, 0, 1): the open part of one
// pixel row strip, exact (the integrand is linear between its kinks).
double openFraction(double h0, double s)
{
    auto g = [&](double t) { return std::clamp(h0 - s * t, 0.0, 1.0); };
    // Holds 0 and 1 plus up to two interior kinks where h0 − s t crosses 0 or 1; n counts the
    // valid entries. Example: h0 = 0.5, s = 1 gives the kink 0.5, cuts {0, 0.5, 1}, g = 0.5, 0, 0,
    // sum 0.125.
    double cuts[4] = {0.0, 1.0, 0.0, 1.0};
    int n = 2;
    // With s == 0 the integrand is constant, so the two ends suffice.
    if (s != 0.0) {
        for (double c : {h0 / s, (h0 - 1.0) / s})
            if (c > 0.0 && c < 1.0) cuts[n++] = c;
    }
    std::sort(cuts, cuts + n);
    double sum = 0.0;
    for (int k = 0; k + 1 < n; ++k) sum += 0.5 * (g(cuts[k]) + g(cuts[k + 1])) * (cuts[k + 1] - cuts[k]);
    return sum;
}

} // namespace

NoiseSource::NoiseSource(std::uint64_t seed)
{
    // Fills each state word in turn from successive splitmix outputs of the one seed.
    for (auto& s : s_) s = splitmix(seed);
}

std::uint64_t NoiseSource::next()
{
    // The output comes from s_[1] before the state words are mixed.
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

double NoiseSource::uniform()
{
    // Keeps the top 53 bits and adds 0.5, so the result lies strictly inside (0, 1) and
    // log(uniform()) below stays finite.
    return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53;
}

double NoiseSource::gaussian()
{
    // Box–Muller makes two normals per pair of uniforms; the sine one is cached and returned by
    // the next call.
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    const double r = std::sqrt(-2.0 * std::log(uniform()));
    const double phi = 2.0 * std::numbers::pi * uniform();
    spare_ = r * std::sin(phi);
    hasSpare_ = true;
    return r * std::cos(phi);
}

long long NoiseSource::poisson(double mean)
{
    // The negated test also rejects NaN.
    if (!(mean >= 0.0) || !std::isfinite(mean)) throw Error("A Poisson mean must be a finite number not below 0.");
    if (mean == 0.0) return 0;
    // Counts the uniforms multiplied in before the product drops to e^−mean; the loop runs about
    // mean + 1 times, so it is kept to small means.
    if (mean < 10.0) { // multiplication of uniforms (Knuth)
        const double limit = std::exp(-mean);
        long long k = 0;
        double p = uniform();
        while (p > limit) {
            ++k;
            p *= uniform();
        }
        return k;
    }
    // Transformed rejection with squeeze (Hörmann, "The transformed rejection method for generating
    // Poisson random variables", Insurance: Mathematics and Economics 12:39, 1993).
    const double slam = std::sqrt(mean), loglam = std::log(mean);
    const double b = 0.931 + 2.53 * slam;
    const double a = -0.059 + 0.02483 * b;
    const double invalpha = 1.1239 + 1.1328 / (b - 3.4);
    const double vr = 0.9277 - 3.6224 / (b - 2.0);
    for (;;) {
        const double u = uniform() - 0.5;
        const double v = uniform();
        const double us = 0.5 - std::abs(u);
        // Candidate count from the transformed uniform; the tests below accept it quickly, reject
        // it, or compare log densities exactly.
        const double k = std::floor((2.0 * a / us + b) * u + mean + 0.43);
        if (us >= 0.07 && v <= vr) return static_cast<long long>(k);
        // A negative k or a draw from the narrow tail strips is redrawn.
        if (k < 0.0 || (us < 0.013 && v > us)) continue;
        if (std::log(v) + std::log(invalpha) - std::log(a / (us * us) + b) <= -mean + k * loglam - std::lgamma(k + 1.0))
            return static_cast<long long>(k);
    }
}

std::vector<double> whiteNoise(int width, int height, double level, double sigma, std::uint64_t seed)
{
    checkSize(width, height);
    NoiseSource src(seed);
    std::vector<double> out(count(width, height));
    for (double& v : out) v = level + sigma * src.gaussian();
    return out;
}

std::vector<double> boxFilteredNoise(int width, int height, double level, double sigma, std::uint64_t seed)
{
    // Blurs zero-mean noise and adds level afterwards.
    const auto white = whiteNoise(width, height, 0.0, sigma, seed);
    std::vector<double> out(white.size());
    for (int j = 0; j < height; ++j) {
        const double* r = white.data() + static_cast<std::size_t>(j) * width;
        double* o = out.data() + static_cast<std::size_t>(j) * width;
        for (int i = 0; i < width; ++i)
            o[i] = level + (r[(i + width - 1) % width] + r[i] + r[(i + 1) % width]) / 3.0;
    }
    return out;
}

std::vector<double> slowBackgroundNoise(int width, int height, double level, double amplitude, double sigma,
                                        std::uint64_t seed)
{
    auto out = whiteNoise(width, height, level, sigma, seed);
    for (int j = 0; j < height; ++j) {
        // Pixel-centre coordinates in (−0.5, 0.5), so the trend is symmetric about the image
        // centre.
        const double y = (j + 0.5) / height - 0.5;
        for (int i = 0; i < width; ++i) {
            const double x = (i + 0.5) / width - 0.5;
            // A heel-effect-like ramp with a quadric fall-off, within the reach of a 2nd-order fit.
            out[static_cast<std::size_t>(j) * width + i] += amplitude * (0.6 * x - 0.3 * y + 0.8 * x * x + 0.5 * x * y + 0.7 * y * y);
        }
    }
    return out;
}

std::vector<double> poissonFlat(int width, int height, double quantaPerMm2, double pixel, std::uint64_t seed)
{
    checkSize(width, height);
    if (!(quantaPerMm2 > 0.0) || !(pixel > 0.0)) throw Error("The fluence and the pixel size must be positive.");
    NoiseSource src(seed);
    // Mean count per pixel is fluence × pixel area: 1000 /mm² with 0.1 mm pixels gives 10, which
    // takes the rejection branch.
    const double mean = quantaPerMm2 * pixel * pixel;
    std::vector<double> out(count(width, height));
    for (double& v : out) v = static_cast<double>(src.poisson(mean));
    return out;
}

std::vector<double> poissonEdge(int width, int height, double quantaPerMm2, double pixel, double angleDeg,
                                std::uint64_t seed)
{
    checkSize(width, height);
    if (!(quantaPerMm2 > 0.0) || !(pixel > 0.0)) throw Error("The fluence and the pixel size must be positive.");
    // Keeps |s| < 1, so the edge moves less than one pixel per row; NaN fails too.
    if (!(std::abs(angleDeg) < 45.0)) throw Error("The edge angle must lie between -45 and 45 degrees.");
    NoiseSource src(seed);
    const double mean = quantaPerMm2 * pixel * pixel;
    const double s = std::tan(angleDeg * std::numbers::pi / 180.0);
    const double xc = width / 2.0, yc = height / 2.0;
    std::vector<double> out(count(width, height));
    for (int j = 0; j < height; ++j) {
        // Edge position x_e(y) = xc + (y − yc) s; pixel i's open width at y is clamp(i + 1 − x_e(y), 0, 1).
        for (int i = 0; i < width; ++i) {
            // Open width at the top of row j; across the row it falls by s t, which openFraction
            // integrates. With s = 0 and width 10, xc = 5: pixel 4 gets 0 (mean 0, count 0), pixel
            // 5 is fully open.
            const double h0 = i + 1.0 - (xc + (j - yc) * s);
            out[static_cast<std::size_t>(j) * width + i] =
                static_cast<double>(src.poisson(mean * openFraction(h0, s)));
        }
    }
    return out;
}

} // namespace tarven::noise
