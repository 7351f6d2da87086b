#pragma once
// tarven-cli edge-mtf: the presampled MTF of a tilted edge or slit, the
// numbers of the "EdgeMTF" window, as a table (TSV or CSV) or one JSON
// object.
#include "cli/cli.h"
#include "common/pixels.h"

#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarven::cli {

inline constexpr std::string_view kEdgeMtfUsage =
    "edge-mtf FILE --roi X Y W H [--method iec|bin] [--oversample K] [--no-kernel-correction] [--smooth]\n"
    "    [--pixel-size MM] [--table mtf|esf|lsf|summary] [--format tsv|csv|json] [--plot IMAGE] [--slit]\n"
    "    [--direction x|y]\n"
    "    the presampled MTF of a tilted edge (IEC 62220-1-1) or, with --slit, of a tilted slit:\n"
    "    IEC N-line re-projection (default) or binning at K = 4 .. 10 bins per pixel (default 4);\n"
    "    --direction forces the ESF along x (an edge along the columns) or y; --format json prints\n"
    "    everything as one object; the pixel size defaults to the file's pixel spacing\n";

// The options the command takes besides the image options.
const std::set<std::string_view>& edgeMtfOptionNames();

using OptionValues = std::map<std::string, std::vector<std::string>, std::less<>>;

// A refusal of the command line, or an empty text.
std::string edgeMtfUsageProblem(const OptionValues& options);

// The loaded image as the main window holds it.
struct EdgeMtfImage {
    PixelAccess pixels;
    std::int64_t matrixX = 0, matrixY = 0;
    bool rescale = false;
    double slope = 1, intercept = 0;
    std::optional<double> pixelSpacing; // from the file's (0028,0030)
    std::string fileName;
};

struct EdgeMtfOutput {
    std::string text;
    std::optional<ChartSpec> chart; // when --plot asks for one
};

// Throws Error with the window's message when the measurement fails.
EdgeMtfOutput edgeMtfCommand(const EdgeMtfImage& image, std::int64_t left, std::int64_t top, std::int64_t width,
                             std::int64_t height, const OptionValues& options, bool crlf);

} // namespace tarven::cli
