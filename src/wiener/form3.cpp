/*
 * Drives the Wiener spectrum window: its fields hold the ROI size, field of view, segment sizes,
 * shifts and trend orders, and "Cal" combines them with the main window's image bytes and ROI
 * origin into a WsParams and a WsSource that wsRun checks and runs. During the run, two hooks
 * update the drawn-point count and draw line profiles. Afterwards DrawWS overlays the log spectrum
 * on ImageWS and graph() replaces the chart series. runCount and profileCount, reset by "Clear"
 * and "Recommend Load", decide which run fixes the drawing scales and which colour and pen width
 * each overlay gets. "Result" and "Smooth" write the averaged spectrum as TAB-separated tables,
 * using the pixel size FOV / matrix from this window's fields.
 */
#include "wiener/form3.h"

#include "mtf/chartfit.h"

#include "app/form1.h"
#include "app/startup.h"
#include "common/errors.h"
#include "common/numeric.h"
#include "mtf/form2.h"
#include "platform/widgets.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/imagecontrol.h"
#include "platform/memo.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QValueAxis>

#include <algorithm>

using namespace tarven;

namespace {

using tarven::ui::captioned;
using tarven::ui::edit;
using tarven::ui::label;
using tarven::ui::make;

// The colour sequence of both images, run after run until "Clear".
const QColor kColours[6] = {
    QColor(255, 255, 255), QColor(255, 0, 0),   QColor(0, 0, 255),
    QColor(255, 255, 0),   QColor(0, 128, 0), QColor(255, 0, 255),
};

// The canvas size set here is the drawing area: the polyline builders receive its width and
// height, so 512 x 400 and 512 x 256 fix the scales of the profile and spectrum plots.
QImage blackCanvas(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::black);
    return img;
}

void drawPolyline(ImageControl* image, const WsPolyline& line, const QColor& colour, int width)
{
    // An empty line draws nothing and skips the repaint request.
    if (line.empty())
        return;
    QPolygon poly;
    poly.reserve(static_cast<int>(line.size()));
    for (const auto& [x, y] : line)
        poly << QPoint(x, y);
    {
        QPainter p(&image->canvas());
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(colour, width));
        p.drawPolyline(poly);
    }
    image->update();
}

} // namespace

TForm3::TForm3(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Wiener Spectral"));
    // Order matters: the controls must exist before they are connected, and FormCreate may click
    // ButtonLoad, which only reaches ButtonLoadClick once connectHandlers has run.
    createControls();
    connectHandlers();
    FormCreate();
}

TForm3::~TForm3() = default;

