/*
 * Parses and runs the nps and dqe commands. parseArgs checks the arguments against the option
 * table of the command and against the rules on which options go together. runNoiseCommand then
 * hands commandNps or commandDqe to runGathered, so output appears only when the command succeeds.
 * commandNps loads the images, settles the pixel size and any conversion function, tiles the area
 * through runNps and prints summary lines with a table, or one JSON object. commandDqe reads MTF
 * and NNPS curves from two files, or measures them from an edge image and flat images, and
 * combines them with computeDqe; both commands can also draw a PNG chart.
 */
#include "cli/noise_commands.h"

#include "cli/gathered.h"
#include "common/errors.h"
#include "common/numeric.h"
#include "common/pixels.h"
#include "dicom/dictionary.h"
#include "dicom/walk.h"
#include "io/rawload.h"
#include "noise/dqe.h"
#include "noise/image_file.h"
#include "noise/nps.h"
#include "noise/report.h"
#include "presampled/edge_mtf.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>

namespace tarven::cli {

// Printed after "usage: tarven-cli " for --help and after a command-line refusal of nps.
const char* const kNpsUsage =
    "nps FILE [FILE...] --roi X Y W H [--size 256] [--overlap 0.5] [--detrend 0|1|2] [--per-roi]\n"
    "    [--count N] [--pixel-size MM] [--table 2d|x|y|radial] [--normalise] [--linear A B|--log A B|--sqrt A B]\n"
    "    [--fit linear|log|sqrt --calibration FLAT UGY FLAT UGY...] [--format tsv|csv|json] [--plot IMAGE]\n"
    "    the 2D noise power spectrum (mm²) of the area X Y W H tiled into half-overlapping SIZE x SIZE ROIs,\n"
    "    detrended by a polynomial over the whole area (or per ROI); several files of one exposure average\n"
    "    together. A conversion function pixel = A + B K (--linear), A + B ln K (--log) or A + B sqrt K\n"
    "    (--sqrt), K the air kerma in uGy, linearises the pixels and adds the NNPS; --normalise alone takes\n"
    "    the pixels as linear with zero offset; --fit fits the function to the mean pixel values of flat\n"
    "    images at known air kermas over the same area and reports the fit and its residuals.\n";
// The two forms shown here are the two modes that parseArgs lets dqe run in: curves from files, or
// the one-shot measurement.
const char* const kDqeUsage =
    "dqe --mtf MTF.tsv --nnps NNPS.tsv --kerma UGY --beam RQA3|RQA5|RQA7|RQA9|--q VALUE [--format tsv|csv|json]\n"
    "    [--plot IMAGE]\n"
    "dqe --edge EDGE --edge-roi X Y W H --flat FLAT [FLAT...] --roi X Y W H --kerma UGY --beam NAME|--q VALUE\n"
    "    [--size 256] [--overlap 0.5] [--detrend 0|1|2] [--per-roi] [--pixel-size MM]\n"
    "    [--linear A B|--log A B|--sqrt A B|--fit KIND --calibration FLAT UGY...] [--format tsv|csv|json]\n"
    "    [--plot IMAGE]\n"
    "    DQE(f) = MTF^2 / (K_a q NNPS) (IEC 62220-1-1), K_a in uGy, q in 1/(mm² uGy); the MTF interpolated\n"
    "    onto the NNPS frequencies. The one-shot measures the presampled MTF from the edge and the NNPS (the\n"
    "    1D cut across the edge) from the flat images; without a conversion function the pixel values are\n"
    "    taken as linear in air kerma with zero offset.\n";

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace tarven::noise;

using UsageError = CommandLineError;

// ---------------------------------------------------------------- the command line

struct OptionDefinition {
    std::string_view name;
    int arity; // -1: one or more values up to the next option
};

// Options nps accepts, with how many values follow each; --raw and --header appear only here, so
// dqe cannot read raw files.
constexpr OptionDefinition kNpsOptions[] = {
    {"--roi", 4},         {"--size", 1},   {"--overlap", 1}, {"--detrend", 1}, {"--per-roi", 0},
    {"--count", 1},       {"--pixel-size", 1}, {"--table", 1}, {"--normalise", 0}, {"--normalize", 0},
    {"--linear", 2},      {"--log", 2},    {"--sqrt", 2},    {"--format", 1},  {"--plot", 1},
    {"--fit", 1},         {"--calibration", -1},
    {"--raw", 2},         {"--header", 1}, {"--swap", 0},    {"--rescale", 0}, {"--crlf", 0},
};
// Options dqe accepts; it has no positional files, so every input comes through --mtf, --nnps,
// --edge or --flat.
constexpr OptionDefinition kDqeOptions[] = {
    {"--mtf", 1},        {"--nnps", 1},       {"--kerma", 1},    {"--beam", 1},       {"--q", 1},
    {"--edge", 1},       {"--edge-roi", 4},   {"--flat", -1},    {"--roi", 4},        {"--size", 1},
    {"--overlap", 1},    {"--detrend", 1},    {"--per-roi", 0},  {"--count", 1},      {"--pixel-size", 1},
    {"--linear", 2},     {"--log", 2},        {"--sqrt", 2},     {"--format", 1},     {"--plot", 1},
    {"--fit", 1},        {"--calibration", -1},
    {"--swap", 0},       {"--rescale", 0},    {"--crlf", 0},
};

// The parsed command line: the command name, the positional files (nps only) and each option under
// its canonical name with its values.
struct Args {
    std::string command;
    std::vector<std::string> files;
    std::map<std::string, std::vector<std::string>, std::less<>> options;
    bool help = false;
    bool has(std::string_view n) const { return options.find(n) != options.end(); }
    // Precondition: has(n) is true, since find on a missing name would be dereferenced; at(i)
    // throws std::out_of_range past the last value.
    const std::string& value(std::string_view n, std::size_t i = 0) const { return options.find(n)->second.at(i); }
    // Returns a copy, so a default can be passed by value and moved out.
    std::string valueOr(std::string_view n, std::string d) const { return has(n) ? value(n) : std::move(d); }
    const char* eol() const { return has("--crlf") ? "\r\n" : "\n"; }
};

// Turns the arguments after the program name into Args, throwing UsageError for anything unknown,
// repeated, short of values or combined in a way the command refuses. --help or -h returns at
// once, with no further checks.
Args parseArgs(const std::vector<std::string>& args)
{
    Args a;
    a.command = args.at(0);
    const bool nps = a.command == "nps";
    // The option table is chosen by the command name; anything not "nps" gets the dqe table.
    const std::span<const OptionDefinition> definitions = nps ? std::span<const OptionDefinition>(kNpsOptions) : std::span<const OptionDefinition>(kDqeOptions);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& s = args[i];
        if (s == "--help" || s == "-h") {
            a.help = true;
            return a;
        }
        // An argument counts as an option when it starts with '-', is longer than one character
        // and its second character is neither a digit nor '.': "-3" and "-.5" are values or files,
        // "--roi" is an option and "-" alone is a file.
        if (s.size() > 1 && s[0] == '-' && !(s.size() > 1 && (std::isdigit(static_cast<unsigned char>(s[1])) || s[1] == '.'))) {
            // --normalize is kept under the spelling --normalise, so the duplicate check below
            // refuses both given together.
            std::string name = s == "--normalize" ? "--normalise" : s;
            const OptionDefinition* definition = nullptr;
            for (const OptionDefinition& o : definitions)
                if (o.name == s) definition = &o;
            if (!definition) throw UsageError("unknown option '" + s + "' for " + a.command);
            if (a.has(name)) throw UsageError("option " + name + " given twice");
            std::vector<std::string> values;
            if (definition->arity < 0) {
                // An open-ended option takes the following arguments up to the next one that
                // starts with "--" and is longer than two characters; negative numbers and
                // single-dash words are taken as values.
                while (i + 1 < args.size() && !(args[i + 1].size() > 1 && args[i + 1].rfind("--", 0) == 0))
                    values.push_back(args[++i]);
                if (values.empty()) throw UsageError("option " + name + " needs one file or more");
            } else {
                // A fixed arity needs that many arguments after the option: for example with 5
                // arguments, i = 3 and arity 4, 3 + 4 >= 5, so the option is refused. The values
                // are taken as they stand, even if they look like options.
                if (i + static_cast<std::size_t>(definition->arity) >= args.size())
                    throw UsageError("option " + name + " needs " + std::to_string(definition->arity) + " value" +
                                     (definition->arity == 1 ? "" : "s"));
                values.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                              args.begin() + static_cast<std::ptrdiff_t>(i) + 1 + definition->arity);
                // Skips the values just taken so that the loop resumes at the argument after them.
                i += static_cast<std::size_t>(definition->arity);
            }
            a.options.emplace(name, std::move(values));
            continue;
        }
        if (!nps) throw UsageError("unexpected argument '" + s + "' (dqe takes its files with --mtf, --nnps, --edge, --flat)");
        a.files.push_back(s);
    }
    // The booleans add up as 0 or 1 each, so any two conversion options together are refused.
    int conversions = a.has("--linear") + a.has("--log") + a.has("--sqrt") + a.has("--fit");
    if (conversions > 1) throw UsageError("give one conversion function: --linear, --log, --sqrt or --fit");
    // --fit and --calibration must both be present or both absent.
    if (a.has("--fit") != a.has("--calibration"))
        throw UsageError("--fit KIND and --calibration FLAT UGY [FLAT UGY...] go together");
    if (a.has("--fit")) {
        const std::string& k = a.value("--fit");
        if (k != "linear" && k != "log" && k != "sqrt") throw UsageError("--fit is linear, log or sqrt");
        const auto& c = a.options.at("--calibration");
        // An odd count cannot form FLAT UGY pairs, and fewer than four values is a single point,
        // which is refused.
        if (c.size() % 2 != 0 || c.size() < 4)
            throw UsageError("--calibration takes pairs FLAT UGY, two at least");
    }
    // The format is checked here even though each command reads it again later, so a wrong format
    // fails before any file is loaded.
    const std::string format = a.valueOr("--format", "tsv");
    if (format != "tsv" && format != "csv" && format != "json") throw UsageError("--format is tsv, csv or json");
    if (a.has("--detrend")) {
        const std::string& d = a.value("--detrend");
        if (d != "0" && d != "1" && d != "2") throw UsageError("--detrend is 0, 1 or 2 (the polynomial order)");
    }
    if (nps) {
        if (a.files.empty()) throw UsageError("no FILE given");
        if (!a.has("--roi")) throw UsageError("nps needs --roi X Y W H (the area to tile)");
        if (a.has("--table")) {
            const std::string& t = a.value("--table");
            if (t != "2d" && t != "x" && t != "y" && t != "radial") throw UsageError("--table is 2d, x, y or radial");
        }
        if (a.has("--header") && !a.has("--raw"))
            throw UsageError("--header is the header of a raw file: give --raw COLUMNS ROWS too");
    } else {
        if (!a.has("--kerma")) throw UsageError("dqe needs --kerma UGY (the air kerma at the detector)");
        // Exactly one of --beam and --q must be given: neither, or both, is refused.
        if (a.has("--beam") == a.has("--q")) throw UsageError("dqe needs either --beam NAME or --q VALUE");
        const bool fromFiles = a.has("--mtf") || a.has("--nnps");
        const bool oneShot = a.has("--edge") || a.has("--flat");
        // The presence of any option from one mode picks it; both modes together, or neither, is
        // refused.
        if (fromFiles == oneShot)
            throw UsageError("dqe takes either --mtf and --nnps, or --edge, --edge-roi, --flat and --roi");
        if (fromFiles && !(a.has("--mtf") && a.has("--nnps"))) throw UsageError("dqe needs both --mtf and --nnps");
        if (oneShot && !(a.has("--edge") && a.has("--edge-roi") && a.has("--flat") && a.has("--roi")))
            throw UsageError("the one-shot dqe needs --edge, --edge-roi, --flat and --roi");
        // In file mode the NNPS is read already normalised, so no conversion function may be
        // given.
        if (fromFiles && conversions)
            throw UsageError("a conversion function applies to images; the NNPS file is already normalised");
    }
    return a;
}

