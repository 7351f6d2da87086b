#pragma once
// Known-answer phantoms for the presampled MTF: a straight edge (or a slit)
// tilted by a given angle, blurred by a Gaussian PSF of sigma pixels and
// integrated over each square pixel, rendered analytically (no sampling
// error), rounded to 16-bit integers, optionally with Poisson-like noise
// (Gaussian of variance equal to the value, fixed seed).
//
// Known answers along the edge normal, f in cycles per pixel:
//   edge: MTF(f) = exp(-2 pi^2 sigma^2 f^2) * |sinc(f cos a) sinc(f sin a)|
//   slit: the same times |sinc(w f)| for a slit w pixels wide,
// where the aperture term is the square pixel projected on the normal (two
// boxes, cos a and sin a wide); for small a it is the usual |sinc(f)|
// (0.6366 at Nyquist; at 8 degrees 0.6378).
#include <cstdint>
#include <vector>

namespace tarven::presampled {

struct EdgePhantom {
    int width = 128, height = 256;  // pixels
    double angleDeg = 2.0;          // tilt from the columns (vertical) or rows (horizontal)
    double sigma = 0.5;             // Gaussian PSF, pixels
    bool vertical = true;           // the edge (slit) runs along the columns
    bool rising = true;             // edge: values increase across it; slit: bright on a dark background
    double low = 1000, high = 4000; // plateau values (slit: background and background + peak of an unblurred slit)
    double slitWidth = 0;           // > 0: a slit this many pixels wide instead of an edge
    double offset = 0.3;            // the line passes this many pixels right of (below) the ROI centre
    bool noise = false;             // Poisson-like noise
    std::uint32_t seed = 1;
};

// Row by row, width * height values, each an integer in 0 .. 65535.
std::vector<double> renderPhantom(const EdgePhantom& shape);

// The analytic MTF of the phantom at f cycles per pixel along the normal.
double phantomMtf(const EdgePhantom& shape, double cyclesPerPixel);

} // namespace tarven::presampled
