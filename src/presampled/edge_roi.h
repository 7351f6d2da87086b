#pragma once
// The edge (slit) ROI of the loaded image as the window and the command both
// measure it: the pixel values by the viewer's pixel rule (signed 16-bit
// words, rescaled as "Res.On" says), the ROI clipped to the pixel data as
// every region reader clips it, then the presampled MTF.
#include "common/pixels.h"
#include "presampled/edge_mtf.h"
#include "viewer/roi.h"

#include <vector>

namespace tarven::presampled {

struct EdgeRoiRequest {
    PixelRegion roi;                  // image pixels: left column, top row, width, height
    std::int64_t matrixX = 0, matrixY = 0;
    bool rescale = false;             // "Res.On"
    double slope = 1, intercept = 0;  // the rescale
};

// The values of the part of the ROI inside the pixel data, row by row.
struct EdgeRoiValues {
    std::vector<double> values;
    PixelRegion region;    // the part measured
    PixelRegion requested; // the ROI as asked for
};

// Error when nothing of the ROI lies inside the image.
EdgeRoiValues readEdgeRoi(const PixelAccess& pixels, const EdgeRoiRequest& q);

// The measurement of the values; roiLeft/roiTop give the ROI's image
// position, and a ROI that reached outside the image says so among the
// warnings.
EdgeMtfResult measureEdgeRoi(const EdgeRoiValues& roi, double pixelSpacingMm, const EdgeMtfOptions& options);

} // namespace tarven::presampled