// The four values of an arity-4 option as X Y W H; parseArgs guarantees there are four.
PixelRect rectOf(const Args& a, std::string_view name)
{
    return {parseInt(a.value(name, 0)), parseInt(a.value(name, 1)), parseInt(a.value(name, 2)),
            parseInt(a.value(name, 3))};
}

// The first of --linear, --log or --sqrt given (parseArgs allows only one), parsed as A and B.
// Otherwise --normalise or defaultLinear gives the linear function with A = 0 and B = 1, and
// without either there is no conversion.
std::optional<Conversion> conversionOf(const Args& a, bool defaultLinear)
{
    for (auto [name, kind] : {std::pair{"--linear", ConversionKind::Linear}, std::pair{"--log", ConversionKind::Logarithmic},
                              std::pair{"--sqrt", ConversionKind::SquareRoot}})
        if (a.has(name)) return Conversion{kind, parseFloat(a.value(name, 0)), parseFloat(a.value(name, 1))};
    if (defaultLinear || a.has("--normalise")) return Conversion{ConversionKind::Linear, 0.0, 1.0};
    return std::nullopt;
}

// ---------------------------------------------------------------- images

using Image = ImageFile;

// Builds the reader options from the command line: the raw matrix and header apply only when
// given, while byte swapping and rescaling are plain flags.
Image loadImage(const std::string& path, const Args& a)
{
    ImageFileOptions o;
    if (a.has("--raw")) o.raw = std::pair{a.value("--raw", 0), a.value("--raw", 1)};
    if (a.has("--header")) o.header = a.value("--header");
    o.swap = a.has("--swap");
    o.rescale = a.has("--rescale");
    return readImageFile(path, o);
}

