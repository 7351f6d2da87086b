/*
 * Computes the two-dimensional noise power spectrum of flat images with FFTW and derives its 1D
 * cuts, radial average and summary numbers. tileArea splits an area into equal ROIs;
 * computeNpsOver checks the inputs, detrends either the whole area once per image or each ROI,
 * transforms each ROI, unfolds the half-plane output into a centred full plane, and accumulates
 * per-sample sums. BinMap lists which centred samples feed which frequency bin and
 * CurveAccumulator averages them per ROI, giving a mean and standard error per bin. Planner calls
 * are serialised through one shared mutex; the two computeNps overloads differ only in where the
 * ROIs and detrending area come from.
 */
#include "noise/nps.h"

#include "common/errors.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

namespace tarven::noise {

namespace {

std::string rectText(PixelRect r)
{
    // Rectangle as "x y w h" for error messages.
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " + std::to_string(r.h);
}

bool inside(PixelRect r, int width, int height)
{
    // Requires a positive size; x ≤ width − w means the rectangle ends at or before the last
    // column, e.g. width 512, w 256 allows x up to 256.
    return r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x <= width - r.w && r.y <= height - r.h;
}

// Solves the small symmetric system a x = b (n ≤ 6) by elimination with partial pivoting.
template <std::size_t N>
std::array<double, N> solve(std::array<std::array<double, N>, N> a, std::array<double, N> b, std::size_t n)
{
    // Gaussian elimination column by column, each time swapping in the row with the largest
    // magnitude in that column; only the first n rows and columns of the N-sized arrays are used.
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
        // The threshold is relative to a[0][0] (at least 1). A plane fit on an area one row high
        // has y = 0 everywhere, so the y column is all zero and the fit is refused.
        if (!(std::abs(a[p][c]) > 1e-12 * std::max(1.0, std::abs(a[0][0]))))
            throw Error("The detrending polynomial cannot be fitted: the area is too small for its order.");
        std::swap(a[p], a[c]);
        std::swap(b[p], b[c]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    std::array<double, N> x{};
    // Back substitution from the last unknown upwards; `c-- > 0` lets the unsigned index reach 0
    // without wrapping.
    for (std::size_t c = n; c-- > 0;) {
        double s = b[c];
        for (std::size_t k = c + 1; k < n; ++k) s -= a[c][k] * x[k];
        x[c] = s / a[c][c];
    }
    return x;
}

// FFTW's planner is not thread-safe; executing a plan is.
std::mutex& plannerMutex()
{
    // A function-local static, constructed on first use and shared by every call that plans or
    // destroys.
    static std::mutex m;
    return m;
}

struct FftwFree {
    void operator()(void* p) const { fftw_free(p); }
};
struct PlanFree {
    void operator()(fftw_plan_s* p) const
    {
        // Destroying a plan is a planner call too, so it takes the same lock as planning.
        std::lock_guard lock(plannerMutex());
        fftw_destroy_plan(p);
    }
};

// Bin index of every centred spectrum sample for one curve (−1: not in the curve).
struct BinMap {
    // Holds only samples that fall into a bin, each paired with its bin index; samples in no bin
    // are simply absent.
    std::vector<std::pair<int, int>> members; // (sample index, bin)
    // Frequency of each bin centre in c/mm; its size is the number of bins.
    std::vector<double> centres;
};

// Accumulates, per bin, the per-ROI bin means and their squares.
struct CurveAccumulator {
    const BinMap* map = nullptr;
    std::vector<int> count;
    std::vector<double> sum, sumSq, roiBin;

    // count[b] is the number of spectrum samples in bin b, fixed by the map and used to average
    // each ROI's bin.
    explicit CurveAccumulator(const BinMap& m) : map(&m)
    {
        const std::size_t n = m.centres.size();
        count.assign(n, 0);
        for (auto [s, b] : m.members) ++count[static_cast<std::size_t>(b)];
        sum.assign(n, 0.0);
        sumSq.assign(n, 0.0);
        roiBin.assign(n, 0.0);
    }
    void add(const std::vector<double>& p)
    {
        // roiBin holds one ROI's bin sums and is cleared for each ROI.
        std::fill(roiBin.begin(), roiBin.end(), 0.0);
        for (auto [s, b] : map->members) roiBin[static_cast<std::size_t>(b)] += p[static_cast<std::size_t>(s)];
        for (std::size_t b = 0; b < roiBin.size(); ++b) {
            if (count[b] == 0) continue;
            // Each bin is averaged over its samples first, so the spread below is that of per-ROI
            // bin means, not of single samples.
            const double m = roiBin[b] / count[b];
            sum[b] += m;
            sumSq[b] += m * m;
        }
    }
    NpsCurve finish(int rois) const
    {
        NpsCurve c;
        for (std::size_t b = 0; b < count.size(); ++b) {
            if (count[b] == 0) continue; // no spectrum sample at this frequency: left out, not zero
            const double mean = sum[b] / rois;
            double se = 0.0; // with one ROI the spread is unknown: reported as 0
            if (rois > 1) {
                // Sample variance over ROIs; max(0, …) absorbs negative round-off. ROI means 1, 2,
                // 3, 4: mean 2.5, sumSq 30, variance (30 − 25)/3 = 1.667, standard error
                // √(1.667/4) = 0.645.
                const double var = std::max(0.0, (sumSq[b] - rois * mean * mean) / (rois - 1));
                se = std::sqrt(var / rois);
            }
            c.frequency.push_back(map->centres[b]);
            c.value.push_back(mean);
            c.stdError.push_back(se);
            c.samples.push_back(count[b]);
        }
        return c;
    }
};

struct Geometry {
    int nx, ny;
    double dx, dy;
    // Index nx/2 is zero frequency. With nx = 256 and dx = 0.1 mm the step is 1/25.6 = 0.039 c/mm,
    // i = 0 gives −5 c/mm (Nyquist) and i = 255 gives +4.96 c/mm.
    double u(int i) const { return (i - nx / 2) / (nx * dx); }
    double v(int j) const { return (j - ny / 2) / (ny * dy); }
};

// IEC cut along u: rows 1..lines away from the u axis on both sides, each sample at its radial
// frequency, in bins of `width` centred at k·width up to the Nyquist frequency of the axis.
BinMap cutMap(const Geometry& g, bool alongU, int lines, double width)
{
    BinMap m;
    const double nyquist = alongU ? 1.0 / (2.0 * g.dx) : 1.0 / (2.0 * g.dy);
    // Bins from 0 up to the Nyquist frequency; 1e-9 absorbs rounding so that a Nyquist of exactly
    // k widths still gets bin k. dx = 0.1 mm and width 0.1 give 51 bins centred at 0 to 5 c/mm.
    const int bins = static_cast<int>(std::floor(nyquist / width + 1e-9)) + 1;
    for (int k = 0; k < bins; ++k) m.centres.push_back(k * width);
    for (int j = 0; j < g.ny; ++j) {
        for (int i = 0; i < g.nx; ++i) {
            // Distance in rows (or columns) from the axis; the axis itself (off 0) is excluded.
            const int off = alongU ? std::abs(j - g.ny / 2) : std::abs(i - g.nx / 2);
            if (off < 1 || off > lines) continue;
            // Off-axis samples are binned at their full radial frequency, not at their u or v
            // component.
            const double f = std::hypot(g.u(i), g.v(j));
            // Rounds to the nearest bin centre; samples past the last bin are dropped.
            const int k = static_cast<int>(std::floor(f / width + 0.5));
            if (k < bins) m.members.emplace_back(j * g.nx + i, k);
        }
    }
    return m;
}

BinMap radialMap(const Geometry& g, double width, int& beyond)
{
    BinMap m;
    // The smaller of the two Nyquist frequencies, so the last bin lies inside both axes.
    const double nyquist = std::min(1.0 / (2.0 * g.dx), 1.0 / (2.0 * g.dy));
    const int bins = static_cast<int>(std::floor(nyquist / width + 1e-9)) + 1;
    for (int k = 0; k < bins; ++k) m.centres.push_back(k * width);
    beyond = 0;
    for (int j = 0; j < g.ny; ++j) {
        for (int i = 0; i < g.nx; ++i) {
            if (i == g.nx / 2 && j == g.ny / 2) continue; // zero frequency: what the trend left, not noise
            const double f = std::hypot(g.u(i), g.v(j));
            const int k = static_cast<int>(std::floor(f / width + 0.5));
            // Samples beyond the last bin, such as the corners of the plane, are counted in
            // `beyond` instead.
            if (k < bins)
                m.members.emplace_back(j * g.nx + i, k);
            else
                ++beyond;
        }
    }
    return m;
}

// Sums with four partial sums, so that the additions need not wait for each other.
double sumOf(const double* v, std::size_t n)
{
    double a = 0, b = 0, c = 0, d = 0;
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        a += v[k];
        b += v[k + 1];
        c += v[k + 2];
        d += v[k + 3];
    }
    // The remainder goes into `a`; the summation order differs from a plain loop, so results can
    // differ in the last bits.
    for (; k < n; ++k) a += v[k];
    return (a + b) + (c + d);
}

double sumOfSquares(const double* v, std::size_t n)
{
    double a = 0, b = 0, c = 0, d = 0;
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        a += v[k] * v[k];
        b += v[k + 1] * v[k + 1];
        c += v[k + 2] * v[k + 2];
        d += v[k + 3] * v[k + 3];
    }
    for (; k < n; ++k) a += v[k] * v[k];
    return (a + b) + (c + d);
}

void checkOptions(const NpsOptions& o)
{
    // !(x > 0) rejects NaN as well as zero and negative values; isfinite rejects infinity.
    if (!(o.pixelX > 0.0) || !(o.pixelY > 0.0) || !std::isfinite(o.pixelX) || !std::isfinite(o.pixelY))
        throw Error("The pixel size must be a positive number of mm.");
    if (o.detrendOrder < 0 || o.detrendOrder > 2) throw Error("The detrending order must be 0, 1 or 2.");
    if (o.cutLines < 1) throw Error("The 1D cuts need at least one line on each side of the axis.");
    // Zero is allowed: it selects the default widths computed in computeNpsOver.
    if (!(o.cutBinWidth >= 0.0) || !(o.radialBinWidth >= 0.0))
        throw Error("The frequency bin widths must not be negative.");
}

} // namespace

