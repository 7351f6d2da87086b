/*
 * Measures the noise power spectrum of an image area handed over by another window, optionally
 * normalises it through a pixel-to-air-kerma conversion, and computes a DQE from an MTF. handOver
 * stores the area's values, its place, the pixel spacing and the rescale flag, then runs
 * ButtonCalculateClick. That method reads the controls into a Tiling and NpsOptions, gets a
 * Conversion from conversion(), calls runNps and, when K_a and an MTF are both present,
 * computeDqe; showResult then fills the picture, charts and results table. values_, area_, flats_,
 * fit_, run_ and dqe_ are shared by the handlers: flats need a prior hand-off, and the copy
 * buttons need a stored result.
 */
#include "noise/nnps_window.h"

#include "common/errors.h"
#include "common/numeric.h"
#include "io/rawload.h"
#include "mtf/chartfit.h"
#include "noise/image_file.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/widgets.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using namespace tarven::noise;
using tarven::ui::captioned;
using tarven::ui::edit;
using tarven::ui::label;
using tarven::ui::make;

namespace {

// Line end for the tab-separated tables copyTable and copyDqe put on the clipboard.
constexpr const char* kEol = "\r\n";

// Every number shown in the edit boxes, labels and picture goes through formatGeneral, so the
// window and the summary rows print numbers alike.
QString fmt(double v)
{
    return QString::fromStdString(tarven::formatGeneral(v));
}

// A chart with line series on a frequency axis (c/mm) and a value axis, logarithmic or linear (the
// spectra are drawn on a linear axis from 0, as TG-233 shows them: a nearly flat NPS would show no
// decade of a logarithmic one).
QChartView* chartView(QWidget* parent, const char* name, const QString& title, const QString& yTitle, bool logY,
                      std::initializer_list<std::pair<QLineSeries**, const char*>> series)
{
    // The chart is created without a parent; the QChartView built below takes ownership of it, and
    // the axes and series are parented to the chart.
    auto* chart = new QChart;
    chart->setTitle(title);
    auto* x = new QValueAxis(chart);
    x->setTitleText(QStringLiteral("spatial frequency (c/mm)"));
    chart->addAxis(x, Qt::AlignBottom);
    // Either axis type goes through the same QAbstractAxis pointer, so the series below attach to
    // it the same way.
    QAbstractAxis* y = nullptr;
    if (logY) {
        auto* ly = new QLogValueAxis(chart);
        ly->setLabelFormat(QStringLiteral("%.2g"));
        ly->setMinorTickCount(-1);
        y = ly;
    } else {
        y = new QValueAxis(chart);
    }
    y->setTitleText(yTitle);
    chart->addAxis(y, Qt::AlignLeft);
    // Series take red and blue in turn (k % 2), so the two cuts differ in colour.
    const QColor colours[] = {Qt::red, Qt::blue};
    int k = 0;
    for (auto [ptr, sname] : series) {
        auto* s = new QLineSeries(chart);
        s->setObjectName(QString::fromLatin1(sname));
        // Every series name passed in must begin with the six letters "Series" for this to yield a
        // readable legend name.
        s->setName(QString::fromLatin1(sname).mid(6)); // "SeriesCutX" -> "CutX"
        s->setColor(colours[k++ % 2]);
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
        *ptr = s;
    }
    // Only the cuts chart has two series, so only it shows a legend.
    chart->legend()->setVisible(series.size() > 1);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    // Fixed size inside its tab page, leaving room below for the copy buttons placed at y = 430.
    view->setGeometry(0, 0, 600, 420);
    return view;
}

// Replaces the points (non-positive values left out of a log axis) and fits the axes.
void showSeries(QChartView* view, const std::vector<std::pair<QLineSeries*, QList<QPointF>>>& data, bool logY)
{
    // The ranges cover all series together; the first point kept seeds them, so an all-filtered
    // input leaves them unset and `any` false.
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool any = false;
    for (const auto& [series, pts] : data) {
        QList<QPointF> shown;
        for (const QPointF& p : pts) {
            // Written as !(y > 0), so NaN values are dropped from a log axis along with zero and
            // negative ones.
            if (logY && !(p.y() > 0)) continue;
            shown.append(p);
            if (!any) {
                x0 = x1 = p.x();
                y0 = y1 = p.y();
                any = true;
            }
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
        // replace swaps in the whole point list at once instead of appending to what the series
        // held.
        series->replace(shown);
    }
    // With no point shown the axes keep their previous ranges.
    if (!any) return;
    QChart* c = view->chart();
    // A single frequency (x0 == x1) would give an empty range; it becomes one unit wide, e.g. 0 to
    // 1.
    c->axes(Qt::Horizontal).first()->setRange(x0, x1 > x0 ? x1 : x0 + 1);
    // Log axis: a factor 1.5 of margin on each side, e.g. values 0.01 to 2 give 0.00667 to 3.
    // Linear axis: starts at 0 unless a value is negative, 10% headroom on top, and 0 to 1 when
    // nothing is positive.
    if (logY)
        c->axes(Qt::Vertical).first()->setRange(y0 / 1.5, y1 * 1.5);
    else
        c->axes(Qt::Vertical).first()->setRange(std::min(0.0, y0), y1 > 0 ? y1 * 1.1 : 1.0);
}

// Blue-to-red colour scale for t in [0, 1].
QRgb colourOf(double t)
{
    // Three tents of half-width 0.375 centred at t = 0.75, 0.5 and 0.25. t = 0 gives (0, 0, 127),
    // dark blue; t = 0.5 gives (127, 255, 127); t = 1 gives (127, 0, 0), dark red. The cast
    // truncates 127.5 to 127.
    t = std::clamp(t, 0.0, 1.0);
    const double r = std::clamp(1.5 - std::abs(4 * t - 3), 0.0, 1.0);
    const double g = std::clamp(1.5 - std::abs(4 * t - 2), 0.0, 1.0);
    const double b = std::clamp(1.5 - std::abs(4 * t - 1), 0.0, 1.0);
    return qRgb(static_cast<int>(255 * r), static_cast<int>(255 * g), static_cast<int>(255 * b));
}

// The 2D spectrum on a log scale, zero frequency in the middle, u across and v down, with a colour
// bar labelled in mm².
QPixmap spectrumPicture(const NpsResult& r, bool normalised)
{
    // The log range is taken over positive samples only, since zero or negative power has no
    // logarithm.
    double lo = 0, hi = 0;
    bool any = false;
    for (double v : r.nps2d)
        if (v > 0) {
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    QImage img(r.nx, r.ny, QImage::Format_RGB32);
    // With no positive sample the range defaults to 0..1, but every pixel fails v > 0 below and
    // the picture is all black.
    const double l0 = any ? std::log10(lo) : 0, l1 = any ? std::log10(hi) : 1;
    for (int j = 0; j < r.ny; ++j)
        for (int i = 0; i < r.nx; ++i) {
            const double v = r.at(i, j);
            // l1 > l0 guards the division: when all positive samples are equal the range is empty
            // and the whole image is drawn black.
            img.setPixel(i, j, v > 0 && l1 > l0 ? colourOf((std::log10(v) - l0) / (l1 - l0)) : qRgb(0, 0, 0));
        }
    QPixmap pm(600, 420);
    pm.fill(Qt::white);
    QPainter p(&pm);
    // Nearest-neighbour scaling to a fixed 380 × 380 square; a 256 × 256 ROI spectrum is enlarged,
    // and a non-square one is stretched to square.
    const QImage scaled = img.scaled(380, 380, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    p.drawImage(10, 30, scaled);
    // The half-widths are the Nyquist frequencies 1/(2Δ); a pixel of 0.1 mm gives ±5 c/mm.
    p.drawText(10, 20, QStringLiteral("%1, log scale; u across, v down, 0 c/mm at the centre; ±%2 c/mm × ±%3 c/mm")
                           .arg(normalised ? QStringLiteral("NNPS (mm²)") : QStringLiteral("NPS (mm²)"))
                           .arg(fmt(1 / (2 * r.pixelX)))
                           .arg(fmt(1 / (2 * r.pixelY))));
    // The bar runs from t = 1 (red, the largest value) at the top to t = 0 at the bottom row k =
    // 379.
    for (int k = 0; k < 380; ++k) {
        p.setPen(QColor(colourOf(1.0 - k / 379.0)));
        p.drawLine(410, 30 + k, 430, 30 + k);
    }
    p.setPen(Qt::black);
    p.drawRect(410, 30, 20, 379);
    // Five labels at quarter steps of the log range from l1 down to l0; with values from 1e-6 to
    // 1e-2 they read 0.01, 0.001, 0.0001, 1e-05 and 1e-06 mm².
    for (int k = 0; k <= 4; ++k) {
        const double lv = l1 - (l1 - l0) * k / 4.0;
        p.drawText(436, 34 + 379 * k / 4, QString::number(std::pow(10.0, lv), 'g', 3) + QStringLiteral(" mm²"));
    }
    p.end();
    return pm;
}

} // namespace

// Qt::Window makes the widget a top-level window even with a parent; the fixed size matches the
// absolute placement in createControls.
NnpsWindow::NnpsWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("NnpsWindow"));
    setWindowTitle(QStringLiteral("NNPS"));
    setFixedSize(860, 624);
    createControls();
    connectHandlers();
}

// All controls are placed at absolute pixel positions; the object names given here are what the
// rest of the program can look them up by.
void NnpsWindow::createControls()
{
    label(this, 8, 8, QStringLiteral("ROI size (pixels)"));
    EditRoiSize = edit(this, "EditRoiSize", 130, 6, 84, QStringLiteral("256"));
    label(this, 8, 32, QStringLiteral("ROI overlap"));
    EditOverlap = edit(this, "EditOverlap", 130, 30, 84, QStringLiteral("0.5"));
    auto* detrend = make<QGroupBox>(this, "GroupDetrend", 4, 54, 210, 84);
    detrend->setTitle(QStringLiteral("Detrending polynomial"));
    RadioDetrend0 = captioned<QRadioButton>(detrend, "RadioDetrend0", 6, 18, 90, 20, QStringLiteral("0 (mean)"));
    RadioDetrend1 = captioned<QRadioButton>(detrend, "RadioDetrend1", 100, 18, 100, 20, QStringLiteral("1 (plane)"));
    RadioDetrend2 = captioned<QRadioButton>(detrend, "RadioDetrend2", 6, 38, 190, 20, QStringLiteral("2 (quadric)"));
    // Quadratic detrending over the whole area is the starting choice, since CheckPerRoi starts
    // unchecked.
    RadioDetrend2->setChecked(true);
    CheckPerRoi = captioned<QCheckBox>(detrend, "CheckPerRoi", 6, 58, 200, 20, QStringLiteral("per ROI (else whole area)"));
    label(this, 8, 146, QStringLiteral("Pixel spacing (mm)"));
    // Stays 0 until handOver writes the image's spacing into it; ButtonCalculateClick takes both
    // pixel sizes from this box.
    EditPixelSpacing = edit(this, "EditPixelSpacing", 130, 144, 84, QStringLiteral("0"));

    auto* conv = make<QGroupBox>(this, "GroupConversion", 4, 168, 210, 192);
    conv->setTitle(QStringLiteral("Conversion (K in µGy)"));
    RadioConvNone = captioned<QRadioButton>(conv, "RadioConvNone", 6, 18, 200, 20, QStringLiteral("none (NPS only)"));
    RadioConvLinear = captioned<QRadioButton>(conv, "RadioConvLinear", 6, 38, 200, 20, QStringLiteral("pixel = a + b K"));
    RadioConvLog = captioned<QRadioButton>(conv, "RadioConvLog", 6, 58, 200, 20, QStringLiteral("pixel = a + b ln K"));
    RadioConvSqrt = captioned<QRadioButton>(conv, "RadioConvSqrt", 6, 78, 200, 20, QStringLiteral("pixel = a + b √K"));
    RadioConvFit = captioned<QRadioButton>(conv, "RadioConvFit", 6, 98, 110, 20, QStringLiteral("fitted:"));
    ComboFitKind = make<QComboBox>(conv, "ComboFitKind", 118, 96, 86, 22);
    // The item order is load-bearing: conversion() maps index 1 to logarithmic, 2 to square root
    // and anything else to linear.
    ComboFitKind->addItems({QStringLiteral("linear"), QStringLiteral("log"), QStringLiteral("sqrt")});
    RadioConvNone->setChecked(true);
    label(conv, 8, 124, QStringLiteral("a"));
    EditConvA = edit(conv, "EditConvA", 20, 122, 76, QStringLiteral("0"));
    label(conv, 106, 124, QStringLiteral("b"));
    EditConvB = edit(conv, "EditConvB", 118, 122, 76, QStringLiteral("1"));
    ButtonAddFlat = captioned<QPushButton>(conv, "ButtonAddFlat", 6, 146, 96, 24, QStringLiteral("Add flat…"));
    ButtonClearFlats = captioned<QPushButton>(conv, "ButtonClearFlats", 106, 146, 98, 24, QStringLiteral("Clear flats"));
    LabelFlats = make<QLabel>(conv, "LabelFlats", 8, 172, 196, 18);
    LabelFlats->setText(QStringLiteral("no flat images for the fit"));

    label(this, 8, 368, QStringLiteral("K_a (µGy)"));
    // Left empty, no DQE is computed even with an MTF present (wantDqe in ButtonCalculateClick).
    EditKerma = edit(this, "EditKerma", 130, 366, 84);
    ComboBeam = make<QComboBox>(this, "ComboBeam", 8, 390, 80, 22);
    // The beam list ends with a "q =" entry; for any name beamQualityQ does not find, the handler
    // in connectHandlers makes EditQ editable.
    for (const auto& b : beamQualities()) ComboBeam->addItem(QString::fromLatin1(b.name.data(), static_cast<int>(b.name.size())));
    ComboBeam->addItem(QStringLiteral("q ="));
    // The combo's change handler is connected only later in connectHandlers, so this selection
    // does not fire it and EditQ is filled and locked by hand here.
    ComboBeam->setCurrentText(QStringLiteral("RQA5"));
    EditQ = edit(this, "EditQ", 94, 392, 120, fmt(*beamQualityQ("RQA5")));
    EditQ->setReadOnly(true);
    label(this, 8, 418, QStringLiteral("DQE along"));
    ComboDqeAxis = make<QComboBox>(this, "ComboDqeAxis", 94, 414, 120, 22);
    // Index 0 is u and 1 is v; setMtf and ButtonCalculateClick rely on that order.
    ComboDqeAxis->addItems({QStringLiteral("u (x)"), QStringLiteral("v (y)")});
    ButtonMtfFromEdge = captioned<QPushButton>(this, "ButtonMtfFromEdge", 8, 442, 120, 24, QStringLiteral("MTF from EdgeMTF"));
    ButtonMtfFile = captioned<QPushButton>(this, "ButtonMtfFile", 132, 442, 82, 24, QStringLiteral("MTF file…"));
    LabelMtf = make<QLabel>(this, "LabelMtf", 8, 468, 206, 34);
    LabelMtf->setWordWrap(true);
    LabelMtf->setText(QStringLiteral("no MTF: no DQE"));
    LabelRoi = make<QLabel>(this, "LabelRoi", 8, 504, 206, 50);
    LabelRoi->setWordWrap(true);
    ButtonCalculate = captioned<QPushButton>(this, "ButtonCalculate", 8, 558, 100, 28, QStringLiteral("Calculate"));

    ResultPages = make<QTabWidget>(this, "ResultPages", 220, 4, 636, 616);
    // addTab hands each page to the tab widget, which then owns it.
    auto page = [this](const char* name, const QString& caption) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        ResultPages->addTab(w, caption);
        return w;
    };
    QWidget* p2d = page("Page2d", QStringLiteral("2D NPS"));
    QWidget* pCuts = page("PageCuts", QStringLiteral("1D cuts"));
    QWidget* pRadial = page("PageRadial", QStringLiteral("Radial"));
    QWidget* pDqe = page("PageDqe", QStringLiteral("DQE"));
    QWidget* pRes = page("PageResults", QStringLiteral("Results"));
    ImageNps2d = make<QLabel>(p2d, "ImageNps2d", 0, 0, 600, 420);
    // chartView writes each created series through the pointer-to-pointer, which is how
    // SeriesCutX, SeriesCutY and the others get set.
    ChartCuts = chartView(pCuts, "ChartCuts", QStringLiteral("1D cuts (IEC: 7 lines each side, axis excluded)"),
                          QStringLiteral("NPS (mm²)"), false, {{&SeriesCutX, "SeriesCutX"}, {&SeriesCutY, "SeriesCutY"}});
    ChartRadial = chartView(pRadial, "ChartRadial", QStringLiteral("Radial average"), QStringLiteral("NPS (mm²)"), false,
                            {{&SeriesRadial, "SeriesRadial"}});
    ChartDqe = chartView(pDqe, "ChartDqe", QStringLiteral("DQE = MTF² / (K_a q NNPS)"), QStringLiteral("DQE"), false,
                         {{&SeriesDqe, "SeriesDqe"}});
    ButtonCopyX = captioned<QPushButton>(pCuts, "ButtonCopyX", 8, 430, 100, 26, QStringLiteral("Copy u cut"));
    ButtonCopyY = captioned<QPushButton>(pCuts, "ButtonCopyY", 112, 430, 100, 26, QStringLiteral("Copy v cut"));
    ButtonCopyRadial = captioned<QPushButton>(pRadial, "ButtonCopyRadial", 8, 430, 100, 26, QStringLiteral("Copy radial"));
    ButtonCopyDqe = captioned<QPushButton>(pDqe, "ButtonCopyDqe", 8, 430, 100, 26, QStringLiteral("Copy DQE"));
    TableResults = tarven::ui::resultsTable(pRes, "TableResults", 0, 0, 630, 420,
                                            {{QStringLiteral("quantity"), 200}, {QStringLiteral("value"), 410}});
    LabelParseval = make<QLabel>(pRes, "LabelParseval", 8, 424, 600, 20);
    LabelPixels = make<QLabel>(pRes, "LabelPixels", 8, 444, 600, 20);
    ButtonCopySummary = captioned<QPushButton>(pRes, "ButtonCopySummary", 8, 468, 100, 26, QStringLiteral("Copy"));
}

