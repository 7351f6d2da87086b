/*
 * Computes the presampled MTF of a tilted edge or slit from an ROI of pixel values. computeEdgeMtf
 * runs the steps in order. orient checks the input and picks rows or columns as the lines crossing
 * the object. locate finds its sense and fits a straight line through per-line centroids.
 * reproject bins pixels by their normal distance from that line into an oversampled ESF.
 * lineSpread turns the ESF into an LSF, and transfer takes its normalised FFT magnitude up to 1 /
 * dx. Unmet conditions of the standard become warnings, and edgeMtfTable formats any part of the
 * result as delimited text.
 */
#include "presampled/edge_mtf.h"

#include "common/errors.h"
#include "common/numeric.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string_view>

namespace tarven::presampled {

namespace {

constexpr double kPi = std::numbers::pi;
// Steepest tilt accepted: near 45 degrees rows and columns are equally good
// lines and N = round(1 / tan) falls to 1.
constexpr double kMaxAngleDeg = 30.0;
// The standard's range of tilt.
constexpr double kStdMinAngleDeg = 1.0, kStdMaxAngleDeg = 10.0;
// An edge (slit) must stand out from the line-to-line scatter of its step
// (area) by this many standard errors; noise alone gives about 1.
constexpr double kMinEdgeSignificance = 8.0;
// Fewest pixels a line must have across the edge (slit); orient rejects narrower ROIs.
constexpr int kMinLineLength = 16;

[[noreturn]] void fail(const std::string& text) { throw Error(text); }

std::string num(double x, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Rounds half to even at the given decimals. Adding 0.0 turns a negative zero into plain zero,
    // e.g. -0.0004 at 3 decimals prints as 0.
    return formatGeneral(roundEven(x * scale) / scale + 0.0); // no "-0"
}

// The ROI seen as lines that cross the edge: rows of a vertical edge,
// columns of a horizontal one; pos runs across the edge.
struct LineView {
    const double* data = nullptr;
    int count = 0, length = 0;
    // Strides are in values. A vertical edge uses lineStride = width and posStride = 1; a
    // horizontal one swaps them, so at(line, pos) reads values[line * width + pos] or values[pos *
    // width + line].
    std::ptrdiff_t lineStride = 0, posStride = 0;
    double at(int line, int pos) const { return data[line * lineStride + pos * posStride]; }
};

struct LineFit {
    // Intercept a and slope b of position against line index, the RMS deviation of the kept
    // points, and how many were kept.
    double a = 0, b = 0, residual = 0;
    int used = 0;
};

// Least squares x = a + b * line through the positions; points further than
// 3 robust SDs (at least 1.5 pixels) from a first fit are dropped once.
LineFit fitLine(const std::vector<double>& line, const std::vector<double>& pos)
{
    // Pass 0 fits every point; pass 1 refits without outliers and runs only if pass 0 dropped any.
    std::vector<char> keep(line.size(), 1);
    LineFit f;
    for (int pass = 0; pass < 2; ++pass) {
        double n = 0, sy = 0, sx = 0;
        for (std::size_t i = 0; i < line.size(); ++i)
            if (keep[i]) {
                n += 1;
                sy += line[i];
                sx += pos[i];
            }
        // Two points are needed to define a slope.
        if (n < 2)
            fail("no edge found in the ROI: fewer than 2 lines cross it");
        const double my = sy / n, mx = sx / n;
        double syy = 0, sxy = 0;
        for (std::size_t i = 0; i < line.size(); ++i)
            if (keep[i]) {
                syy += (line[i] - my) * (line[i] - my);
                sxy += (line[i] - my) * (pos[i] - mx);
            }
        // syy is 0 when every kept point has the same line index.
        if (syy <= 0)
            fail("no edge found in the ROI: the lines that cross it are all one line");
        f.b = sxy / syy;
        f.a = mx - f.b * my;
        std::vector<double> res;
        double ss = 0;
        for (std::size_t i = 0; i < line.size(); ++i)
            if (keep[i]) {
                const double r = pos[i] - (f.a + f.b * line[i]);
                res.push_back(std::abs(r));
                ss += r * r;
            }
        f.residual = std::sqrt(ss / n);
        f.used = static_cast<int>(n);
        if (pass == 1)
            break;
        std::nth_element(res.begin(), res.begin() + static_cast<std::ptrdiff_t>(res.size() / 2), res.end());
        // Takes the upper median for an even count.
        const double mad = res[res.size() / 2];
        // MAD times 1.4826 estimates the SD for Gaussian scatter. MAD 0.4 gives a 1.78-pixel
        // limit; MAD 0.2 gives 0.89, raised to the 1.5 floor.
        const double limit = std::max(1.5, 3.0 * 1.4826 * mad);
        bool dropped = false;
        for (std::size_t i = 0; i < line.size(); ++i)
            if (keep[i] && std::abs(pos[i] - (f.a + f.b * line[i])) > limit) {
                keep[i] = 0;
                dropped = true;
            }
        if (!dropped)
            break;
    }
    return f;
}

// Profile value used to locate the edge (slit) along a line: the central
// difference turned to the edge's sign, or the slit's height above the
// line's background.
struct Locator {
    const LineView& v;
    bool slit;
    double sign;
    // For an edge, first() and last() keep x - 1 and x + 1 inside the line. A slit's height is
    // usable at every position.
    double weight(int line, int x, double background) const
    {
        if (slit)
            return sign * (v.at(line, x) - background);
        return sign * (v.at(line, x + 1) - v.at(line, x - 1));
    }
    int first() const { return slit ? 0 : 1; }
    int last() const { return slit ? v.length - 1 : v.length - 2; }
};

// Mean of the k values at each end of a line.
void lineEnds(const LineView& v, int line, int k, double& low, double& high)
{
    // Callers pass k = clamp(length / 8, 1, 8), so the two ends never overlap.
    double s0 = 0, s1 = 0;
    for (int i = 0; i < k; ++i) {
        s0 += v.at(line, i);
        s1 += v.at(line, v.length - 1 - i);
    }
    low = s0 / k;
    high = s1 / k;
}

std::size_t fastLength(std::size_t n)
{
    // Smallest m >= max(n, 2) with no prime factor above 7; e.g. 11 gives 12 and 13 gives 14.
    for (std::size_t m = std::max<std::size_t>(n, 2);; ++m) {
        std::size_t r = m;
        for (std::size_t p : {2u, 3u, 5u, 7u})
            while (r % p == 0)
                r /= p;
        if (r == 1)
            return m;
    }
}

// |DFT| of x zero-padded to a fast length; returns the padded length.
std::size_t magnitudeSpectrum(const std::vector<double>& x, std::vector<double>& mag)
{
    const std::size_t n = fastLength(x.size());
    struct Free {
        void operator()(void* p) const { fftw_free(p); }
    };
    // Both buffers come from fftw_malloc and are released through fftw_free by the deleter on
    // every path, including the throws below.
    std::unique_ptr<double, Free> in(static_cast<double*>(fftw_malloc(sizeof(double) * n)));
    std::unique_ptr<fftw_complex, Free> out(static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (n / 2 + 1))));
    if (!in || !out)
        throw std::bad_alloc();
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in.get(), out.get(), FFTW_ESTIMATE);
    if (!plan)
        throw std::bad_alloc();
    std::fill(in.get(), in.get() + n, 0.0);
    // Zeros after x pad it to length n.
    std::copy(x.begin(), x.end(), in.get());
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    // A real transform of n samples has n / 2 + 1 distinct bins, from 0 up to n / 2.
    mag.resize(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
        mag[k] = std::hypot(out.get()[k][0], out.get()[k][1]);
    return n;
}