bool roiSizeSupported(int side)
{
    // Sides must be even so that the centred grid puts zero frequency at index n/2 with the
    // Nyquist sample at index 0.
    return side >= 8 && side <= 4096 && side % 2 == 0;
}

namespace {

// The fitted polynomial in the centred, scaled coordinates of its area.
struct TrendFit {
    // Coefficients in the basis order 1, x, y, x², xy, y²; `terms` is 1, 3 or 6; cx, hx, cy, hy
    // map pixel indices to the scaled coordinates.
    std::array<double, 6> c{};
    std::size_t terms = 1;
    double cx = 0, hx = 1, cy = 0, hy = 1;
};

// Declared ahead so trendMean can be written before it; only computeNpsOver asks for the fit.
double removeTrendFitted(std::span<double> pixels, int stride, PixelRect area, int order, TrendFit* fitOut);

// Mean of the fitted polynomial over a rectangle of its area (coordinates relative to the area): on a
// grid the means of x^p y^q separate into those of x^p over the columns and y^q over the rows.
double trendMean(const TrendFit& f, PixelRect r)
{
    // mx[p] and my[p] become the means of x^p over the rectangle's columns and of y^q over its
    // rows.
    std::array<double, 3> mx{}, my{};
    for (int i = r.x; i < r.x + r.w; ++i) {
        const double x = (i - f.cx) / f.hx;
        mx[0] += 1, mx[1] += x, mx[2] += x * x;
    }
    for (int j = r.y; j < r.y + r.h; ++j) {
        const double y = (j - f.cy) / f.hy;
        my[0] += 1, my[1] += y, my[2] += y * y;
    }
    for (int k = 1; k < 3; ++k) {
        mx[static_cast<std::size_t>(k)] /= mx[0];
        my[static_cast<std::size_t>(k)] /= my[0];
    }
    const auto& c = f.c;
    double m = c[0];
    // The plane terms; the mean of c1 x + c2 y is c1·mean(x) + c2·mean(y).
    if (f.terms > 1) m += c[1] * mx[1] + c[2] * my[1];
    // The quadric terms; on a full rectangle the mean of xy is mean(x)·mean(y), which is why the
    // sums separate.
    if (f.terms > 3) m += c[3] * mx[2] + c[4] * mx[1] * my[1] + c[5] * my[2];
    return m;
}

} // namespace