void NnpsWindow::connectHandlers()
{
    using tarven::connectGuarded;
    // Every button handler, which may throw tarven::Error, goes through connectGuarded; only the
    // beam-quality handler uses plain connect.
    connectGuarded(ButtonCalculate, &QPushButton::clicked, this, [this] { ButtonCalculateClick(); });
    connectGuarded(ButtonMtfFromEdge, &QPushButton::clicked, this, [this] { ButtonMtfFromEdgeClick(); });
    connectGuarded(ButtonMtfFile, &QPushButton::clicked, this, [this] { ButtonMtfFileClick(); });
    connectGuarded(ButtonAddFlat, &QPushButton::clicked, this, [this] { ButtonAddFlatClick(); });
    connectGuarded(ButtonClearFlats, &QPushButton::clicked, this, [this] { ButtonClearFlatsClick(); });
    connectGuarded(ButtonCopyX, &QPushButton::clicked, this, [this] { copyTable(NpsTable::CutX); });
    connectGuarded(ButtonCopyY, &QPushButton::clicked, this, [this] { copyTable(NpsTable::CutY); });
    connectGuarded(ButtonCopyRadial, &QPushButton::clicked, this, [this] { copyTable(NpsTable::Radial); });
    connectGuarded(ButtonCopyDqe, &QPushButton::clicked, this, [this] { copyDqe(); });
    connectGuarded(ButtonCopySummary, &QPushButton::clicked, this, [this] { copySummary(); });
    connect(ComboBeam, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        const auto q = beamQualityQ(name.toStdString());
        EditQ->setReadOnly(q.has_value()); // a tabulated beam quality fixes q
        // For a name without a tabulated q the previous value stays in the box as a start for the
        // user's own.
        if (q) EditQ->setText(fmt(*q));
    });
}

