/*
 * Turns NPS and DQE results into text and reads curves back from text. runNps copies each image's
 * measurement area, linearises it when a conversion is given, hands the copies to computeNps and,
 * only in that case, also derives the NNPS. npsSummary and npsTable then describe that run as
 * (name, value) pairs and as tables. Every number is written through g, so the tables written here
 * and those read back by parseCurveTable share one number format. curveOf maps a table choice to
 * the curve that npsTable prints.
 */
#include "noise/report.h"

#include "common/errors.h"
#include "common/numeric.h"

#include <algorithm>

namespace tarven::noise {

namespace {

// Short name for the shared general number format; every number in the summary and the tables
// passes through it.
std::string g(double x)
{
    return formatGeneral(x);
}

} // namespace

const NpsCurve& curveOf(const NpsResult& nps, NpsTable table)
{
    switch (table) {
    case NpsTable::CutY:
        return nps.cutY;
    case NpsTable::Radial:
        return nps.radial;
    case NpsTable::Cut2d:
    case NpsTable::CutX:
        break;
    }
    // Cut2d and CutX both end here: the 2D matrix has no curve of its own, so the cut along u
    // stands in for it.
    return nps.cutX;
}

std::vector<std::pair<std::string, std::string>> npsSummary(const NpsResult& nps, const NpsRunInfo& info)
{
    std::vector<std::pair<std::string, std::string>> s;
    auto add = [&](std::string k, std::string v) { s.emplace_back(std::move(k), std::move(v)); };
    add("method", "2D NPS, W = dx dy / (Nx Ny) <|DFT2(I - S)|^2> (ICRU 87; IEC 62220-1-1)");
    add("area (pixels)", std::to_string(info.area.x) + " " + std::to_string(info.area.y) + " " +
                             std::to_string(info.area.w) + " " + std::to_string(info.area.h));
    add("area (mm)", g(info.area.w * nps.pixelX) + " x " + g(info.area.h * nps.pixelY));
    add("ROI size (pixels)", std::to_string(nps.nx) + " x " + std::to_string(nps.ny));
    add("ROI size (mm)", g(nps.nx * nps.pixelX) + " x " + g(nps.ny * nps.pixelY));
    add("ROI overlap", g(info.overlap));
    add("ROIs", std::to_string(nps.roiCount));
    add("images", std::to_string(nps.images));
    add("detrending", "polynomial of order " + std::to_string(nps.detrendOrder) +
                          (nps.scope == DetrendScope::WholeArea ? " over the whole area" : " per ROI"));
    add("pixel pitch x, y (mm)", g(nps.pixelX) + ", " + g(nps.pixelY));
    add("pixel pitch from", info.pixelSource);
    add("mean signal", g(nps.mean));
    add("variance of the detrended data", g(nps.variance));
    add("NPS integral (Parseval)", g(nps.npsIntegral));
    add("pixels in the ROIs", std::to_string(nps.pixelCount));
    add("distinct pixels", std::to_string(nps.areaPixels));
    add("standard's minimum (pixels)", std::to_string(kIecMinimumPixels));
    add("radial f_peak (c/mm)", g(nps.peakFrequency));
    add("radial f_av (c/mm)", g(nps.averageFrequency));
    // The spacing of the first two cut frequencies; a cut with zero or one point reports 0.
    add("1D cut bin width (c/mm)",
        g(nps.cutX.frequency.size() > 1 ? nps.cutX.frequency[1] - nps.cutX.frequency[0] : 0.0));
    if (info.conversion) {
        const Conversion& c = *info.conversion;
        // Any kind that is neither linear nor logarithmic is printed as the square-root form.
        const char* form = c.kind == ConversionKind::Linear        ? "pixel = a + b K"
                           : c.kind == ConversionKind::Logarithmic ? "pixel = a + b ln K"
                                                                   : "pixel = a + b sqrt K";
        add("conversion function", std::string(form) + ", a = " + g(c.a) + ", b = " + g(c.b) + ", K in uGy");
    }
    return s;
}

std::string npsTable(const NpsResult& nps, const NpsResult* nnps, NpsTable table, char sep, const char* eol)
{
    std::string t;
    // The 2D table is a matrix: the heading row holds the caption cell followed by the nx u
    // frequencies, and each of the ny rows starts with its v frequency, so every line has nx + 1
    // cells. When nnps is given only the NNPS matrix is written, not the NPS.
    if (table == NpsTable::Cut2d) {
        const NpsResult& src = nnps ? *nnps : nps;
        t += nnps ? "NNPS (mm²) at v (rows) and u (columns) in c/mm" : "NPS (mm²) at v (rows) and u (columns) in c/mm";
        for (int i = 0; i < src.nx; ++i) (t += sep) += g(src.u(i));
        t += eol;
        for (int j = 0; j < src.ny; ++j) {
            t += g(src.v(j));
            for (int i = 0; i < src.nx; ++i) (t += sep) += g(src.at(i, j));
            t += eol;
        }
        return t;
    }
    const NpsCurve& c = curveOf(nps, table);
    // For the cuts the NNPS curve, when given, is appended as two more columns and is read at the
    // same index k as the NPS curve.
    const NpsCurve* n = nnps ? &curveOf(*nnps, table) : nullptr;
    t += std::string("frequency (c/mm)") + sep + "NPS (mm²)" + sep + "NPS standard error (mm²)" + sep + "samples";
    if (n) t += std::string(1, sep) + "NNPS (mm²)" + sep + "NNPS standard error (mm²)";
    t += eol;
    for (std::size_t k = 0; k < c.frequency.size(); ++k) {
        t += g(c.frequency[k]) + sep + g(c.value[k]) + sep + g(c.stdError[k]) + sep + std::to_string(c.samples[k]);
        if (n) t += std::string(1, sep) + g(n->value[k]) + sep + g(n->stdError[k]);
        t += eol;
    }
    return t;
}

std::string dqeTable(const DqeResult& d, char sep, const char* eol)
{
    std::string t = std::string("frequency (c/mm)") + sep + "MTF" + sep + "NNPS (mm²)" + sep + "DQE" + sep +
                     "DQE standard error" + eol;
    for (std::size_t k = 0; k < d.frequency.size(); ++k)
        t += g(d.frequency[k]) + sep + g(d.mtf[k]) + sep + g(d.nnps[k]) + sep + g(d.dqe[k]) + sep +
             g(d.dqeStdError[k]) + eol;
    return t;
}

CurveTable parseCurveTable(std::string_view text, std::string_view valueHeading, bool headingRequired,
                           std::string_view source)
{
    const std::string where(source);
    std::vector<std::string> headings;
    std::vector<std::vector<double>> rows;
    std::size_t pos = 0;
    int lineNo = 0;
    // Reads the text line by line; pos moves past each '\n', and the final line may have no break.
    // lineNo counts comment and blank lines too, so error messages match the file.
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        // A trailing carriage return is dropped so that CRLF files parse like LF files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Each line picks its own separator: tab if it contains one, otherwise comma, so both TSV
        // and CSV are accepted.
        const char sep = line.find('\t') != std::string::npos ? '\t' : ',';
        std::vector<std::string> cells;
        std::size_t c0 = 0;
        // Splits on every separator: a line with k separators yields k + 1 cells, empty ones
        // included, so every line has at least one cell.
        for (;;) {
            const std::size_t c1 = line.find(sep, c0);
            cells.push_back(line.substr(c0, c1 == std::string::npos ? std::string::npos : c1 - c0));
            if (c1 == std::string::npos) break;
            c0 = c1 + 1;
        }
        std::vector<double> nums;
        bool numeric = true;
        for (const auto& cell : cells) {
            try {
                nums.push_back(parseFloat(cell));
            } catch (const Error&) {
                numeric = false;
                break;
            }
        }
        // Only the first non-comment line may be non-numeric, and it becomes the heading row; any
        // later line that fails to parse throws with its line number.
        if (!numeric) {
            if (rows.empty() && headings.empty()) {
                headings = cells;
                continue;
            }
            throw Error(where + ", line " + std::to_string(lineNo) + ": not a row of numbers");
        }
        rows.push_back(std::move(nums));
    }
    if (rows.empty()) throw Error(where + ": no rows of numbers");
    std::optional<std::size_t> valueCol, errorCol;
    // Headings are matched by prefix. With valueHeading "NPS" and our own cut table, "NPS (mm²)"
    // becomes the value column 1 and "NPS standard error (mm²)" the error column 2, while the NNPS
    // columns do not start with "NPS" and are passed over. The first match of each kind wins.
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (headings[i].rfind(valueHeading, 0) != 0) continue;
        const bool isError = headings[i].find("standard error") != std::string::npos;
        if (isError && !errorCol) errorCol = i;
        if (!isError && !valueCol) valueCol = i;
    }
    // Without a matching heading the second column is taken, unless a heading row exists and a
    // match was required.
    if (!valueCol) {
        if (headingRequired && !headings.empty())
            throw Error(where + ": no column headed \"" + std::string(valueHeading) + "\"");
        valueCol = 1;
    }
    CurveTable t;
    for (const auto& r : rows) {
        // Every row must reach the chosen columns; the frequency is always column 0, which every
        // parsed row has.
        if (*valueCol >= r.size() || (errorCol && *errorCol >= r.size()))
            throw Error(where + ": a row has too few columns");
        t.frequency.push_back(r[0]);
        t.value.push_back(r[*valueCol]);
        // stdError stays empty when no error column was found.
        if (errorCol) t.stdError.push_back(r[*errorCol]);
    }
    return t;
}