double removeTrend(std::span<double> pixels, int stride, PixelRect area, int order)
{
    // Public form without the fit; returns the area's mean before detrending.
    return removeTrendFitted(pixels, stride, area, order, nullptr);
}

namespace {

double removeTrendFitted(std::span<double> pixels, int stride, PixelRect area, int order, TrendFit* fitOut)
{
    if (order < 0 || order > 2) throw Error("The detrending order must be 0, 1 or 2.");
    // The stride must reach the area's right edge and the last row must end within the span;
    // otherwise the area does not lie inside.
    if (area.w <= 0 || area.h <= 0 || stride < area.x + area.w || area.x < 0 || area.y < 0 ||
        static_cast<std::size_t>(area.y + area.h) * static_cast<std::size_t>(stride) > pixels.size())
        throw Error("The detrending area lies outside the image.");
    // Centred, scaled coordinates keep the normal equations well conditioned.
    const double cx = (area.w - 1) / 2.0, hx = std::max(1.0, cx);
    const double cy = (area.h - 1) / 2.0, hy = std::max(1.0, cy);
    // Basis x^p y^q: 1, x, y, x², xy, y².
    constexpr std::array<int, 6> P = {0, 1, 0, 2, 1, 0};
    constexpr std::array<int, 6> Q = {0, 0, 1, 0, 1, 2};
    // Coefficient count for order 0, 1, 2.
    const std::size_t n = order == 0 ? 1 : order == 1 ? 3 : 6;

    // sx[k] = Σ x^k for k = 0..4; the quadric's normal equations need powers up to x⁴.
    std::array<double, 5> sx{}, sy{};
    std::vector<double> xs(static_cast<std::size_t>(area.w));
    for (int i = 0; i < area.w; ++i) {
        const double x = xs[static_cast<std::size_t>(i)] = (i - cx) / hx;
        double t = 1.0;
        for (double& s : sx) s += t, t *= x;
    }
    // Per-row sums Σ I x^p, then Σ y^q of them.
    std::array<double, 6> rhs{};
    double total = 0.0;
    // The right-hand side Σ I·x^p·y^q is built from per-row sums of I, I·x, I·x², each weighted by
    // y^q, so one pass over the pixels suffices.
    for (int j = 0; j < area.h; ++j) {
        const double y = (j - cy) / hy;
        double t = 1.0;
        for (double& s : sy) s += t, t *= y;
        const double* row = pixels.data() + static_cast<std::size_t>(area.y + j) * stride + area.x;
        double r0 = 0, r1 = 0, r2 = 0;
        for (int i = 0; i < area.w; ++i) {
            const double x = xs[static_cast<std::size_t>(i)];
            r0 += row[i];
            r1 += row[i] * x;
            r2 += row[i] * x * x;
        }
        // The raw total is taken before the trend is subtracted, so the returned mean is that of
        // the original values.
        total += r0;
        const std::array<double, 3> r = {r0, r1, r2};
        const std::array<double, 3> yq = {1.0, y, y * y};
        for (std::size_t a = 0; a < n; ++a) rhs[a] += yq[Q[a]] * r[P[a]];
    }
    std::array<std::array<double, 6>, 6> g{};
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b) g[a][b] = sx[P[a] + P[b]] * sy[Q[a] + Q[b]];
    const auto c = solve(g, rhs, n);
    if (fitOut) *fitOut = TrendFit{c, n, cx, hx, cy, hy};
    for (int j = 0; j < area.h; ++j) {
        const double y = (j - cy) / hy;
        // With y fixed, the polynomial reduces to a0 + a1 x + a2 x², evaluated per pixel in nested
        // form.
        const double a0 = c[0] + (n > 1 ? c[2] * y : 0.0) + (n > 3 ? c[5] * y * y : 0.0);
        const double a1 = n > 1 ? c[1] + (n > 3 ? c[4] * y : 0.0) : 0.0;
        const double a2 = n > 3 ? c[3] : 0.0;
        double* row = pixels.data() + static_cast<std::size_t>(area.y + j) * stride + area.x;
        for (int i = 0; i < area.w; ++i) {
            const double x = xs[static_cast<std::size_t>(i)];
            row[i] -= a0 + (a1 + a2 * x) * x;
        }
    }
    return total / (static_cast<double>(area.w) * area.h);
}

} // namespace