void NnpsWindow::handOver(std::vector<double> values, PixelRect area, double pixelSpacing, bool rescale)
{
    values_ = std::move(values);
    rescale_ = rescale;
    // The comparison must precede the assignment of area_ below; handing over the same area again
    // keeps the flats.
    if (!(area == area_)) ButtonClearFlatsClick(); // their means were taken over the old area
    area_ = area;
    // Results of the previous area are dropped before the new calculation, so none can be shown
    // against the new values.
    run_.reset();
    dqe_.reset();
    // Written even when it is 0, so a spacing typed for an earlier image does not carry over.
    EditPixelSpacing->setText(fmt(pixelSpacing));
    // An area smaller than the ROIs in the box gets the largest power of two that fits (down to 8), so
    // that the hand-off measures something; the user sees and may change it.
    bool ok = false;
    // Only a ROI size that parses is adjusted; anything else is left for the calculation to
    // reject.
    const int size = EditRoiSize->text().toInt(&ok);
    if (ok && (area.w < size || area.h < size)) {
        // Halving from 4096 stops at the first power of two fitting both sides, e.g. an area of
        // 300 × 200 with 256 in the box gives 128. For an area narrower than 8 the loop stops at 8
        // anyway.
        int fit = 4096;
        while (fit > 8 && (fit > area.w || fit > area.h)) fit /= 2;
        EditRoiSize->setText(QString::number(fit));
    }
    LabelRoi->setText(QStringLiteral("Area: %1 x %2 pixels at column %3, row %4").arg(area.w).arg(area.h).arg(area.x).arg(area.y));
    show();
    raise();
    activateWindow();
    // The calculation runs at once; any error it throws reaches the caller of handOver.
    ButtonCalculateClick();
}