double crossing(const std::vector<double>& f, const std::vector<double>& m, double level)
{
    // Returns the first point where m falls below level, interpolated linearly. For example, m =
    // 0.6 at 1 c/mm and 0.4 at 2 c/mm give 1.5 c/mm for level 0.5. The result is NaN if m never
    // falls below it.
    for (std::size_t k = 1; k < m.size(); ++k)
        if (m[k] < level) {
            const double t = (m[k - 1] - level) / (m[k - 1] - m[k]);
            return f[k - 1] + t * (f[k] - f[k - 1]);
        }
    return std::numeric_limits<double>::quiet_NaN();
}

double interpolate(const std::vector<double>& f, const std::vector<double>& m, double at)
{
    // f must ascend. Values of at up to f[1] use the first interval, and values past the last
    // sample give NaN.
    for (std::size_t k = 1; k < f.size(); ++k)
        if (f[k] >= at) {
            const double t = (at - f[k - 1]) / (f[k] - f[k - 1]);
            return m[k - 1] + t * (m[k] - m[k - 1]);
        }
    return std::numeric_limits<double>::quiet_NaN();
}

std::string degrees(double a) { return num(a, 3) + "°"; }

} // namespace

namespace {

// ---- step 1: checks, orientation and clipping
struct Oriented {
    LineView view;
    bool vertical = true;
    std::int64_t clipped = 0;
};

Oriented orient(std::span<const double> values, int width, int height, double dx, const EdgeMtfOptions& opt)
{
    const char* what = opt.slit ? "slit" : "edge";
    // The negated test also rejects NaN.
    if (!(dx > 0) || !std::isfinite(dx))
        fail("the pixel spacing must be a positive number of mm (it is " + formatGeneral(dx) +
             "): give the pixel size");
    if (width <= 0 || height <= 0)
        fail("the ROI is empty (" + formatInt(width) + " x " + formatInt(height) + " pixels)");
    // The product is taken in size_t, so large sizes do not overflow int.
    if (values.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        fail("the ROI holds " + formatInt(static_cast<std::int64_t>(values.size())) + " values, not " +
             formatInt(width) + " x " + formatInt(height));
    if (width < 2 || height < 2)
        fail("the ROI is " + formatInt(width) + " x " + formatInt(height) + " pixels: a tilted " + what +
             " needs many lines along it (at least 1 / tan of its angle, 29 at 2°) and at least " +
             formatInt(kMinLineLength) + " pixels across it");
    // Only binning reads the option; the IEC method derives its oversampling from the angle.
    if (opt.method == Reprojection::Binning && (opt.oversample < 4 || opt.oversample > 10))
        fail("the oversampling must be 4 to 10 bins per pixel (it is " + formatInt(opt.oversample) + ")");

    Oriented o;
    // gx and gy start as mean absolute differences between horizontal and vertical neighbours. A
    // slit keeps them; an edge replaces them below.
    double gx = 0, gy = 0;
    for (int y = 0; y < height; ++y) {
        const double* row = values.data() + static_cast<std::ptrdiff_t>(y) * width;
        const double* below = y + 1 < height ? row + width : nullptr;
        for (int x = 0; x < width; ++x) {
            const double v = row[x];
            if (!std::isfinite(v))
                fail("the ROI holds a value that is not a finite number");
            // Values at or beyond either limit count as clipped.
            if (v <= opt.clipLow || v >= opt.clipHigh)
                ++o.clipped;
            if (x + 1 < width)
                gx += std::abs(row[x + 1] - v);
            if (below)
                gy += std::abs(below[x] - v);
        }
    }
    gx /= static_cast<double>(width - 1) * height;
    gy /= static_cast<double>(height - 1) * width;
    if (!opt.slit) {
        // An edge: the step between the two ends of the lines, averaged with
        // its sign, is large across the edge and small along it; noise
        // averages out of it, unlike out of the mean absolute gradient.
        const auto meanStep = [&](bool rows) {
            // rows = true reads height lines of width pixels; false reads the columns.
            LineView v{values.data(), rows ? height : width, rows ? width : height, rows ? width : 1, rows ? 1 : width};
            const int k = std::clamp(v.length / 8, 1, 8);
            double sum = 0;
            for (int l = 0; l < v.count; ++l) {
                double low = 0, high = 0;
                lineEnds(v, l, k, low, high);
                sum += high - low;
            }
            // Signed steps of a real edge add up, while noise steps cancel. For example, steps of
            // +50 on every row average 50, while ±5 noise averages near 0.
            return std::abs(sum / v.count);
        };
        gx = meanStep(true);
        gy = meanStep(false);
    }
    // Automatic treats rows as lines when the change along rows is at least that along columns, so
    // a tie counts as vertical.
    o.vertical = opt.direction == EdgeDirection::Automatic ? gx >= gy : opt.direction == EdgeDirection::Vertical;

    LineView& v = o.view;
    v.data = values.data();
    v.count = o.vertical ? height : width;
    v.length = o.vertical ? width : height;
    v.lineStride = o.vertical ? width : 1;
    v.posStride = o.vertical ? 1 : width;
    // Checked after orientation because the length across the object depends on it.
    if (v.length < kMinLineLength)
        fail("the ROI is only " + formatInt(v.length) + " " + (o.vertical ? "columns" : "rows") + " across the " +
             what + ": at least " + formatInt(kMinLineLength) + " are needed");
    return o;
}

// ---- step 2: the edge (slit) line
struct Located {
    double sign = 1;                // +1: rising edge or bright slit
    std::vector<double> background; // per line, slit mode
    LineFit fit;                    // position = a + b * line, pixels
    int half = 0;                   // half width of the centroid window, pixels
    int cutLines = 0;               // lines whose window reached the ROI's side
};

// Whether the ends of the lines differ (edge) or the lines rise above their
// background (slit) beyond the line-to-line scatter, and in which sense.
double edgeSign(const LineView& v, bool slit, std::vector<double>& background)
{
    // Ends of length / 8 pixels, from 1 to 8; e.g. 40 pixels give 5 and 200 give 8.
    const int k = std::clamp(v.length / 8, 1, 8);
    background.assign(static_cast<std::size_t>(v.count), 0.0);
    double sum = 0, sumSq = 0;
    for (int l = 0; l < v.count; ++l) {
        double low = 0, high = 0;
        lineEnds(v, l, k, low, high);
        double s = high - low;
        if (slit) {
            // A slit's background is taken midway between its two ends, and its signal is the
            // summed excess over that background along the line.
            const double bg = 0.5 * (low + high);
            background[static_cast<std::size_t>(l)] = bg;
            s = 0;
            for (int x = 0; x < v.length; ++x)
                s += v.at(l, x) - bg;
        }
        sum += s;
        sumSq += s * s;
    }
    const double n = v.count;
    const double mean = sum / n;
    // Sample SD of the per-line signals, clamped at 0 against rounding below zero.
    const double sd = std::sqrt(std::max(0.0, (sumSq - sum * sum / n) / (n - 1)));
    // The test is a t statistic on the mean. With 100 lines, SD 2 and mean 1 it is 1 / (2 / 10) =
    // 5, below 8, so the call fails. A zero SD with a nonzero mean (noise-free lines) passes.
    if (mean == 0 || (sd > 0 && std::abs(mean) / (sd / std::sqrt(n)) < kMinEdgeSignificance))
        fail(slit ? "no slit found in the ROI: its lines show no common peak above their background (a flat or "
                    "noise-only ROI?)"
                  : "no edge found in the ROI: the two ends of its lines do not differ beyond the noise (a flat or "
                    "noise-only ROI?)");
    return mean > 0 ? 1.0 : -1.0;
}

// First positions: the maximum of the 5-point smoothed profile of each line.
LineFit firstLine(const LineView& v, const Locator& loc, const std::vector<double>& background)
{
    std::vector<double> lineIndex, position;
    lineIndex.reserve(static_cast<std::size_t>(v.count));
    position.reserve(static_cast<std::size_t>(v.count));
    for (int l = 0; l < v.count; ++l) {
        const double bg = background[static_cast<std::size_t>(l)];
        double best = -std::numeric_limits<double>::infinity();
        int at = -1;
        // Each candidate sums the weights over x - 2 to x + 2, clipped to the valid range. The
        // strict comparison below keeps the first maximum.
        for (int x = loc.first(); x <= loc.last(); ++x) {
            double s = 0;
            for (int j = std::max(loc.first(), x - 2); j <= std::min(loc.last(), x + 2); ++j)
                s += loc.weight(l, j, bg);
            if (s > best) {
                best = s;
                at = x;
            }
        }
        lineIndex.push_back(l);
        position.push_back(at);
    }
    // A robust straight line through every line's peak gives the first guess for the centroid
    // windows.
    return fitLine(lineIndex, position);
}

// The centroid window: twice the reach of the mean aligned profile above 5 %
// of its peak, plus 2, at least 4 pixels.
int windowHalfWidth(const LineView& v, const Locator& loc, const std::vector<double>& background, const LineFit& fit)
{
    // The profile reaches 64 pixels at most, and never more than half the line.
    const int reach = std::min(64, v.length / 2);
    std::vector<double> profile(static_cast<std::size_t>(2 * reach + 1), 0.0);
    std::vector<double> count(profile.size(), 0.0);
    for (int l = 0; l < v.count; ++l) {
        const int c = static_cast<int>(std::lround(fit.a + fit.b * l));
        for (int j = -reach; j <= reach; ++j) {
            const int x = c + j;
            if (x < loc.first() || x > loc.last())
                continue;
            profile[static_cast<std::size_t>(j + reach)] += loc.weight(l, x, background[static_cast<std::size_t>(l)]);
            count[static_cast<std::size_t>(j + reach)] += 1;
        }
    }
    for (std::size_t i = 0; i < profile.size(); ++i)
        profile[i] = count[i] > 0 ? profile[i] / count[i] : 0.0;
    const double peak = *std::max_element(profile.begin(), profile.end());
    int left = 0, right = 0;
    // left and right count consecutive offsets beyond the centre above 5 % of the peak. For
    // example, left 3 and right 5 give 2 * 5 + 2 = 12, clamped to 4 to max(4, reach).
    while (left < reach && profile[static_cast<std::size_t>(reach - left - 1)] > 0.05 * peak)
        ++left;
    while (right < reach && profile[static_cast<std::size_t>(reach + right + 1)] > 0.05 * peak)
        ++right;
    return std::clamp(2 * std::max(left, right) + 2, 4, std::max(4, reach));
}

Located locate(const LineView& v, bool slit)
{
    const char* what = slit ? "slit" : "edge";
    Located e;
    e.sign = edgeSign(v, slit, e.background);
    const Locator loc{v, slit, e.sign};
    const LineFit first = firstLine(v, loc, e.background);
    e.half = windowHalfWidth(v, loc, e.background, first);

    // Refined positions: the centroid in the window around the first line.
    std::vector<double> lineIndex, position;
    for (int l = 0; l < v.count; ++l) {
        const int c = static_cast<int>(std::lround(first.a + first.b * l));
        const int x0 = c - e.half, x1 = c + e.half;
        // A window that would run past the valid range is skipped rather than truncated, because a
        // truncated centroid would shift. Such lines are counted for a warning.
        if (x0 < loc.first() || x1 > loc.last()) {
            ++e.cutLines;
            continue;
        }
        double sw = 0, sxw = 0;
        for (int x = x0; x <= x1; ++x) {
            const double w = loc.weight(l, x, e.background[static_cast<std::size_t>(l)]);
            sw += w;
            sxw += w * x;
        }
        // A window with no positive total weight has no centroid.
        if (sw <= 0)
            continue;
        lineIndex.push_back(l);
        position.push_back(sxw / sw);
    }
    if (lineIndex.size() < 2)
        fail(std::string("the ") + what + " leaves the ROI: it lies within " + formatInt(e.half) +
             " pixels of the ROI's side in nearly every line; centre the ROI on it");
    e.fit = fitLine(lineIndex, position);
    return e;
}

// ---- step 3: re-projection into bins along the normal
struct Projection {
    std::vector<double> esf; // bin means, pixel values
    std::int64_t firstBin = 0; // bin i is centred at (firstBin + i) * delta from the line
    std::size_t empty = 0;     // bins without a pixel, interpolated
};

Projection reproject(const LineView& v, const LineFit& fit, double cosA, double delta, int firstLine, int lineCount,
                     const char* what)
{
    const auto edgeAt = [&fit](double l) { return fit.a + fit.b * l; };
    // Only the distances that every used line covers.
    double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
    for (int l = firstLine; l < firstLine + lineCount; ++l) {
        // Normal distances of the line's first and last pixel from the fitted edge, in pixels.
        // Taking the maximum of the lows and the minimum of the highs keeps only the span that
        // every used line reaches.
        lo = std::max(lo, (0 - edgeAt(l)) * cosA);
        hi = std::min(hi, (v.length - 1 - edgeAt(l)) * cosA);
    }
    // A span under 4 pixels cannot give both an ESF and its derivative.
    if (hi - lo < 4.0)
        fail(std::string("the ") + what + " leaves the ROI: the distances that every line covers span only " +
             num(std::max(0.0, hi - lo), 2) + " pixels; widen the ROI across the " + what + " or centre it");
    Projection p;
    p.firstBin = static_cast<std::int64_t>(std::ceil(lo / delta));
    // Bin centres cover ceil(lo / delta) to floor(hi / delta). For example, lo -10.3, hi 12.1 and
    // delta 0.25 give firstBin -41, last bin 48 and 90 bins.
    const auto bins = static_cast<std::size_t>(static_cast<std::int64_t>(std::floor(hi / delta)) - p.firstBin + 1);
    p.esf.assign(bins, 0.0);
    std::vector<double> count(bins, 0.0);
    const double scale = cosA / delta; // bins per pixel along the line
    for (int l = firstLine; l < firstLine + lineCount; ++l) {
        // t is the normal distance in bins, shifted by firstBin and by +0.5. Truncation then puts
        // each pixel in the bin whose centre is nearest.
        const double start = -edgeAt(l) * scale + 0.5 - static_cast<double>(p.firstBin);
        for (int x = 0; x < v.length; ++x) {
            const double t = start + x * scale;
            // Negative t is skipped first, because the cast would truncate it toward zero into bin
            // 0.
            if (t < 0)
                continue;
            const auto i = static_cast<std::size_t>(t);
            if (i >= bins)
                continue;
            p.esf[i] += v.at(l, x);
            count[i] += 1;
        }
    }
    std::vector<double>& esf = p.esf;
    for (std::size_t i = 0; i < bins; ++i)
        if (count[i] > 0)
            esf[i] /= count[i];
        else
            ++p.empty;
    if (p.empty == bins)
        fail(std::string("the ") + what + " leaves the ROI: no pixel falls into the re-projected profile");
    // Leading empty bins copy the first filled bin and trailing ones copy the last. Inner ones are
    // interpolated linearly, e.g. 2.0 at bin 3 and 5.0 at bin 6 give 3.0 and 4.0 at bins 4 and 5.
    if (p.empty > 0) {
        // Interpolate between the nearest filled neighbours (copy at the ends).
        std::size_t prev = bins;
        for (std::size_t i = 0; i < bins; ++i) {
            if (count[i] > 0) {
                if (prev == bins)
                    for (std::size_t j = 0; j < i; ++j)
                        esf[j] = esf[i];
                else
                    for (std::size_t j = prev + 1; j < i; ++j)
                        esf[j] = esf[prev] + (esf[i] - esf[prev]) * static_cast<double>(j - prev) /
                                                 static_cast<double>(i - prev);
                prev = i;
            }
        }
        for (std::size_t j = prev + 1; j < bins; ++j)
            esf[j] = esf[prev];
    }
    return p;
}

// ---- step 4: the LSF (and the edge contrast or slit height)
std::vector<double> lineSpread(const std::vector<double>& esf, bool slit, double sign, double deltaMm, double& contrast)
{
    const std::size_t bins = esf.size();
    std::vector<double> lsf(bins, 0.0);
    // Each end mean uses a tenth of the bins, at least one.
    const std::size_t ends = std::max<std::size_t>(1, bins / 10);
    double endLow = 0, endHigh = 0;
    for (std::size_t i = 0; i < ends; ++i) {
        endLow += esf[i];
        endHigh += esf[bins - 1 - i];
    }
    endLow /= static_cast<double>(ends);
    endHigh /= static_cast<double>(ends);
    if (slit) {
        // Baseline: the straight line through the means of the two ends.
        const double c0 = (static_cast<double>(ends) - 1) / 2, c1 = static_cast<double>(bins) - 1 - c0;
        for (std::size_t i = 0; i < bins; ++i) {
            const double base = endLow + (endHigh - endLow) * (static_cast<double>(i) - c0) / (c1 - c0);
            lsf[i] = sign * (esf[i] - base);
        }
        // The slit height is the peak of the baseline-corrected profile.
        contrast = *std::max_element(lsf.begin(), lsf.end());
    } else {
        for (std::size_t i = 1; i + 1 < bins; ++i)
            lsf[i] = sign * (esf[i + 1] - esf[i - 1]) / (2.0 * deltaMm);
        // Signed: negative for a falling edge.
        contrast = endHigh - endLow;
    }
    return lsf;
}

// ---- step 5: the MTF from 0 to 1 / dx
void transfer(EdgeMtfResult& r, const std::vector<double>& lsf, double delta, double dx, const EdgeMtfOptions& opt,
              const char* what)
{
    std::vector<double> mag;
    const std::size_t padded = magnitudeSpectrum(lsf, mag);
    // mag[0] is the magnitude of the LSF's sum, which normalises the MTF to 1 at zero frequency.
    if (!(mag[0] > 0))
        fail(std::string("the ") + what + "'s LSF has no area: no MTF can be normalised");
    // For example, padded 400, delta 0.25 and dx 0.1 give 1 / (400 * 0.025) = 0.1 c/mm per bin.
    const double df = 1.0 / (static_cast<double>(padded) * delta * dx); // c/mm per bin
    std::vector<double> spectrum(mag.size());
    for (std::size_t i = 0; i < mag.size(); ++i) {
        double m = mag[i] / mag[0];
        if (opt.kernelCorrection && i > 0) {
            const double nu = static_cast<double>(i) / static_cast<double>(padded); // cycles per ESF bin
            // Dividing by sinc(nu) undoes averaging over one-bin-wide bins. For an edge, sinc(2
            // nu) also undoes the two-bin central difference; a slit takes no derivative, so its
            // kernel is 1.
            const double box = std::sin(kPi * nu) / (kPi * nu);
            const double kernel = opt.slit ? 1.0 : std::sin(2 * kPi * nu) / (2 * kPi * nu);
            m /= box * kernel;
        }
        spectrum[i] = m;
    }
    std::size_t last = 0;
    // last is the highest bin at or below 1 / dx. The 1e-12 tolerance keeps a bin that lands
    // exactly on 1 / dx despite rounding.
    while (last + 1 < spectrum.size() && static_cast<double>(last + 1) * df <= (1.0 / dx) * (1 + 1e-12))
        ++last;
    if (opt.smooth) {
        // Mean over f +/- 0.01 / dx; the MTF is even, so the window mirrors at 0.
        const auto h = static_cast<std::int64_t>(std::floor(0.01 / dx / df + 1e-9));
        std::vector<double> smoothed(last + 1);
        for (std::size_t i = 0; i <= last; ++i) {
            double s = 0;
            int c = 0;
            for (std::int64_t j = static_cast<std::int64_t>(i) - h; j <= static_cast<std::int64_t>(i) + h; ++j) {
                // Negative offsets mirror to positive ones. Offsets past the spectrum's end are
                // left out, and c counts only the samples taken.
                const auto a = static_cast<std::size_t>(std::abs(j));
                if (a < spectrum.size()) {
                    s += spectrum[a];
                    ++c;
                }
            }
            smoothed[i] = s / c;
        }
        for (std::size_t i = 0; i <= last; ++i)
            spectrum[i] = smoothed[i] / smoothed[0];
    }
    for (std::size_t i = 0; i <= last; ++i) {
        r.frequency.push_back(static_cast<double>(i) * df);
        r.mtf.push_back(spectrum[i]);
    }
    r.mtf50 = crossing(r.frequency, r.mtf, 0.5);
    r.mtf10 = crossing(r.frequency, r.mtf, 0.1);
    // Frequencies 0.5, 1, 2, 3, ... c/mm up to Nyquist, e.g. Nyquist 5 gives 0.5, 1, 2, 3, 4 and
    // 5. r.nyquist must be set before this call.
    for (double f = 0.5; f <= r.nyquist * (1 + 1e-12); f = f < 1 ? 1.0 : f + 1.0)
        r.mtfAt.push_back({f, interpolate(r.frequency, r.mtf, f)});
}

} // namespace

EdgeMtfResult computeEdgeMtf(std::span<const double> values, int width, int height, double dx,
                             const EdgeMtfOptions& opt)
{
    const char* what = opt.slit ? "slit" : "edge";
    const Oriented o = orient(values, width, height, dx, opt);
    const LineView& v = o.view;

    EdgeMtfResult r;
    r.pixelSpacing = dx;
    r.nyquist = 1.0 / (2.0 * dx);
    r.roiWidth = width;
    r.roiHeight = height;
    r.method = opt.method;
    r.kernelCorrection = opt.kernelCorrection;
    r.smoothed = opt.smooth;
    r.slit = opt.slit;
    r.vertical = o.vertical;

    const Located e = locate(v, opt.slit);
    r.risingEdge = e.sign > 0;
    r.fitResidual = e.fit.residual;
    // The slope is in pixels per line, so the angle is measured from the line direction, i.e. from
    // the pixel columns for a vertical edge.
    const double angle = std::atan(e.fit.b);
    r.angleDeg = angle * 180.0 / kPi;
    const double absTan = std::abs(e.fit.b);
    const std::string across = o.vertical ? "columns" : "rows";
    if (std::abs(r.angleDeg) > kMaxAngleDeg)
        fail(std::string("the ") + what + " is tilted " + degrees(r.angleDeg) + " from the pixel " + across +
             ": too close to 45° to tell rows from columns; tilt it 1° to 10° from the rows or columns");
    // The edge must drift at least one pixel over the lines to spread pixels across the sub-pixel
    // bins. For example, 0.5° over 50 lines drifts 0.0087 * 49 = 0.43 pixel and fails.
    if (absTan * (v.count - 1) < 1.0)
        fail(std::string("the ") + what + " is tilted only " + degrees(r.angleDeg) + ": over the ROI's " +
             formatInt(v.count) + " lines it moves " + num(absTan * (v.count - 1), 3) +
             " pixel, less than the one pixel the re-projection needs; tilt it 1° to 10° or take more lines");
    const double cosA = std::cos(angle);

    // IEC: groups of N lines, bins of cos / N; binning: all lines, 1 / K.
    const int N = std::max(1, static_cast<int>(std::lround(1.0 / absTan)));
    r.linesPerGroup = N;
    r.groups = v.count / N;
    int firstLine = 0, lineCount = v.count;
    double delta = 0; // ESF pitch along the normal, pixels
    if (opt.method == Reprojection::IecNLine) {
        if (r.groups >= 1) {
            lineCount = r.groups * N;
            firstLine = (v.count - lineCount) / 2;
        }
        // Bins of cos / N pixels along the normal.
        delta = cosA / N;
        r.oversample = N;
    } else {
        delta = 1.0 / opt.oversample;
        r.oversample = opt.oversample;
    }
    r.linesUsed = lineCount;
    r.binWidth = delta * dx;
    const double endLine = v.count - 1;
    const double a = e.fit.a, b = e.fit.b;
    // The fitted line's ends at the first and last line, in ROI pixel coordinates.
    if (o.vertical) {
        r.edgeX0 = a;
        r.edgeY0 = 0;
        r.edgeX1 = a + b * endLine;
        r.edgeY1 = endLine;
    } else {
        r.edgeX0 = 0;
        r.edgeY0 = a;
        r.edgeX1 = endLine;
        r.edgeY1 = a + b * endLine;
    }

    const Projection p = reproject(v, e.fit, cosA, delta, firstLine, lineCount, what);
    // Also writes the contrast (edge) or height (slit) into r.edgeContrast.
    r.lsf = lineSpread(p.esf, opt.slit, e.sign, r.binWidth, r.edgeContrast);
    for (std::size_t i = 0; i < p.esf.size(); ++i)
        r.lsfPosition.push_back((static_cast<double>(p.firstBin) + static_cast<double>(i)) * r.binWidth);
    // A slit's re-projected profile is stored only through its LSF.
    if (!opt.slit) {
        r.esf = p.esf;
        r.esfPosition = r.lsfPosition;
    }
    // Must follow the setting of r.nyquist above.
    transfer(r, r.lsf, delta, dx, opt, what);

    // ---- the standard's conditions
    if (p.empty > 0)
        r.warnings.push_back(formatInt(static_cast<std::int64_t>(p.empty)) + " of the " +
                             formatInt(static_cast<std::int64_t>(p.esf.size())) +
                             " ESF bins held no pixel and were interpolated from their neighbours");
    if (std::abs(r.angleDeg) < kStdMinAngleDeg || std::abs(r.angleDeg) > kStdMaxAngleDeg)
        r.warnings.push_back("the angle " + degrees(r.angleDeg) + " lies outside the standard's 1° to 10°");
    if (opt.method == Reprojection::IecNLine && r.groups < 2)
        r.warnings.push_back("only " + formatInt(v.count) + " lines for N = " + formatInt(N) +
                             ": fewer than the 2 groups of N lines whose ESFs the method averages");
    if (e.cutLines > 0)
        r.warnings.push_back(std::string("the ") + what + " leaves the ROI (or comes within " + formatInt(e.half) +
                             " pixels of its side) in " + formatInt(e.cutLines) + " of " + formatInt(v.count) +
                             " lines");
    if (o.clipped > 0)
        r.warnings.push_back(formatInt(o.clipped) + " pixel values lie at the limits " + formatGeneral(opt.clipLow) +
                             " / " + formatGeneral(opt.clipHigh) + ": the image may be clipped");
    return r;
}

std::string methodText(const EdgeMtfResult& r)
{
    if (r.method == Reprojection::IecNLine)
        return "IEC N-line, N = " + formatInt(r.linesPerGroup);
    return "binning, " + formatInt(r.oversample) + " bins per pixel";
}

namespace {

std::string field(const std::string& s, char sep)
{
    // Tab-separated cells are never quoted. Otherwise a cell holding the separator or a quote is
    // wrapped in quotes with inner quotes doubled, e.g. a"b with ',' becomes "a""b".
    if (sep == '\t' || (s.find(sep) == std::string::npos && s.find('"') == std::string::npos))
        return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

std::string valueText(double x, int decimals)
{
    // NaN from crossing or interpolate, where the MTF never falls that low or the frequency lies
    // past the last sample, is shown as "-".
    return std::isfinite(x) ? num(x, decimals) : std::string("-");
}

} // namespace

std::string edgeMtfTable(const EdgeMtfResult& r, EdgeTable table, char sep, const char* eol)
{
    std::string s;
    // Appends one row: the cells joined by sep, each quoted as field requires, followed by eol.
    const auto line = [&](std::initializer_list<std::string> cells) {
        bool firstCell = true;
        for (const std::string& c : cells) {
            if (!firstCell)
                s += sep;
            s += field(c, sep);
            firstCell = false;
        }
        s += eol;
    };
    // Each table starts with a heading row, followed by one row per sample or quantity.
    switch (table) {
    case EdgeTable::Mtf:
        line({"c/mm", "MTF"});
        for (std::size_t i = 0; i < r.frequency.size(); ++i)
            line({num(r.frequency[i], 6), num(r.mtf[i], 6)});
        break;
    case EdgeTable::Esf:
        line({"mm", "ESF"});
        for (std::size_t i = 0; i < r.esf.size(); ++i)
            line({num(r.esfPosition[i], 6), num(r.esf[i], 6)});
        break;
    case EdgeTable::Lsf:
        line({"mm", "LSF"});
        for (std::size_t i = 0; i < r.lsf.size(); ++i)
            line({num(r.lsfPosition[i], 6), num(r.lsf[i], 6)});
        break;
    // The summary rows follow the order of the result's fields, and each warning gets a row of its
    // own at the end.
    case EdgeTable::Summary: {
        line({"quantity", "value", "unit"});
        line({"object", r.slit ? "slit" : "edge", ""});
        line({"method", methodText(r), ""});
        line({"direction", r.vertical ? "vertical (ESF along rows)" : "horizontal (ESF along columns)", ""});
        line({"angle", num(r.angleDeg, 4), "deg"});
        line({"fit residual", num(r.fitResidual, 4), "pixel"});
        line({"lines per group N", formatInt(r.linesPerGroup), ""});
        line({"groups", formatInt(r.groups), ""});
        line({"lines used", formatInt(r.linesUsed), ""});
        line({"ESF pitch", num(r.binWidth, 6), "mm"});
        line({"kernel correction", r.kernelCorrection ? "on" : "off", ""});
        line({"smoothing", r.smoothed ? "f +/- 0.01/dx" : "off", ""});
        line({"ROI", formatInt(r.roiWidth) + " x " + formatInt(r.roiHeight), "pixel"});
        line({"ROI", num(r.roiWidth * r.pixelSpacing, 4) + " x " + num(r.roiHeight * r.pixelSpacing, 4), "mm"});
        line({"pixel spacing", formatGeneral(r.pixelSpacing), "mm"});
        line({"Nyquist frequency", num(r.nyquist, 6), "c/mm"});
        line({r.slit ? "slit height" : "edge contrast", num(r.edgeContrast, 3), "pixel value"});
        line({"MTF50", valueText(r.mtf50, 4), "c/mm"});
        line({"MTF10", valueText(r.mtf10, 4), "c/mm"});
        for (const MtfAtFrequency& m : r.mtfAt)
            line({"MTF at " + formatGeneral(m.frequency) + " c/mm", valueText(m.mtf, 4), ""});
        for (const std::string& w : r.warnings)
            line({"warning", w, ""});
        break;
    }
    }
    return s;
}

} // namespace tarven::presampled
