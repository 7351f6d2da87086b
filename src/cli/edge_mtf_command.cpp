/*
 * Provides the parts of the edge-mtf command: the option names it accepts, a check that returns
 * the first usage problem as text (empty when there is none), and edgeMtfCommand, which measures
 * an edge or slit ROI. edgeMtfCommand builds an EdgeRoiRequest from the image and ROI, settles the
 * pixel spacing, runs measureEdgeRoi and renders either a table or compact JSON. It also fills a
 * chart spec when --plot is present. Results are returned in EdgeMtfOutput rather than written.
 * edgeMtfCommand does not validate option values itself, so values the check would reject fall
 * back to defaults there.
 */
#include "cli/edge_mtf_command.h"

#include "common/errors.h"
#include "common/numeric.h"
#include "presampled/edge_roi.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarven::cli {

namespace {

using namespace tarven::presampled;

// Returns the first value, or nullptr when the option is absent or was given with no value, so
// flags must be tested with has().
const std::string* valueOf(const OptionValues& o, std::string_view name)
{
    const auto it = o.find(name);
    return it == o.end() || it->second.empty() ? nullptr : &it->second.front();
}

bool has(const OptionValues& o, std::string_view name) { return o.find(name) != o.end(); }

// JSON has no NaN: an MTF that never falls to the level is null.
nlohmann::json numberOrNull(double x) { return std::isfinite(x) ? nlohmann::json(x) : nlohmann::json(nullptr); }

// Edge-line endpoints are ROI-relative in the result and are shifted by the ROI's left and top
// edges into image pixel coordinates; the ROI's size in mm is its pixel count times the pixel
// spacing.
nlohmann::json jsonOf(const EdgeMtfResult& r, const std::string& spacingSource, const std::string& fileName)
{
    nlohmann::json j;
    j["file"] = fileName;
    j["object"] = r.slit ? "slit" : "edge";
    j["method"] = r.method == Reprojection::IecNLine ? "iec" : "bin";
    j["method_text"] = methodText(r);
    j["direction"] = r.vertical ? "x" : "y";
    j["frequency"] = r.frequency;
    j["mtf"] = r.mtf;
    j["esf_position"] = r.esfPosition;
    j["esf"] = r.esf;
    j["lsf_position"] = r.lsfPosition;
    j["lsf"] = r.lsf;
    j["angle_deg"] = r.angleDeg;
    j["fit_residual_px"] = r.fitResidual;
    j["lines_per_group"] = r.linesPerGroup;
    j["groups"] = r.groups;
    j["lines_used"] = r.linesUsed;
    j["oversample"] = r.oversample;
    j["esf_pitch_mm"] = r.binWidth;
    j["kernel_correction"] = r.kernelCorrection;
    j["smoothing"] = r.smoothed;
    j["mtf50"] = numberOrNull(r.mtf50);
    j["mtf10"] = numberOrNull(r.mtf10);
    nlohmann::json at = nlohmann::json::array();
    for (const MtfAtFrequency& m : r.mtfAt)
        at.push_back({{"frequency", m.frequency}, {"mtf", numberOrNull(m.mtf)}});
    j["mtf_at"] = at;
    j["pixel_spacing"] = r.pixelSpacing;
    j["pixel_spacing_source"] = spacingSource;
    j["nyquist"] = r.nyquist;
    j["roi"] = {{"x", r.roiLeft},
                {"y", r.roiTop},
                {"width", r.roiWidth},
                {"height", r.roiHeight},
                {"width_mm", r.roiWidth * r.pixelSpacing},
                {"height_mm", r.roiHeight * r.pixelSpacing}};
    j["edge_contrast"] = r.edgeContrast;
    j["edge_line_px"] = {r.edgeX0 + r.roiLeft, r.edgeY0 + r.roiTop, r.edgeX1 + r.roiLeft, r.edgeY1 + r.roiTop};
    j["units"] = {{"frequency", "c/mm"}, {"position", "mm"}, {"angle", "deg"}, {"lsf", r.slit ? "pixel value" : "pixel value/mm"}};
    j["warnings"] = r.warnings;
    return j;
}

} // namespace

// Built once, on the first call; lookups through string_view refer to these string literals.
const std::set<std::string_view>& edgeMtfOptionNames()
{
    static const std::set<std::string_view> names = {"--roi",   "--method", "--oversample", "--no-kernel-correction",
                                                     "--smooth", "--pixel-size", "--table", "--format",
                                                     "--plot",  "--slit",   "--direction"};
    return names;
}

