#pragma once
// Text tables of the NPS, NNPS and DQE results: the window's clipboard text and the command's
// TSV/CSV output are the same text. Numbers go through the general number format.

#include "noise/dqe.h"
#include "noise/nps.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarven::noise {

enum class NpsTable { Cut2d, CutX, CutY, Radial };

// The parameters and figures of a run, as (name, value) pairs: ROI size in pixels and mm, number of
// ROIs and images, overlap, detrending, pixel pitch and where it came from, mean, variance, NPS
// integral, pixel counts beside the standard's minimum, f_peak, f_av, and the conversion function.
struct NpsRunInfo {
    PixelRect area;
    double overlap = 0.5;
    std::string pixelSource; // e.g. "DICOM (0028,0030) Pixel Spacing" or "--pixel-size"
    std::optional<Conversion> conversion;
};
std::vector<std::pair<std::string, std::string>> npsSummary(const NpsResult& nps, const NpsRunInfo& info);

// One table with a heading row: for the cuts and the radial average the columns
//   frequency (c/mm), NPS (mm²), NPS standard error (mm²), samples [, NNPS (mm²), NNPS standard error (mm²)]
// and for the 2D table the spectrum as a matrix, u (c/mm) across the first row, v (c/mm) down the
// first column (NNPS instead of NPS when nnps is given).
std::string npsTable(const NpsResult& nps, const NpsResult* nnps, NpsTable table, char sep, const char* eol);

// frequency (c/mm), MTF, NNPS (mm²), DQE, DQE standard error.
std::string dqeTable(const DqeResult& dqe, char sep, const char* eol);

// One NPS measurement as the window and the command make it: the area of each image copied,
// linearised into air kerma when a conversion function is given, tiled, detrended and transformed;
// with a conversion function also the NNPS (divided by the mean linearised signal squared). The ROIs
// of the result are in image coordinates.
struct NpsRun {
    NpsResult nps;
    std::optional<NpsResult> nnps;
};
NpsRun runNps(std::span<const ImageView> images, PixelRect area, const Tiling& tiling, const NpsOptions& options,
              std::optional<Conversion> conversion);

// A curve read back from a TSV or CSV table (ours or another program's): lines starting with '#'
// are comments, a first line that is not numbers is the heading row. The frequency is the first
// column; the values are the first column whose heading starts with `valueHeading` (the second
// column when there is no heading row, or when no heading matches and headingRequired is false);
// standard errors come from a column headed `valueHeading` ... "standard error", when there is one.
// Throws Error naming `source` and the line for anything else.
struct CurveTable {
    std::vector<double> frequency, value, stdError;
};
CurveTable parseCurveTable(std::string_view text, std::string_view valueHeading, bool headingRequired,
                           std::string_view source);

// The curve of a table (the 2D table has none: the cut along u is given).
const NpsCurve& curveOf(const NpsResult& nps, NpsTable table);

} // namespace tarven::noise
