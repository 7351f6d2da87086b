/*
 * Runs the CT commands ct-nps, ttf and dprime from a command line. A static table gives each
 * command its options, with how many values each takes and whether it may repeat, and says whether
 * the command takes FILE arguments. parseCt checks the arguments against that table and against
 * each command's required options, and builds a CtLine. The command functions then load slices or
 * curve tables, call the ct measurements, optionally draw a chart, and print a TSV/CSV table or
 * indented JSON. runCtCommand prints usage errors together with the usage text, and runs the
 * chosen command through runGathered.
 */
#include "cli/ct_commands.h"

#include "cli/gathered.h"
#include "common/errors.h"
#include "common/numeric.h"
#include "ct/ctnoise.h"
#include "ct/ctslice.h"
#include "ct/dprime.h"
#include "ct/ttf.h"
#include "io/rawload.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

namespace tarven::cli {

namespace {

using json = nlohmann::ordered_json;

using CtUsageError = CommandLineError;

// arity is the number of arguments that follow the option and are taken as its values; only
// --insert is marked repeatable.
struct CtOption {
    std::string_view name;
    int arity;
    bool repeatable;
};

// takesFiles decides whether non-option arguments are accepted as slice paths; for dprime any such
// argument is a usage error.
struct CtCommandDefinition {
    std::string_view name;
    std::string_view usage;
    std::vector<CtOption> options;
    bool takesFiles;
};

// The list is built once, on the first call, and is shared by every lookup after that.
const std::vector<CtCommandDefinition>& ctCommands()
{
    static const std::vector<CtCommandDefinition> list = {
        {"ct-nps",
         kCtNpsUsage,
         {{"--roi", 4, false},
          {"--roi-size", 1, false},
          {"--layout", 1, false},
          {"--count", 1, false},
          {"--detrend", 1, false},
          {"--format", 1, false},
          {"--plot", 1, false},
          {"--crlf", 0, false}},
         true},
        {"ttf", kTtfUsage, {{"--insert", 3, true}, {"--format", 1, false}, {"--plot", 1, false}, {"--crlf", 0, false}}, true},
        {"dprime",
         kDprimeUsage,
         {{"--nps", 1, false},
          {"--ttf", 1, false},
          {"--task-diameter", 1, false},
          {"--task-contrast", 1, false},
          {"--observer", 1, false},
          {"--designer", 1, false},
          {"--viewing-distance", 1, false},
          {"--magnification", 1, false},
          {"--format", 1, false},
          {"--crlf", 0, false}},
         false},
    };
    return list;
}

// Linear search by exact name; nullptr for an unknown name. parseCt and runCtCommand dereference
// the result without a check, so args[0] must already have passed isCtCommand.
const CtCommandDefinition* findCt(std::string_view name)
{
    for (const CtCommandDefinition& c : ctCommands())
        if (c.name == name)
            return &c;
    return nullptr;
}

// options maps each option name to its occurrences in command-line order, and each occurrence to
// its values. The transparent std::less<> lets a string_view key be looked up without building a
// std::string.
struct CtLine {
    const CtCommandDefinition* definition = nullptr;
    std::vector<std::string> files;
    std::map<std::string, std::vector<std::vector<std::string>>, std::less<>> options;
    bool help = false;

