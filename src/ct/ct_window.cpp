/*
 * A window for CT image quality. Its inputs are slice files, a uniform region for the noise,
 * insert circles for the TTF and a disc task for d'. Calculate converts every input box and checks
 * the file list before reading the slices, checks that they share one grid, and measures noise,
 * TTFs and d' into a CtRun that is stored in run_ only once every step succeeds. showRun then
 * draws the first slice with its ROIs and inserts, the 2D and radial NPS, one TTF curve per
 * insert, the results table and the warnings. The copy buttons read run_, so they only see the
 * last successful run.
 */
#include "ct/ct_window.h"

#include "common/errors.h"
#include "common/numeric.h"
#include "mtf/chartfit.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/imagecontrol.h"
#include "platform/widgets.h"

#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QGroupBox>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using namespace tarven::ct;
using tarven::ui::captioned;
using tarven::ui::edit;
using tarven::ui::label;
using tarven::ui::make;
using tarven::ui::resultsTable;

namespace {

constexpr int kView = 512; // the slice display, pixels
// Side of the square into which drawNps samples the 2D NPS.
constexpr int kNpsView = 256;

// An integer box, or nothing when it is empty.
std::optional<int> optionalInt(QLineEdit* e)
{
    // A box holding only whitespace counts as empty; any other text goes to tarven::toInt.
    if (e->text().trimmed().isEmpty())
        return std::nullopt;
    return tarven::toInt(e);
}

} // namespace

// Qt::Window makes this a top-level window even though it has a parent.
CtQualityWindow::CtQualityWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CtQualityWindow"));
    setWindowTitle(QStringLiteral("CT image quality (AAPM TG-233)"));
    setFixedSize(1060, 640);
    createControls();
    connectHandlers();
}

