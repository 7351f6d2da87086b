/*
 * Measures the task transfer function of a circular insert from slices on one grid. measureTtf
 * averages a square box around the guess over all slices and finds a starting centre by centroid
 * steps. fitEdge then refines centre, radius, blur, background and contrast with a
 * Levenberg-Marquardt fit of an erfc edge, solving each step with solve6, and fits that stray from
 * the guess are rejected. Every slice's pixels are then binned by distance from the fitted centre
 * into an ESF, which is differentiated and Hann-windowed; its Fourier magnitude up to Nyquist,
 * corrected for the difference filter and normalised at zero, is the TTF. crossing reads f50 and
 * f10 off it.
 */
#include "ct/ttf.h"

#include "common/errors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace tarven::ct {

namespace {

constexpr double pi = std::numbers::pi;

// Distances here are a few hundred mm at most: no overflow to guard against.
inline double dist(double a, double b) { return std::sqrt(a * a + b * b); }

std::string num(double v)
{
    char b[48];
    // Four significant digits, for error and warning texts.
    std::snprintf(b, sizeof b, "%.4g", v);
    return b;
}

// The slice-averaged pixels of a square box, and its place in the image.
struct Box {
    // x0, y0 are the image coordinates of the top-left pixel; mean holds w * h values, row after
    // row.
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<double> mean;
    // Takes image coordinates; the caller keeps x in [x0, x0 + w) and y in [y0, y0 + h).
    double at(int x, int y) const { return mean[static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x - x0)]; }
};

// Edge model of a disc: B + C * erfc((r - R) / (sqrt2 s)) / 2, r the distance
// in mm from (cx, cy) in mm.
struct EdgeModel {
    // cx, cy, radius and s (the Gaussian SD of the edge) in mm; background and contrast in HU.
    double cx, cy, radius, s, background, contrast;
};

// Solves the 6 x 6 system a x = b in place (partial pivoting); false when singular.
bool solve6(std::array<std::array<double, 6>, 6> a, std::array<double, 6>& b)
{
    // For each column, the row with the largest absolute entry at or below the diagonal becomes
    // the pivot, which limits the growth of rounding error.
    for (int c = 0; c < 6; ++c) {
        int p = c;
        for (int r = c + 1; r < 6; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c]))
                p = r;
        // The negation also rejects a NaN pivot.
        if (!(std::abs(a[p][c]) > 1e-300))
            return false;
        std::swap(a[p], a[c]);
        std::swap(b[p], b[c]);
        for (int r = c + 1; r < 6; ++r) {
            const double m = a[r][c] / a[c][c];
            for (int k = c; k < 6; ++k)
                a[r][k] -= m * a[c][k];
            b[r] -= m * b[c];
        }
    }
    // Back substitution leaves the solution in b; a is a copy, so the caller's matrix is
    // unchanged.
    for (int c = 5; c >= 0; --c) {
        double s = b[c];
        for (int k = c + 1; k < 6; ++k)
            s -= a[c][k] * b[k];
        b[c] = s / a[c][c];
    }
    return true;
}