// Loads every path in order and refuses any image whose width or height differs from the first
// one's; the first is compared with itself.
std::vector<Image> loadImages(const std::vector<std::string>& paths, const Args& a)
{
    std::vector<Image> out;
    for (const auto& p : paths) {
        out.push_back(loadImage(p, a));
        if (out.back().width != out.front().width || out.back().height != out.front().height)
            throw Error(p + ": its matrix differs from that of " + out.front().path + "; images of one exposure must match");
    }
    return out;
}

// The conversion function fitted to the mean pixel values, over the measured area, of flat images at
// known air kermas (--fit KIND --calibration FLAT UGY ...).
std::optional<ConversionFit> fitOf(const Args& a, PixelRect area)
{
    // No --fit means no fitted conversion; parseArgs has already checked the kind and the pair
    // count.
    if (!a.has("--fit")) return std::nullopt;
    const std::string& k = a.value("--fit");
    const ConversionKind kind = k == "log" ? ConversionKind::Logarithmic : k == "sqrt" ? ConversionKind::SquareRoot
                                                                                       : ConversionKind::Linear;
    const auto& c = a.options.at("--calibration");
    std::vector<double> kerma, mean;
    // Goes pair by pair: each even entry is a flat image whose mean over the measurement area is
    // taken, and the odd entry after it is its air kerma.
    for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
        mean.push_back(areaMean(loadImage(c[i], a), area));
        kerma.push_back(parseFloat(c[i + 1]));
    }
    return fitConversion(kind, kerma, mean);
}