void CtQualityWindow::createControls()
{
    auto* slices = make<QGroupBox>(this, "GroupSlices", 4, 4, 300, 126);
    slices->setTitle(QStringLiteral("Slices (CT DICOM, one grid)"));
    ListSlices = make<QListWidget>(slices, "ListSlices", 6, 18, 288, 74);
    ButtonAddSlices = captioned<QPushButton>(slices, "ButtonAddSlices", 6, 96, 90, 24, QStringLiteral("Add..."));
    ButtonClearSlices = captioned<QPushButton>(slices, "ButtonClearSlices", 100, 96, 90, 24, QStringLiteral("Clear"));

    auto* noise = make<QGroupBox>(this, "GroupNoise", 4, 134, 300, 132);
    noise->setTitle(QStringLiteral("Noise: uniform region X Y W H (px)"));
    EditRegionX = edit(noise, "EditRegionX", 6, 20, 66);
    EditRegionY = edit(noise, "EditRegionY", 78, 20, 66);
    EditRegionW = edit(noise, "EditRegionW", 150, 20, 66);
    EditRegionH = edit(noise, "EditRegionH", 222, 20, 66);
    label(noise, 6, 48, QStringLiteral("ROI size (px)"));
    EditRoiSize = edit(noise, "EditRoiSize", 100, 46, 50, QStringLiteral("64"));
    label(noise, 160, 48, QStringLiteral("detrend"));
    EditDetrend = edit(noise, "EditDetrend", 222, 46, 40, QStringLiteral("1"));
    RadioGrid = captioned<QRadioButton>(noise, "RadioGrid", 6, 74, 60, 20, QStringLiteral("grid"));
    RadioRing = captioned<QRadioButton>(noise, "RadioRing", 70, 74, 60, 20, QStringLiteral("ring"));
    RadioGrid->setChecked(true);
    label(noise, 140, 76, QStringLiteral("count (0: all / 8)"));
    EditRoiCount = edit(noise, "EditRoiCount", 250, 74, 40, QStringLiteral("0"));
    label(noise, 6, 104, QStringLiteral("ROIs detrended each (order 0-2), NPS in HU^2 mm^2"));

    auto* inserts = make<QGroupBox>(this, "GroupInserts", 4, 270, 300, 96);
    inserts->setTitle(QStringLiteral("Inserts: X Y R (px) per line"));
    EditInserts = make<QPlainTextEdit>(inserts, "EditInserts", 6, 18, 288, 72);

    auto* task = make<QGroupBox>(this, "GroupTask", 4, 370, 300, 100);
    task->setTitle(QStringLiteral("d' task (disc)"));
    label(task, 6, 22, QStringLiteral("diameter (mm)"));
    EditTaskDiameter = edit(task, "EditTaskDiameter", 96, 20, 50, QStringLiteral("5"));
    label(task, 156, 22, QStringLiteral("contrast (HU)"));
    EditTaskContrast = edit(task, "EditTaskContrast", 240, 20, 50, QStringLiteral("10"));
    label(task, 6, 48, QStringLiteral("designer power"));
    EditDesignerPower = edit(task, "EditDesignerPower", 96, 46, 50, QStringLiteral("0"));
    RadioNpw = captioned<QRadioButton>(task, "RadioNpw", 156, 46, 60, 20, QStringLiteral("NPW"));
    RadioNpwe = captioned<QRadioButton>(task, "RadioNpwe", 220, 46, 70, 20, QStringLiteral("NPWE"));
    RadioNpw->setChecked(true);
    label(task, 6, 74, QStringLiteral("NPWE viewing distance (mm)"));
    EditViewingDistance = edit(task, "EditViewingDistance", 180, 72, 60, QStringLiteral("500"));

    ButtonCalculate = captioned<QPushButton>(this, "ButtonCalculate", 8, 476, 100, 28, QStringLiteral("Calculate"));
    MemoWarnings = make<QPlainTextEdit>(this, "MemoWarnings", 4, 510, 300, 126);
    MemoWarnings->setReadOnly(true);

    ResultPages = make<QTabWidget>(this, "ResultPages", 310, 4, 746, 632);
    // Each page is created without a parent; addTab makes it a child of the tab widget.
    auto page = [this](const char* name, const QString& caption) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        ResultPages->addTab(w, caption);
        return w;
    };
    QWidget* slicePage = page("PageSlice", QStringLiteral("Slice"));
    QWidget* npsPage = page("PageNps", QStringLiteral("NPS"));
    QWidget* ttfPage = page("PageTtf", QStringLiteral("TTF"));
    QWidget* resultsPage = page("PageResults", QStringLiteral("Results"));
    ImageSlice = make<tarven::ImageControl>(slicePage, "ImageSlice", 4, 4, kView, kView);
    ImageNps = make<tarven::ImageControl>(npsPage, "ImageNps", 4, 4, kNpsView, kNpsView);
    label(npsPage, 4, kNpsView + 8, QStringLiteral("2D NPS: 0 c/mm in the centre"));
    ChartRadialNps = tarven::lineChartView(npsPage, "ChartRadialNps", QStringLiteral("Radial NPS"),
                                           QStringLiteral("c/mm"), QStringLiteral("NPS (HU^2 mm^2)"), SeriesRadialNps,
                                           "SeriesRadialNps");
    ChartRadialNps->setGeometry(kNpsView + 10, 0, 470, 400);
    ButtonCopyNps = captioned<QPushButton>(npsPage, "ButtonCopyNps", 4, 560, 100, 26, QStringLiteral("Copy NPS"));
    // first receives the chart's series from lineChartView, as SeriesRadialNps does, and seeds
    // ttfSeries_, whose front entry showRun never removes.
    QLineSeries* first = nullptr;
    ChartTtf = tarven::lineChartView(ttfPage, "ChartTtf", QStringLiteral("TTF"), QStringLiteral("c/mm"),
                                     QStringLiteral("TTF"), first, "SeriesTtf1");
    ChartTtf->setGeometry(0, 0, 736, 550);
    ttfSeries_.push_back(first);
    ButtonCopyTtf = captioned<QPushButton>(ttfPage, "ButtonCopyTtf", 4, 560, 100, 26, QStringLiteral("Copy TTF"));
    TableResults = resultsTable(resultsPage, "TableResults", 0, 0, 736, 550,
                                {{QStringLiteral("quantity"), 220}, {QStringLiteral("value"), 420},
                                 {QStringLiteral("unit"), 70}});
    ButtonCopyResults = captioned<QPushButton>(resultsPage, "ButtonCopyResults", 4, 560, 100, 26, QStringLiteral("Copy"));
}

