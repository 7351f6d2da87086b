/*
 * Reads the part of an image ROI that lies inside the pixel data as doubles, rescaled when asked.
 * It then runs the presampled MTF on those values and adds the ROI's image position and a warning
 * if the ROI was clipped.
 */
#include "presampled/edge_roi.h"

#include "common/errors.h"
#include "common/numeric.h"

namespace tarven::presampled {

EdgeRoiValues readEdgeRoi(const PixelAccess& pixels, const EdgeRoiRequest& q)
{
    EdgeRoiValues r;
    // The request is kept so that measureEdgeRoi can tell whether clipping changed it.
    r.requested = q.roi;
    r.region = clipToPixelData(q.roi, q.matrixX, q.matrixY, pixels);
    if (r.region.empty())
        throw Error("the ROI (left " + formatInt(q.roi.left) + ", top " + formatInt(q.roi.top) + ", " +
                    formatInt(q.roi.width) + " x " + formatInt(q.roi.height) +
                    " pixels) lies outside the image (" + formatInt(q.matrixX) + " x " + formatInt(q.matrixY) +
                    " pixels) or is empty");
    // The product is formed in size_t, so a large ROI does not overflow int.
    r.values.reserve(static_cast<std::size_t>(r.region.width) * static_cast<std::size_t>(r.region.height));
    for (std::int64_t y = r.region.top; y < r.region.top + r.region.height; ++y)
        for (std::int64_t x = r.region.left; x < r.region.left + r.region.width; ++x) {
            std::int16_t v = pixels.value(x, y).value_or(0); // always inside after the clip
            if (q.rescale)
                v = rescaleValue(v, q.slope, q.intercept);
            r.values.push_back(v);
        }
    return r;
}

EdgeMtfResult measureEdgeRoi(const EdgeRoiValues& roi, double pixelSpacingMm, const EdgeMtfOptions& options)
{
    // The values are row by row with the clipped region's width, as computeEdgeMtf expects.
    EdgeMtfResult r = computeEdgeMtf(roi.values, static_cast<int>(roi.region.width),
                                     static_cast<int>(roi.region.height), pixelSpacingMm, options);
    // The engine sees only the values, so the image offset is added here.
    r.roiLeft = static_cast<int>(roi.region.left);
    r.roiTop = static_cast<int>(roi.region.top);
    if (roi.region != roi.requested)
        r.warnings.push_back("the ROI reaches outside the image: only its " + formatInt(roi.region.width) + " x " +
                             formatInt(roi.region.height) + " pixels inside were measured");
    return r;
}

} // namespace tarven::presampled