// Adds one summary line for the fitted function and one per calibration point with its measured
// mean, fitted value and residual.
void addFit(std::vector<std::pair<std::string, std::string>>& s, const ConversionFit& f)
{
    s.emplace_back("conversion fit", std::string(conversionName(f.conversion.kind)) + ", a = " +
                                         formatGeneral(f.conversion.a) + ", b = " + formatGeneral(f.conversion.b) +
                                         ", RMS residual " + formatGeneral(f.rmsResidual) + " (pixel value)");
    for (std::size_t i = 0; i < f.kerma.size(); ++i)
        s.emplace_back("calibration K = " + formatGeneral(f.kerma[i]) + " uGy",
                       "mean pixel " + formatGeneral(f.measured[i]) + ", fitted " + formatGeneral(f.fitted[i]) +
                           ", residual " + formatGeneral(f.residual[i]));
}

// The same fit as addFit reports, as a JSON object for --format json.
json fitJson(const ConversionFit& f)
{
    return json{{"function", std::string(conversionName(f.conversion.kind))},
                {"a", f.conversion.a},
                {"b", f.conversion.b},
                {"kerma", f.kerma},
                {"mean_pixel", f.measured},
                {"fitted", f.fitted},
                {"residual", f.residual},
                {"rms_residual", f.rmsResidual}};
}