double radialPeakFrequency(const NpsCurve& c)
{
    const std::size_t n = c.value.size();
    // With fewer than three points no smoothing or fit is tried: the last frequency, or 0 for an
    // empty curve.
    if (n < 3)
        return n ? c.frequency[n - 1] : 0.0;
    // Three-point moving average; the end points average two values.
    std::vector<double> s(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t a = k == 0 ? 0 : k - 1, b = std::min(n - 1, k + 1);
        double sum = 0;
        for (std::size_t j = a; j <= b; ++j)
            sum += c.value[j];
        s[k] = sum / static_cast<double>(b - a + 1);
    }
    // max_element returns the first of equal maxima, so ties pick the lowest frequency.
    const auto k = static_cast<std::size_t>(std::max_element(s.begin(), s.end()) - s.begin());
    // The parabola is fitted to up to four bins on each side of the smoothed maximum, on the
    // unsmoothed values.
    const std::size_t a = k > 4 ? k - 4 : 0, b = std::min(n - 1, k + 4);
    if (b - a < 2)
        return c.frequency[k];
    // Fit v = p0 + p1 t + p2 t^2 with t = f - f_k (normal equations, 3 x 3).
    double m[3][4] = {};
    for (std::size_t j = a; j <= b; ++j) {
        const double t = c.frequency[j] - c.frequency[k], pw[3] = {1, t, t * t};
        for (int r = 0; r < 3; ++r) {
            for (int q = 0; q < 3; ++q)
                m[r][q] += pw[r] * pw[q];
            m[r][3] += pw[r] * c.value[j];
        }
    }
    // Elimination without pivoting; the matrix is a symmetric positive Gram matrix when the window
    // holds at least three distinct frequencies.
    for (int col = 0; col < 3; ++col)
        for (int r = col + 1; r < 3; ++r) {
            const double f = m[r][col] / m[col][col];
            for (int q = col; q < 4; ++q)
                m[r][q] -= f * m[col][q];
        }
    const double p2 = m[2][3] / m[2][2];
    const double p1 = (m[1][3] - m[1][2] * p2) / m[1][1];
    // Only a downward-opening parabola has a maximum; otherwise the bin frequency itself is
    // returned.
    if (!(p2 < 0))
        return c.frequency[k];
    // The vertex −p1/(2 p2), kept inside the fitted window; p1 = 0.4 and p2 = −10 put the peak
    // 0.02 c/mm above f_k.
    const double t = std::clamp(-p1 / (2 * p2), c.frequency[a] - c.frequency[k], c.frequency[b] - c.frequency[k]);
    return c.frequency[k] + t;
}