    bool has(std::string_view n) const { return options.find(n) != options.end(); }
    // Reads value i of the first occurrence only. It needs has(n) to be true, and at(i) throws
    // std::out_of_range when i is not below the option's arity.
    const std::string& value(std::string_view n, std::size_t i = 0) const { return options.find(n)->second.front().at(i); }
    std::string valueOr(std::string_view n, std::string fallback) const { return has(n) ? value(n) : fallback; }
    const char* eol() const { return has("--crlf") ? "\r\n" : "\n"; }
};

CtLine parseCt(const std::vector<std::string>& args)
{
    CtLine cl;
    cl.definition = findCt(args.at(0));
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help stops parsing at once, so options after it are not checked. Errors in earlier
        // arguments have already been thrown by then.
        if (a == "--help" || a == "-h") {
            cl.help = true;
            return cl;
        }
        // Any token longer than one character that starts with '-' is an option, while a lone "-"
        // falls through as a file. Option values are consumed by arity, so a negative number given
        // as a value never reaches this test.
        if (a.size() > 1 && a[0] == '-' && a != "-") {
            const auto it = std::find_if(cl.definition->options.begin(), cl.definition->options.end(),
                                         [&](const CtOption& o) { return o.name == a; });
            if (it == cl.definition->options.end())
                throw CtUsageError("unknown option '" + a + "' for " + std::string(cl.definition->name));
            // A second copy of a non-repeatable option is rejected, so value() can rely on a
            // single occurrence.
            if (cl.has(a) && !it->repeatable)
                throw CtUsageError("option " + a + " given twice");
            // The values must all fit in the list. For example, --roi (arity 4) at i = 1 needs
            // indices 2 to 5, so args.size() must be at least 6; with size 5, 1 + 4 >= 5 and the
            // error is thrown.
            if (i + static_cast<std::size_t>(it->arity) >= args.size())
                throw CtUsageError("option " + a + " needs " + std::to_string(it->arity) + " value" + (it->arity == 1 ? "" : "s"));
            std::vector<std::string> values(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                            args.begin() + static_cast<std::ptrdiff_t>(i) + 1 + it->arity);
            cl.options[a].push_back(std::move(values));
            // Skips the consumed values; the loop's ++i then moves to the argument after them.
            i += static_cast<std::size_t>(it->arity);
            continue;
        }
        if (!cl.definition->takesFiles)
            throw CtUsageError("unexpected argument '" + a + "'");
        cl.files.push_back(a);
    }
    const std::string_view name = cl.definition->name;
    // The checks below run only after the whole line has been read, so a missing required option
    // is reported after any unknown or malformed one.
    if (cl.definition->takesFiles && cl.files.empty())
        throw CtUsageError("no FILE given");
    if (name == "ct-nps" && !cl.has("--roi"))
        throw CtUsageError("ct-nps needs --roi X Y W H (the uniform region the ROIs are placed in)");
    if (name == "ttf" && !cl.has("--insert"))
        throw CtUsageError("ttf needs --insert X Y R");
    if (name == "dprime")
        for (const char* o : {"--nps", "--ttf", "--task-diameter", "--task-contrast"})
            if (!cl.has(o))
                throw CtUsageError(std::string("dprime needs ") + o);
    if (cl.has("--format")) {
        const std::string& f = cl.value("--format");
        // csv is accepted for ct-nps and ttf but not for dprime, whose text output is a single
        // line.
        if (f != "tsv" && f != "json" && !(f == "csv" && name != "dprime"))
            throw CtUsageError(name == "dprime" ? "--format is tsv or json" : "--format is tsv, csv or json");
    }
    if (cl.has("--layout") && cl.value("--layout") != "grid" && cl.value("--layout") != "ring")
        throw CtUsageError("--layout is grid or ring");
    if (cl.has("--observer") && cl.value("--observer") != "npw" && cl.value("--observer") != "npwe")
        throw CtUsageError("--observer is npw or npwe");
    if (cl.has("--plot")) {
        // The extension is compared in lower case, so "out.PNG" passes. A name with no extension
        // gives an empty string and is rejected.
        std::string ext = std::filesystem::path(cl.value("--plot")).extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext != ".png")
            throw CtUsageError("the plot file name must end in .png");
    }
    return cl;
}

// Slices are read in the order the files were given, and the whole set is passed to
// ct::checkSameGrid before any measurement uses it.
std::vector<ct::Slice> loadSlices(const CtLine& cl)
{
    std::vector<ct::Slice> slices;
    for (const std::string& f : cl.files)
        slices.push_back(ct::readSliceFile(f));
    ct::checkSameGrid(slices);
    return slices;
}

