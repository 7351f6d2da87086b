#pragma once
// Detectability index d' of a task (AAPM TG-233) from the radial NPS and
// the TTF, for the non-prewhitening observer (NPW) and the non-prewhitening
// observer with an eye filter (NPWE). Everything is radially symmetric, so
// each double integral over (u, v) is the integral of 2 pi f ... df.
//
//   NPW:  d'^2 = [ int W^2 T^2 ]^2 / int W^2 T^2 NPS
//   NPWE: d'^2 = [ int W^2 T^2 E^2 ]^2 / int W^2 T^2 NPS E^4
//
// W: the task function, the Fourier transform of the object's contrast
// profile (HU mm^2); T: the TTF; NPS in HU^2 mm^2; f in c/mm.
#include <string>
#include <vector>

namespace tarven::ct {

// A sampled curve: frequencies (c/mm, increasing) and values.
struct Curve {
    std::vector<double> f, v;
    double at(double f) const; // linear interpolation; the first value below the first frequency, 0 beyond the last
};

enum class Observer { Npw, Npwe };

struct Task {
    double diameterMm = 0;
    double contrastHu = 0;
    // Designer profile c(r) = C (1 - (2r/D)^2)^n (Solomon and Samei); n = 0
    // is the flat disc.
    double designerPower = 0;
};

// Eye filter E(rho) = rho^1.3 exp(-b rho^2), rho in cycles per degree at
// the eye, b = 1.3 / (2 * 4^2) so that it peaks at 4 cycles per degree
// (the visual response used with the NPWE observer by Burgess and by
// Richard and Samei). rho = f * magnification * viewingDistance * pi / 180.
struct EyeFilter {
    double viewingDistanceMm = 500;  // eye to display
    double magnification = 1;        // display mm per object mm
    double operator()(double fCyclesPerMm) const;
};

struct DprimeResult {
    double dprime = 0;
    double fMax = 0; // the integrals run from 0 to here (the end of the shorter curve)
    std::string method; // what was computed, for the report
};

// The task function W(f) of the (designer) disc, HU mm^2.
double taskFunction(const Task& task, double fCyclesPerMm);

// Throws Error for an empty or non-increasing curve, a task without size
// or contrast, or an NPS that is zero wherever the task has signal.
DprimeResult dprime(const Curve& nps, const Curve& ttf, const Task& task, Observer observer,
                    const EyeFilter& eye = {});

} // namespace tarven::ct
