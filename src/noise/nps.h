#pragma once
// Two-dimensional noise power spectrum (ICRU 87 eq. 11.1, IEC 62220-1-1, AAPM TG-233).
//
//   W(u, v) = Δx Δy / (Nx Ny) · ⟨ |DFT₂(I − S)|² ⟩ over all ROIs
//
// I the pixel values of an ROI of Nx × Ny pixels, S a fitted 2D polynomial (over the whole area or
// per ROI). Frequencies are in cycles/mm, W in (pixel value)² · mm². The engine takes plain values
// (doubles, row-major) and knows nothing of windows or files.

#include <cstddef>
#include <span>
#include <vector>

namespace tarven::noise {

// A rectangle in pixels: left column, top row, width, height.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// One image as row-major doubles; data.size() must be width * height.
struct ImageView {
    std::span<const double> data;
    int width = 0;
    int height = 0;
};

// Where the trend is fitted: over the whole area (IEC 62220-1-1) or over each ROI alone (TG-233).
enum class DetrendScope { WholeArea, PerRoi };

struct NpsOptions {
    double pixelX = 1.0; // Δx, mm (column pitch)
    double pixelY = 1.0; // Δy, mm (row pitch)
    int detrendOrder = 2; // 0 (mean), 1 (plane), 2 (quadric: 1, x, y, x², xy, y²)
    DetrendScope scope = DetrendScope::WholeArea;
    // IEC 1D cuts: this many rows (columns) on each side of the axis, the axis itself excluded.
    int cutLines = 7;
    // Width of the bins of the 1D cuts in c/mm; 0 means the standard's 0.01/Δ (Δ of the cut's axis).
    // A bin centred at f collects the samples with f − width/2 ≤ f_r < f + width/2.
    double cutBinWidth = 0.0;
    // Width of the annular bins of the radial average in c/mm; 0 means the coarser of 1/(Nx Δx) and
    // 1/(Ny Δy), the finest width that leaves no bin empty.
    double radialBinWidth = 0.0;
};

// How an area is tiled into ROIs: ROIs of roiWidth × roiHeight pixels, stepped by
// (1 − overlap) of their size, as many as fit (maxCount > 0 keeps only the first maxCount, row by row).
struct Tiling {
    int roiWidth = 256;
    int roiHeight = 256;
    double overlap = 0.5; // 0 ≤ overlap < 1
    int maxCount = 0;
};

// A curve over frequency: bin centres, the mean NPS in the bin, its standard error (the spread of the
// per-ROI bin means between ROIs / √M; overlapping ROIs are correlated, so with overlap it is a
// lower bound), and the number of spectrum samples per ROI that fell into the bin.
struct NpsCurve {
    std::vector<double> frequency; // c/mm
    std::vector<double> value;     // mm² (times the square of the pixel unit)
    std::vector<double> stdError;  // same unit as value
    std::vector<int> samples;
};

struct NpsResult {
    // The 2D spectrum, centred: row j is v = (j − Ny/2) / (Ny Δy), column i is u = (i − Nx/2) / (Nx Δx).
    int nx = 0;
    int ny = 0;
    double pixelX = 1.0;
    double pixelY = 1.0;
    std::vector<double> nps2d;         // ny * nx, row-major
    std::vector<double> nps2dStdError; // per frequency sample, between ROIs
    double u(int i) const { return (i - nx / 2) / (nx * pixelX); }
    double v(int j) const { return (j - ny / 2) / (ny * pixelY); }
    double at(int i, int j) const { return nps2d[static_cast<std::size_t>(j) * nx + i]; }

    NpsCurve cutX;   // along u (horizontal frequency), from the rows next to the u axis
    NpsCurve cutY;   // along v (vertical frequency), from the columns next to the v axis
    NpsCurve radial; // annular average up to the Nyquist frequency min(1/(2Δx), 1/(2Δy))
    int radialSamplesBeyondNyquist = 0; // corner samples per ROI left out of the radial average
    double peakFrequency = 0.0;    // f_peak, c/mm, radialPeakFrequency(radial)
    double averageFrequency = 0.0; // f_av, c/mm, radialAverageFrequency(radial)

    // Parseval: the integral of W over the frequency plane equals the mean square of the detrended
    // ROI pixels; both are reported.
    double variance = 0.0;    // mean over ROIs of the mean square of I − S
    double npsIntegral = 0.0; // Σ W du dv
    double mean = 0.0;        // mean of the (undetrended) ROI pixels
    int roiCount = 0;
    long long pixelCount = 0; // pixels in the ROIs, counted once per ROI (overlaps counted again)
    long long areaPixels = 0; // distinct pixels covered by the ROIs (the standard's 4 million)
    std::vector<PixelRect> rois; // the ROIs used (per image, in image order)
    int images = 0;
    int detrendOrder = 0;
    DetrendScope scope = DetrendScope::WholeArea;
};

// The standard's minimum number of pixels for an NPS estimate (IEC 62220-1-1).
inline constexpr long long kIecMinimumPixels = 4'000'000;

// Supported ROI sides: even, from 8 to 4096 pixels (even so that the Nyquist sample lies on the grid).
bool roiSizeSupported(int side);

// The ROIs of a tiling of an area (throws Error when not even one ROI fits or the size or overlap
// is not supported).
std::vector<PixelRect> tileArea(PixelRect area, const Tiling& tiling);

// The NPS over an area tiled into ROIs, averaged over several images of one exposure (each image
// detrended on its own). The whole-area trend is fitted over `area`.
NpsResult computeNps(std::span<const ImageView> images, PixelRect area, const Tiling& tiling,
                     const NpsOptions& options);

// The NPS over given ROIs (all of one size), the same ROIs in every image. The whole-area trend is
// fitted over the bounding box of the ROIs.
NpsResult computeNps(std::span<const ImageView> images, std::span<const PixelRect> rois, const NpsOptions& options);

// f_peak of a radial NPS (c/mm): the argmax of the curve smoothed over three bins, refined by the
// vertex of a least-squares parabola through the bins within four of it (kept inside them). The
// plain argmax of a broad peak wanders by a bin or two with the noise.
double radialPeakFrequency(const NpsCurve& radial);

// f_av of a radial NPS (c/mm) = ∫ f NPS df / ∫ NPS df from 0 to Nyquist, by trapezoids over the bin
// centres 0, w, 2w, ... The bin at zero holds only the zero-frequency sample, which the detrend
// empties (the radial curve leaves it out): its value is extrapolated linearly from the first two
// bins (exact for a flat and for a ramp NPS). Summing bin values without the end weights would put
// f_av at (n + 1) / n times f_N / 2 for a flat NPS of n bins.
double radialAverageFrequency(const NpsCurve& radial);

// Removes a 2D polynomial of the given order fitted by least squares over `area` of `pixels`
// (row-major, `stride` values a row), in place. Returns the mean of the area before removal.
double removeTrend(std::span<double> pixels, int stride, PixelRect area, int order);

} // namespace tarven::noise