void CtQualityWindow::connectHandlers()
{
    using tarven::connectGuarded;
    // Handlers run through connectGuarded, so a thrown tarven::Error ends the handler with its
    // message shown, as errors.h describes.
    connectGuarded(ButtonCalculate, &QPushButton::clicked, this, [this] { ButtonCalculateClick(); });
    connectGuarded(ButtonAddSlices, &QPushButton::clicked, this, [this] { ButtonAddSlicesClick(); });
    // Clearing empties only the list; run_ and the drawn results stay.
    connectGuarded(ButtonClearSlices, &QPushButton::clicked, this, [this] { ListSlices->clear(); });
    connectGuarded(ButtonCopyResults, &QPushButton::clicked, this, [this] { copy(resultsText(resultRows(run_))); });
    connectGuarded(ButtonCopyNps, &QPushButton::clicked, this, [this] {
        // run_ is reset at the start of every Calculate, so after a failed run these copies refuse
        // too.
        if (!run_.noise)
            throw tarven::Error("no NPS to copy: give a uniform region and press \"Calculate\"");
        copy(npsText(*run_.noise));
    });
    connectGuarded(ButtonCopyTtf, &QPushButton::clicked, this, [this] {
        if (run_.ttfs.empty())
            throw tarven::Error("no TTF to copy: give an insert and press \"Calculate\"");
        copy(ttfText(run_.ttfs));
    });
}

void CtQualityWindow::copy(const std::string& text) const { tarven::setClipboardText(QString::fromStdString(text)); }

void CtQualityWindow::handOver(const QString& file, int left, int top, int width, int height)
{
    // An empty or already listed file adds nothing, but the region boxes are overwritten either
    // way.
    if (!file.isEmpty() && slices().indexOf(file) < 0)
        ListSlices->addItem(file);
    EditRegionX->setText(QString::number(left));
    EditRegionY->setText(QString::number(top));
    EditRegionW->setText(QString::number(width));
    EditRegionH->setText(QString::number(height));
    show();
    raise();
    activateWindow();
}

// Replaces the whole list, without the duplicate check that the add paths use.
void CtQualityWindow::setSlices(const QStringList& files)
{
    ListSlices->clear();
    ListSlices->addItems(files);
}

QStringList CtQualityWindow::slices() const
{
    QStringList s;
    for (int i = 0; i < ListSlices->count(); ++i)
        s << ListSlices->item(i)->text();
    return s;
}

void CtQualityWindow::ButtonAddSlicesClick()
{
    QFileDialog* dialog = tarven::makeFileDialog(this, QStringLiteral("OpenDialogSlices"), false);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // slices() is rebuilt for each file, so a file that appears twice in the same selection is
    // also added only once.
    if (dialog->exec() == QDialog::Accepted)
        for (const QString& f : dialog->selectedFiles())
            if (slices().indexOf(f) < 0)
                ListSlices->addItem(f);
}

