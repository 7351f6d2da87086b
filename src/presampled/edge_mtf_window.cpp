/*
 * Reads the main window's edge (slit) ROI into a top-level window, runs the presampled MTF on it
 * with the options the controls give, and shows the charts, the summary table and the warnings.
 * handOver stores the ROI and starts a calculation at once. ButtonCalculateClick clears the
 * previous result first, so result() and the copy buttons only ever see the outcome of the last
 * calculation. showResult fills the summary table by parsing the same text that the Copy button
 * puts on the clipboard, so the two always agree.
 */
#include "presampled/edge_mtf_window.h"

#include "common/numeric.h"
#include "mtf/chartfit.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/widgets.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>

using namespace tarven::presampled;
using tarven::ui::captioned;
using tarven::ui::edit;
using tarven::ui::label;
using tarven::ui::make;
using tarven::ui::resultsTable;

// Qt::Window makes this a separate top-level window even though the main window is its parent.
EdgeMtfWindow::EdgeMtfWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // The main window looks the window up by this name among its direct children, so one instance
    // is reused.
    setObjectName(QStringLiteral("EdgeMtfWindow"));
    setWindowTitle(QStringLiteral("EdgeMTF"));
    // The size is fixed because every control below is placed at absolute pixel positions.
    setFixedSize(780, 560);
    // createControls must come first: connectHandlers connects the buttons it creates.
    createControls();
    connectHandlers();
}

void EdgeMtfWindow::createControls()
{
    auto* direction = make<QGroupBox>(this, "GroupDirection", 4, 4, 210, 86);
    direction->setTitle(QStringLiteral("Direction"));
    DirectionFound = captioned<QRadioButton>(direction, "DirectionFound", 6, 18, 200, 20, QStringLiteral("found in the image"));
    DirectionX = captioned<QRadioButton>(direction, "DirectionX", 6, 40, 200, 20, QStringLiteral("x: edge along the columns"));
    DirectionY = captioned<QRadioButton>(direction, "DirectionY", 6, 62, 200, 20, QStringLiteral("y: edge along the rows"));
    // With neither X nor Y checked, options() reports Automatic.
    DirectionFound->setChecked(true);

    auto* method = make<QGroupBox>(this, "GroupMethod", 4, 94, 210, 90);
    method->setTitle(QStringLiteral("Method"));
    MethodIec = captioned<QRadioButton>(method, "MethodIec", 6, 18, 200, 20, QStringLiteral("IEC N-line (N = 1 / tan α)"));
    MethodBinning = captioned<QRadioButton>(method, "MethodBinning", 6, 40, 200, 20, QStringLiteral("Binning"));
    MethodIec->setChecked(true);
    label(method, 24, 66, QStringLiteral("bins per pixel"));
    SpinOversample = make<QSpinBox>(method, "SpinOversample", 120, 62, 60, 22);
    // These are the same 4 .. 10 bins per pixel that EdgeMtfOptions documents for binning.
    SpinOversample->setRange(4, 10);
    SpinOversample->setValue(4);

    CheckKernelCorrection = captioned<QCheckBox>(this, "CheckKernelCorrection", 8, 190, 206, 20,
                                                 QStringLiteral("Kernel correction"));
    CheckKernelCorrection->setChecked(true);
    CheckSmooth = captioned<QCheckBox>(this, "CheckSmooth", 8, 212, 206, 20, QStringLiteral("Smooth (f ± 0.01/Δx)"));
    CheckSlit = captioned<QCheckBox>(this, "CheckSlit", 8, 234, 206, 20, QStringLiteral("Slit (LSF directly)"));
    label(this, 8, 262, QStringLiteral("Pixel spacing (mm)"));
    // The text is replaced in handOver. A spacing that is still 0 makes the engine throw.
    EditPixelSpacing = edit(this, "EditPixelSpacing", 130, 258, 84, QStringLiteral("0"));
    LabelRoi = make<QLabel>(this, "LabelRoi", 8, 284, 206, 34);
    LabelRoi->setWordWrap(true);
    ButtonCalculate = captioned<QPushButton>(this, "ButtonCalculate", 8, 322, 100, 28, QStringLiteral("Calculate"));

    label(this, 8, 358, QStringLiteral("Warnings"));
    MemoWarnings = make<QPlainTextEdit>(this, "MemoWarnings", 4, 376, 210, 178);
    MemoWarnings->setReadOnly(true);

    ResultPages = make<QTabWidget>(this, "ResultPages", 220, 4, 556, 514);
    auto page = [this](const char* name, const QString& caption) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        ResultPages->addTab(w, caption);
        return w;
    };
    QWidget* mtfPage = page("PageMtf", QStringLiteral("MTF"));
    QWidget* esfPage = page("PageEsf", QStringLiteral("ESF"));
    QWidget* lsfPage = page("PageLsf", QStringLiteral("LSF"));
    QWidget* tablePage = page("PageResults", QStringLiteral("Results"));
    ChartMtf = tarven::lineChartView(mtfPage, "ChartMtf", QStringLiteral("Presampled MTF"),
                                     QStringLiteral("spatial frequency (c/mm)"), QStringLiteral("MTF"), SeriesMtf,
                                     "SeriesMtf");
    ChartEsf = tarven::lineChartView(esfPage, "ChartEsf", QStringLiteral("ESF"),
                                     QStringLiteral("distance from the edge (mm)"), QStringLiteral("pixel value"),
                                     SeriesEsf, "SeriesEsf");
    ChartLsf = tarven::lineChartView(lsfPage, "ChartLsf", QStringLiteral("LSF"),
                                     QStringLiteral("distance from the edge (mm)"), QStringLiteral("pixel value / mm"),
                                     SeriesLsf, "SeriesLsf");
    // The charts end above y = 452, where each page's copy button sits.
    for (QChartView* chart : {ChartMtf, ChartEsf, ChartLsf})
        chart->setGeometry(0, 0, 548, 446);
    ButtonCopyMtf = captioned<QPushButton>(mtfPage, "ButtonCopyMtf", 8, 452, 90, 26, QStringLiteral("Copy MTF"));
    ButtonCopyEsf = captioned<QPushButton>(esfPage, "ButtonCopyEsf", 8, 452, 90, 26, QStringLiteral("Copy ESF"));
    ButtonCopyLsf = captioned<QPushButton>(lsfPage, "ButtonCopyLsf", 8, 452, 90, 26, QStringLiteral("Copy LSF"));
    // The three columns take the quantity, value and unit cells of each summary line.
    TableResults = resultsTable(tablePage, "TableResults", 0, 0, 548, 446,
                                {{QStringLiteral("quantity"), 160}, {QStringLiteral("value"), 280},
                                 {QStringLiteral("unit"), 80}});
    ButtonCopySummary = captioned<QPushButton>(tablePage, "ButtonCopySummary", 8, 452, 90, 26, QStringLiteral("Copy"));
}

