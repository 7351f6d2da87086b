// The EdgeMTF window through its controls: page "-c-" of the main window,
// the hand-off of the ROI, the numbers against the engine's on the same
// values, the parameters, the copies, the edge drawn on the display, and
// the refusals.
#include "app/form1.h"
#include "app/startup.h"
#include "platform/imagecontrol.h"
#include "presampled/edge_mtf_window.h"
#include "presampled/phantom.h"
#include "support/driver.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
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
#include <QtTest>

#include <cmath>

using namespace tarven::test;
using namespace tarven::presampled;

namespace {

// A 256 x 256 edge at 3 degrees along the columns, sigma 0.5 pixel.
EdgePhantom edgeSpec()
{
    EdgePhantom s;
    s.width = s.height = 256;
    s.angleDeg = 3;
    return s;
}

} // namespace

class TestEdgeMtf : public QObject {
    Q_OBJECT
    TForm1* f = nullptr;
    QTemporaryDir tmp;
    std::unique_ptr<MessageCapture> messages;
    std::vector<double> image;

    void load(const std::vector<double>& px, int n)
    {
        auto a = answerNextInput();
        f->dropFiles({writeRaw(QDir(tmp.path()), QStringLiteral("edge.raw"), n, n, 0,
                               [&](int x, int y) { return static_cast<std::uint16_t>(px[static_cast<std::size_t>(y * n + x)]); })});
        QVERIFY(a->seen);
    }
    // ROI boxes for the image rectangle (x0, y0, w, h) of a 256 x 256 image at zoom 1.
    void setRoi(int x0, int y0, int w, int h)
    {
        f->EditroiPosX->setText(QString::number(x0 + w / 2 + 128));
        f->EditroiPosY->setText(QString::number(y0 + h / 2 + 128));
        f->EditroiSizeX->setText(QString::number(w));
        f->EditroiSizeY->setText(QString::number(h));
    }
    EdgeMtfWindow* window() const { return qobject_cast<EdgeMtfWindow*>(topLevel(QStringLiteral("EdgeMtfWindow"))); }
    // The engine on the ROI's values, as the command computes them.
    EdgeMtfResult engine(int x0, int y0, int w, int h, const EdgeMtfOptions& o = {}) const
    {
        std::vector<double> roi;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                roi.push_back(image[static_cast<std::size_t>(y * 256 + x)]);
        return computeEdgeMtf(roi, w, h, 0.1, o);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        image = renderPhantom(edgeSpec());
    }
    void init()
    {
        f = startWindows();
        QVERIFY(f);
        messages = std::make_unique<MessageCapture>();
        TForm1::setRadioIndex(f->RadioGroupMode, 1); // "16bit"
        load(image, 256);
        f->pixelSpacing = 0.1; // as a DICOM file's (0028,0030) would set it
    }
    void cleanup()
    {
        messages.reset();
        tarven::destroyWindows();
    }

    void pageAndButton()
    {
        QCOMPARE(f->PageControl1->count(), 3);
        QCOMPARE(f->PageControl1->tabText(2), QStringLiteral("-c-"));
        QCOMPARE(f->ButtonEdgeMtf->text(), QStringLiteral("EdgeMTF"));
        QCOMPARE(f->ButtonEdgeMtf->parentWidget(), f->TabSheet3);
        QVERIFY(!window()); // made at its first use
    }

