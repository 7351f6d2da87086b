#pragma once
// Presampled MTF of a radiographic detector from the image of a slightly
// tilted straight edge (IEC 62220-1-1:2015; Samei et al. 1998; Buhr et al.
// 2003), or of a slightly tilted slit (Fujita et al. 1992).
//
// Steps (each result states its units):
//  1. Orientation: the edge runs along the ROI's columns ("vertical": every
//     row crosses it) or along its rows ("horizontal"), found from the mean
//     gradient in x and in y unless forced. Below, a "line" is a row of a
//     vertical edge or a column of a horizontal one.
//  2. Edge position per line: the centroid of the line's derivative
//     (edge) or of its background-subtracted profile (slit) in a window
//     around the edge, then a least-squares line x = a + b * y through the
//     positions; the angle is atan(b), the fit residual the RMS distance of
//     the positions from the line (pixels).
//  3. Re-projection: every pixel is placed at its perpendicular distance
//     from the fitted line, d = (x - a - b y) cos(angle), and averaged in
//     bins of width delta along the edge normal:
//       IEC:     N = round(1 / tan|angle|) lines form a group, delta =
//                cos(angle) / N pixels; the ESFs of all complete groups are
//                averaged (the bin means over those lines);
//       binning: every line, delta = 1 / K pixels (K = 4 .. 10).
//     The frequency axis therefore runs along the edge normal.
//  4. LSF = the ESF's [-1, 0, 1] / (2 delta) derivative (edge mode), or the
//     binned profile itself less its baseline (slit mode).
//  5. MTF(f_k) = |DFT(LSF)|_k / |DFT(LSF)|_0, f_k = k / (L delta dx) c/mm for
//     an LSF of L samples (zero-padded to a fast length), reported from 0 to
//     1 / dx (twice the Nyquist frequency). Kernel correction divides out the
//     transfer function of the derivative kernel, sin(2 pi f delta) /
//     (2 pi f delta), and that of the averaging of samples spread over a
//     bin, sinc(f delta) (f in cycles per pixel here); in slit mode only the
//     latter. Optional smoothing averages the MTF over f +/- 0.01 / dx.
//
// Memory: the ROI the caller holds, per-line positions, and a few arrays of
// the ESF's length; nothing per pixel.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarven::presampled {

enum class EdgeDirection { Automatic, Vertical, Horizontal };
enum class Reprojection { IecNLine, Binning };

struct EdgeMtfOptions {
    EdgeDirection direction = EdgeDirection::Automatic;
    Reprojection method = Reprojection::IecNLine;
    int oversample = 4;           // bins per pixel for Binning, 4 .. 10
    bool kernelCorrection = true; // divide out the derivative kernel and the bin width
    bool smooth = false;          // average the MTF over f +/- 0.01 / dx
    bool slit = false;            // the ROI holds a tilted slit (LSF directly)
    // Pixel values at or beyond these count as clipped (a warning).
    double clipLow = -32768.0;
    double clipHigh = 32767.0;
};

struct MtfAtFrequency {
    double frequency = 0; // c/mm
    double mtf = 0;
};

struct EdgeMtfResult {
    // MTF table: frequency in c/mm from 0 to 1 / dx, MTF normalised at 0.
    std::vector<double> frequency;
    std::vector<double> mtf;
    // ESF and LSF along the edge normal, position in mm from the fitted edge
    // (the slit's centre line). ESF in pixel values; LSF in pixel values per
    // mm, its sign turned so that its area is positive. Empty ESF for a slit.
    std::vector<double> esfPosition, esf;
    std::vector<double> lsfPosition, lsf;

    double mtf50 = 0, mtf10 = 0; // c/mm; NaN when the MTF does not fall that low up to 1 / dx
    std::vector<MtfAtFrequency> mtfAt; // at 0.5, 1, 2, 3, ... c/mm up to the Nyquist frequency

    double angleDeg = 0;     // tilt of the edge from the pixel columns (vertical) or rows (horizontal), signed
    double fitResidual = 0;  // RMS distance of the per-line positions from the fitted line, pixels
    int linesPerGroup = 0;   // N = round(1 / tan|angle|)
    int groups = 0;          // complete groups of N lines averaged (IEC), or lines binned / N (binning)
    int linesUsed = 0;       // lines that entered the ESF
    double binWidth = 0;     // ESF pitch delta along the normal, mm
    double pixelSpacing = 0; // dx, mm
    double nyquist = 0;      // 1 / (2 dx), c/mm
    bool vertical = true;    // the edge runs along the ROI's columns
    bool risingEdge = true;  // values increase across the edge in +x (+y); a slit brighter than its background
    int roiWidth = 0, roiHeight = 0; // pixels
    int roiLeft = 0, roiTop = 0;     // image column and row of the ROI's first pixel, when known
    double edgeContrast = 0;         // high plateau - low plateau (edge), peak height (slit), pixel values
    // The fitted edge (slit centre) as a segment in ROI pixel coordinates
    // (column, row of pixel centres), from the first line to the last.
    double edgeX0 = 0, edgeY0 = 0, edgeX1 = 0, edgeY1 = 0;
    Reprojection method = Reprojection::IecNLine;
    int oversample = 0;         // bins per pixel actually used (N for IEC)
    bool kernelCorrection = false;
    bool smoothed = false;
    bool slit = false;
    std::vector<std::string> warnings; // the standard's conditions that are not met
};

// The whole computation on a ROI of width * height values, row by row
// (values[row * width + column]), with pixels dx mm apart. Throws Error with
// a message that says what is wrong: no edge in the ROI, an edge too close to
// 0 or 45 degrees, a ROI too small, a pixel spacing that is not positive, a
// value that is not finite.
EdgeMtfResult computeEdgeMtf(std::span<const double> values, int width, int height, double pixelSpacingMm,
                             const EdgeMtfOptions& options = {});

// Text tables of a result (the window's clipboard text and the command's
// TSV/CSV output): columns separated by sep, every line ended by eol.
enum class EdgeTable { Mtf, Esf, Lsf, Summary };
std::string edgeMtfTable(const EdgeMtfResult& r, EdgeTable table, char sep = '\t', const char* eol = "\r\n");

// The method as a short text ("IEC N-line, N = 29" / "binning, 4 bins per pixel").
std::string methodText(const EdgeMtfResult& r);

} // namespace tarven::presampled