void CtQualityWindow::ButtonCalculateClick()
{
    // A failed run leaves no result that could pass for its own.
    run_ = CtRun{};
    // The table and the warnings are cleared now, but the pictures and charts keep the previous
    // drawing until a run succeeds.
    MemoWarnings->clear();
    TableResults->setRowCount(0);

    // The boxes first, so that a box that does not convert stops the run
    // before any file is read.
    const std::optional<int> rx = optionalInt(EditRegionX), ry = optionalInt(EditRegionY),
                             rw = optionalInt(EditRegionW), rh = optionalInt(EditRegionH);
    // Noise is measured only when all four boxes hold numbers and W and H are positive; an empty
    // box or W = 0 skips the noise without an error.
    const bool noise = rx && ry && rw && rh && *rw > 0 && *rh > 0;
    NoiseParams np;
    if (noise) {
        np.region = {*rx, *ry, *rw, *rh};
        // ROI size, count and detrend are read only when noise is measured, so otherwise their
        // boxes may hold anything.
        np.roiSize = tarven::toInt(EditRoiSize);
        np.count = tarven::toInt(EditRoiCount);
        np.detrendOrder = tarven::toInt(EditDetrend);
        np.layout = RadioRing->isChecked() ? RoiLayout::Ring : RoiLayout::Grid;
    }
    CtRun run;
    // Blank lines are dropped; simplified() turns tabs and runs of spaces into single spaces.
    // Example: "120  80\t6" gives the guess (120, 80, 6), while "120 80" stops the run.
    const QStringList lines = EditInserts->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList v = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (v.isEmpty())
            continue;
        if (v.size() != 3)
            throw tarven::Error("insert line '" + line.toStdString() + "': three numbers X Y R (pixels) are needed");
        run.guesses.push_back({tarven::parseFloat(v[0].toStdString()), tarven::parseFloat(v[1].toStdString()),
                               tarven::parseFloat(v[2].toStdString())});
    }
    // The task exists only when the diameter box is filled; then contrast, designer power and
    // viewing distance must all convert.
    if (!EditTaskDiameter->text().trimmed().isEmpty()) {
        Task task;
        task.diameterMm = tarven::toFloat(EditTaskDiameter);
        task.contrastHu = tarven::toFloat(EditTaskContrast);
        task.designerPower = tarven::toFloat(EditDesignerPower);
        run.task = task;
        run.observer = RadioNpwe->isChecked() ? Observer::Npwe : Observer::Npw;
        run.eye.viewingDistanceMm = tarven::toFloat(EditViewingDistance);
        // The negated test rejects 0, negative values and NaN.
        if (!(run.eye.viewingDistanceMm > 0))
            throw tarven::Error("the viewing distance must be positive");
    }
    // The file list is checked only after every box, so a bad box is reported first.
    if (!noise && run.guesses.empty())
        throw tarven::Error("nothing to measure: give the uniform region for the noise or an insert for the TTF");
    const QStringList files = slices();
    if (files.isEmpty())
        throw tarven::Error("no slice: add CT DICOM files to the list");

    std::vector<Slice> data;
    // Every file is read before any measurement, and checkSameGrid sees them all together.
    for (const QString& f : files)
        data.push_back(readSliceFile(f.toStdString()));
    checkSameGrid(data);
    if (noise)
        run.noise = measureCtNoise(data, np);
    for (const InsertGuess& g : run.guesses)
        run.ttfs.push_back(measureTtf(data, g));
    // d' is computed per insert only with both a task and the noise; a task without the noise
    // gives a warning in showRun instead.
    if (run.task && run.noise)
        for (const TtfResult& t : run.ttfs)
            run.dprimes.push_back(dprimeOf(*run.noise, t, *run.task, run.observer, run.eye));
    // run_ is set only here, so an exception at any earlier step leaves the empty run from the
    // start.
    run_ = std::move(run);
    showRun(data);
}

void CtQualityWindow::showRun(const std::vector<Slice>& slices)
{
    // The list was checked to be non-empty before reading, so front() exists.
    drawSlice(slices.front());
    drawNps();
    if (run_.noise)
        tarven::showPoints(ChartRadialNps->chart(), SeriesRadialNps,
                           tarven::curvePoints(run_.noise->nps.radial.frequency, run_.noise->nps.radial.value), 0.0);
    else
        SeriesRadialNps->clear();

    // One series per insert; the chart's first series stays the first insert's.
    QChart* chart = ChartTtf->chart();
    // Removes surplus series down to max(1, inserts). Example: 3 series and 1 insert remove 2; 0
    // inserts keep one series, which is emptied below.
    while (ttfSeries_.size() > std::max<std::size_t>(1, run_.ttfs.size())) {
        chart->removeSeries(ttfSeries_.back());
        delete ttfSeries_.back();
        ttfSeries_.pop_back();
    }
    // Each new series is attached to every axis of the chart, so all inserts share one scale.
    while (ttfSeries_.size() < run_.ttfs.size()) {
        auto* s = new QLineSeries(chart);
        s->setObjectName(QStringLiteral("SeriesTtf%1").arg(ttfSeries_.size() + 1));
        chart->addSeries(s);
        for (QAbstractAxis* a : chart->axes())
            s->attachAxis(a);
        ttfSeries_.push_back(s);
    }
    // The legend shows only when there is more than one curve.
    chart->legend()->setVisible(run_.ttfs.size() > 1);
    if (run_.ttfs.empty())
        ttfSeries_.front()->clear();
    for (std::size_t i = 0; i < run_.ttfs.size(); ++i) {
        ttfSeries_[i]->setName(QStringLiteral("insert %1").arg(i + 1));
        ttfSeries_[i]->replace(tarven::curvePoints(run_.ttfs[i].frequency, run_.ttfs[i].ttf));
    }
    // top starts at 1, so the vertical axis reaches at least 1; the horizontal range ends at the
    // first insert's last frequency for all curves. Example: peaks 1.04 and 0.98 give 0..1.04.
    if (!run_.ttfs.empty()) {
        // Axes over every insert: 0 to Nyquist, 0 to the largest value.
        double top = 1;
        for (const TtfResult& t : run_.ttfs)
            top = std::max(top, *std::max_element(t.ttf.begin(), t.ttf.end()));
        chart->axes(Qt::Horizontal).first()->setRange(0.0, run_.ttfs.front().frequency.back());
        chart->axes(Qt::Vertical).first()->setRange(0.0, top);
    }

    // Built by the same resultRows that the copy button uses, so the table and the copied text
    // match.
    const std::vector<ResultRow> rows = resultRows(run_);
    TableResults->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        TableResults->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(rows[i].quantity)));
        TableResults->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(rows[i].value)));
        TableResults->setItem(r, 2, new QTableWidgetItem(QString::fromStdString(rows[i].unit)));
    }
    QStringList warnings;
    if (run_.noise)
        for (const std::string& w : run_.noise->warnings)
            warnings << QString::fromStdString("noise: " + w);
    // Insert numbers are 1-based, matching the legend names.
    for (std::size_t i = 0; i < run_.ttfs.size(); ++i)
        for (const std::string& w : run_.ttfs[i].warnings)
            warnings << QStringLiteral("insert %1: ").arg(i + 1) + QString::fromStdString(w);
    if (run_.task && !run_.noise)
        warnings << QStringLiteral("d' needs the NPS: give the uniform region too");
    MemoWarnings->setPlainText(warnings.join(QLatin1Char('\n')));
}