void TForm3::createControls()
{
    // Every control below is placed at absolute pixel positions that assume this fixed size.
    setFixedSize(930, 612);

    label(this, 8, 10, QStringLiteral("ROISize"));
    EditROIX = edit(this, "EditROIX", 80, 8, 56);
    EditROIY = edit(this, "EditROIY", 144, 8, 56);
    label(this, 88, 30, QStringLiteral("≦1024"));
    label(this, 152, 30, QStringLiteral("≦1024"));
    label(this, 8, 54, QStringLiteral("mmFOV(x)"));
    EditFOV = edit(this, "EditFOV", 80, 52, 56);
    label(this, 8, 78, QStringLiteral("XMtrx"));
    EditXMtrx = edit(this, "EditXMtrx", 80, 76, 56);
    label(this, 8, 104, QStringLiteral("SegmentSize"));
    EditSgmntX = edit(this, "EditSgmntX", 80, 102, 56);
    EditSgmntY = edit(this, "EditSgmntY", 144, 102, 56);
    label(this, 8, 128, QStringLiteral("Shift"));
    EditShftX = edit(this, "EditShftX", 80, 126, 56);
    EditShftY = edit(this, "EditShftY", 144, 126, 56);
    label(this, 8, 152, QStringLiteral("SegmentNo."));
    EditNSgmnt = edit(this, "EditNSgmnt", 80, 150, 56);
    label(this, 144, 152, QStringLiteral("Max"));
    EditNSgmnt2 = edit(this, "EditNSgmnt2", 170, 150, 42);
    label(this, 8, 176, QStringLiteral("Data Amplify"));
    EditC = edit(this, "EditC", 80, 174, 56);

    RadioGroupXY = make<QGroupBox>(this, "RadioGroupXY", 8, 200, 120, 44);
    RadioGroupXY->setTitle(QStringLiteral("X/Y"));
    // X is created first; ButtonCalClick treats index 1 of the group as the Y direction.
    auto* itemX = new QRadioButton(QStringLiteral("X"), RadioGroupXY);
    itemX->setGeometry(8, 18, 50, 20);
    auto* itemY = new QRadioButton(QStringLiteral("Y"), RadioGroupXY);
    itemY->setGeometry(62, 18, 50, 20);
    // Checked before connectHandlers, so this initial choice does not trigger the X/Y field swap.
    itemX->setChecked(true);

    CheckBoxTrnd = captioned<QCheckBox>(this, "CheckBoxTrnd", 8, 252, 64, 20, QStringLiteral("Trnd"));
    EditN = edit(this, "EditN", 80, 252, 40);
    EditN->setText(QStringLiteral("1"));
    CheckBoxTrnd1 = captioned<QCheckBox>(this, "CheckBoxTrnd1", 8, 278, 64, 20, QStringLiteral("Trnd1"));
    EditN1 = edit(this, "EditN1", 80, 278, 40);
    EditN1->setText(QStringLiteral("1"));

    ButtonLoad = captioned<QPushButton>(this, "ButtonLoad", 8, 308, 204, 28, QStringLiteral("Recommend Load"));
    ButtonCal = captioned<QPushButton>(this, "ButtonCal", 8, 342, 98, 28, QStringLiteral("Cal"));
    ButtonClr = captioned<QPushButton>(this, "ButtonClr", 114, 342, 98, 28, QStringLiteral("Clear"));
    ButtontoMain = captioned<QPushButton>(this, "ButtontoMain", 8, 376, 204, 28, QStringLiteral("toMain"));

    PageControl1 = make<QTabWidget>(this, "PageControl1", 222, 4, 704, 604);
    TabSheetProfile = new QWidget;
    TabSheetProfile->setObjectName(QStringLiteral("TabSheetProfile"));
    TabSheetWS = new QWidget;
    TabSheetWS->setObjectName(QStringLiteral("TabSheetWS"));
    PageControl1->addTab(TabSheetProfile, QStringLiteral("Profile"));
    PageControl1->addTab(TabSheetWS, QStringLiteral("WS"));

    ImagePrfl = make<ImageControl>(TabSheetProfile, "ImagePrfl", 4, 4, 512, 400);
    ImagePrfl->setCanvas(blackCanvas(512, 400));

    ImageWS = make<ImageControl>(TabSheetWS, "ImageWS", 4, 4, 512, 256);
    ImageWS->setCanvas(blackCanvas(512, 256));

    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Wiener Spectral"));
    chart->legend()->hide();
    Series1 = new QLineSeries(chart);
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1->setPen(QPen(QColor(255, 0, 0), 1));
    chart->addSeries(Series1);
    auto* axisX = new QValueAxis;
    axisX->setObjectName(QStringLiteral("Chart1BottomAxis"));
    auto* axisY = new QLogValueAxis;
    axisY->setObjectName(QStringLiteral("Chart1LeftAxis"));
    // A placeholder positive range, because a log axis needs one before graph() sets the real
    // range.
    setDecadeRange(axisY, 1, 10);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    Series1->attachAxis(axisX);
    Series1->attachAxis(axisY);
    setRoundRange(axisX, 0, 1);
    // The spectrum's unit: the squared pixel value times the area of a pixel.
    setAxisTitles(chart, QStringLiteral("spatial frequency (c/mm)"), QStringLiteral("WS (pixel value² · mm²)"));
    Chart1 = new QChartView(chart, TabSheetWS);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setGeometry(4, 264, 512, 306);
    Chart1->setRubberBand(QChartView::RectangleRubberBand); // mouse zoom

    PanelWS = make<QFrame>(TabSheetWS, "PanelWS", 522, 4, 172, 566);
    PanelWS->setFrameShape(QFrame::Panel);
    PanelWS->setFrameShadow(QFrame::Raised);
    ButtonResult = captioned<QPushButton>(PanelWS, "ButtonResult", 4, 4, 80, 26, QStringLiteral("Result"));
    ButtonSmooth = captioned<QPushButton>(PanelWS, "ButtonSmooth", 88, 4, 80, 26, QStringLiteral("Smooth"));
    // Editgnd holds how many spectrum points DrawWS draws; runs and "Recommend Load" overwrite it.
    Editgnd = edit(PanelWS, "Editgnd", 4, 36, 60);
    Editgnd->setText(QStringLiteral("0"));
    MemoWS = make<QPlainTextEdit>(PanelWS, "MemoWS", 4, 62, 164, 500);
    MemoWS->setLineWrapMode(QPlainTextEdit::NoWrap);
    alignMemoColumns(MemoWS); // the tables in columns; the text stays TAB-separated

    // DrawWS only draws while this tab is current, so it is shown from the start.
    PageControl1->setCurrentWidget(TabSheetWS);
}

