// "CT" on page "-c-" of the main window: the loaded file and the ROI (the
// uniform region for the noise) to the CT image-quality window.
#include "app/form1.h"

#include "ct/ct_window.h"

void TForm1::ButtonCtClick()
{
    ReadROI();
    // The window lives as long as the main window and is made at its first use.
    auto* w = findChild<CtQualityWindow*>(QStringLiteral("CtQualityWindow"), Qt::FindDirectChildrenOnly);
    if (!w)
        w = new CtQualityWindow(this);
    showAnalysisWindow(w);
    w->handOver(filePath, roiImage[0], roiImage[1], roiImage[2], roiImage[3]);
}