void EdgeMtfWindow::connectHandlers()
{
    using tarven::connectGuarded;
    // The handlers report failure by throwing tarven::Error, for example when there is no ROI or
    // no result yet.
    connectGuarded(ButtonCalculate, &QPushButton::clicked, this, [this] { ButtonCalculateClick(); });
    connectGuarded(ButtonCopyMtf, &QPushButton::clicked, this, [this] { copyTable(EdgeTable::Mtf); });
    connectGuarded(ButtonCopyEsf, &QPushButton::clicked, this, [this] { copyTable(EdgeTable::Esf); });
    connectGuarded(ButtonCopyLsf, &QPushButton::clicked, this, [this] { copyTable(EdgeTable::Lsf); });
    connectGuarded(ButtonCopySummary, &QPushButton::clicked, this, [this] { copyTable(EdgeTable::Summary); });
}

void EdgeMtfWindow::handOver(EdgeRoiValues roi, double pixelSpacing)
{
    roi_ = std::move(roi);
    // The old result belonged to the previous ROI. It is dropped even if the calculation below
    // fails.
    result_.reset();
    EditPixelSpacing->setText(QString::fromStdString(tarven::formatGeneral(pixelSpacing)));
    const tarven::PixelRegion& g = roi_.region;
    LabelRoi->setText(QStringLiteral("ROI: %1 x %2 pixels at column %3, row %4")
                          .arg(g.width)
                          .arg(g.height)
                          .arg(g.left)
                          .arg(g.top));
    // The window is shown before calculating, so a calculation that throws still leaves it open
    // with the new ROI and its label.
    show();
    raise();
    activateWindow();
    // An exception thrown here reaches the caller of handOver.
    ButtonCalculateClick();
}