void TForm3::connectHandlers()
{
    connectGuarded(ButtonLoad, &QPushButton::clicked, this, [this] { ButtonLoadClick(); });
    connectGuarded(ButtontoMain, &QPushButton::clicked, this, [this] { ButtontoMainClick(); });
    connectGuarded(ButtonCal, &QPushButton::clicked, this, [this] { ButtonCalClick(); });
    connectGuarded(ButtonClr, &QPushButton::clicked, this, [this] { ButtonClrClick(); });
    connectGuarded(ButtonResult, &QPushButton::clicked, this, [this] { ButtonResultClick(); });
    connectGuarded(ButtonSmooth, &QPushButton::clicked, this, [this] { ButtonSmoothClick(); });
    // A change of the selected item, by the user or the program, runs the
    // click once: only the item that becomes checked reports it.
    for (auto* item : RadioGroupXY->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly))
        connect(item, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                guarded(this, [this] { RadioGroupXYClick(); });
        });
    connectGuarded(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
}

void TForm3::FormCreate()
{
    // A zero runCount makes the next run fix the spectrum scale and ask for the FOV if the pixel
    // spacing is empty.
    runCount = 0;
    EditC->setText(QStringLiteral("1.0"));
    EditNSgmnt2->setText(QStringLiteral("1000"));
    if (EditFOV->text().isEmpty())
        EditFOV->setText(QStringLiteral("320"));
    // An empty ROI field means the window is new, so the recommended values are filled in; that
    // also blackens both images and resets the counts.
    if (EditROIX->text().isEmpty())
        ButtonLoad->click();
    const TForm1* f1 = windows().form1;
    // Without a main window the matrix becomes 0.
    EditXMtrx->setText(intText(f1 ? f1->roiImage[2] : 0));
}

// ---------------------------------------------------------------- parameters

void TForm3::ButtonLoadClick()
{
    // Recommended values from the main ROI; e.g. a 256 x 128 ROI gives segment 128 x 16, shift 32
    // x 64 and 128 points to draw.
    const TForm1* f1 = windows().form1;
    const std::int32_t w = f1 ? f1->roiImage[2] : 0;
    const std::int32_t h = f1 ? f1->roiImage[3] : 0;
    EditROIX->setText(intText(w));
    EditROIY->setText(intText(h));
    EditSgmntX->setText(intText(w / 2));
    EditSgmntY->setText(QStringLiteral("16"));
    EditShftX->setText(intText(w / 8));
    EditShftY->setText(intText(h / 2));
    Editgnd->setText(EditSgmntX->text());
    runCount = 0;
    ButtonClr->click();
}