// A table: the heading line, then one row per frequency.
std::string table(const CtLine& cl, const std::vector<std::string>& heading, const std::vector<double>& f,
                  const std::vector<std::vector<double>>& columns)
{
    // Any --format other than csv, tsv and json included, gives TAB separators; callers send json
    // elsewhere before reaching this.
    const bool csv = cl.valueOr("--format", "tsv") == "csv";
    const char sep = csv ? ',' : '\t';
    std::string s;
    for (std::size_t i = 0; i < heading.size(); ++i)
        s += (i ? std::string(1, sep) : std::string()) + heading[i];
    s += cl.eol();
    // The row count comes from f. A column shorter than f leaves empty cells after its last value,
    // and values past f's length are never printed.
    for (std::size_t k = 0; k < f.size(); ++k) {
        s += formatGeneral(f[k]);
        for (const auto& c : columns)
            s += sep + (k < c.size() ? formatGeneral(c[k]) : std::string());
        s += cl.eol();
    }
    return s;
}

// An absent value, such as an f50 the TTF never reaches, becomes JSON null.
json optionalNumber(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

// Without --plot this does nothing, even when a chart was built.
void writeChart(const CtLine& cl, const Services& services, ChartSpec chart)
{
    if (!cl.has("--plot"))
        return;
    const std::string& path = cl.value("--plot");
    for (const std::string& f : cl.files) {
        std::error_code ec;
        // Refuses to write over an input slice. exists() is checked first, so a plot path that
        // does not exist yet is never compared. With an error code, equivalent() reports false
        // instead of throwing when a comparison fails.
        if (std::filesystem::exists(path, ec) && std::filesystem::equivalent(f, path, ec))
            throw FileError(formatMessage(msg::cannotOpenFile, path) + " (an input file itself)");
    }
    // drawChart is an optional service; without it, asking for a plot is an error rather than
    // being silently ignored.
    if (!services.drawChart)
        throw Error("drawing charts is not available in this build");
    writeFileReplacing(path, services.drawChart(chart));
}

// The fallback is returned untouched when the option is absent; a present value goes through
// parseInt, whose failure propagates.
int intOption(const CtLine& cl, std::string_view name, int fallback)
{
    return cl.has(name) ? parseInt(cl.value(name)) : fallback;
}

// The defaults are ROI size 64, count 0 and detrend order 1 when the options are absent; count 0
// is passed to measureCtNoise as given.
void commandCtNps(const CtLine& cl, std::ostream& out, std::ostream& warn, const Services& services)
{
    const std::vector<ct::Slice> slices = loadSlices(cl);
    ct::NoiseParams p;
    p.region = {parseInt(cl.value("--roi", 0)), parseInt(cl.value("--roi", 1)), parseInt(cl.value("--roi", 2)),
                parseInt(cl.value("--roi", 3))};
    p.roiSize = intOption(cl, "--roi-size", 64);
    p.layout = cl.valueOr("--layout", "grid") == "ring" ? ct::RoiLayout::Ring : ct::RoiLayout::Grid;
    p.count = intOption(cl, "--count", 0);
    p.detrendOrder = intOption(cl, "--detrend", 1);
    const ct::CtNoiseResult r = ct::measureCtNoise(slices, p);
    // Warnings go to the separate warning stream, before any chart or table is produced.
    for (const std::string& w : r.warnings)
        warn << "warning: " << w << "\n";

    if (cl.has("--plot")) {
        ChartSpec chart;
        chart.title = "Radial NPS (HU^2 mm^2) against c/mm";
        for (std::size_t k = 0; k < r.nps.radial.frequency.size(); ++k)
            chart.points.emplace_back(r.nps.radial.frequency[k], r.nps.radial.value[k]);
        chart.yMin = 0.0;
        writeChart(cl, services, chart);
    }
    // TSV and CSV give only the radial NPS table; every other figure is in the JSON output.
    if (cl.valueOr("--format", "tsv") != "json") {
        out << table(cl, {"c/mm", "NPS (HU^2 mm^2)"}, r.nps.radial.frequency, {r.nps.radial.value});
        return;
    }
    json j;
    j["radial_frequency"] = r.nps.radial.frequency;
    j["nps_radial"] = r.nps.radial.value;
    j["nps_radial_stderr"] = r.nps.radial.stdError;
    j["f_peak"] = r.peakFrequency;
    j["f_av"] = r.averageFrequency;
    j["noise_sd"] = r.noiseSd;
    j["noise_sd_spread"] = r.noiseSdSpread;
    j["nps_integral"] = r.npsIntegral;
    j["noise_from_nps"] = r.noiseFromNps;
    j["mean"] = r.meanHu;
    json rois = json::array();
    for (const ct::RoiNoise& roi : r.rois)
        rois.push_back({{"x", roi.rect.x}, {"y", roi.rect.y}, {"width", roi.rect.w}, {"height", roi.rect.h},
                        {"mean", roi.mean}, {"sd", roi.sd}});
    j["rois"] = rois;
    j["roi_size"] = p.roiSize;
    // The ROI side in mm is its pixel count times each spacing; for example, 64 pixels at 0.5 mm
    // by 0.5 mm gives [32, 32].
    j["roi_size_mm"] = {p.roiSize * r.dx, p.roiSize * r.dy};
    j["layout"] = p.layout == ct::RoiLayout::Ring ? "ring" : "grid";
    j["region"] = {p.region.x, p.region.y, p.region.w, p.region.h};
    j["detrend_order"] = p.detrendOrder;
    j["detrend"] = "per ROI";
    j["slices"] = r.slices;
    j["roi_count"] = r.nps.roiCount;
    j["pixel_spacing"] = {r.dx, r.dy};
    j["pixel_spacing_source"] = r.spacingSource;
    // The bin width is read off the first two radial frequencies, for example 0.05 − 0.0 = 0.05
    // c/mm; with fewer than two bins it is reported as 0.
    j["radial_bin_width"] = r.nps.radial.frequency.size() > 1 ? r.nps.radial.frequency[1] - r.nps.radial.frequency[0] : 0.0;
    j["units"] = {{"frequency", "c/mm"}, {"nps", "HU^2 mm^2"}, {"noise", "HU"}, {"nps_integral", "HU^2"},
                  {"pixel_spacing", "mm (x, y)"}};
    j["method"] = "AAPM TG-233: 2D NPS of each ROI after a per-ROI polynomial detrend, averaged over ROIs and "
                  "slices; radial average in annuli to Nyquist; f_peak from a parabola about the peak; f_av = "
                  "int f NPS df / int NPS df";
    j["warnings"] = r.warnings;
    out << j.dump(2) << "\n";
}

// Converts one insert's result, together with the rough centre and radius it started from, into a
// JSON object; ttf output uses it for the top level and for each entry of "inserts".
json ttfJson(const ct::TtfResult& t, const ct::InsertGuess& g)
{
    json j;
    j["frequency"] = t.frequency;
    j["ttf"] = t.ttf;
    j["f50"] = optionalNumber(t.f50);
    j["f10"] = optionalNumber(t.f10);
    j["contrast"] = t.contrast;
    j["cnr"] = t.cnr;
    j["centre"] = {t.centreX, t.centreY};
    j["cnr_total"] = t.cnrTotal;
    j["cnr_total_threshold"] = ct::TtfParams::kCnrTotalThreshold;
    j["background"] = t.background;
    j["noise_sd"] = t.noiseSd;
    j["radius_mm"] = t.radiusMm;
    j["edge_width_mm"] = t.edgeWidthMm;
    j["window_mm"] = t.windowMm;
    j["bin_mm"] = t.binMm;
    j["slices"] = t.slices;
    j["guess"] = {g.x, g.y, g.radius};
    j["warnings"] = t.warnings;
    return j;
}

void commandTtf(const CtLine& cl, std::ostream& out, std::ostream& warn, const Services& services)
{
    const std::vector<ct::Slice> slices = loadSlices(cl);
    std::vector<ct::TtfResult> results;
    std::vector<ct::InsertGuess> guesses;
    // The --insert option must exist here, because parseCt requires it. Inserts are measured in
    // the order given, each from its own X Y R guess.
    for (const auto& v : cl.options.find("--insert")->second) {
        guesses.push_back({parseFloat(v[0]), parseFloat(v[1]), parseFloat(v[2])});
        results.push_back(ct::measureTtf(slices, guesses.back()));
        for (const std::string& w : results.back().warnings)
            warn << "warning: insert " << results.size() << ": " << w << "\n";
    }
    if (cl.has("--plot")) {
        ChartSpec chart;
        chart.title = "TTF against c/mm";
        // Only the first insert is plotted.
        for (std::size_t k = 0; k < results[0].frequency.size(); ++k)
            chart.points.emplace_back(results[0].frequency[k], results[0].ttf[k]);
        chart.yMin = 0.0;
        writeChart(cl, services, chart);
    }
    if (cl.valueOr("--format", "tsv") != "json") {
        std::vector<std::string> heading{"c/mm"};
        std::vector<std::vector<double>> columns;
        for (std::size_t i = 0; i < results.size(); ++i) {
            // A single insert gets the heading "TTF"; with several, the headings are numbered "TTF
            // insert 1", "TTF insert 2" and so on.
            heading.push_back(results.size() == 1 ? "TTF" : "TTF insert " + std::to_string(i + 1));
            columns.push_back(results[i].ttf);
        }
        // The frequency column is the first insert's; another insert's shorter TTF column leaves
        // empty cells in the rows past its end.
        out << table(cl, heading, results[0].frequency, columns);
        return;
    }
    // The top-level keys repeat the first insert, and "inserts" lists every insert including the
    // first, so both readers find their data.
    json j = ttfJson(results[0], guesses[0]);
    json all = json::array();
    for (std::size_t i = 0; i < results.size(); ++i)
        all.push_back(ttfJson(results[i], guesses[i]));
    j["inserts"] = all;
    j["pixel_spacing"] = {slices[0].dx, slices[0].dy};
    j["pixel_spacing_source"] = slices[0].spacingSource;
    j["units"] = {{"frequency", "c/mm"}, {"contrast", "HU"}, {"centre", "pixels (column, row)"}};
    j["method"] = "AAPM TG-233: insert centre by a least-squares fit of a blurred edge to the slice average; radial "
                  "ESF in bins of 0.1 pixel over all slices, background subtracted, central difference (its "
                  "transfer divided out), Hann window of 20 times the 15-85 % edge width (at most 1.8 radii), "
                  "|FT| normalised at 0; cnr_total = cnr * sqrt(slices * circumference in pixels)";
    out << j.dump(2) << "\n";
}

// A table as ct-nps and ttf print it: a heading line, then rows of
// frequency and value separated by TAB (or comma); the first value column.
ct::Curve readCurve(const std::string& path)
{
    // Blank lines are skipped but still counted, so error messages give the line's position in the
    // file. A trailing '\r' is removed, so CRLF tables read the same as LF ones.
    const ByteBuffer bytes = readWholeFile(path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    ct::Curve c;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // The first field is the frequency and the second the value; fields may be split by TAB or
        // comma, even mixed. For "0.1\t25.3\t0.2", f is "0.1" and v is "25.3".
        const std::size_t a = line.find_first_of("\t,");
        if (a == std::string::npos)
            throw Error(path + ": line " + std::to_string(number) + " has no second column");
        const std::size_t b = line.find_first_of("\t,", a + 1);
        const std::string f = line.substr(0, a), v = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        if (number == 1 && c.f.empty() && (f.empty() || !(std::isdigit(static_cast<unsigned char>(f[0])) || f[0] == '-' || f[0] == '.')))
            continue; // the heading
        try {
            c.f.push_back(parseFloat(f));
            c.v.push_back(parseFloat(v));
        } catch (const ConvertError& e) {
            throw Error(path + ": line " + std::to_string(number) + ": " + e.what());
        }
    }
    // Fewer than two data rows, a heading alone included, is an error.
    if (c.f.size() < 2)
        throw Error(path + ": fewer than two rows of frequency and value");
    return c;
}

void commandDprime(const CtLine& cl, std::ostream& out)
{
    const ct::Curve nps = readCurve(cl.value("--nps"));
    const ct::Curve ttf = readCurve(cl.value("--ttf"));
    ct::Task task;
    task.diameterMm = parseFloat(cl.value("--task-diameter"));
    task.contrastHu = parseFloat(cl.value("--task-contrast"));
    // A missing --designer gives power 0; the viewing distance and magnification keep EyeFilter's
    // defaults unless given.
    task.designerPower = cl.has("--designer") ? parseFloat(cl.value("--designer")) : 0.0;
    ct::EyeFilter eye;
    if (cl.has("--viewing-distance"))
        eye.viewingDistanceMm = parseFloat(cl.value("--viewing-distance"));
    if (cl.has("--magnification"))
        eye.magnification = parseFloat(cl.value("--magnification"));
    // Written as !(x > 0), so NaN is rejected along with zero and negative values.
    if (!(eye.viewingDistanceMm > 0) || !(eye.magnification > 0))
        throw Error("the viewing distance and the magnification must be positive");
    const bool npwe = cl.valueOr("--observer", "npw") == "npwe";
    const ct::DprimeResult r = ct::dprime(nps, ttf, task, npwe ? ct::Observer::Npwe : ct::Observer::Npw, eye);
    if (cl.valueOr("--format", "tsv") != "json") {
        // The text output is the single row "d'", TAB, value.
        out << "d'\t" << formatGeneral(r.dprime) << cl.eol();
        return;
    }
    json j;
    j["dprime"] = r.dprime;
    j["observer"] = npwe ? "npwe" : "npw";
    j["task"] = {{"diameter_mm", task.diameterMm}, {"contrast_hu", task.contrastHu}, {"designer_power", task.designerPower}};
    // The eye-filter settings appear only for the npwe observer, the only one that uses them.
    if (npwe)
        j["eye_filter"] = {{"formula", "rho^1.3 exp(-b rho^2), b = 1.3 / (2 * 4^2), rho in cycles/degree"},
                           {"viewing_distance_mm", eye.viewingDistanceMm},
                           {"magnification", eye.magnification}};
    j["f_max"] = r.fMax;
    j["method"] = r.method;
    out << j.dump(2) << "\n";
}

} // namespace

bool isCtCommand(std::string_view name) { return findCt(name) != nullptr; }

// Each usage error returns exitUsage and prints the message followed by the usage to err, while
// --help prints the usage to out and returns exitOk. Everything else runs inside runGathered.
int runCtCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Services& services)
{
    const CtCommandDefinition* definition = findCt(args.at(0));
    const std::string usage = "usage: tarven-cli " + std::string(definition->usage);
    CtLine cl;
    try {
        cl = parseCt(args);
    } catch (const CtUsageError& e) {
        err << "tarven-cli: " << e.what() << "\n" << usage;
        return exitUsage;
    }
    if (cl.help) {
        out << usage;
        return exitOk;
    }
    // Gathered whole before anything is printed: a failure prints only its message.
    return runGathered(out, err, usage, [&](std::ostream& buffer, std::ostream& warnings) {
        // The dispatch goes by the definition's name, and any name other than ct-nps or ttf runs
        // dprime.
        if (definition->name == "ct-nps")
            commandCtNps(cl, buffer, warnings, services);
        else if (definition->name == "ttf")
            commandTtf(cl, buffer, warnings, services);
        else
            commandDprime(cl, buffer);
    });
}

} // namespace tarven::cli
