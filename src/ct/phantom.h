#pragma once
// Known-answer CT phantoms, generated in code with fixed seeds: uniform noise
// with a chosen two-dimensional NPS, and discs blurred by a Gaussian whose
// TTF is known. Values are in HU; pixels are square of side dx mm.
#include <cstdint>
#include <vector>

namespace tarven::ct::phantom {

// Independent Gaussian values of the given SD around mean: NPS = sd^2 dx dy
// at every frequency.
std::vector<double> whiteNoise(int columns, int rows, double mean, double sd, std::uint32_t seed);

// The shape of the filtered-noise NPS, peak 1 at peakCpp (cycles per pixel):
// S(f) = (f / f0) exp(1/2 - f^2 / (2 f0^2)), rising like the ramp of filtered
// back-projection and rolled off by a Gaussian apodisation.
double rampShape(double fCyclesPerPixel, double peakCyclesPerPixel);

// White noise of SD whiteSd filtered in the frequency domain by sqrt(S):
// NPS(u, v) = whiteSd^2 dx dy S(sqrt(u^2 + v^2)) exactly on the DFT grid of
// the whole image (the image is periodic). Pixel variance = whiteSd^2 times
// the mean of S over that grid.
std::vector<double> rampNoise(int columns, int rows, double mean, double whiteSd, double peakCyclesPerPixel,
                              std::uint32_t seed);

// A disc of radius radiusPx (pixels) centred at (cx, cy) (pixel centres are
// at integer coordinates), convolved with a Gaussian of SD sigmaPx and
// integrated over each square pixel, added to image with amplitude contrast
// (HU). Its TTF is discTtf(f, sigmaPx).
void addBlurredDisc(std::vector<double>& image, int columns, int rows, double cx, double cy, double radiusPx,
                    double sigmaPx, double contrast);

// TTF of such a disc far from its centre (radius >> sigma), f in cycles per
// pixel: exp(-2 pi^2 sigma^2 f^2) times the square pixel aperture averaged
// over the directions of the edge, mean over theta of sinc(f cos theta)
// sinc(f sin theta).
double discTtf(double fCyclesPerPixel, double sigmaPx);

// The frequency (cycles per pixel) where discTtf falls to level (0 < level < 1).
double discTtfFrequency(double level, double sigmaPx);

} // namespace tarven::ct::phantom