// Swaps the X and Y segment and shift fields because ButtonCalClick reads the segment length from
// the field of the chosen direction: after the swap, the old segment length and line count keep
// their roles. exchanging_ refuses a nested call during the swap.
void TForm3::RadioGroupXYClick()
{
    if (exchanging_)
        return;
    exchanging_ = true;
    const QString sx = EditSgmntX->text(), shx = EditShftX->text();
    EditSgmntX->setText(EditSgmntY->text());
    EditSgmntY->setText(sx);
    EditShftX->setText(EditShftY->text());
    EditShftY->setText(shx);
    exchanging_ = false;
}

void TForm3::ButtontoMainClick()
{
    hide();
    if (auto* f1 = windows().form1)
        f1->show();
}

// ---------------------------------------------------------------- the run

void TForm3::LSM(int order, int count) { wsLsm(order, count, ws.fitX, ws.fitY, ws.fitCoef); }

void TForm3::FFT() { wsFft(ws.fftRe, ws.fftIm, ws.dataLength); }

// Without a main window the click does nothing.
void TForm3::ButtonCalClick()
{
    TForm1* f1 = windows().form1;
    if (!f1)
        return;

    // Used only when the pixel spacing is empty, to turn the FOV into a pixel size.
    const std::int32_t matrix = toInt(EditXMtrx);
    (void)toFloat(EditC); // must be a number; the pixel values are always used with the factor 1.0
    // An empty intercept means 0; wsRun adds it, modulo 2^16, to every stored word before reading
    // the word as signed.
    const std::int32_t intercept = f1->EditRInterupt->text().isEmpty() ? 0 : toInt(f1->EditRInterupt);
    segSizeX = toInt(EditSgmntX);
    segSizeY = toInt(EditSgmntY);
    roiSizeX = toInt(EditROIX);
    roiSizeY = toInt(EditROIY);
    const std::int32_t shiftX = toInt(EditShftX);
    const std::int32_t shiftY = toInt(EditShftY);
    // An empty pixel spacing (the file gives none) asks for the field of view.
    double delta = f1->EditPixelSpacing->text().trimmed().isEmpty() ? 0.0 : toFloat(f1->EditPixelSpacing);

    WsParams p;
    p.directionY = TForm1::radioIndex(RadioGroupXY) == 1;
    p.length = p.directionY ? roiSizeY : roiSizeX;
    p.extent = p.directionY ? roiSizeX : roiSizeY;
    p.segment = p.directionY ? segSizeY : segSizeX;
    p.lines = p.directionY ? segSizeX : segSizeY;
    p.stepAlong = p.directionY ? shiftY : shiftX;
    p.stepAcross = p.directionY ? shiftX : shiftY;
    // The orders cannot change while the run holds the event loop, so each is
    // read once here rather than once per line; that lets a bad order be
    // refused before anything is computed.
    p.trend = CheckBoxTrnd->isChecked();
    // An order is parsed only when its box is checked, so an unused order field cannot stop the
    // run.
    if (p.trend)
        p.trendOrder = toInt(EditN);
    p.trendAverage = CheckBoxTrnd1->isChecked();
    if (p.trendAverage)
        p.trendAverageOrder = toInt(EditN1);
    // Parameters that cannot work are refused before the FOV is asked for.
    if (auto why = wsCheckParams(p); !why.empty())
        throw Error(why);

    // For example, an FOV of 320 mm over a 512 matrix gives a pixel size of 0.625 mm.
    if (delta == 0) {
        if (runCount == 0) {
            QString answer;
            if (inputQuery(this, QStringLiteral("FOVサイズの確認"), QStringLiteral("FOVサイズ(mm)．．．？"), answer)) {
                EditFOV->setText(answer);
                delta = floatDiv(toFloat(answer), matrix);
            }
        } else {
            // Later runs take the pixel size from the FOV confirmed by the
            // first one (still in this window's field) instead of computing
            // a spectrum of zeros that cannot be drawn.
            delta = floatDiv(toFloat(EditFOV), matrix);
        }
    }
    // wsRun scales each segment's power by delta, by lines x delta and by 1 / segment.
    p.delta = delta;
    // Both loops in wsRun stop once this many segments have been taken.
    p.maxSegments = toInt(EditNSgmnt2);

    try {
        // An unreadable header field is shown as a warning and treated as 0; the run continues.
        f1->headerOffset = toInt(f1->EditHeader);
    } catch (const ConvertError&) {
        showWarning(this, f1->EditHeader->text());
        f1->headerOffset = 0;
    }

    // The origin and bytes come from the main window, the size from this window's fields;
    // wsCheckSource refuses a ROI outside the image before anything is computed.
    WsSource src;
    src.bytes = f1->imageData;
    src.header = f1->headerOffset;
    src.columns = f1->matrixX;
    src.left = f1->roiImage[0];
    src.top = f1->roiImage[1];
    src.width = roiSizeX;
    src.height = roiSizeY;
    src.swap = f1->CheckBoxSwp->isChecked();
    src.intercept = intercept;
    if (auto why = wsCheckSource(src); !why.empty())
        throw Error(why);

    // A first guess at the drawn-point count; the stripStarted hook replaces it with half the
    // segment length, e.g. 64 for a segment of 128.
    Editgnd->setText(intText(segSizeX / 2));
    WsHooks hooks;
    hooks.stripStarted = [this](int n) { Editgnd->setText(intText(n / 2)); };
    // wsRun calls this for the first strip and for strips whose start is a multiple of half the
    // extent; profileCount rises after drawing, so the first draw fixes the profile scale.
    hooks.drawProfile = [this] {
        DrawProfile();
        ++profileCount;
    };
    // wsRun throws when no segment fits, so the segment count, the drawings and runCount are then
    // left unchanged.
    const int segCount = wsRun(ws, p, src, hooks);
    EditNSgmnt->setText(intText(segCount));
    DrawWS();
    graph();
    // Incremented last, so DrawWS and graph() still saw 0 on the first run.
    ++runCount;
}

