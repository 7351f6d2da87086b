// "EdgeMTF" on page "-c-" of the main window: the ROI's values to the
// EdgeMTF window, and the fitted edge drawn over the display.
#include "app/form1.h"

#include "platform/convert.h"
#include "platform/imagecontrol.h"
#include "presampled/edge_mtf_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>

namespace {

// The window lives as long as the main window and is made at its first use.
EdgeMtfWindow* edgeMtfWindowOf(TForm1* form)
{
    if (auto* w = form->findChild<EdgeMtfWindow*>(QStringLiteral("EdgeMtfWindow"), Qt::FindDirectChildrenOnly))
        return w;
    auto* w = new EdgeMtfWindow(form);
    w->onEdgeFitted = [form](double x0, double y0, double x1, double y1) {
        // Image to display coordinates as the ROI reader maps them: display
        // point 256 shows the view centre, viewScale image pixels per display
        // pixel. Drawn into Image1's picture; the next rendering removes it.
        QImage& canvas = form->Image1->canvas();
        if (canvas.isNull() || !(form->viewScale > 0))
            return;
        const auto display = [form](double x, double y) {
            return QPointF((x - form->viewCentre.x()) / form->viewScale + 256,
                           (y - form->viewCentre.y()) / form->viewScale + 256);
        };
        QPainter p(&canvas);
        p.setPen(QPen(QColor(0, 255, 0), 1));
        p.drawLine(display(x0, y0), display(x1, y1));
        p.end();
        form->Image1->update();
    };
    return w;
}

} // namespace

void TForm1::ButtonEdgeMtfClick()
{
    ReadROI();
    headerOffset = tarven::toInt(EditHeader);
    tarven::presampled::EdgeRoiRequest q;
    q.roi = {roiImage[0], roiImage[1], roiImage[2], roiImage[3]};
    q.matrixX = matrixX;
    q.matrixY = matrixY;
    q.rescale = CheckBoxRes->isChecked();
    q.slope = rescaleSlope;
    q.intercept = rescaleIntercept;
    // Read before the window changes, so a ROI outside the image leaves the
    // window's last ROI and result as they were.
    tarven::presampled::EdgeRoiValues values = tarven::presampled::readEdgeRoi(pixelAccess(), q);
    EdgeMtfWindow* window = edgeMtfWindowOf(this);
    showAnalysisWindow(window);
    window->handOver(std::move(values), pixelSpacing);
}