// The pixel size in mm together with the text that names its source. --pixel-size wins over the
// file's spacing; the negated test also refuses NaN and zero. Without either source the command
// fails.
std::pair<double, std::string> pixelSizeOf(const Args& a, const Image& im)
{
    if (a.has("--pixel-size")) {
        const double d = parseFloat(a.value("--pixel-size"));
        if (!(d > 0)) throw Error("--pixel-size must be a positive number of mm");
        return {d, "--pixel-size"};
    }
    if (im.spacing) return {*im.spacing, "DICOM (0028,0030) Pixel Spacing of " + fs::path(im.path).filename().string()};
    throw Error(im.path + " has no pixel spacing: give the pixel size with --pixel-size MM");
}

struct NpsSetup {
    Tiling tiling;
    NpsOptions options;
};

// Square ROIs of --size pixels (default 256), overlap 0.5, count 0 and a whole-area detrend of
// order 2 unless the options say otherwise; the same pixel size is used along x and y.
NpsSetup setupOf(const Args& a, double pixel)
{
    NpsSetup s;
    const int size = parseInt(a.valueOr("--size", "256"));
    s.tiling.roiWidth = s.tiling.roiHeight = size;
    s.tiling.overlap = parseFloat(a.valueOr("--overlap", "0.5"));
    s.tiling.maxCount = parseInt(a.valueOr("--count", "0"));
    s.options.pixelX = s.options.pixelY = pixel;
    s.options.detrendOrder = parseInt(a.valueOr("--detrend", "2"));
    s.options.scope = a.has("--per-roi") ? DetrendScope::PerRoi : DetrendScope::WholeArea;
    return s;
}

// Runs the NPS over views of all images together, so that several files of one exposure average
// into one result.
NpsRun measureNps(const Args& a, const std::vector<Image>& images, PixelRect area, double pixel,
                  const std::optional<Conversion>& conv)
{
    const NpsSetup s = setupOf(a, pixel);
    std::vector<ImageView> views;
    for (const auto& im : images) views.push_back(im.view());
    return runNps(views, area, s.tiling, s.options, conv);
}

// ---------------------------------------------------------------- output

std::string summaryLines(const std::vector<std::pair<std::string, std::string>>& s, const char* eol)
{
    // Each summary pair becomes a line "# KEY: VALUE" that ends with the chosen line end.
    std::string t;
    for (const auto& [k, v] : s) t += "# " + k + ": " + v + eol;
    return t;
}

// Does nothing without --plot. The extension is compared in lower case, so ".PNG" is accepted, and
// a missing drawChart service is an error rather than a silent skip.
void writePlotFile(const Args& a, const Services& services, const ChartSpec& chart)
{
    if (!a.has("--plot")) return;
    const std::string& path = a.value("--plot");
    std::string ext = fs::path(path).extension().string();
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext != ".png") throw UsageError("the plot file name must end in .png");
    if (!services.drawChart) throw Error("drawing charts is not available in this build");
    writeFileReplacing(path, services.drawChart(chart));
}

// The table defaults to the x cut.
NpsTable tableOf(const Args& a)
{
    const std::string t = a.valueOr("--table", "x");
    return t == "2d" ? NpsTable::Cut2d : t == "y" ? NpsTable::CutY : t == "radial" ? NpsTable::Radial : NpsTable::CutX;
}

