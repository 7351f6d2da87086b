/*
 * Measures CT noise over one or more slices that share a grid. placeRois checks the region and
 * places square ROIs as a grid or a ring. measureCtNoise then takes each ROI's pixel mean and SD
 * per slice and pools them over slices. It refuses any ROI whose SD or mean stands apart from the
 * median ROI, and pools the ROIs into one mean, noise SD and spread. Last it hands the same ROIs
 * and slices to noise::computeNps with a per-ROI detrend, and warns when the NPS integral and the
 * pixel SD disagree.
 */
#include "ct/ctnoise.h"

#include "common/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace tarven::ct {

namespace {

// Four significant digits for the figures in messages, e.g. 12.3456 gives "12.35".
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

// Takes the vector by value, so the sort leaves the caller's order alone; an even count averages
// the two middle values, e.g. {3, 1, 4, 2} gives 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

} // namespace

std::vector<noise::PixelRect> placeRois(const NoiseParams& p, int columns, int rows)
{
    const noise::PixelRect& a = p.region;
    // The region must lie wholly inside the image: x + w <= columns and y + h <= rows, written as
    // subtractions.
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
    // The angle grows clockwise on the image, because y runs downward: i = k/4 lands at 3 o'clock.
    const int k = p.count > 0 ? p.count : 8;
    // Centres on a circle about the region's centre, far enough out that the
    // ROIs touch the circle inscribed in the region; the first at 12 o'clock.
    const double cx = a.x + a.w / 2.0, cy = a.y + a.h / 2.0;
    // Example: a 200 x 200 region at (100, 100) with 64-pixel ROIs gives centre (200, 200) and
    // radius 67.93. The first ROI rounds to (168, 100), flush with the region's top. The 0.999 and
    // the clamp below keep each ROI inside the region after rounding.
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
        // For each ROI the mean is summed over slices and divided afterwards; the per-slice
        // variances are summed the same way.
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
            // Sample variance from the running sums, (sum v^2 - sum v * mean) / (n - 1). The
            // max(0, ...) stops rounding on a near-constant ROI from giving a negative value.
            var += std::max(0.0, (s2 - s1 * mean) / (n - 1));
        }
        roi.mean /= r.slices;
        // Root mean square over slices: per-slice SDs of 10 and 14 HU give sqrt((100 + 196) / 2) =
        // 12.17 HU.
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
    // With fewer than three ROIs a median says nothing about which ROI is the odd one, so the
    // check is skipped. Otherwise the first ROI that fails throws, numbered from 1.
    if (r.rois.size() >= 3)
        for (std::size_t i = 0; i < r.rois.size(); ++i) {
            const RoiNoise& roi = r.rois[i];
            // Example: a median SD of 12 HU and a median mean of 0 HU refuse an SD above 18 HU or
            // a mean beyond plus or minus 12 HU. The mean limit never drops below 10 HU.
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
    // The noise SD pools the variances (root mean square of the ROI SDs). The spread is the sample
    // SD of the ROI SDs and is 0 for a single ROI.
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
    r.peakFrequency = r.nps.peakFrequency;
    r.averageFrequency = r.nps.averageFrequency;
    // The detrend takes out what varies slowly; beyond a few per cent the
    // ROIs are not flat, and the pixel SD overstates the noise.
    if (r.noiseSd > 0 && std::abs(r.noiseFromNps / r.noiseSd - 1) > 0.05)
        r.warnings.push_back("the noise from the NPS integral (" + num(r.noiseFromNps) + " HU) and the pixel SD (" +
                             num(r.noiseSd) + " HU) differ by more than 5 %: a trend or structure in the ROIs?");
    return r;
}

} // namespace tarven::ct