void CtQualityWindow::drawSlice(const Slice& s)
{
    // Every k-th pixel so that the slice fits 512 x 512, under the window
    // width 400 HU, level 40 HU.
    const int k = std::max(1, (std::max(s.columns, s.rows) + kView - 1) / kView);
    QImage img(kView, kView, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y * k < s.rows && y < kView; ++y)
        for (int x = 0; x * k < s.columns && x < kView; ++x) {
            // Maps HU linearly: 40 HU gives 128, -160 HU gives 0, 240 HU gives 256 and is clamped
            // to 255.
            const double v = (s.at(x * k, y * k) - 40.0) / 400.0 * 256 + 128;
            const int grey = std::clamp(static_cast<int>(std::lround(v)), 0, 255);
            img.setPixel(x, y, qRgb(grey, grey, grey));
        }
    QPainter p(&img);
    if (run_.noise) {
        p.setPen(QPen(QColor(0, 255, 0), 1));
        for (const RoiNoise& r : run_.noise->rois)
            p.drawRect(QRectF(r.rect.x / double(k), r.rect.y / double(k), r.rect.w / double(k), r.rect.h / double(k)));
    }
    p.setPen(QPen(QColor(255, 0, 0), 1));
    for (const TtfResult& t : run_.ttfs) {
        // The radius in mm is divided by each pixel spacing and by k, so non-square pixels give an
        // ellipse.
        const double rx = t.radiusMm / s.dx / k, ry = t.radiusMm / s.dy / k;
        p.drawEllipse(QPointF(t.centreX / k, t.centreY / k), rx, ry);
    }
    p.end();
    ImageSlice->setCanvas(img);
}

void CtQualityWindow::drawNps()
{
    QImage img(kNpsView, kNpsView, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (run_.noise) {
        const auto& n = run_.noise->nps;
        const double top = *std::max_element(n.nps2d.begin(), n.nps2d.end());
        for (int y = 0; y < kNpsView; ++y)
            for (int x = 0; x < kNpsView; ++x) {
                // Nearest-sample lookup by integer division. Example: nx = 64 gives i = x / 4, so
                // each NPS cell fills 4 x 4 display pixels.
                const int i = x * n.nx / kNpsView, j = y * n.ny / kNpsView;
                // Linear in the largest value: the maximum gives 255 and lower values are
                // truncated toward 0. When the top is 0 or less, the whole image is black.
                const int grey = top > 0 ? std::clamp(static_cast<int>(n.at(i, j) / top * 255), 0, 255) : 0;
                img.setPixel(x, y, qRgb(grey, grey, grey));
            }
    }
    // Without noise this puts up a blank white image, so no earlier NPS stays on show.
    ImageNps->setCanvas(img);
}
