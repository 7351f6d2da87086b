#pragma once
// tarven-cli ct-nps, ttf and dprime: CT image quality by AAPM TG-233 from one
// or more CT DICOM slices, the numbers of the "CT" window. These commands take
// several FILEs (the slices of one series) or none (dprime), so they parse
// their own command line.
#include "cli/cli.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarven::cli {

inline constexpr std::string_view kCtNpsUsage =
    "ct-nps FILE... --roi X Y W H [--roi-size N] [--layout grid|ring] [--count K] [--detrend 0|1|2]\n"
    "    [--format tsv|csv|json] [--plot IMAGE]\n"
    "    CT noise over the slices: ROIs of N x N pixels (default 64) in a grid or a ring of K (default 8)\n"
    "    inside the uniform region X Y W H, each detrended (default order 1); the radial NPS (c/mm,\n"
    "    HU^2 mm^2) as a table, or with --format json also f_peak, f_av, noise SD and the NPS integral\n";
inline constexpr std::string_view kTtfUsage =
    "ttf FILE... --insert X Y R [--insert X Y R ...] [--format tsv|csv|json] [--plot IMAGE]\n"
    "    the TTF of circular inserts (rough centre X Y and radius R in pixels) over the slices: a column\n"
    "    per insert, or with --format json f50, f10, contrast (HU), CNR and the fitted centre (the\n"
    "    top-level keys are those of the first insert, \"inserts\" lists all); the plot shows the first\n";
inline constexpr std::string_view kDprimeUsage =
    "dprime --nps NPS.tsv --ttf TTF.tsv --task-diameter MM --task-contrast HU [--observer npw|npwe]\n"
    "    [--designer N] [--viewing-distance MM] [--magnification M] [--format tsv|json]\n"
    "    detectability index of a disc task (designer profile power N, default 0: flat) from the tables\n"
    "    ct-nps and ttf print (the first value column); NPWE eye filter rho^1.3 exp(-0.0406 rho^2)\n"
    "    (peak 4 cycles/degree) at 500 mm, magnification 1 unless given\n";

// Whether args[0] names one of these commands.
bool isCtCommand(std::string_view name);

// Runs one of them; the same exit statuses and the same all-or-nothing
// output as run().
int runCtCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Services& services);

} // namespace tarven::cli