double radialAverageFrequency(const NpsCurve& c)
{
    std::vector<double> f = c.frequency, v = c.value;
    if (f.size() < 2)
        return 0.0;
    if (f.front() > 0) { // the radial curve starts one bin above zero
        // Linear extrapolation of the first two points to f = 0, kept non-negative; points (0.1,
        // 2) and (0.2, 3) give 1 at zero.
        const double v0 = std::max(0.0, v[0] - (v[1] - v[0]) / (f[1] - f[0]) * f[0]);
        f.insert(f.begin(), 0.0);
        v.insert(v.begin(), v0);
    }
    // Trapezoidal ∫ f·NPS df / ∫ NPS df; a zero or negative denominator returns 0.
    double num = 0, den = 0;
    for (std::size_t k = 0; k + 1 < f.size(); ++k) {
        const double h = f[k + 1] - f[k];
        num += 0.5 * h * (f[k] * v[k] + f[k + 1] * v[k + 1]);
        den += 0.5 * h * (v[k] + v[k + 1]);
    }
    return den > 0 ? num / den : 0.0;
}

std::vector<PixelRect> tileArea(PixelRect area, const Tiling& t)
{
    if (!roiSizeSupported(t.roiWidth) || !roiSizeSupported(t.roiHeight))
        throw Error("ROI size " + std::to_string(t.roiWidth) + " x " + std::to_string(t.roiHeight) +
                    " is not supported: each side must be even, from 8 to 4096 pixels.");
    if (!(t.overlap >= 0.0 && t.overlap < 1.0)) throw Error("The ROI overlap must be at least 0 and less than 1.");
    if (t.maxCount < 0) throw Error("The number of ROIs must not be negative.");
    if (area.w < t.roiWidth || area.h < t.roiHeight)
        throw Error("The area (" + std::to_string(area.w) + " x " + std::to_string(area.h) +
                    " pixels) is smaller than one ROI (" + std::to_string(t.roiWidth) + " x " +
                    std::to_string(t.roiHeight) + ").");
    // Step between ROI origins, at least one pixel: 256 at overlap 0.5 gives 128, and an overlap
    // of 0.999 would round to 0 and becomes 1.
    const int stepX = std::max(1, static_cast<int>(std::lround(t.roiWidth * (1.0 - t.overlap))));
    const int stepY = std::max(1, static_cast<int>(std::lround(t.roiHeight * (1.0 - t.overlap))));
    // Tiles start at the area's top-left corner; what does not fill a whole step at the right and
    // bottom is left out (the ROI list reports exactly what was used).
    std::vector<PixelRect> out;
    // Row-major tiling; a 600-wide area with 256 ROIs at step 128 gets origins 0, 128 and 256,
    // leaving 88 columns unused.
    for (int y = area.y; y <= area.y + area.h - t.roiHeight; y += stepY)
        for (int x = area.x; x <= area.x + area.w - t.roiWidth; x += stepX) {
            // A positive maxCount stops the tiling once that many ROIs are taken, in row-major
            // order.
            if (t.maxCount > 0 && static_cast<int>(out.size()) == t.maxCount) return out;
            out.push_back({x, y, t.roiWidth, t.roiHeight});
        }
    return out;
}

