// "NNPS" on page "-c-" of the main window: the ROI's values (the area to tile) to the NNPS window.
#include "app/form1.h"

#include "common/errors.h"
#include "noise/nnps_window.h"
#include "platform/convert.h"
#include "presampled/edge_mtf_window.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// The window lives as long as the main window and is made at its first use.
NnpsWindow* nnpsWindowOf(TForm1* form)
{
    if (auto* w = form->findChild<NnpsWindow*>(QStringLiteral("NnpsWindow"), Qt::FindDirectChildrenOnly))
        return w;
    auto* w = new NnpsWindow(form);
    w->edgeMtfSource = [form](std::vector<double>& f, std::vector<double>& mtf, bool& vertical) {
        auto* edge = form->findChild<EdgeMtfWindow*>(QStringLiteral("EdgeMtfWindow"), Qt::FindDirectChildrenOnly);
        if (!edge || !edge->result())
            return false;
        f = edge->result()->frequency;
        mtf = edge->result()->mtf;
        vertical = edge->result()->vertical;
        return true;
    };
    return w;
}

} // namespace

void TForm1::ButtonNnpsClick()
{
    ReadROI();
    headerOffset = tarven::toInt(EditHeader);
    const tarven::PixelAccess px = pixelAccess();
    const int x0 = roiImage[0], y0 = roiImage[1], w = roiImage[2], h = roiImage[3];
    // The whole area must hold pixels: a spectrum of a clipped or padded area would not be the one
    // asked for. Read before the window changes, so a refusal leaves its last result.
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 > matrixX - w || y0 > matrixY - h || !px.contains(x0 + w - 1, y0 + h - 1))
        throw tarven::Error("the ROI (left " + std::to_string(x0) + ", top " + std::to_string(y0) + ", " + std::to_string(w) +
                            " x " + std::to_string(h) + " pixels) must lie inside the image (" + std::to_string(matrixX) +
                            " x " + std::to_string(matrixY) + " pixels)");
    // The viewer's pixel rule (signed 16-bit words); "Res.On" applies the rescale in double precision
    // (rounding to 16 bits would fold the noise), as tarven-cli nps --rescale does.
    const bool rescale = CheckBoxRes->isChecked();
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const double v = px.value(x, y).value_or(0);
            values.push_back(rescale ? rescaleSlope * v + rescaleIntercept : v);
        }
    NnpsWindow* window = nnpsWindowOf(this);
    showAnalysisWindow(window);
    window->handOver(std::move(values), {x0, y0, w, h}, pixelSpacing, rescale);
}