void NnpsWindow::setMtf(std::vector<double> frequency, std::vector<double> mtf, const QString& source,
                        std::optional<bool> alongU)
{
    mtfFrequency_ = std::move(frequency);
    mtf_ = std::move(mtf);
    // An empty frequency list reports the range as 0 c/mm.
    LabelMtf->setText(QStringLiteral("MTF: %1 (to %2 c/mm)").arg(source, fmt(mtfFrequency_.empty() ? 0.0 : mtfFrequency_.back())));
    // true selects the u cut (index 0), false the v cut; without a value the user's current choice
    // stays.
    if (alongU) ComboDqeAxis->setCurrentIndex(*alongU ? 0 : 1);
}

void NnpsWindow::ButtonMtfFromEdgeClick()
{
    std::vector<double> f, m;
    bool vertical = true;
    // Fails both when no source was installed (an empty std::function) and when the source reports
    // it has no MTF yet.
    if (!edgeMtfSource || !edgeMtfSource(f, m, vertical))
        throw tarven::Error("no presampled MTF yet: measure the edge in the EdgeMTF window first");
    // `vertical` becomes alongU, so a vertical edge selects the u cut for the DQE.
    setMtf(std::move(f), std::move(m), QStringLiteral("EdgeMTF window"), vertical);
}

