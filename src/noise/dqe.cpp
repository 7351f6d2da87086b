/*
 * Turns pixel values into air kerma through a fitted conversion function, divides noise power
 * spectra by the squared mean signal, and combines the resulting NNPS with an interpolated MTF
 * into the DQE. fitConversion produces the a, b pair that pixelToKerma and linearise invert.
 * normalise and normaliseCurve scale every spectral part by the same 1/mean². computeDqe takes the
 * normalised values, the kerma, and a q from the beam table or from the user. Each function
 * reports bad input by throwing Error before it returns anything.
 */
#include "noise/dqe.h"

#include "common/errors.h"
#include "common/numeric.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarven::noise {

namespace {

// Photon fluence per unit air kerma, 1/(mm² · µGy), of the beam qualities of IEC 61267 as IEC
// 62220-1-1:2015 tabulates them, here as quoted by secondary sources (one of them gives 31007 for
// RQA9; the 2003 edition's values were RQA3 21759, RQA5 30174, RQA7 32362, RQA9 31077). Check them
// against your copy of the standard; a user value can always be given instead.
constexpr std::array<BeamQuality, 4> kBeams = {{
    {"RQA3", 20673.0},
    {"RQA5", 29653.0},
    {"RQA7", 32490.0},
    {"RQA9", 31077.0},
}};

// The basis function of the conversion, pixel = a + b·g(K). fitConversion regresses pixel values
// on g(K), and pixelToKerma undoes g.
double g(ConversionKind kind, double kerma)
{
    switch (kind) {
    case ConversionKind::Linear:
        return kerma;
    case ConversionKind::Logarithmic:
        return std::log(kerma);
    case ConversionKind::SquareRoot:
        return std::sqrt(kerma);
    }
    // Reached only for a value outside the three enumerators; such a value is treated as linear.
    return kerma;
}

// Works on a copy and multiplies only the values and their standard errors; every other member
// keeps its value.
NpsCurve scaled(const NpsCurve& c, double factor)
{
    NpsCurve out = c;
    for (double& v : out.value) v *= factor;
    for (double& v : out.stdError) v *= factor;
    return out;
}

} // namespace

std::string_view conversionName(ConversionKind kind)
{
    switch (kind) {
    case ConversionKind::Linear:
        return "linear";
    case ConversionKind::Logarithmic:
        return "log";
    case ConversionKind::SquareRoot:
        return "sqrt";
    }
    return "linear";
}

double pixelToKerma(const Conversion& c, double pixel)
{
    // Written as !(b != 0) so that a NaN gain is refused as well as zero.
    if (!(c.b != 0.0) || !std::isfinite(c.a) || !std::isfinite(c.b))
        throw Error("The conversion function is not invertible: its gain b must be a finite number other than 0.");
    // For example, a = 100, b = 10 and pixel 130 give t = 3. That is K = 3 µGy for linear, e³ for
    // log, and 9 µGy for sqrt.
    const double t = (pixel - c.a) / c.b;
    double k = t;
    if (c.kind == ConversionKind::Logarithmic) k = std::exp(t);
    if (c.kind == ConversionKind::SquareRoot) {
        // A negative t has no real square root that maps back onto it, so the value cannot come
        // from this function.
        if (t < 0.0)
            throw Error("The conversion function is not invertible on the data: pixel value " + formatGeneral(pixel) +
                        " lies below its offset a = " + formatGeneral(c.a) + " of the square-root function.");
        k = t * t;
    }
    // Catches overflow of exp for large t, and NaN or infinite pixel values.
    if (!std::isfinite(k))
        throw Error("The conversion function is not invertible on the data: pixel value " + formatGeneral(pixel) +
                    " gives no finite air kerma.");
    return k;
}

std::vector<double> linearise(std::span<const double> pixels, const Conversion& c)
{
    std::vector<double> out(pixels.size());
    // The first pixel that cannot be inverted throws out of the loop, so a partly filled vector is
    // never returned.
    for (std::size_t i = 0; i < pixels.size(); ++i) out[i] = pixelToKerma(c, pixels[i]);
    return out;
}