// The checks run in this order and the first failure is returned, so a missing --roi hides every
// other problem.
std::string edgeMtfUsageProblem(const OptionValues& o)
{
    if (!has(o, "--roi"))
        return "edge-mtf needs --roi X Y W H";
    if (const std::string* m = valueOf(o, "--method"); m && *m != "iec" && *m != "bin")
        return "--method is iec or bin";
    // --oversample is rejected unless --method bin is given explicitly, because IEC is the default
    // method.
    if (has(o, "--oversample") && !(valueOf(o, "--method") && *valueOf(o, "--method") == "bin"))
        return "--oversample is the binning's bins per pixel: give it with --method bin (IEC takes N from the angle)";
    if (const std::string* t = valueOf(o, "--table"); t && *t != "mtf" && *t != "esf" && *t != "lsf" && *t != "summary")
        return "--table is mtf, esf, lsf or summary";
    if (const std::string* f = valueOf(o, "--format"); f && *f != "tsv" && *f != "csv" && *f != "json")
        return "--format is tsv, csv or json";
    if (has(o, "--slit") && valueOf(o, "--table") && *valueOf(o, "--table") == "esf")
        return "a slit has no ESF: --table esf does not go with --slit";
    return {};
}

EdgeMtfOutput edgeMtfCommand(const EdgeMtfImage& image, std::int64_t left, std::int64_t top, std::int64_t width,
                             std::int64_t height, const OptionValues& o, bool crlf)
{
    EdgeRoiRequest q;
    q.roi = {left, top, width, height};
    q.matrixX = image.matrixX;
    q.matrixY = image.matrixY;
    q.rescale = image.rescale;
    q.slope = image.slope;
    q.intercept = image.intercept;
    std::string spacingSource;
    double pixelSpacing = 0;
    // An explicit --pixel-size takes priority over the image's own spacing. The image value is
    // rounded through formatGeneral, so the measurement uses the number the window displays.
    if (const std::string* p = valueOf(o, "--pixel-size")) {
        pixelSpacing = parseFloat(*p);
        spacingSource = "--pixel-size";
    } else if (image.pixelSpacing) {
        // As the window's "Pixel spacing (mm)" box shows it.
        pixelSpacing = parseFloat(formatGeneral(*image.pixelSpacing));
        spacingSource = "(0028,0030) Pixel Spacing";
    } else {
        throw Error("the image has no pixel spacing: give the pixel size with --pixel-size MM");
    }
    EdgeMtfOptions opt;
    opt.slit = has(o, "--slit");
    // Any --method other than "bin", including an absent one, gives the IEC method.
    opt.method = valueOf(o, "--method") && *valueOf(o, "--method") == "bin" ? Reprojection::Binning
                                                                             : Reprojection::IecNLine;
    if (const std::string* k = valueOf(o, "--oversample"))
        opt.oversample = parseInt(*k);
    opt.kernelCorrection = !has(o, "--no-kernel-correction");
    opt.smooth = has(o, "--smooth");
    if (const std::string* d = valueOf(o, "--direction"))
        opt.direction = *d == "y" ? EdgeDirection::Horizontal : EdgeDirection::Vertical;

    const EdgeMtfResult r = measureEdgeRoi(readEdgeRoi(image.pixels, q), pixelSpacing, opt);

    EdgeMtfOutput out;
    const std::string format = valueOf(o, "--format") ? *valueOf(o, "--format") : "tsv";
    const std::string tableName = valueOf(o, "--table") ? *valueOf(o, "--table") : "mtf";
    // An unknown or absent --table gives the MTF table.
    const EdgeTable table = tableName == "esf"       ? EdgeTable::Esf
                            : tableName == "lsf"     ? EdgeTable::Lsf
                            : tableName == "summary" ? EdgeTable::Summary
                                                     : EdgeTable::Mtf;
    const char* eol = crlf ? "\r\n" : "\n";
    // JSON is dumped without indentation, unlike the ct commands' dump(2).
    if (format == "json")
        out.text = jsonOf(r, spacingSource, image.fileName).dump() + eol;
    else
        out.text = edgeMtfTable(r, table, format == "csv" ? ',' : '\t', eol);

    // The chart follows the table choice: ESF or LSF for those tables, and the MTF with y from 0
    // for both mtf and summary.
    if (has(o, "--plot")) {
        ChartSpec c;
        // Pairs points up to the shorter of the two vectors, so a length mismatch drops the extra
        // values instead of reading past the end.
        const auto fill = [&c](const std::vector<double>& x, const std::vector<double>& y) {
            for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
                c.points.emplace_back(x[i], y[i]);
        };
        if (table == EdgeTable::Esf) {
            c.title = "ESF (mm)";
            fill(r.esfPosition, r.esf);
        } else if (table == EdgeTable::Lsf) {
            c.title = "LSF (mm)";
            fill(r.lsfPosition, r.lsf);
        } else {
            c.title = "Presampled MTF (c/mm)";
            fill(r.frequency, r.mtf);
            c.yMin = 0.0;
        }
        out.chart = std::move(c);
    }
    return out;
}

} // namespace tarven::cli