// Least-squares fit of the edge model to the box (Levenberg-Marquardt): the
// centre comes from every pixel of the edge at once, so noise averages out
// around the circumference.
EdgeModel fitEdge(const Box& box, EdgeModel m, double dx, double dy, double reachMm)
{
    // Only pixels within reachMm of the model's own centre count, so a trial model may be scored
    // over a slightly different pixel set than the current one.
    auto sumSq = [&](const EdgeModel& e) {
        double s = 0;
        for (int y = box.y0; y < box.y0 + box.h; ++y)
            for (int x = box.x0; x < box.x0 + box.w; ++x) {
                const double r = dist(x * dx - e.cx, y * dy - e.cy);
                if (r > reachMm)
                    continue;
                const double d = box.at(x, y) - (e.background + e.contrast * 0.5 * std::erfc((r - e.radius) / (std::numbers::sqrt2 * e.s)));
                s += d * d;
            }
        return s;
    };
    // Marquardt damping: lambda scales up the diagonal of J^T J.
    double lambda = 1e-3;
    double current = sumSq(m);
    for (int iter = 0; iter < 100; ++iter) {
        std::array<std::array<double, 6>, 6> jtj{};
        std::array<double, 6> jtr{};
        for (int y = box.y0; y < box.y0 + box.h; ++y)
            for (int x = box.x0; x < box.x0 + box.w; ++x) {
                const double ex = x * dx - m.cx, ey = y * dy - m.cy;
                const double r = dist(ex, ey);
                if (r > reachMm)
                    continue;
                const double t = (r - m.radius) / (std::numbers::sqrt2 * m.s);
                const double e = 0.5 * std::erfc(t);
                // d/dt of erfc(t) / 2 is -exp(-t^2) / sqrt(pi); k carries it through dt/dr = 1 /
                // (sqrt2 s) and the contrast.
                const double dedt = -std::exp(-t * t) / std::sqrt(pi);
                const double k = m.contrast * dedt / (std::numbers::sqrt2 * m.s);
                // At r = 0 the direction is undefined, so that pixel's centre derivatives are 0.
                const double drdcx = r > 0 ? -ex / r : 0, drdcy = r > 0 ? -ey / r : 0;
                // Jacobian in the order cx, cy, radius, s, background, contrast; since dt/ds = -t
                // / s, the s entry is -contrast dedt t / s.
                const std::array<double, 6> j{k * drdcx, k * drdcy, -k, -m.contrast * dedt * t / m.s, 1.0, e};
                const double res = box.at(x, y) - (m.background + m.contrast * e);
                // Accumulates the normal equations J^T J and J^T r over the pixels in reach.
                for (int a = 0; a < 6; ++a) {
                    jtr[a] += j[a] * res;
                    for (int b = 0; b < 6; ++b)
                        jtj[a][b] += j[a] * j[b];
                }
            }
        bool improved = false;
        // A rejected step raises lambda tenfold, for a shorter step closer to scaled gradient
        // descent; an accepted one lowers it tenfold, down to 1e-9. After ten rejections the
        // current model is returned.
        for (int tries = 0; tries < 10 && !improved; ++tries) {
            auto a = jtj;
            auto step = jtr;
            for (int d = 0; d < 6; ++d)
                a[d][d] *= 1 + lambda;
            // A singular system ends the fit with the current model.
            if (!solve6(a, step))
                return m;
            // s is kept positive and at least 1e-4 mm so that t stays finite.
            EdgeModel n{m.cx + step[0], m.cy + step[1], m.radius + step[2], std::abs(m.s + step[3]),
                        m.background + step[4], m.contrast + step[5]};
            if (n.s < 1e-4)
                n.s = 1e-4;
            const double trial = sumSq(n);
            if (trial <= current) {
                // Convergence is when the accepted step moves the centre by less than 1e-6 pixel.
                const double moved = std::hypot(step[0] / dx, step[1] / dy);
                m = n;
                current = trial;
                lambda = std::max(lambda / 10, 1e-9);
                improved = true;
                if (moved < 1e-6)
                    return m;
            } else {
                lambda *= 10;
            }
        }
        if (!improved)
            return m;
    }
    return m;
}

} // namespace

// The first downward crossing: a sample at or below level after one above it, interpolated
// linearly. Example: 0.6 at 0.2 c/mm and 0.4 at 0.3 c/mm, level 0.5, gives 0.2 + 0.1 / 0.2 * 0.1 =
// 0.25. A curve that never steps from above level to at or below it gives nothing.
std::optional<double> crossing(const std::vector<double>& f, const std::vector<double>& curve, double level)
{
    for (std::size_t i = 1; i < f.size() && i < curve.size(); ++i)
        if (curve[i] <= level && curve[i - 1] > level)
            return f[i - 1] + (curve[i - 1] - level) / (curve[i - 1] - curve[i]) * (f[i] - f[i - 1]);
    return std::nullopt;
}