// Measures the NPS of the files over --roi and prints it. A conversion function adds the NNPS,
// which then takes over the plot and the 2D table.
void commandNps(const Args& a, std::ostream& out, const Services& services)
{
    const auto images = loadImages(a.files, a);
    const auto [pixel, source] = pixelSizeOf(a, images.front());
    const PixelRect area = rectOf(a, "--roi");
    const auto fit = fitOf(a, area);
    // A fitted conversion takes precedence; parseArgs makes sure it cannot come with --linear,
    // --log or --sqrt.
    const auto conv = fit ? std::optional<Conversion>(fit->conversion) : conversionOf(a, false);
    const NpsRun run = measureNps(a, images, area, pixel, conv);
    const NpsResult& r = run.nps;
    const NpsResult* nn = run.nnps ? &*run.nnps : nullptr;
    const NpsTable table = tableOf(a);
    // setupOf is evaluated again here only to record the overlap in the summary.
    NpsRunInfo info{area, setupOf(a, pixel).tiling.overlap, source, conv};

    if (a.has("--plot")) {
        ChartSpec chart;
        // A chart cannot show a 2D table, so --table 2d plots the u cut.
        const NpsCurve& c = curveOf(nn ? *nn : r, table == NpsTable::Cut2d ? NpsTable::CutX : table);
        chart.title = std::string(nn ? "NNPS (mm²)" : "NPS (mm²)") +
                      (table == NpsTable::Radial ? ", radial" : table == NpsTable::CutY ? ", v cut" : ", u cut") +
                      " vs c/mm";
        for (std::size_t k = 0; k < c.frequency.size(); ++k) chart.points.emplace_back(c.frequency[k], c.value[k]);
        // A linear axis from 0: a flat spectrum within a few per cent would show no decade of a log axis.
        chart.yMin = 0.0;
        writePlotFile(a, services, chart);
    }

    const std::string format = a.valueOr("--format", "tsv");
    if (format == "json") {
        json j;
        j["frequency"] = r.cutX.frequency;
        j["frequency_y"] = r.cutY.frequency;
        j["nps_x"] = r.cutX.value;
        j["nps_y"] = r.cutY.value;
        j["nps_x_stderr"] = r.cutX.stdError;
        j["nps_y_stderr"] = r.cutY.stdError;
        j["radial_frequency"] = r.radial.frequency;
        j["nps_radial"] = r.radial.value;
        j["nps_radial_stderr"] = r.radial.stdError;
        j["variance"] = r.variance;
        j["nps_integral"] = r.npsIntegral;
        j["mean"] = r.mean;
        j["rois"] = r.roiCount;
        j["pixels"] = r.pixelCount;
        j["distinct_pixels"] = r.areaPixels;
        j["iec_minimum_pixels"] = kIecMinimumPixels;
        j["images"] = r.images;
        j["roi_size"] = {r.nx, r.ny};
        j["overlap"] = info.overlap;
        j["area"] = {area.x, area.y, area.w, area.h};
        j["detrend_order"] = r.detrendOrder;
        j["detrend"] = r.scope == DetrendScope::WholeArea ? "area" : "roi";
        j["pixel_size"] = {r.pixelX, r.pixelY};
        j["pixel_size_source"] = source;
        j["f_peak"] = r.peakFrequency;
        j["f_av"] = r.averageFrequency;
        j["units"] = {{"frequency", "c/mm"}, {"nps", "mm² (pixel value² mm²)"}, {"nnps", "mm²"}, {"kerma", "uGy"}};
        if (fit) j["conversion_fit"] = fitJson(*fit);
        // The NNPS fields assume that runNps returned an NNPS whenever a conversion was passed,
        // since nn is dereferenced here without a check.
        if (conv) {
            j["conversion"] = {{"function", std::string(conversionName(conv->kind))}, {"a", conv->a}, {"b", conv->b}};
            j["nnps_x"] = nn->cutX.value;
            j["nnps_y"] = nn->cutY.value;
            j["nnps_radial"] = nn->radial.value;
            j["nnps_x_stderr"] = nn->cutX.stdError;
            j["nnps_y_stderr"] = nn->cutY.stdError;
            j["nnps_radial_stderr"] = nn->radial.stdError;
        }
        // For the 2D table the u and v frequency axes are written alongside the grid, under
        // nnps_2d when there is an NNPS and nps_2d otherwise.
        if (table == NpsTable::Cut2d) {
            const NpsResult& s = nn ? *nn : r;
            std::vector<double> u, v;
            for (int i = 0; i < s.nx; ++i) u.push_back(s.u(i));
            for (int k = 0; k < s.ny; ++k) v.push_back(s.v(k));
            j["u"] = u;
            j["v"] = v;
            j[nn ? "nnps_2d" : "nps_2d"] = s.nps2d;
        }
        // dump(1) indents by one space per level.
        out << j.dump(1) << a.eol();
        return;
    }
    // The text form is summary lines followed by the table, with a comma or a tab between fields.
    const char sep = format == "csv" ? ',' : '\t';
    auto summary = npsSummary(r, info);
    if (fit) addFit(summary, *fit);
    out << summaryLines(summary, a.eol()) << npsTable(r, nn, table, sep, a.eol());
}

// q comes from --q as given, or from the named beam quality; an unknown name lists every known
// name in its refusal.
std::pair<double, std::string> qOf(const Args& a)
{
    if (a.has("--q")) {
        const double q = parseFloat(a.value("--q"));
        return {q, "--q"};
    }
    const std::string& name = a.value("--beam");
    if (const auto q = beamQualityQ(name)) return {*q, name};
    std::string names;
    for (const auto& b : beamQualities()) names += (names.empty() ? "" : ", ") + std::string(b.name);
    throw UsageError("unknown beam quality '" + name + "' (" + names + ", or give --q VALUE)");
}

