#pragma once
// Known-answer noise images, generated in code from a fixed seed (the same numbers on every
// machine and library: our own generator and our own uniform, Gaussian and Poisson draws).

#include <cstdint>
#include <vector>

namespace tarven::noise {

// Deterministic random numbers.
class NoiseSource {
public:
    explicit NoiseSource(std::uint64_t seed);
    double uniform();               // (0, 1)
    double gaussian();              // mean 0, variance 1
    long long poisson(double mean); // mean ≥ 0
private:
    std::uint64_t next();
    std::uint64_t s_[4]; // xoshiro256** state, seeded by splitmix64
    double spare_ = 0.0;
    bool hasSpare_ = false;
};

// White Gaussian noise of standard deviation sigma around `level`: W = σ² Δx Δy at every frequency.
std::vector<double> whiteNoise(int width, int height, double level, double sigma, std::uint64_t seed);

// White noise filtered by the box [1, 1, 1]/3 along x (circularly, so every row sees the same
// filter): W = σ² Δx Δy |H(u)|², H(u) = (1 + 2 cos 2πuΔx)/3, zero at u = 1/(3Δx).
std::vector<double> boxFilteredNoise(int width, int height, double level, double sigma, std::uint64_t seed);

// A slowly varying background (a quadric plus a gentle ramp, amplitude `amplitude` across the image)
// added to white noise: a second-order detrend over the area leaves W = σ² Δx Δy.
std::vector<double> slowBackgroundNoise(int width, int height, double level, double amplitude, double sigma,
                                        std::uint64_t seed);

// Ideal photon-counting detector, square pixel aperture of pitch `pixel` mm, q·K_a quanta per mm²:
// every pixel an independent Poisson count of mean q·K_a·Δ². NNPS = 1 / (q K_a).
std::vector<double> poissonFlat(int width, int height, double quantaPerMm2, double pixel, std::uint64_t seed);

// The same detector behind an opaque straight edge through the image centre, tilted by `angleDeg`
// from the columns (near-vertical edge), the open side to the right: each pixel's mean is
// q·K_a·Δ² times the fraction of its area that is open. Presampled MTF = |sinc(f Δx)|.
std::vector<double> poissonEdge(int width, int height, double quantaPerMm2, double pixel, double angleDeg,
                                std::uint64_t seed);

} // namespace tarven::noise
