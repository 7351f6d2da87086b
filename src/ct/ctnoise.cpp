#include "ct/ctnoise.h"

#include "common/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace tarven::ct {

namespace {

std::string num(double v)
{
    char b[48];
    std::snprintf(b, sizeof b, "%.4g", v);
    return b;
}

std::string rectText(const noise::PixelRect& r)
{
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " + std::to_string(r.h);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The peak of a noisy radial NPS: the argmax of the curve smoothed over three
// bins, refined by the vertex of a least-squares parabola through the bins
// within four of it (kept inside them). The plain argmax of a broad peak
// wanders by a bin or two with the noise.
double refinedPeak(const noise::NpsCurve& c)
{
    const std::size_t n = c.value.size();
    if (n < 3)
        return n ? c.frequency[n - 1] : 0.0;
    std::vector<double> s(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t a = k == 0 ? 0 : k - 1, b = std::min(n - 1, k + 1);
        double sum = 0;
        for (std::size_t j = a; j <= b; ++j)
            sum += c.value[j];
        s[k] = sum / static_cast<double>(b - a + 1);
    }
    const auto k = static_cast<std::size_t>(std::max_element(s.begin(), s.end()) - s.begin());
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
    for (int col = 0; col < 3; ++col)
        for (int r = col + 1; r < 3; ++r) {
            const double f = m[r][col] / m[col][col];
            for (int q = col; q < 4; ++q)
                m[r][q] -= f * m[col][q];
        }
    const double p2 = m[2][3] / m[2][2];
    const double p1 = (m[1][3] - m[1][2] * p2) / m[1][1];
    if (!(p2 < 0))
        return c.frequency[k];
    const double t = std::clamp(-p1 / (2 * p2), c.frequency[a] - c.frequency[k], c.frequency[b] - c.frequency[k]);
    return c.frequency[k] + t;
}

// f_av = int f NPS df / int NPS df from 0 to Nyquist, by trapezoids over the
// bin centres 0, w, 2w, ... The bin at zero holds only the zero-frequency
// sample, which the detrend empties (the radial curve leaves it out): its
// value is extrapolated linearly from the first two bins (exact for a flat
// and for a ramp NPS). Summing bin values without the end weights would put
// f_av at (n + 1) / n times f_N / 2 for a flat NPS.
double averageFrequency(const noise::NpsCurve& c)
{
    std::vector<double> f = c.frequency, v = c.value;
    if (f.size() < 2)
        return 0.0;
    if (f.front() > 0) { // the radial curve starts one bin above zero
        const double v0 = std::max(0.0, v[0] - (v[1] - v[0]) / (f[1] - f[0]) * f[0]);
        f.insert(f.begin(), 0.0);
        v.insert(v.begin(), v0);
    }
    double num = 0, den = 0;
    for (std::size_t k = 0; k + 1 < f.size(); ++k) {
        const double h = f[k + 1] - f[k];
        num += 0.5 * h * (f[k] * v[k] + f[k + 1] * v[k + 1]);
        den += 0.5 * h * (v[k] + v[k + 1]);
    }
    return den > 0 ? num / den : 0.0;
}

} // namespace

std::vector<noise::PixelRect> placeRois(const NoiseParams& p, int columns, int rows)
{
    const noise::PixelRect& a = p.region;
    if (a.w <= 0 || a.h <= 0 || a.x < 0 || a.y < 0 || a.x > columns - a.w || a.y > rows - a.h)
        throw Error("the region " + rectText(a) + " (x y width height) leaves the " + std::to_string(columns) + " x " +
                    std::to_string(rows) + " image");
    if (!noise::roiSizeSupported(p.roiSize))
        throw Error("ROI size " + std::to_string(p.roiSize) + ": an even number of pixels from 8 to 4096");
    if (p.roiSize > a.w || p.roiSize > a.h)
        throw Error("the region " + rectText(a) + " is smaller than one ROI of " + std::to_string(p.roiSize) + " x " +
                    std::to_string(p.roiSize));
    if (p.count < 0)
        throw Error("the ROI count must be 0 or more");
    if (p.layout == RoiLayout::Grid)
        return noise::tileArea(a, {p.roiSize, p.roiSize, 0.0, p.count});
    const int k = p.count > 0 ? p.count : 8;
    // Centres on a circle about the region's centre, far enough out that the
    // ROIs touch the circle inscribed in the region; the first at 12 o'clock.
    const double cx = a.x + a.w / 2.0, cy = a.y + a.h / 2.0;
    const double radius = (std::min(a.w, a.h) - p.roiSize) / 2.0 * 0.999;
    std::vector<noise::PixelRect> out;
    for (int i = 0; i < k; ++i) {
        const double t = 2 * std::numbers::pi * i / k;
        const int x = static_cast<int>(std::lround(cx + radius * std::sin(t) - p.roiSize / 2.0));
        const int y = static_cast<int>(std::lround(cy - radius * std::cos(t) - p.roiSize / 2.0));
        out.push_back({std::clamp(x, a.x, a.x + a.w - p.roiSize), std::clamp(y, a.y, a.y + a.h - p.roiSize),
                       p.roiSize, p.roiSize});
    }
    return out;
}

CtNoiseResult measureCtNoise(const std::vector<Slice>& slices, const NoiseParams& p)
{
    checkSameGrid(slices);
    const Slice& first = slices.front();
    if (p.detrendOrder < 0 || p.detrendOrder > 2)
        throw Error("detrend order " + std::to_string(p.detrendOrder) + ": 0 (mean), 1 (plane) or 2 (quadric)");
    const std::vector<noise::PixelRect> rects = placeRois(p, first.columns, first.rows);
    const auto total = static_cast<long long>(rects.size()) * static_cast<long long>(slices.size());
    if (total < kMinimumRois)
        throw Error("too few ROIs: " + std::to_string(rects.size()) + " per slice x " + std::to_string(slices.size()) +
                    " slices; at least " + std::to_string(kMinimumRois) + " in all (a larger region, smaller ROIs or more slices)");

    CtNoiseResult r;
    r.slices = static_cast<int>(slices.size());
    r.dx = first.dx;
    r.dy = first.dy;
    r.spacingSource = first.spacingSource;
    for (const noise::PixelRect& rect : rects) {
        RoiNoise roi{rect, 0, 0};
        double var = 0;
        const double n = static_cast<double>(rect.w) * rect.h;
        for (const Slice& s : slices) {
            double s1 = 0, s2 = 0;
            for (int y = rect.y; y < rect.y + rect.h; ++y)
                for (int x = rect.x; x < rect.x + rect.w; ++x) {
                    const double v = s.at(x, y);
                    s1 += v;
                    s2 += v * v;
                }
            const double mean = s1 / n;
            roi.mean += mean;
            var += std::max(0.0, (s2 - s1 * mean) / (n - 1));
        }
        roi.mean /= r.slices;
        roi.sd = std::sqrt(var / r.slices);
        r.rois.push_back(roi);
    }

    // A ROI over an insert or an edge stands out from the others by its SD
    // or its mean. Both limits leave room for the cupping and the spread of
    // a uniform water phantom.
    std::vector<double> sds, means;
    for (const RoiNoise& roi : r.rois) {
        sds.push_back(roi.sd);
        means.push_back(roi.mean);
    }
    const double sdMed = median(sds), meanMed = median(means);
    if (r.rois.size() >= 3)
        for (std::size_t i = 0; i < r.rois.size(); ++i) {
            const RoiNoise& roi = r.rois[i];
            if (roi.sd > 1.5 * sdMed || std::abs(roi.mean - meanMed) > std::max(sdMed, 10.0))
                throw Error("ROI " + std::to_string(i + 1) + " (" + rectText(roi.rect) + ") is not uniform: mean " +
                            num(roi.mean) + " HU, SD " + num(roi.sd) + " HU against " + num(meanMed) + " HU, " +
                            num(sdMed) + " HU for the median ROI (an insert or an edge under it?)");
        }

    double sumVar = 0, sumSd = 0, sumSd2 = 0, sumMean = 0;
    for (const RoiNoise& roi : r.rois) {
        sumVar += roi.sd * roi.sd;
        sumSd += roi.sd;
        sumSd2 += roi.sd * roi.sd;
        sumMean += roi.mean;
    }
    const auto k = static_cast<double>(r.rois.size());
    r.meanHu = sumMean / k;
    r.noiseSd = std::sqrt(sumVar / k);
    r.noiseSdSpread = k > 1 ? std::sqrt(std::max(0.0, (sumSd2 - sumSd * sumSd / k) / (k - 1))) : 0.0;

    std::vector<noise::ImageView> views;
    for (const Slice& s : slices)
        views.push_back({s.hu, s.columns, s.rows});
    noise::NpsOptions o;
    o.pixelX = first.dx;
    o.pixelY = first.dy;
    o.detrendOrder = p.detrendOrder;
    o.scope = noise::DetrendScope::PerRoi;
    r.nps = noise::computeNps(views, rects, o);
    r.npsIntegral = r.nps.npsIntegral;
    r.noiseFromNps = std::sqrt(std::max(0.0, r.npsIntegral));
    r.peakFrequency = refinedPeak(r.nps.radial);
    r.averageFrequency = averageFrequency(r.nps.radial);
    // The detrend takes out what varies slowly; beyond a few per cent the
    // ROIs are not flat, and the pixel SD overstates the noise.
    if (r.noiseSd > 0 && std::abs(r.noiseFromNps / r.noiseSd - 1) > 0.05)
        r.warnings.push_back("the noise from the NPS integral (" + num(r.noiseFromNps) + " HU) and the pixel SD (" +
                             num(r.noiseSd) + " HU) differ by more than 5 %: a trend or structure in the ROIs?");
    return r;
}

} // namespace tarven::ct