void NnpsWindow::ButtonMtfFileClick()
{
    // The MTF file dialog is kept as a named child and reused, so later picks start where the last
    // one was, unlike the flat dialog below.
    auto* dialog = findChild<QFileDialog*>(QStringLiteral("MtfFileDialog"));
    if (!dialog) dialog = tarven::makeFileDialog(this, QStringLiteral("MtfFileDialog"), false);
    const QString path = tarven::runFileDialog(dialog);
    if (path.isEmpty()) return;
    const auto bytes = tarven::readWholeFile(path.toStdString());
    // The whole file is parsed as one curve table; a parse error propagates to the guarded handler
    // and no MTF is set.
    const CurveTable t = parseCurveTable(std::string(bytes.begin(), bytes.end()), "MTF", false, path.toStdString());
    // No axis is passed, so the DQE axis stays as the user set it.
    setMtf(t.frequency, t.value, QFileInfo(path).fileName());
}

void NnpsWindow::ButtonAddFlatClick()
{
    // Flats are averaged over area_, which only a hand-off sets.
    if (values_.empty()) throw tarven::Error("no area yet: press \"NNPS\" in the main window first");
    // A fresh dialog for every flat: one kept from the last pick would offer that file again.
    auto* dialog = tarven::makeFileDialog(this, QStringLiteral("FlatFileDialog"), false);
    const QString path = tarven::runFileDialog(dialog);
    // The path has been read, so the dialog can go; deleteLater defers destruction to the event
    // loop.
    dialog->deleteLater();
    if (path.isEmpty()) return;
    QString answer;
    // Cancelling the kerma question adds nothing.
    if (!tarven::inputQuery(this, QStringLiteral("Air kerma"), QStringLiteral("Air kerma of %1 (µGy)").arg(QFileInfo(path).fileName()), answer))
        return;
    const double kerma = tarven::parseFloat(answer.toStdString());
    // !(kerma > 0) rejects zero, negative values and NaN alike.
    if (!(kerma > 0)) throw tarven::Error("the air kerma must be a positive number of µGy");
    // The flat is read as the area was (the file's own rescale when "Res.On" was on), its mean taken
    // over the same area.
    ImageFileOptions o;
    // Only rescale is set; every other ImageFileOptions field keeps its default for the flat.
    o.rescale = rescale_;
    // areaMean throws when area_ does not lie inside the flat image, and then nothing is added.
    const double mean = areaMean(readImageFile(path.toStdString(), o), area_);
    // fit_ is not touched here: conversion() refits from all flats on every calculation.
    flats_.push_back({path.toStdString(), kerma, mean});
    LabelFlats->setText(QStringLiteral("%1 flat image(s) for the fit").arg(flats_.size()));
}