ConversionFit fitConversion(ConversionKind kind, std::span<const double> kerma, std::span<const double> meanPixel)
{
    if (kerma.size() != meanPixel.size()) throw Error("Every flat image needs its air kerma.");
    if (kerma.size() < 2) throw Error("Fitting the conversion function needs flat images at two air kermas at least.");
    for (double k : kerma)
        if (!(k > 0.0) || !std::isfinite(k)) throw Error("Every air kerma must be a positive number of µGy.");
    const std::size_t n = kerma.size();
    double sg = 0, sp = 0, sgg = 0, sgp = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = g(kind, kerma[i]);
        sg += x;
        sp += meanPixel[i];
        sgg += x * x;
        sgp += x * meanPixel[i];
    }
    // This is n times the sum of squared deviations of g(K). It vanishes when every kerma gives
    // the same g, which is why the following check names two different kermas.
    const double det = n * sgg - sg * sg;
    // The tolerance is relative to n·Σg², so scaling the kermas does not change the decision.
    if (!(std::abs(det) > 1e-12 * std::max(1.0, n * sgg)))
        throw Error("Fitting the conversion function needs flat images at two different air kermas at least.");
    ConversionFit fit;
    fit.conversion.kind = kind;
    // Example, linear kind with kermas 1 and 2 and pixels 110 and 120: n = 2, Σg = 3, Σp = 230,
    // Σg² = 5, Σgp = 350, det = 1. This gives b = (700 − 690)/1 = 10 and a = (230 − 30)/2 = 100.
    fit.conversion.b = (n * sgp - sg * sp) / det;
    fit.conversion.a = (sp - fit.conversion.b * sg) / n;
    double ss = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double f = fit.conversion.a + fit.conversion.b * g(kind, kerma[i]);
        fit.kerma.push_back(kerma[i]);
        fit.measured.push_back(meanPixel[i]);
        fit.fitted.push_back(f);
        fit.residual.push_back(meanPixel[i] - f);
        ss += (meanPixel[i] - f) * (meanPixel[i] - f);
    }
    // RMS over all n points, in pixel units, with no correction for the two fitted parameters.
    fit.rmsResidual = std::sqrt(ss / n);
    // The determinant check cannot catch this case. Equal mean pixels at different kermas, such as
    // 100 and 100 at 1 and 2 µGy, fit b = 0 exactly.
    if (fit.conversion.b == 0.0) throw Error("The fitted conversion function is flat (gain 0): it cannot be inverted.");
    return fit;
}

std::span<const BeamQuality> beamQualities()
{
    return kBeams;
}

// Exact, case-sensitive match on the table names; an unknown name gives nullopt so the caller can
// ask for a value.
std::optional<double> beamQualityQ(std::string_view name)
{
    for (const auto& b : kBeams)
        if (b.name == name) return b.q;
    return std::nullopt;
}

NpsCurve normaliseCurve(const NpsCurve& curve, double mean)
{
    if (!(mean > 0.0) || !std::isfinite(mean))
        throw Error("The mean linearised signal is " + formatGeneral(mean) +
                    ": the NNPS needs a positive mean (check the conversion function and the offset).");
    // Value and standard error both scale by 1/mean². For example, a mean of 200 divides them by
    // 40000.
    return scaled(curve, 1.0 / (mean * mean));
}

NpsResult normalise(const NpsResult& nps, std::optional<double> mean)
{
    // normaliseCurve is called first on cutX, so an unusable mean throws before any other part is
    // scaled.
    const double m = mean.value_or(nps.mean);
    NpsResult out = nps;
    out.cutX = normaliseCurve(nps.cutX, m);
    const double f = 1.0 / (m * m);
    out.cutY = scaled(nps.cutY, f);
    out.radial = scaled(nps.radial, f);
    for (double& v : out.nps2d) v *= f;
    for (double& v : out.nps2dStdError) v *= f;
    // Variance and the NPS integral are power quantities, so they take the same 1/mean² factor as
    // the spectra.
    out.variance *= f;
    out.npsIntegral *= f;
    return out;
}

