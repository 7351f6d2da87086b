#include "presampled/edge_roi.h"

#include "common/errors.h"
#include "common/numeric.h"

namespace tarven::presampled {

std::vector<double> readEdgeRoi(const PixelAccess& pixels, const EdgeRoiRequest& q, PixelRegion& region)
{
    region = clipToPixelData(q.roi, q.matrixX, q.matrixY, pixels);
    if (region.empty())
        throw Error("the ROI (left " + formatInt(q.roi.left) + ", top " + formatInt(q.roi.top) + ", " +
                    formatInt(q.roi.width) + " x " + formatInt(q.roi.height) +
                    " pixels) lies outside the image (" + formatInt(q.matrixX) + " x " + formatInt(q.matrixY) +
                    " pixels) or is empty");
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(region.width) * static_cast<std::size_t>(region.height));
    for (std::int64_t y = region.top; y < region.top + region.height; ++y)
        for (std::int64_t x = region.left; x < region.left + region.width; ++x) {
            std::int16_t v = pixels.value(x, y).value_or(0); // inside by the clip
            if (q.rescale)
                v = rescaleValue(v, q.slope, q.intercept);
            values.push_back(v);
        }
    return values;
}

EdgeMtfResult measureEdgeRoi(const PixelAccess& pixels, const EdgeRoiRequest& q)
{
    PixelRegion region;
    const std::vector<double> values = readEdgeRoi(pixels, q, region);
    EdgeMtfResult r = computeEdgeMtf(values, static_cast<int>(region.width), static_cast<int>(region.height),
                                     q.pixelSpacing, q.options);
    r.roiLeft = static_cast<int>(region.left);
    r.roiTop = static_cast<int>(region.top);
    if (region != q.roi)
        r.warnings.push_back("the ROI reaches outside the image: only its " + formatInt(region.width) + " x " +
                             formatInt(region.height) + " pixels inside were measured");
    return r;
}

} // namespace tarven::presampled
