#pragma once
// Normalised NPS and detective quantum efficiency (IEC 62220-1-1):
//
//   NNPS(f) = W(f) / (mean linearised signal)²            [mm²]
//   DQE(f)  = MTF²(f) / (K_a · q · NNPS(f))
//
// K_a the air kerma at the detector in µGy, q the photon fluence per unit air kerma of the beam
// quality in 1/(mm² · µGy). The images must be linear in air kerma: a conversion function
// (pixel value as a function of K_a) linearises them first.

#include "noise/nps.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarven::noise {

// The detector's conversion function, pixel = a + b · g(K_a) with g(K) = K (linear), ln K
// (logarithmic) or √K (square root); K_a in µGy.
enum class ConversionKind { Linear, Logarithmic, SquareRoot };

struct Conversion {
    ConversionKind kind = ConversionKind::Linear;
    double a = 0.0;
    double b = 1.0;
};

std::string_view conversionName(ConversionKind kind); // "linear", "log", "sqrt"

// The air kerma (µGy) a pixel value stands for: the inverse of the conversion function.
// Throws Error when the value lies outside the function's range (b = 0, a square root of a
// negative) or the result is not finite.
double pixelToKerma(const Conversion& c, double pixel);

// Every value linearised into air kerma. The input is checked whole before anything is returned.
std::vector<double> linearise(std::span<const double> pixels, const Conversion& c);

// A conversion function fitted by least squares to the mean pixel values of flat images at known
// air kermas, with the fitted values and residuals (pixel units) at each kerma.
struct ConversionFit {
    Conversion conversion;
    std::vector<double> kerma;    // µGy
    std::vector<double> measured; // mean pixel value
    std::vector<double> fitted;
    std::vector<double> residual; // measured − fitted
    double rmsResidual = 0.0;
};
ConversionFit fitConversion(ConversionKind kind, std::span<const double> kerma, std::span<const double> meanPixel);

// Photon fluence per unit air kerma of the standard beam qualities.
struct BeamQuality {
    std::string_view name;
    double q; // 1/(mm² · µGy)
};
std::span<const BeamQuality> beamQualities();
std::optional<double> beamQualityQ(std::string_view name);

// NNPS of a curve: value and standard error divided by mean² (throws when mean ≤ 0).
NpsCurve normaliseCurve(const NpsCurve& curve, double mean);

// NNPS of a whole result: the 2D spectrum, its errors, the cuts and the radial average divided by
// mean² (mean of the linearised signal, the result's own `mean` unless given). Throws when ≤ 0.
NpsResult normalise(const NpsResult& nps, std::optional<double> mean = std::nullopt);

struct DqeResult {
    std::vector<double> frequency; // c/mm, those of the NNPS
    std::vector<double> mtf;       // interpolated onto them
    std::vector<double> nnps;      // mm²
    std::vector<double> dqe;
    std::vector<double> dqeStdError; // from the NNPS standard error (first order), 0 when none given
    double kerma = 0.0; // µGy
    double q = 0.0;     // 1/(mm² · µGy)
};

// DQE at the NNPS frequencies; the MTF (its own frequencies, ascending) is interpolated linearly.
// Throws when the kerma or q is not positive, when the MTF does not reach the highest NNPS
// frequency, or when an NNPS value is not positive.
DqeResult computeDqe(std::span<const double> mtfFrequency, std::span<const double> mtf,
                     std::span<const double> nnpsFrequency, std::span<const double> nnps, double kerma, double q,
                     std::span<const double> nnpsStdError = {});

} // namespace tarven::noise