// ---------------------------------------------------------------- output

void TForm3::DrawProfile()
{
    // dataLength is the ROI length L while the drawProfile hook runs.
    const int n = ws.dataLength;
    const int H = ImagePrfl->canvas().height(), Wd = ImagePrfl->canvas().width();
    if (profileCount == 0 && n > 0) {
        const auto [lo, hi] = std::minmax_element(ws.fftRe.begin(), ws.fftRe.begin() + n);
        const double r = *hi - *lo;
        // A flat profile (a uniform ROI) has no range to fill the middle half
        // with; it is drawn across the middle on a unit scale instead of
        // stopping the run before its spectrum.
        const double half = r > 0 ? r / 2 : 0.5;
        // The range is padded by half on each side so the first profile fills the middle half;
        // e.g. values -3 .. 5 give r 8 and a scale of -7 .. 9.
        profileMax = *hi + half;
        profileMin = *lo - half;
    }
    const auto line = wsProfilePolyline(ws.fftRe, n, Wd, H, profileMin, profileMax);
    // The colour cycles every six profiles and the pen grows one pixel per cycle: the 7th profile
    // is white at width 2.
    drawPolyline(ImagePrfl, line, kColours[profileCount % 6], profileCount / 6 + 1);
}

void TForm3::DrawWS()
{
    const int H = ImageWS->canvas().height(), Wd = ImageWS->canvas().width();
    const std::int32_t gnd = toInt(Editgnd);
    drawCount = gnd;
    // Points 1 .. nDraw - 1 are drawn; e.g. Editgnd 64 with a 128-point spectrum gives 63 logs.
    const int nDraw = std::min(gnd, ws.specLength);
    const auto logs = wsLogSpectrum(ws.wsSpectrum, nDraw);
    // Only the first run clears the image and sets logHigh; later runs overlay on that scale.
    if (runCount == 0) {
        refLength = ws.specLength;
        ImageWS->canvas().fill(Qt::black);
        ImageWS->update();
        drawCount = nDraw;
        if (!logs.empty())
            logHigh = *std::max_element(logs.begin(), logs.end());
    }
    if (PageControl1->currentWidget() != TabSheetWS)
        return; // the scale of a first run stays for the runs after it
    // Runs 0 to 5 take the colour sequence; later runs keep the last pen colour.
    if (runCount >= 0 && runCount <= 5)
        wsPenColour_ = kColours[runCount];
    // Log 0 (a spectrum value of 1) sits at 0.9 of the height and logHigh at 0.1; for a height of
    // 256 that is y 230 and y 26.
    logLow = 0;
    // Every run is placed on its own frequency (index k of N at 2k/N of the
    // width, Nyquist at the right edge), so overlays of another segment
    // length line up in cycles per pixel with the first run.
    const auto line = wsSpectrumPolyline(logs, ws.specLength, Wd, H, logLow, logHigh);
    drawPolyline(ImageWS, line, wsPenColour_, 2);
}