TtfResult measureTtf(const std::vector<Slice>& slices, const InsertGuess& g, const TtfParams& p)
{
    checkSameGrid(slices);
    const Slice& first = slices.front();
    // pixel, the geometric mean of the two spacings, converts radii in pixels to mm.
    const double dx = first.dx, dy = first.dy, pixel = std::sqrt(dx * dy);
    const std::string where = "insert at (" + num(g.x) + ", " + num(g.y) + ") radius " + num(g.radius);
    // The negations also reject NaN.
    if (!(g.radius >= 3))
        throw Error(where + ": the radius must be at least 3 pixels");
    if (!(p.binFraction > 0 && p.binFraction <= 1) || !(p.windowMultiple > 0) || p.frequencySamples < 2)
        throw Error("TTF: bin fraction in (0, 1], a positive window multiple and at least 2 frequencies");
    // The region out to twice the radius must lie inside the image: the
    // background annulus lies there.
    const double reach = 2 * g.radius;
    Box box;
    // The box spans floor(x - 2R) to ceil(x + 2R), inclusive in both axes; for example x = 100 and
    // radius 10 give columns 80 to 120 and w = 41.
    box.x0 = static_cast<int>(std::floor(g.x - reach));
    box.y0 = static_cast<int>(std::floor(g.y - reach));
    const int x1 = static_cast<int>(std::ceil(g.x + reach)), y1 = static_cast<int>(std::ceil(g.y + reach));
    if (!(box.x0 >= 0 && box.y0 >= 0 && x1 < first.columns && y1 < first.rows))
        throw Error(where + ": the region out to twice the radius leaves the " + std::to_string(first.columns) + " x " +
                    std::to_string(first.rows) + " image");
    box.w = x1 - box.x0 + 1;
    box.h = y1 - box.y0 + 1;
    box.mean.assign(static_cast<std::size_t>(box.w) * static_cast<std::size_t>(box.h), 0.0);
    for (const Slice& s : slices)
        for (int y = box.y0; y <= y1; ++y)
            for (int x = box.x0; x <= x1; ++x)
                box.mean[static_cast<std::size_t>(y - box.y0) * static_cast<std::size_t>(box.w) + static_cast<std::size_t>(x - box.x0)] += s.at(x, y);
    for (double& v : box.mean)
        v /= static_cast<double>(slices.size());

    // Start of the fit: background in the outer annulus, contrast from the
    // inner half of the disc, the centre from a few centroid steps.
    const double rMm = g.radius * pixel, reachMm = reach * pixel;
    // The mean of box pixels whose distance in mm from (cx, cy) lies in [a, b], or 0 when there
    // are none.
    auto ringMean = [&](double cx, double cy, double a, double b) {
        double s = 0;
        long n = 0;
        for (int y = box.y0; y <= y1; ++y)
            for (int x = box.x0; x <= x1; ++x) {
                const double r = dist(x * dx - cx, y * dy - cy);
                if (r >= a && r <= b) {
                    s += box.at(x, y);
                    ++n;
                }
            }
        return n ? s / static_cast<double>(n) : 0.0;
    };
    double cx = g.x * dx, cy = g.y * dy;
    double bg = ringMean(cx, cy, 1.5 * rMm, reachMm);
    double c0 = ringMean(cx, cy, 0, 0.5 * rMm) - bg;
    for (int it = 0; it < 5; ++it) {
        double sw = 0, sx = 0, sy = 0;
        for (int y = box.y0; y <= y1; ++y)
            for (int x = box.x0; x <= x1; ++x) {
                if (dist(x * dx - cx, y * dy - cy) > 1.3 * rMm)
                    continue;
                // Background-subtracted values are the weights, with the sign flipped for a dark
                // insert so that the insert pulls the centroid either way; negative weights are
                // clipped to 0 and pixels beyond 1.3 R are ignored.
                const double w = std::max(0.0, (box.at(x, y) - bg) * (c0 < 0 ? -1 : 1));
                sw += w;
                sx += w * x * dx;
                sy += w * y * dy;
            }
        // With no positive weight, the centre stays where it is.
        if (sw <= 0)
            break;
        cx = sx / sw;
        cy = sy / sw;
        bg = ringMean(cx, cy, 1.5 * rMm, reachMm);
        c0 = ringMean(cx, cy, 0, 0.5 * rMm) - bg;
    }
    // The fit starts with s equal to one pixel and uses pixels within 1.9 R, inside the box's 2 R
    // reach.
    const EdgeModel m = fitEdge(box, {cx, cy, rMm, pixel, bg, c0}, dx, dy, 1.9 * rMm);

    TtfResult out;
    out.slices = static_cast<int>(slices.size());
    out.pixelMm = pixel;
    // The fitted centre is converted from mm back to pixels.
    out.centreX = m.cx / dx;
    out.centreY = m.cy / dy;
    out.radiusMm = m.radius;
    out.edgeWidthMm = 2 * 1.0364333894937898 * m.s; // erfc model: 15 % to 85 %
    // The fit is accepted only when all values are finite, the centre lies within half a radius of
    // the guess, the radius is within 0.5 to 1.5 of the guess and the blur is at most 0.3 radius.
    const bool sane = std::isfinite(out.centreX) && std::isfinite(out.centreY) && std::isfinite(m.radius) &&
                      std::isfinite(m.s) && std::isfinite(m.contrast) &&
                      std::hypot(out.centreX - g.x, out.centreY - g.y) <= 0.5 * g.radius &&
                      m.radius >= 0.5 * rMm && m.radius <= 1.5 * rMm && m.s <= 0.3 * m.radius;
    if (!sane)
        throw Error(where + ": no insert edge found there (give the centre and radius of a circular insert)");

    // Each pixel's distance from the fitted centre, once for every slice.
    std::vector<double> radius(box.mean.size());
    for (int y = box.y0; y <= y1; ++y)
        for (int x = box.x0; x <= x1; ++x)
            radius[static_cast<std::size_t>(y - box.y0) * static_cast<std::size_t>(box.w) + static_cast<std::size_t>(x - box.x0)] =
                dist(x * dx - m.cx, y * dy - m.cy);
    const auto boxIndex = [&](int x, int y) {
        return static_cast<std::size_t>(y - box.y0) * static_cast<std::size_t>(box.w) + static_cast<std::size_t>(x - box.x0);
    };

    // Contrast and noise from the plateaus on either side of the edge.
    const double w = std::max(out.edgeWidthMm, pixel);
    // The inner plateau ends 3 edge widths inside the edge, but never before half the radius; the
    // outer one starts 3 widths outside, at most at 1.5 radius, and ends at the 2 R reach.
    const double innerTo = std::max(m.radius - 3 * w, 0.5 * m.radius);
    const double outerFrom = std::min(m.radius + 3 * w, 1.5 * m.radius);
    double inSum = 0, outSum = 0, varSum = 0;
    long inN = 0, outN = 0;
    for (const Slice& s : slices) {
        double s1 = 0, s2 = 0;
        long n = 0;
        for (int y = box.y0; y <= y1; ++y)
            for (int x = box.x0; x <= x1; ++x) {
                const double r = radius[boxIndex(x, y)];
                const double v = s.at(x, y);
                if (r <= innerTo) {
                    inSum += v;
                    ++inN;
                } else if (r >= outerFrom && r <= reachMm) {
                    s1 += v;
                    s2 += v * v;
                    ++n;
                }
            }
        outSum += s1;
        outN += n;
        // Inner values are pooled over all slices, while the background variance is computed
        // within each slice by the one-pass formula, so offsets between slices do not count as
        // noise.
        if (n > 1)
            varSum += (s2 - s1 * s1 / static_cast<double>(n)) / static_cast<double>(n - 1);
    }
    if (inN == 0 || outN < 2)
        throw Error(where + ": too few pixels inside the insert or in the background around it");
    out.background = outSum / static_cast<double>(outN);
    out.contrast = inSum / static_cast<double>(inN) - out.background;
    // The mean of the per-slice variances; slices with fewer than two background pixels add
    // nothing but still count in the divisor.
    out.noiseSd = std::sqrt(varSum / static_cast<double>(slices.size()));
    out.cnr = out.noiseSd > 0 ? std::abs(out.contrast) / out.noiseSd : INFINITY;
    // Example: cnr 5, 10 slices and a radius of 25 pixels give sqrt(10 * 157) = 39.6, so cnrTotal
    // is about 198, below the default 800.
    out.cnrTotal = out.cnr * std::sqrt(out.slices * 2 * pi * m.radius / pixel);
    // The insert is rejected when |contrast| is below the noise of the slice average, noiseSd /
    // sqrt(slices).
    const double meanNoise = out.noiseSd / std::sqrt(static_cast<double>(slices.size()));
    if (!(std::abs(out.contrast) >= meanNoise))
        throw Error(where + ": no insert edge found there (contrast " + num(out.contrast) +
                    " HU is below the noise of the slice average)");

    // Radial ESF over every slice, in bins of binFraction pixel, over the
    // width of the window centred on the edge.
    const double half = std::min(p.windowMultiple * out.edgeWidthMm / 2, 0.9 * m.radius);
    out.windowMm = 2 * half;
    const double delta = p.binFraction * pixel;
    out.binMm = delta;
    const double r0 = m.radius - half;
    // Bin k is centred at r0 + k delta; the + 0.5 below truncates to the nearest centre.
    const auto bins = static_cast<std::size_t>(std::ceil(2 * half / delta)) + 1;
    std::vector<double> sum(bins, 0.0);
    std::vector<long> count(bins, 0);
    for (const Slice& s : slices)
        for (int y = box.y0; y <= y1; ++y)
            for (int x = box.x0; x <= x1; ++x) {
                const double t = (radius[boxIndex(x, y)] - r0) / delta + 0.5;
                if (t < 0 || t >= static_cast<double>(bins))
                    continue;
                const auto k = static_cast<std::size_t>(t);
                // Background is subtracted here and the mean divided by contrast below, so the ESF
                // runs from 1 inside to 0 outside for bright and dark inserts alike.
                sum[k] += s.at(x, y) - out.background;
                ++count[k];
            }
    out.esfRadius.resize(bins);
    out.esf.assign(bins, NAN);
    for (std::size_t k = 0; k < bins; ++k) {
        out.esfRadius[k] = r0 + static_cast<double>(k) * delta;
        if (count[k])
            out.esf[k] = sum[k] / static_cast<double>(count[k]) / out.contrast;
    }
    // Empty bins (close to the centre few pixels fall in a tenth of a
    // pixel): linear interpolation between the nearest filled ones.
    std::size_t prev = bins;
    // Leading empty bins take the first filled value, gaps between filled bins are interpolated,
    // and trailing ones take the last filled value.
    for (std::size_t k = 0; k < bins; ++k) {
        if (std::isnan(out.esf[k]))
            continue;
        if (prev == bins)
            std::fill(out.esf.begin(), out.esf.begin() + static_cast<std::ptrdiff_t>(k), out.esf[k]);
        else
            for (std::size_t j = prev + 1; j < k; ++j)
                out.esf[j] = out.esf[prev] + (out.esf[k] - out.esf[prev]) * static_cast<double>(j - prev) / static_cast<double>(k - prev);
        prev = k;
    }
    if (prev == bins)
        throw Error(where + ": no pixel near the edge");
    std::fill(out.esf.begin() + static_cast<std::ptrdiff_t>(prev) + 1, out.esf.end(), out.esf[prev]);

    // LSF by the central difference [-1, 0, 1] / (2 delta); its transfer
    // function sin(2 pi f delta) / (2 pi f delta) is divided out below.
    out.lsf.assign(bins, 0.0);
    // Both end samples keep an LSF of 0; the minus sign makes the LSF positive for an ESF falling
    // outward.
    for (std::size_t k = 1; k + 1 < bins; ++k)
        out.lsf[k] = -(out.esf[k + 1] - out.esf[k - 1]) / (2 * delta);
    std::vector<double> windowed(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        const double u = (out.esfRadius[k] - m.radius) / half;
        // cos^2(pi u / 2) is a Hann window of full width 2 half, centred on the fitted radius and
        // 0 outside it.
        const double hann = std::abs(u) < 1 ? std::pow(std::cos(pi * u / 2), 2) : 0.0;
        windowed[k] = out.lsf[k] * hann;
    }
    // The Nyquist frequency of the coarser axis.
    const double nyquist = 1 / (2 * std::max(dx, dy));
    const int nf = p.frequencySamples;
    out.frequency.resize(static_cast<std::size_t>(nf));
    out.ttf.resize(static_cast<std::size_t>(nf));
    double zero = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(nf); ++i) {
        const double f = nyquist * static_cast<double>(i) / (nf - 1);
        double re = 0, im = 0;
        for (std::size_t k = 0; k < bins; ++k) {
            // Phases are taken relative to the fitted radius; only the magnitude is kept.
            const double a = 2 * pi * f * (out.esfRadius[k] - m.radius);
            re += windowed[k] * std::cos(a);
            im -= windowed[k] * std::sin(a);
        }
        double mag = std::hypot(re, im);
        // The zero-frequency magnitude is the normaliser, so TTF(0) = 1.
        if (i == 0) {
            zero = mag;
            if (!(zero > 0))
                throw Error(where + ": the edge spread function has no step");
        }
        const double arg = 2 * pi * f * delta;
        // At f = 0 the factor is 1 and is skipped. Example: with delta a tenth of a pixel, arg at
        // Nyquist is 0.1 pi and the factor is about 0.984.
        if (arg > 0)
            mag /= std::sin(arg) / arg;
        out.frequency[i] = f;
        out.ttf[i] = mag / zero;
    }
    out.f50 = crossing(out.frequency, out.ttf, 0.5);
    out.f10 = crossing(out.frequency, out.ttf, 0.1);
    if (out.cnrTotal < p.cnrTotalThreshold)
        out.warnings.push_back("CNR too low for a stable TTF: total CNR " + num(out.cnrTotal) + " < " +
                               num(p.cnrTotalThreshold) + " (contrast " + num(out.contrast) + " HU, noise " +
                               num(out.noiseSd) + " HU, " + std::to_string(out.slices) +
                               " slices); average more slices");
    // A Hann window of full width W on a Gaussian LSF of SD s raises f50 by
    // about pi^2 s^2 / W^2 (second-order expansion of the window); s is the
    // 15-85 % width / 2.073. Worth a warning from 1 % on.
    const double s = out.edgeWidthMm / 2.0729, bias = pi * pi * s * s / (out.windowMm * out.windowMm);
    if (bias > 0.01)
        out.warnings.push_back("the insert is small for its edge width: the Hann window (" + num(out.windowMm) +
                               " mm) raises f50 by about " + num(100 * bias) + " %");
    return out;
}

} // namespace tarven::ct