void NnpsWindow::ButtonClearFlatsClick()
{
    flats_.clear();
    // Dropping fit_ keeps the summary from showing a fit made from the cleared flats.
    fit_.reset();
    LabelFlats->setText(QStringLiteral("no flat images for the fit"));
}

std::optional<Conversion> NnpsWindow::conversion(bool forDqe)
{
    // Reset on every call, so a fit from an earlier calculation does not reach the summary once
    // another radio button is chosen.
    fit_.reset();
    if (RadioConvFit->isChecked()) {
        std::vector<double> k, m;
        for (const Flat& f : flats_) {
            k.push_back(f.kerma);
            m.push_back(f.mean);
        }
        const int kind = ComboFitKind->currentIndex();
        // Flats enter in the order they were added; fit_ holds the whole result so showResult can
        // list each flat's residual.
        fit_ = fitConversion(kind == 1 ? ConversionKind::Logarithmic : kind == 2 ? ConversionKind::SquareRoot : ConversionKind::Linear, k, m);
        // The fitted coefficients are written into the a and b boxes, so switching to the matching
        // fixed radio button reuses them.
        EditConvA->setText(fmt(fit_->conversion.a));
        EditConvB->setText(fmt(fit_->conversion.b));
        return fit_->conversion;
    }
    const double a = tarven::toFloat(EditConvA), b = tarven::toFloat(EditConvB);
    if (RadioConvLinear->isChecked()) return Conversion{ConversionKind::Linear, a, b};
    if (RadioConvLog->isChecked()) return Conversion{ConversionKind::Logarithmic, a, b};
    if (RadioConvSqrt->isChecked()) return Conversion{ConversionKind::SquareRoot, a, b};
    // As the command's one-shot: without a conversion the DQE takes the pixels as linear in air
    // kerma with zero offset.
    if (forDqe) return Conversion{ConversionKind::Linear, 0.0, 1.0};
    // No conversion: only the NPS is computed, and showResult labels the plots NPS instead of
    // NNPS.
    return std::nullopt;
}