NpsRun runNps(std::span<const ImageView> images, PixelRect area, const Tiling& tiling, const NpsOptions& options,
              std::optional<Conversion> conversion)
{
    if (images.empty()) throw Error("No image to measure the noise power spectrum on.");
    const auto rois = tileArea({0, 0, area.w, area.h}, tiling);
    // Only the area is copied (and linearised): pixels outside it, a collimated border say, need not
    // lie in the conversion function's range.
    std::vector<std::vector<double>> parts;
    for (const auto& im : images) {
        // The bounds test subtracts instead of adding, so area.x + area.w is never formed; the
        // same area must fit inside every image.
        if (area.x < 0 || area.y < 0 || area.w <= 0 || area.h <= 0 || area.x > im.width - area.w ||
            area.y > im.height - area.h)
            throw Error("The area " + std::to_string(area.x) + " " + std::to_string(area.y) + " " +
                        std::to_string(area.w) + " " + std::to_string(area.h) + " lies outside the image (" +
                        std::to_string(im.width) + " x " + std::to_string(im.height) + ").");
        // Rows are addressed as y·width + x below, so the data must hold exactly width × height
        // values.
        if (im.data.size() != static_cast<std::size_t>(im.width) * static_cast<std::size_t>(im.height))
            throw Error("The image's pixel data do not match its matrix.");
        std::vector<double> part(static_cast<std::size_t>(area.w) * area.h);
        // Copies the area row by row into a compact area.w × area.h buffer, row j starting at
        // (area.y + j)·width + area.x of the image.
        for (int j = 0; j < area.h; ++j)
            std::copy_n(im.data.data() + static_cast<std::size_t>(area.y + j) * im.width + area.x, area.w,
                        part.data() + static_cast<std::size_t>(j) * area.w);
        if (conversion) part = linearise(part, *conversion);
        parts.push_back(std::move(part));
    }
    std::vector<ImageView> views;
    for (const auto& p : parts) views.push_back({p, area.w, area.h});
    NpsRun run;
    // computeNps sees only the copied area, so its area is the whole buffer from (0, 0); the ROIs
    // are then shifted by the area's origin back into image coordinates.
    run.nps = computeNps(views, {0, 0, area.w, area.h}, tiling, options);
    for (auto& r : run.nps.rois) {
        r.x += area.x;
        r.y += area.y;
    }
    // The NNPS exists only when a conversion was given.
    if (conversion) run.nnps = normalise(run.nps);
    return run;
}

} // namespace tarven::noise