EdgeMtfOptions EdgeMtfWindow::options() const
{
    EdgeMtfOptions o;
    // The direction radio buttons share one group box, so at most one is checked. X is tested
    // before Y.
    o.direction = DirectionX->isChecked()   ? EdgeDirection::Vertical
                  : DirectionY->isChecked() ? EdgeDirection::Horizontal
                                            : EdgeDirection::Automatic;
    o.method = MethodBinning->isChecked() ? Reprojection::Binning : Reprojection::IecNLine;
    // This is passed for IEC too; the result then reports N as its oversample.
    o.oversample = SpinOversample->value();
    o.kernelCorrection = CheckKernelCorrection->isChecked();
    o.smooth = CheckSmooth->isChecked();
    o.slit = CheckSlit->isChecked();
    return o;
}

void EdgeMtfWindow::ButtonCalculateClick()
{
    // A failed calculation leaves no result that could pass for its own.
    result_.reset();
    // Old warnings go together with the old result, so a failure shows none of them.
    MemoWarnings->clear();
    // The pixel spacing is read before the ROI check, so a bad spacing is reported even when no
    // ROI is loaded yet.
    const double dx = tarven::toFloat(EditPixelSpacing);
    if (roi_.values.empty())
        throw tarven::Error("no ROI yet: place the ROI across the edge in the main window and press \"EdgeMTF\"");
    // If measureEdgeRoi throws, result_ stays empty and the charts keep their earlier curves.
    result_ = measureEdgeRoi(roi_, dx, options());
    showResult();
    // The fitted segment is in ROI pixel coordinates, so the ROI's image position is added. For
    // example, edgeX0 = 10.5 with roiLeft = 200 gives image column 210.5.
    if (onEdgeFitted) {
        const EdgeMtfResult& r = *result_;
        onEdgeFitted(r.edgeX0 + r.roiLeft, r.edgeY0 + r.roiTop, r.edgeX1 + r.roiLeft, r.edgeY1 + r.roiTop);
    }
}

void EdgeMtfWindow::showResult()
{
    const EdgeMtfResult& r = *result_;
    tarven::showPoints(ChartMtf->chart(), SeriesMtf, tarven::curvePoints(r.frequency, r.mtf), 0.0);
    tarven::showPoints(ChartEsf->chart(), SeriesEsf, tarven::curvePoints(r.esfPosition, r.esf));
    tarven::showPoints(ChartLsf->chart(), SeriesLsf, tarven::curvePoints(r.lsfPosition, r.lsf));
    // In slit mode the LSF is the binned profile itself rather than a derivative, so its unit has
    // no "/ mm".
    ChartLsf->chart()->axes(Qt::Vertical).first()->setTitleText(r.slit ? QStringLiteral("pixel value")
                                                                        : QStringLiteral("pixel value / mm"));

    // The results table shows the summary table's lines (heading excluded).
    const QStringList lines =
        QString::fromStdString(edgeMtfTable(r, EdgeTable::Summary)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The first line of the summary text is its heading, hence one row fewer than there are lines.
    TableResults->setRowCount(static_cast<int>(lines.size()) - 1);
    for (int i = 1; i < lines.size(); ++i) {
        // The split uses the table's default separator and line end. value(c) gives an empty cell
        // when a line has fewer than three fields.
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        for (int c = 0; c < 3; ++c)
            TableResults->setItem(i - 1, c, new QTableWidgetItem(cells.value(c)));
    }
    QStringList warnings;
    for (const std::string& w : r.warnings)
        warnings << QString::fromStdString(w);
    MemoWarnings->setPlainText(warnings.join(QLatin1Char('\n')));
}

void EdgeMtfWindow::copyTable(EdgeTable table)
{
    if (!result_)
        throw tarven::Error("no result to copy: press \"Calculate\" first");
    // Uses the default tab separator and "\r\n" line ends.
    tarven::setClipboardText(QString::fromStdString(edgeMtfTable(*result_, table)));
}
