#include "presampled/phantom.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace tarven::presampled {

namespace {

constexpr double kPi = std::numbers::pi;

double Phi(double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); }
double phi(double z) { return std::exp(-0.5 * z * z) / std::sqrt(2 * kPi); }

// Second antiderivative of the blurred step Phi(u / sigma).
double step2(double u, double sigma)
{
    if (sigma <= 0)
        return u > 0 ? 0.5 * u * u : 0.0;
    const double z = u / sigma;
    return 0.5 * (u * u + sigma * sigma) * Phi(z) + 0.5 * u * sigma * phi(z);
}

// The blurred step averaged over a square pixel whose centre lies u from the
// edge along the normal: the pixel projects onto the normal as the
// convolution of two boxes, a = |cos| and b = |sin| wide.
double pixelStep(double u, double sigma, double a, double b)
{
    const double p = 0.5 * (a + b), q = 0.5 * (a - b);
    return (step2(u + p, sigma) - step2(u + q, sigma) - step2(u - q, sigma) + step2(u - p, sigma)) / (a * b);
}

double sinc(double x) { return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

// Standard normal numbers from the generator's raw output (Box-Muller), so
// the noise is the same with every standard library.
class Normal {
public:
    explicit Normal(std::uint32_t seed) : rng_(seed) {}
    double operator()()
    {
        if (spare_) {
            spare_ = false;
            return next_;
        }
        const double u1 = (static_cast<double>(rng_()) + 1.0) / 4294967296.0;
        const double u2 = static_cast<double>(rng_()) / 4294967296.0;
        const double r = std::sqrt(-2.0 * std::log(u1));
        next_ = r * std::sin(2 * kPi * u2);
        spare_ = true;
        return r * std::cos(2 * kPi * u2);
    }

private:
    std::mt19937 rng_;
    bool spare_ = false;
    double next_ = 0;
};

} // namespace

std::vector<double> renderPhantom(const EdgePhantom& s)
{
    const double angle = s.angleDeg * kPi / 180.0;
    const double c = std::cos(angle), sn = std::sin(angle);
    const double a = std::abs(c), b = std::max(std::abs(sn), 1e-9);
    const double cx = 0.5 * (s.width - 1), cy = 0.5 * (s.height - 1);
    std::vector<double> out(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
    Normal normal(s.seed);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            // Along the line t, across it u; the line runs along the columns
            // (vertical) or the rows, tilted by the angle, through the centre
            // shifted by the offset.
            const double across = s.vertical ? x - cx - s.offset : y - cy - s.offset;
            const double along = s.vertical ? y - cy : x - cx;
            const double u = across * c - along * sn;
            double frac = 0;
            if (s.slitWidth > 0)
                frac = pixelStep(u + 0.5 * s.slitWidth, s.sigma, a, b) - pixelStep(u - 0.5 * s.slitWidth, s.sigma, a, b);
            else
                frac = pixelStep(u, s.sigma, a, b);
            // A falling edge is the mirror of a rising one; a dark slit is
            // cut into the high plateau.
            double v = 0;
            if (s.slitWidth > 0)
                v = s.rising ? s.low + (s.high - s.low) * frac : s.high - (s.high - s.low) * frac;
            else
                v = s.low + (s.high - s.low) * (s.rising ? frac : 1.0 - frac);
            if (s.noise)
                v += std::sqrt(std::max(v, 0.0)) * normal();
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) + static_cast<std::size_t>(x)] =
                std::clamp(std::round(v), 0.0, 65535.0);
        }
    return out;
}

double phantomMtf(const EdgePhantom& s, double f)
{
    const double angle = s.angleDeg * kPi / 180.0;
    double m = std::exp(-2 * kPi * kPi * s.sigma * s.sigma * f * f) *
               std::abs(sinc(f * std::cos(angle)) * sinc(f * std::sin(angle)));
    if (s.slitWidth > 0)
        m *= std::abs(sinc(s.slitWidth * f));
    return m;
}

} // namespace tarven::presampled