DqeResult computeDqe(std::span<const double> mtfFrequency, std::span<const double> mtf,
                     std::span<const double> nnpsFrequency, std::span<const double> nnps, double kerma, double q,
                     std::span<const double> nnpsStdError)
{
    if (!(kerma > 0.0) || !std::isfinite(kerma)) throw Error("The air kerma must be a positive number of µGy.");
    if (!(q > 0.0) || !std::isfinite(q)) throw Error("The photon fluence per air kerma q must be a positive number.");
    if (mtfFrequency.size() != mtf.size() || mtf.size() < 2) throw Error("The MTF needs two frequencies at least.");
    if (nnpsFrequency.size() != nnps.size() || nnps.empty()) throw Error("The NNPS has no values.");
    if (!nnpsStdError.empty() && nnpsStdError.size() != nnps.size())
        throw Error("The NNPS standard errors do not match its values.");
    // Strictly rising frequencies make f1 − f0 below positive, and let lower_bound search them.
    for (std::size_t i = 1; i < mtfFrequency.size(); ++i)
        if (!(mtfFrequency[i] > mtfFrequency[i - 1])) throw Error("The MTF frequencies must rise.");
    const double top = *std::max_element(nnpsFrequency.begin(), nnpsFrequency.end());
    const double bottom = *std::min_element(nnpsFrequency.begin(), nnpsFrequency.end());
    // The tolerance lets an MTF that ends a rounding error short of the top NNPS frequency still
    // be accepted.
    const double tol = 1e-9 * std::max(1.0, top);
    if (mtfFrequency.back() < top - tol || mtfFrequency.front() > bottom + tol)
        throw Error("The MTF covers " + formatGeneral(mtfFrequency.front()) + " to " +
                    formatGeneral(mtfFrequency.back()) + " c/mm; the NNPS needs " + formatGeneral(bottom) + " to " +
                    formatGeneral(top) + " c/mm.");
    DqeResult r;
    r.kerma = kerma;
    r.q = q;
    for (std::size_t i = 0; i < nnps.size(); ++i) {
        if (!(nnps[i] > 0.0) || !std::isfinite(nnps[i]))
            throw Error("The NNPS at " + formatGeneral(nnpsFrequency[i]) + " c/mm is " + formatGeneral(nnps[i]) +
                        ": the DQE needs positive values.");
        // Clamping pulls frequencies within the tolerance onto the MTF's end points, so
        // interpolation never extrapolates.
        const double f = std::clamp(nnpsFrequency[i], mtfFrequency.front(), mtfFrequency.back());
        const auto hi = std::lower_bound(mtfFrequency.begin(), mtfFrequency.end(), f);
        // lower_bound gives the first MTF frequency ≥ f. Forcing k ≥ 1 makes f at the first
        // frequency use the first segment, which returns mtf[0] exactly.
        const std::size_t k = std::max<std::size_t>(1, static_cast<std::size_t>(hi - mtfFrequency.begin()));
        const double f0 = mtfFrequency[k - 1], f1 = mtfFrequency[k];
        // Example: MTF frequencies 0, 1 and 2 with values 1, 0.8 and 0.5 at f = 1.5 give k = 2.
        // That yields m = 0.8 − 0.3·0.5 = 0.65.
        const double m = mtf[k - 1] + (mtf[k] - mtf[k - 1]) * (f - f0) / (f1 - f0);
        // For example, m = 0.65, kerma 2.5 µGy, q 30000 and NNPS 1e-5 mm² give 0.4225/0.75 ≈
        // 0.563.
        const double d = m * m / (kerma * q * nnps[i]);
        r.frequency.push_back(nnpsFrequency[i]);
        r.mtf.push_back(m);
        r.nnps.push_back(nnps[i]);
        r.dqe.push_back(d);
        // dDQE/DQE = dNNPS/NNPS to first order.
        r.dqeStdError.push_back(nnpsStdError.empty() ? 0.0 : d * nnpsStdError[i] / nnps[i]);
    }
    return r;
}

} // namespace tarven::noise
