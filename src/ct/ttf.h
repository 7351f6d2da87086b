#pragma once
// The task transfer function (TTF) of a circular insert (AAPM TG-233):
// the insert found to sub-pixel accuracy, the radial edge spread function in
// bins of a tenth of a pixel over every slice, background subtracted,
// differentiated, Hann-windowed, |FT| normalised at zero.
#include "ct/ctslice.h"

#include <optional>
#include <string>
#include <vector>

namespace tarven::ct {

// Rough insert position in image pixels (column, row; pixel centres at
// integer coordinates) and radius in pixels.
struct InsertGuess {
    double x = 0, y = 0, radius = 0;
};

struct TtfParams {
    // ESF bin width as a fraction of the pixel size.
    double binFraction = 0.1;
    // Full width of the Hann window on the LSF, as a multiple of the ESF's
    // 15-85 % edge width (at most 1.8 insert radii, so that it stays clear of
    // the insert's centre). A Hann window of width W raises a Gaussian TTF's
    // f50 by about pi^2 sigma^2 / W^2: 0.6 % at 20 times the 15-85 % width
    // (41 sigma); a warning says so from 1 % on.
    double windowMultiple = 20;
    // Below this total CNR (see TtfResult::cnrTotal) the TTF is flagged as
    // unstable. In simulations of a Gaussian-blurred disc (radius 25 px,
    // sigma 1.2 px, white noise, 30 realisations per level) the SD of f50
    // was about 5 / cnrTotal and its noise bias upward about as large, so at
    // 800 f50 stays within 2 % of the truth in about 95 % of realisations
    // (0.6 % SD, 0.7 % bias); at 200 the SD is already 1.9 %.
    double cnrTotalThreshold = kCnrTotalThreshold;
    static constexpr double kCnrTotalThreshold = 800;
    // Number of frequency samples from 0 to the Nyquist frequency.
    int frequencySamples = 129;
};

struct TtfResult {
    double centreX = 0, centreY = 0; // fitted insert centre, pixels
    double radiusMm = 0;             // fitted edge radius
    double edgeWidthMm = 0;          // 15-85 % width of the fitted edge
    double contrast = 0;             // insert minus background, HU
    double background = 0;           // HU
    double noiseSd = 0;              // pixel SD in the background annulus, HU (pooled over slices)
    double cnr = 0;                  // |contrast| / noiseSd, one slice
    double cnrTotal = 0;             // cnr * sqrt(slices * edge circumference in pixels)
    int slices = 0;
    double pixelMm = 0;              // sqrt(dx dy)
    double binMm = 0;                // ESF bin width
    double windowMm = 0;             // full width of the Hann window
    std::vector<double> esfRadius, esf; // mm, normalised ESF (1 inside, 0 outside)
    std::vector<double> lsf;            // -dESF/dr, 1/mm, before the window
    std::vector<double> frequency, ttf; // c/mm from 0 to Nyquist, TTF(0) = 1
    std::optional<double> f50, f10;     // c/mm, absent when not reached below Nyquist
    std::vector<std::string> warnings;
};

// Throws Error when the slices do not share one grid, the region out to
// twice the radius leaves the image, or no insert edge is found there.
TtfResult measureTtf(const std::vector<Slice>& slices, const InsertGuess& guess, const TtfParams& params = {});

// The frequency where a sampled curve first falls to level, by linear
// interpolation; nothing when it does not.
std::optional<double> crossing(const std::vector<double>& f, const std::vector<double>& curve, double level);

} // namespace tarven::ct