double TForm3::tablePixelSize() const
{
    // Uses this window's FOV and matrix rather than the main window's pixel spacing, so tables and
    // chart follow these fields; 320 / 512 gives 0.625 mm.
    const double fov = toFloat(EditFOV);
    return floatDiv(fov, toInt(EditXMtrx));
}

void TForm3::graph()
{
    const double p = tablePixelSize();
    Series1->clear();
    // Points j = 1 .. n/2 at j / (n x p) c/mm; with n 128 and p 0.625, j 64 is at 0.8 c/mm.
    const auto points = wsChartPoints(ws.wsSpectrum, ws.specLength, p);
    QList<QPointF> pts;
    pts.reserve(static_cast<qsizetype>(points.size()));
    double xMax = 0, yMin = 0, yMax = 0;
    for (const auto& [x, y] : points) {
        pts << QPointF(x, y);
        xMax = std::max(xMax, x);
        // Only positive values set the log range, since a log axis cannot start at or below 0.
        if (y > 0) {
            yMin = yMin > 0 ? std::min(yMin, y) : y;
            yMax = std::max(yMax, y);
        }
    }
    Series1->replace(pts);
    const auto horizontal = Series1->attachedAxes();
    // Each attached axis is set by its type; an axis keeps its old range when the data give no
    // positive extent.
    for (auto* axis : horizontal) {
        if (auto* x = qobject_cast<QValueAxis*>(axis); x && xMax > 0)
            setRoundRange(x, 0.0, xMax);
        else if (auto* y = qobject_cast<QLogValueAxis*>(axis); y && yMax > 0)
            setDecadeRange(y, yMin, yMax);
    }
}

void TForm3::writeTable(bool smooth)
{
    const TForm1* f1 = windows().form1;
    memoClear(MemoWS);
    // Without a main window the header carries an empty file name.
    const QString header = QString::fromStdString(wsTableHeader(f1 ? f1->EditFileName->text().toStdString() : ""));
    memoSetLine(MemoWS, 0, header);
    const double p = tablePixelSize();
    // The same pixel size goes to the MTF window when that window exists.
    if (auto* f2 = windows().form2)
        f2->pixelSize = p;
    // Both tables start at k 1, leaving out the zero-frequency entry.
    const std::string rows = smooth ? wsSmoothRows(ws.wsSpectrum, ws.specLength, p)
                                    : wsResultRows(ws.wsSpectrum, ws.specLength, p);
    memoSetLine(MemoWS, 0, header + QStringLiteral("\r\n") + QString::fromStdString(rows));
}

void TForm3::ButtonResultClick() { writeTable(false); }

void TForm3::ButtonSmoothClick() { writeTable(true); }

void TForm3::ButtonClrClick()
{
    // Blackens both images but leaves the chart and the tables as they are.
    ImageWS->canvas().fill(Qt::black);
    ImageWS->update();
    ImagePrfl->canvas().fill(Qt::black);
    ImagePrfl->update();
    // With both counts at 0, the next run sets fresh scales and restarts the colour sequence.
    runCount = 0;
    profileCount = 0;
}

void TForm3::PageControl1Change()
{
    // Switching pages redraws nothing: the images keep their bitmaps.
}