void NnpsWindow::ButtonCalculateClick()
{
    // A failed calculation leaves no result that could pass for its own.
    run_.reset();
    // Both are cleared before any step that can throw, so an error leaves no old result on the
    // copy buttons.
    dqe_.reset();
    if (values_.empty())
        throw tarven::Error("no area yet: place the ROI over the flat image in the main window and press \"NNPS\"");
    const int size = tarven::toInt(EditRoiSize);
    // Square ROIs of the box's size; the last field is the ROI count limit, and 0 means no limit
    // in tileArea.
    Tiling tiling{size, size, tarven::toFloat(EditOverlap), 0};
    NpsOptions o;
    // One spacing for both axes: the window assumes square pixels.
    o.pixelX = o.pixelY = tarven::toFloat(EditPixelSpacing);
    o.detrendOrder = RadioDetrend0->isChecked() ? 0 : RadioDetrend1->isChecked() ? 1 : 2;
    o.scope = CheckPerRoi->isChecked() ? DetrendScope::PerRoi : DetrendScope::WholeArea;
    // The DQE needs both a K_a and an MTF; with both, conversion(true) returns a Conversion even
    // when "none" is selected.
    const bool wantDqe = !EditKerma->text().trimmed().isEmpty() && !mtf_.empty();
    const auto conv = conversion(wantDqe);
    // The view covers the area's values alone, so the run measures inside a rectangle starting at
    // (0, 0) of that view.
    const ImageView view{values_, area_.w, area_.h};
    NpsRun run = runNps(std::span(&view, 1), {0, 0, area_.w, area_.h}, tiling, o, conv);
    // ROI positions come back relative to the area and are shifted into image coordinates, e.g.
    // ROI (128, 0) in an area at (40, 60) becomes (168, 60).
    for (auto& r : run.nps.rois) {
        r.x += area_.x;
        r.y += area_.y;
    }
    info_ = NpsRunInfo{area_, tiling.overlap, "the window's Pixel spacing box (the image's DICOM (0028,0030) Pixel Spacing when it has one)", conv};
    std::optional<DqeResult> dqe;
    if (wantDqe) {
        // K_a and q are parsed only when a DQE is wanted, so an unparsable q cannot fail a plain
        // NPS run.
        const double kerma = tarven::toFloat(EditKerma), q = tarven::toFloat(EditQ);
        // The cut along the MTF's direction is paired with it; its standard error is passed along
        // to computeDqe.
        const NpsCurve& cut = ComboDqeAxis->currentIndex() == 0 ? run.nnps->cutX : run.nnps->cutY;
        dqe = computeDqe(mtfFrequency_, mtf_, cut.frequency, cut.value, kerma, q, cut.stdError);
    }
    // Results are stored only after every step has succeeded.
    run_ = std::move(run);
    dqe_ = std::move(dqe);
    showResult();
}