// Works out the DQE from the MTF and NNPS curves together with the air kerma and q. In file mode
// both curves come from tables; in the one-shot mode they are measured from the images with the
// same conversion, and the extra fields describe that measurement.
void commandDqe(const Args& a, std::ostream& out, const Services& services)
{
    const double kerma = parseFloat(a.value("--kerma"));
    const auto [q, qSource] = qOf(a);
    // This check runs after qOf, so an unknown beam is reported before a bad kerma.
    if (!(kerma > 0)) throw Error("The air kerma must be a positive number of µGy (--kerma " + a.value("--kerma") + ").");
    std::vector<double> mf, m, nf, nv, ne;
    json extra;
    std::vector<std::pair<std::string, std::string>> summary;
    if (a.has("--mtf")) {
        // Reads the whole file and turns its bytes into text for the table parser.
        const auto text = [](const std::string& path) {
            const auto bytes = readWholeFile(path);
            return std::string(bytes.begin(), bytes.end());
        };
        const CurveTable mt = parseCurveTable(text(a.value("--mtf")), "MTF", false, a.value("--mtf"));
        const CurveTable nt = parseCurveTable(text(a.value("--nnps")), "NNPS", true, a.value("--nnps"));
        mf = mt.frequency;
        m = mt.value;
        nf = nt.frequency;
        nv = nt.value;
        ne = nt.stdError;
        summary.emplace_back("MTF from", a.value("--mtf"));
        summary.emplace_back("NNPS from", a.value("--nnps"));
    } else {
        // Without --fit, conversionOf is called with defaultLinear set, so conv always holds a
        // value and is dereferenced below without a check.
        const auto fit = fitOf(a, rectOf(a, "--roi"));
        const auto conv = fit ? std::optional<Conversion>(fit->conversion) : conversionOf(a, true);
        if (fit) {
            extra["conversion_fit"] = fitJson(*fit);
            addFit(summary, *fit);
        }
        const auto edge = loadImages({a.value("--edge")}, a);
        const auto flats = loadImages(a.options.at("--flat"), a);
        // The pixel size comes from the first flat image, or from --pixel-size, and is also used
        // for the edge.
        const auto [pixel, source] = pixelSizeOf(a, flats.front());
        // The edge, linearised the same way, gives the presampled MTF across the edge.
        const PixelRect er = rectOf(a, "--edge-roi");
        const Image& e = edge.front();
        // The bounds are written as x > width - w, not x + w > width, so the sum cannot overflow:
        // width 100, x 90, w 20 gives 90 > 80, which is refused.
        if (er.x < 0 || er.y < 0 || er.w <= 0 || er.h <= 0 || er.x > e.width - er.w || er.y > e.height - er.h)
            throw Error("The edge ROI lies outside the edge image (" + std::to_string(e.width) + " x " +
                        std::to_string(e.height) + ").");
        std::vector<double> roi(static_cast<std::size_t>(er.w) * er.h);
        // Copies the ROI row by row out of the row-major image, row y + j starting at (y + j) *
        // width + x, into a packed w by h buffer.
        for (int j = 0; j < er.h; ++j)
            std::copy_n(e.pixels.data() + static_cast<std::size_t>(er.y + j) * e.width + er.x, er.w,
                        roi.data() + static_cast<std::size_t>(j) * er.w);
        // The edge is linearised with the same function as the flats, so MTF and NNPS are on one
        // scale.
        roi = linearise(roi, *conv);
        const auto edgeMtf = presampled::computeEdgeMtf(roi, er.w, er.h, pixel);
        const NpsRun run = measureNps(a, flats, rectOf(a, "--roi"), pixel, conv);
        // The NNPS cut along the MTF's direction: across a near-vertical edge that is u.
        const NpsCurve& cut = edgeMtf.vertical ? run.nnps->cutX : run.nnps->cutY;
        mf = edgeMtf.frequency;
        m = edgeMtf.mtf;
        nf = cut.frequency;
        nv = cut.value;
        ne = cut.stdError;
        extra["edge_angle_deg"] = edgeMtf.angleDeg;
        extra["edge_method"] = presampled::methodText(edgeMtf);
        extra["direction"] = edgeMtf.vertical ? "x" : "y";
        extra["mean"] = run.nps.mean;
        extra["rois"] = run.nps.roiCount;
        extra["images"] = run.nps.images;
        extra["pixels"] = run.nps.pixelCount;
        extra["pixel_size"] = pixel;
        extra["pixel_size_source"] = source;
        extra["conversion"] = {{"function", std::string(conversionName(conv->kind))}, {"a", conv->a}, {"b", conv->b}};
        summary.emplace_back("edge", a.value("--edge") + ", angle " + formatGeneral(edgeMtf.angleDeg) + " deg, " +
                                         presampled::methodText(edgeMtf));
        summary.emplace_back("NNPS", std::string(edgeMtf.vertical ? "u" : "v") + " cut of " +
                                         std::to_string(run.nps.roiCount) + " ROIs of " + std::to_string(run.nps.images) + " image(s), mean linearised signal " +
                                         formatGeneral(run.nps.mean));
        summary.emplace_back("pixel pitch (mm)", formatGeneral(pixel) + " from " + source);
        // Each warning from the edge measurement becomes its own summary line.
        for (const auto& w : edgeMtf.warnings) summary.emplace_back("edge warning", w);
    }
    // The standard errors of the NNPS are passed in as well; they come from the table or from the
    // measured cut.
    const DqeResult d = computeDqe(mf, m, nf, nv, kerma, q, ne);
    summary.emplace_back("method", "DQE = MTF^2 / (K_a q NNPS) (IEC 62220-1-1)");
    summary.emplace_back("air kerma (uGy)", formatGeneral(kerma));
    summary.emplace_back("q (1/(mm² uGy))", formatGeneral(q) + " (" + qSource + ")");

    if (a.has("--plot")) {
        ChartSpec chart;
        chart.title = "DQE vs c/mm";
        for (std::size_t k = 0; k < d.frequency.size(); ++k) chart.points.emplace_back(d.frequency[k], d.dqe[k]);
        chart.yMin = 0.0;
        writePlotFile(a, services, chart);
    }
    const std::string format = a.valueOr("--format", "tsv");
    if (format == "json") {
        // In file mode nothing goes into extra, so it is still null and the output starts from an
        // empty object.
        json j = extra.is_null() ? json::object() : extra;
        j["frequency"] = d.frequency;
        j["mtf"] = d.mtf;
        j["nnps"] = d.nnps;
        j["dqe"] = d.dqe;
        j["dqe_stderr"] = d.dqeStdError;
        j["kerma"] = d.kerma;
        j["q"] = d.q;
        j["q_source"] = qSource;
        j["units"] = {{"frequency", "c/mm"}, {"nnps", "mm²"}, {"kerma", "uGy"}, {"q", "1/(mm² uGy)"}};
        out << j.dump(1) << a.eol();
        return;
    }
    // The text form puts the summary lines before the DQE table, as nps does.
    out << summaryLines(summary, a.eol()) << dqeTable(d, format == "csv" ? ',' : '\t', a.eol());
}

} // namespace

// Names the commands that runNoiseCommand handles.
bool isNoiseCommand(std::string_view name)
{
    return name == "nps" || name == "dqe";
}

// Runs nps or dqe with args[0] as the command name. A refused command line goes straight to err
// with the usage (exitUsage), and --help prints the usage to out. Otherwise the command runs
// gathered, and the warnings buffer it receives stays unused.
int runNoiseCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const Services& services)
{
    const char* usage = args.at(0) == "nps" ? kNpsUsage : kDqeUsage;
    Args a;
    try {
        a = parseArgs(args);
    } catch (const Error& e) {
        err << "tarven-cli: " << e.what() << "\nusage: tarven-cli " << usage;
        return exitUsage;
    }
    if (a.help) {
        out << "usage: tarven-cli " << usage;
        return exitOk;
    }
    // Everything is gathered before anything is printed: a failure prints its message only.
    return runGathered(out, err, "usage: tarven-cli " + std::string(usage), [&](std::ostream& buffer, std::ostream&) {
        if (a.command == "nps")
            commandNps(a, buffer, services);
        else
            commandDqe(a, buffer, services);
    });
}

} // namespace tarven::cli