namespace {

NpsResult computeNpsOver(std::span<const ImageView> images, std::span<const PixelRect> rois, PixelRect area,
                         const NpsOptions& o)
{
    checkOptions(o);
    if (images.empty()) throw Error("No image to measure the noise power spectrum on.");
    if (rois.empty()) throw Error("No ROI to measure the noise power spectrum on.");
    // The first ROI sets the transform size, which every ROI must then match.
    const int nx = rois[0].w, ny = rois[0].h;
    if (!roiSizeSupported(nx) || !roiSizeSupported(ny))
        throw Error("ROI size " + std::to_string(nx) + " x " + std::to_string(ny) +
                    " is not supported: each side must be even, from 8 to 4096 pixels.");
    for (const auto& r : rois)
        if (r.w != nx || r.h != ny) throw Error("All ROIs of one spectrum must have the same size.");
    for (const auto& im : images) {
        if (im.width <= 0 || im.height <= 0 ||
            im.data.size() != static_cast<std::size_t>(im.width) * static_cast<std::size_t>(im.height))
            throw Error("The image's pixel data do not match its matrix.");
        for (const auto& r : rois)
            if (!inside(r, im.width, im.height))
                throw Error("ROI " + rectText(r) + " lies outside the image (" + std::to_string(im.width) + " x " +
                            std::to_string(im.height) + ").");
        // The area is only read when detrending covers the whole area.
        if (o.scope == DetrendScope::WholeArea && !inside(area, im.width, im.height))
            throw Error("The area " + rectText(area) + " lies outside the image.");
    }

    const Geometry g{nx, ny, o.pixelX, o.pixelY};
    const std::size_t n = static_cast<std::size_t>(nx) * ny;
    // A real-to-complex transform stores only nx/2 + 1 columns per row; the rest follow by
    // symmetry.
    const int hx = nx / 2 + 1;

    // fftw_malloc gives the alignment FFTW expects; the buffers are freed by FftwFree.
    std::unique_ptr<double, FftwFree> in(static_cast<double*>(fftw_malloc(sizeof(double) * n)));
    std::unique_ptr<fftw_complex, FftwFree> out(
        static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<std::size_t>(ny) * hx)));
    if (!in || !out) throw Error("Not enough memory for the Fourier transform.");
    std::unique_ptr<fftw_plan_s, PlanFree> plan;
    {
        std::lock_guard lock(plannerMutex());
        // FFTW_ESTIMATE plans without trial runs, so the input buffer is not overwritten during
        // planning. The plan is bound to these two buffers, which are reused for every ROI.
        plan.reset(fftw_plan_dft_r2c_2d(ny, nx, in.get(), out.get(), FFTW_ESTIMATE));
    }
    if (!plan) throw Error("The Fourier transform could not be planned.");

    NpsResult res;
    res.nx = nx;
    res.ny = ny;
    res.pixelX = o.pixelX;
    res.pixelY = o.pixelY;
    res.detrendOrder = o.detrendOrder;
    res.scope = o.scope;
    res.images = static_cast<int>(images.size());

    // Default cut bins are 0.01/Δ wide: Δ = 0.1 mm gives 0.1 c/mm, 51 bins up to 5 c/mm.
    const double cutWX = o.cutBinWidth > 0 ? o.cutBinWidth : 0.01 / o.pixelX;
    const double cutWY = o.cutBinWidth > 0 ? o.cutBinWidth : 0.01 / o.pixelY;
    // The default radial bin is the coarser of the two frequency-grid steps, e.g. 1/25.6 c/mm for
    // 256 pixels of 0.1 mm.
    const double radW = o.radialBinWidth > 0 ? o.radialBinWidth : std::max(1.0 / (nx * o.pixelX), 1.0 / (ny * o.pixelY));
    // Rows reach ny/2 from the axis on one side but only ny/2 − 1 on the other; the limit keeps
    // both sides equal.
    const BinMap mx = cutMap(g, true, std::min(o.cutLines, ny / 2 - 1), cutWX);
    const BinMap my = cutMap(g, false, std::min(o.cutLines, nx / 2 - 1), cutWY);
    const BinMap mr = radialMap(g, radW, res.radialSamplesBeyondNyquist);
    CurveAccumulator ax(mx), ay(my), ar(mr);

    std::vector<double> sum(n, 0.0), sumSq(n, 0.0), p(n);
    // Centred columns of the transform's column i and of its mirror −i.
    std::vector<int> colPos(static_cast<std::size_t>(hx)), colNeg(static_cast<std::size_t>(hx));
    for (int i = 0; i < hx; ++i) {
        // Output column i (frequency +i) goes to centred column i + nx/2, its mirror −i to nx/2 −
        // i. For nx = 8: i = 1 maps to 5 and 3, i = 4 (Nyquist) to 0 both times.
        colPos[static_cast<std::size_t>(i)] = (i + nx / 2) % nx;
        colNeg[static_cast<std::size_t>(i)] = ((nx - i) % nx + nx / 2) % nx;
    }
    // NPS = |DFT|² · Δx·Δy / (Nx·Ny).
    const double scale = o.pixelX * o.pixelY / static_cast<double>(n);
    double msSum = 0.0, meanSum = 0.0;
    int count = 0;

    std::vector<double> work;
    TrendFit fit;
    for (const auto& im : images) {
        int stride = nx;
        int ox = 0, oy = 0; // origin of `work` in the image
        // The whole area is copied and detrended once per image, and ROIs are then cut from the
        // detrended copy, so one polynomial spans every ROI.
        if (o.scope == DetrendScope::WholeArea) {
            work.resize(static_cast<std::size_t>(area.w) * area.h);
            for (int j = 0; j < area.h; ++j)
                std::copy_n(im.data.data() + static_cast<std::size_t>(area.y + j) * im.width + area.x, area.w,
                            work.data() + static_cast<std::size_t>(j) * area.w);
            removeTrendFitted(work, area.w, {0, 0, area.w, area.h}, o.detrendOrder, &fit);
            stride = area.w;
            ox = area.x;
            oy = area.y;
        }
        for (const auto& r : rois) {
            if (o.scope == DetrendScope::WholeArea) {
                for (int j = 0; j < ny; ++j)
                    std::copy_n(work.data() + static_cast<std::size_t>(r.y - oy + j) * stride + (r.x - ox), nx,
                                in.get() + static_cast<std::size_t>(j) * nx);
                // The ROI's mean signal: that of what the trend left plus that of the trend itself.
                meanSum += sumOf(in.get(), n) / static_cast<double>(n) + trendMean(fit, {r.x - ox, r.y - oy, nx, ny});
            } else {
                for (int j = 0; j < ny; ++j)
                    std::copy_n(im.data.data() + static_cast<std::size_t>(r.y + j) * im.width + r.x, nx,
                                in.get() + static_cast<std::size_t>(j) * nx);
                // removeTrend returns the ROI's mean before detrending, which is the mean signal
                // wanted here.
                meanSum += removeTrend(std::span<double>(in.get(), n), nx, {0, 0, nx, ny}, o.detrendOrder);
            }
            // The mean square of the detrended ROI; the fitted constant term leaves its mean at
            // zero, so this is its variance.
            msSum += sumOfSquares(in.get(), n) / static_cast<double>(n);

            // The new-array execute runs the stored plan on the same buffers it was planned for.
            fftw_execute_dft_r2c(plan.get(), in.get(), out.get());
            // Unfold the half plane into the centred full plane (W(−u, −v) = W(u, v) for real data).
            for (int j = 0; j < ny; ++j) {
                const int jc = (j + ny / 2) % ny;
                // Row of frequency −j, where the mirrored value is written.
                const int jm = ((ny - j) % ny + ny / 2) % ny;
                const fftw_complex* row = out.get() + static_cast<std::size_t>(j) * hx;
                double* pc = p.data() + static_cast<std::size_t>(jc) * nx;
                double* pm = p.data() + static_cast<std::size_t>(jm) * nx;
                for (int i = 0; i < hx; ++i) {
                    const double w = (row[i][0] * row[i][0] + row[i][1] * row[i][1]) * scale;
                    pc[colPos[static_cast<std::size_t>(i)]] = w;
                    // Columns 0 and nx/2 of the half plane mirror onto themselves, and the same
                    // value is written there twice.
                    pm[colNeg[static_cast<std::size_t>(i)]] = w;
                }
            }
            for (std::size_t k = 0; k < n; ++k) {
                sum[k] += p[k];
                sumSq[k] += p[k] * p[k];
            }
            ax.add(p);
            ay.add(p);
            ar.add(p);
            ++count;
        }
    }

    // One count per ROI per image; both lists were checked non-empty, so m ≥ 1.
    const int m = count;
    res.nps2d.resize(n);
    res.nps2dStdError.assign(n, 0.0);
    double integral = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double mean = sum[k] / m;
        res.nps2d[k] = mean;
        integral += mean;
        // The standard error over ROIs, left 0 with a single ROI.
        if (m > 1) res.nps2dStdError[k] = std::sqrt(std::max(0.0, (sumSq[k] - m * mean * mean) / (m - 1)) / m);
    }
    res.npsIntegral = integral / (nx * o.pixelX * ny * o.pixelY); // du dv = 1/(Nx Δx Ny Δy)
    // Compared with npsIntegral, this checks Parseval's theorem on the detrended data.
    res.variance = msSum / m;
    res.mean = meanSum / m;
    res.roiCount = m;
    // 64-bit because ROI count times ROI size can exceed int, e.g. 200 ROIs of 4096 × 4096.
    res.pixelCount = static_cast<long long>(m) * static_cast<long long>(n);
    res.cutX = ax.finish(m);
    res.cutY = ay.finish(m);
    res.radial = ar.finish(m);

    res.peakFrequency = radialPeakFrequency(res.radial);
    res.averageFrequency = radialAverageFrequency(res.radial);

    // Distinct pixels covered (per image), for the standard's minimum.
    for (const auto& im : images) {
        (void)im;
        // A coverage bitmap over the ROIs' bounding box counts each pixel once however many ROIs
        // overlap it.
        PixelRect box = rois[0];
        for (const auto& r : rois) {
            const int x1 = std::max(box.x + box.w, r.x + r.w), y1 = std::max(box.y + box.h, r.y + r.h);
            box.x = std::min(box.x, r.x);
            box.y = std::min(box.y, r.y);
            box.w = x1 - box.x;
            box.h = y1 - box.y;
        }
        std::vector<char> covered(static_cast<std::size_t>(box.w) * box.h, 0);
        for (const auto& r : rois)
            for (int j = 0; j < r.h; ++j)
                std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(r.y - box.y + j) * box.w + (r.x - box.x), r.w,
                            char{1});
        // The same ROIs are used on every image, so each image adds the same distinct count.
        res.areaPixels += std::count(covered.begin(), covered.end(), char{1});
    }
    // The reported ROI list repeats the ROIs once per image, matching roiCount.
    for (std::size_t i = 0; i < images.size(); ++i) res.rois.insert(res.rois.end(), rois.begin(), rois.end());
    return res;
}

PixelRect boundingBox(std::span<const PixelRect> rois)
{
    // An empty list gives an all-zero rectangle.
    if (rois.empty()) return {};
    int x0 = rois[0].x, y0 = rois[0].y, x1 = rois[0].x + rois[0].w, y1 = rois[0].y + rois[0].h;
    for (const auto& r : rois) {
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.w);
        y1 = std::max(y1, r.y + r.h);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

NpsResult computeNps(std::span<const ImageView> images, PixelRect area, const Tiling& tiling,
                     const NpsOptions& options)
{
    // The tiled area also serves as the whole-area detrending rectangle.
    const auto rois = tileArea(area, tiling);
    return computeNpsOver(images, rois, area, options);
}

NpsResult computeNps(std::span<const ImageView> images, std::span<const PixelRect> rois, const NpsOptions& options)
{
    // With ROIs given directly, the detrending area is their bounding box.
    return computeNpsOver(images, rois, boundingBox(rois), options);
}

} // namespace tarven::noise