void NnpsWindow::showResult()
{
    // Called only right after run_ has been assigned, so the dereference has a value.
    const NpsRun& run = *run_;
    // The normalised spectrum is shown when the run has one; the charts' unit labels follow the
    // same choice.
    const NpsResult& shown = run.nnps ? *run.nnps : run.nps;
    const QString unit = run.nnps ? QStringLiteral("NNPS (mm²)") : QStringLiteral("NPS (mm²)");
    ImageNps2d->setPixmap(spectrumPicture(shown, run.nnps.has_value()));
    ChartCuts->chart()->axes(Qt::Vertical).first()->setTitleText(unit);
    ChartRadial->chart()->axes(Qt::Vertical).first()->setTitleText(unit);
    // Replaces the names chartView derived from the object names ("CutX", "CutY") with the axis
    // names used in the window.
    SeriesCutX->setName(QStringLiteral("u cut"));
    SeriesCutY->setName(QStringLiteral("v cut"));
    showSeries(ChartCuts,
               {{SeriesCutX, tarven::curvePoints(shown.cutX.frequency, shown.cutX.value)},
                {SeriesCutY, tarven::curvePoints(shown.cutY.frequency, shown.cutY.value)}},
               false);
    showSeries(ChartRadial, {{SeriesRadial, tarven::curvePoints(shown.radial.frequency, shown.radial.value)}}, false);
    if (dqe_)
        showSeries(ChartDqe, {{SeriesDqe, tarven::curvePoints(dqe_->frequency, dqe_->dqe)}}, false);
    else
        SeriesDqe->clear();

    // Rows come in a fixed order: npsSummary's rows, then the fit and one row per flat, then the
    // DQE inputs.
    auto summary = npsSummary(run.nps, info_);
    if (fit_) {
        const ConversionFit& f = *fit_;
        summary.emplace_back("conversion fit", std::string(conversionName(f.conversion.kind)) + ", a = " +
                                                   tarven::formatGeneral(f.conversion.a) + ", b = " +
                                                   tarven::formatGeneral(f.conversion.b) + ", RMS residual " +
                                                   tarven::formatGeneral(f.rmsResidual) + " (pixel value)");
        // One row per flat, in the order they were added, with measured and fitted mean pixel
        // value and their difference.
        for (std::size_t i = 0; i < f.kerma.size(); ++i)
            summary.emplace_back("calibration K = " + tarven::formatGeneral(f.kerma[i]) + " uGy",
                                 "mean pixel " + tarven::formatGeneral(f.measured[i]) + ", fitted " +
                                     tarven::formatGeneral(f.fitted[i]) + ", residual " + tarven::formatGeneral(f.residual[i]));
    }
    if (dqe_) {
        summary.emplace_back("DQE air kerma (uGy)", tarven::formatGeneral(dqe_->kerma));
        summary.emplace_back("DQE q (1/(mm² uGy))", tarven::formatGeneral(dqe_->q) + " (" + ComboBeam->currentText().toStdString() + ")");
        summary.emplace_back("DQE along", ComboDqeAxis->currentText().toStdString());
    }
    // The table is rebuilt in full on each result; copySummary reads it back.
    TableResults->setRowCount(static_cast<int>(summary.size()));
    for (std::size_t i = 0; i < summary.size(); ++i) {
        TableResults->setItem(static_cast<int>(i), 0, new QTableWidgetItem(QString::fromStdString(summary[i].first)));
        TableResults->setItem(static_cast<int>(i), 1, new QTableWidgetItem(QString::fromStdString(summary[i].second)));
    }
    // The two numbers should agree when the spectrum holds the detrended data's variance
    // (Parseval's theorem).
    LabelParseval->setText(QStringLiteral("Parseval: variance of the detrended data %1, NPS integral %2")
                               .arg(fmt(run.nps.variance), fmt(run.nps.npsIntegral)));
    // pixelCount counts overlapping pixels once per ROI while areaPixels counts them once; the
    // minimum is checked against pixelCount.
    LabelPixels->setText(QStringLiteral("Pixels: %1 in %2 ROIs (%3 distinct); the standard's minimum is %4%5")
                             .arg(run.nps.pixelCount)
                             .arg(run.nps.roiCount)
                             .arg(run.nps.areaPixels)
                             .arg(kIecMinimumPixels)
                             .arg(run.nps.pixelCount < kIecMinimumPixels ? QStringLiteral(" — not reached") : QString()));
}

void NnpsWindow::copyTable(NpsTable table)
{
    if (!run_) throw tarven::Error("no result to copy: press \"Calculate\" first");
    // The NNPS table is included only when the run has one.
    tarven::setClipboardText(
        QString::fromStdString(npsTable(run_->nps, run_->nnps ? &*run_->nnps : nullptr, table, '\t', kEol)));
}

void NnpsWindow::copyDqe()
{
    if (!dqe_) throw tarven::Error("no DQE to copy: give K_a and an MTF, then press \"Calculate\"");
    tarven::setClipboardText(QString::fromStdString(dqeTable(*dqe_, '\t', kEol)));
}

void NnpsWindow::copySummary()
{
    if (!run_) throw tarven::Error("no result to copy: press \"Calculate\" first");
    QString text;
    // Copies exactly what the table shows: columns separated by a tab, rows ended by CRLF.
    for (int r = 0; r < TableResults->rowCount(); ++r)
        text += TableResults->item(r, 0)->text() + QLatin1Char('\t') + TableResults->item(r, 1)->text() + QStringLiteral("\r\n");
    tarven::setClipboardText(text);
}
