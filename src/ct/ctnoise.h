#pragma once
// CT noise by AAPM TG-233: pixel SD and mean in uniform ROIs, and the noise
// texture from the 2D NPS of the same ROIs (detrended each on its own,
// averaged over ROIs and slices) with its radial average, peak and average
// frequency, and the noise magnitude from the NPS integral.
#include "ct/ctslice.h"
#include "noise/nps.h"

#include <string>
#include <vector>

namespace tarven::ct {

enum class RoiLayout {
    Grid, // non-overlapping ROIs tiled from the region's top-left corner, row by row
    Ring, // count ROIs on a circle about the region's centre, touching its inscribed circle
};

struct NoiseParams {
    noise::PixelRect region; // the uniform region the ROIs are placed inside, image pixels
    int roiSize = 64;        // square ROIs, even, 8 .. 4096 pixels
    RoiLayout layout = RoiLayout::Grid;
    int count = 0;           // ring: the number of ROIs (0: 8); grid: at most this many (0: all that fit)
    int detrendOrder = 1;    // 0 mean, 1 plane, 2 quadric, fitted per ROI
};

// Fewer ROIs than this in all (ROIs per slice times slices) give no spread
// between ROIs worth the name and are refused.
inline constexpr int kMinimumRois = 4;

struct RoiNoise {
    noise::PixelRect rect;
    double mean = 0; // HU, averaged over slices
    double sd = 0;   // HU, pixel SD (not detrended), root mean square over slices
};

struct CtNoiseResult {
    std::vector<RoiNoise> rois;
    int slices = 0;
    double dx = 0, dy = 0;
    std::string spacingSource;
    double meanHu = 0;        // mean of the ROI means
    double noiseSd = 0;       // pixel SD: root mean square of the ROI SDs over ROIs and slices, HU
    double noiseSdSpread = 0; // SD of the ROI SDs between ROIs, HU
    double npsIntegral = 0;   // integral of the 2D NPS over the frequency plane, HU^2
    double noiseFromNps = 0;  // sqrt(npsIntegral): the noise magnitude left after the detrend, HU
    double peakFrequency = 0; // f_peak, c/mm (noise::radialPeakFrequency)
    double averageFrequency = 0; // f_av, c/mm (noise::radialAverageFrequency)
    noise::NpsResult nps;     // the 2D NPS (HU^2 mm^2), radial curve and the rest
    std::vector<std::string> warnings;
};

// The ROIs for a region (throws Error when the region leaves the image, the
// size is not supported or not one ROI fits).
std::vector<noise::PixelRect> placeRois(const NoiseParams& p, int columns, int rows);

// Throws Error for slices on different grids, a region outside the image,
// too few ROIs, or a ROI that is not uniform (an insert or an edge under it).
CtNoiseResult measureCtNoise(const std::vector<Slice>& slices, const NoiseParams& params);

} // namespace tarven::ct