    // The window shows what the engine computes on the ROI's values: the
    // same table text, the charts' points, the results and no warnings.
    void handOffGivesTheEngineNumbers()
    {
        setRoi(28, 0, 200, 256);
        f->ButtonEdgeMtf->click();
        EdgeMtfWindow* w = window();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY2(messages->messages.isEmpty(), qPrintable(messages->messages.join('\n')));
        QCOMPARE(w->EditPixelSpacing->text(), QStringLiteral("0.1"));
        QVERIFY(w->LabelRoi->text().contains(QStringLiteral("200 x 256")));
        const EdgeMtfResult expected = engine(28, 0, 200, 256);
        QVERIFY(w->result());
        QCOMPARE(w->result()->mtf, expected.mtf);
        QVERIFY(std::abs(w->result()->angleDeg - 3) < 0.02);
        QCOMPARE(w->SeriesMtf->count(), static_cast<int>(expected.frequency.size()));
        QCOMPARE(w->SeriesEsf->count(), static_cast<int>(expected.esf.size()));
        QCOMPARE(w->MemoWarnings->toPlainText(), QString());
        QCOMPARE(w->ChartMtf->chart()->axes(Qt::Horizontal).first()->titleText(), QStringLiteral("spatial frequency (c/mm)"));
        w->ButtonCopyMtf->click();
        QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(edgeMtfTable(expected, EdgeTable::Mtf)));
        QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("c/mm\tMTF\r\n")));
        const auto rows = w->TableResults->findItems(QStringLiteral("lines per group N"), Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(w->TableResults->item(rows[0]->row(), 1)->text(), QStringLiteral("19"));

        // The fitted edge is drawn in green over the display, through the
        // edge's column in the ROI's middle row (display = image + 128).
        const double t = std::tan(3 * M_PI / 180);
        const int x = static_cast<int>(std::lround(127.5 + 0.3 + (128 - 127.5) * t)) + 128;
        bool green = false;
        for (int dx = -1; dx <= 1; ++dx)
            green = green || f->Image1->canvas().pixelColor(x + dx, 256) == QColor(0, 255, 0);
        QVERIFY(green);
    }

    void parametersReachTheEngine()
    {
        setRoi(28, 0, 200, 256);
        f->ButtonEdgeMtf->click();
        EdgeMtfWindow* w = window();
        w->MethodBinning->setChecked(true);
        w->SpinOversample->setValue(8);
        w->CheckKernelCorrection->setChecked(false);
        w->CheckSmooth->setChecked(true);
        w->DirectionX->setChecked(true);
        w->ButtonCalculate->click();
        EdgeMtfOptions o;
        o.method = Reprojection::Binning;
        o.oversample = 8;
        o.kernelCorrection = false;
        o.smooth = true;
        o.direction = EdgeDirection::Vertical;
        QCOMPARE(w->result()->mtf, engine(28, 0, 200, 256, o).mtf);
        w->ButtonCopySummary->click();
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("method\tbinning, 8 bins per pixel\t\r\n")));

        // Forcing the wrong direction finds no edge along it.
        w->DirectionY->setChecked(true);
        w->ButtonCalculate->click();
        QVERIFY(!w->result());
        QVERIFY(messages->messages.last().contains(QStringLiteral("no edge found")));
    }

    void refusals()
    {
        setRoi(28, 0, 200, 256);
        f->ButtonEdgeMtf->click();
        EdgeMtfWindow* w = window();
        const std::vector<double> before = w->result()->mtf;

        // A ROI outside the image leaves the window as it was.
        setRoi(400, 400, 50, 50);
        f->ButtonEdgeMtf->click();
        QVERIFY(messages->messages.last().contains(QStringLiteral("lies outside the image")));
        QCOMPARE(w->result()->mtf, before);

        // No edge in a flat part of the image.
        setRoi(0, 0, 40, 256);
        f->ButtonEdgeMtf->click();
        QVERIFY(messages->messages.last().contains(QStringLiteral("no edge found in the ROI")));
        QVERIFY(!w->result());
        w->ButtonCopyMtf->click();
        QVERIFY(messages->messages.last().contains(QStringLiteral("no result to copy")));

        // A pixel spacing that is not a number, or 0 (a raw image has none).
        setRoi(28, 0, 200, 256);
        f->ButtonEdgeMtf->click();
        w->EditPixelSpacing->setText(QStringLiteral("abc"));
        w->ButtonCalculate->click();
        QCOMPARE(messages->messages.last(), QStringLiteral("'abc' は浮動小数点数ではありません"));
        w->EditPixelSpacing->setText(QStringLiteral("0"));
        w->ButtonCalculate->click();
        QVERIFY(messages->messages.last().contains(QStringLiteral("the pixel spacing must be a positive number")));
    }
};

QTEST_MAIN(TestEdgeMtf)
#include "tst_edge_mtf.moc"
