// The NNPS window through its controls: the button on page "-c-", the hand-off of the ROI as the
// area, the numbers against the engine's on the same values, the parameters, the DQE from the
// EdgeMTF window's MTF, the copies, and the refusals that keep the last result.
#include "app/form1.h"
#include "app/startup.h"
#include "common/numeric.h"
#include "noise/nnps_window.h"
#include "noise/phantoms.h"
#include "presampled/edge_mtf_window.h"
#include "support/driver.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include <cmath>

using namespace tarven::test;
using namespace tarven::noise;

class TestNnps : public QObject {
    Q_OBJECT
    TForm1* f = nullptr;
    QTemporaryDir tmp;
    std::unique_ptr<MessageCapture> messages;
    std::vector<double> image; // 256 x 256 white noise, SD 20 around 1000

    void load(const std::vector<double>& px, int n, const QString& name)
    {
        auto a = answerNextInput();
        f->dropFiles({writeRaw(QDir(tmp.path()), name, n, n, 0, [&](int x, int y) {
            return static_cast<std::uint16_t>(std::lround(px[static_cast<std::size_t>(y * n + x)]));
        })});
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
    NnpsWindow* window() const { return qobject_cast<NnpsWindow*>(topLevel(QStringLiteral("NnpsWindow"))); }
    // The engine on the stored (rounded) values of the area, as the command computes it.
    NpsRun engine(PixelRect area, Tiling t, NpsOptions o, std::optional<Conversion> c) const
    {
        std::vector<double> stored;
        for (double v : image) stored.push_back(std::lround(v));
        const ImageView view{stored, 256, 256};
        return runNps(std::span(&view, 1), area, t, o, c);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        image = whiteNoise(256, 256, 1000.0, 20.0, 5);
    }
    void init()
    {
        f = startWindows();
        QVERIFY(f);
        messages = std::make_unique<MessageCapture>();
        TForm1::setRadioIndex(f->RadioGroupMode, 1); // "16bit"
        load(image, 256, QStringLiteral("noise.raw"));
        f->pixelSpacing = 0.2; // as a DICOM file's (0028,0030) would set it
    }
    void cleanup()
    {
        messages.reset();
        tarven::destroyWindows();
    }

    void pageAndButton()
    {
        QCOMPARE(f->ButtonNnps->text(), QStringLiteral("NNPS"));
        QCOMPARE(f->ButtonNnps->parentWidget(), f->TabSheet3);
        QCOMPARE(f->PageControl1->tabText(f->PageControl1->indexOf(f->TabSheet3)), QStringLiteral("-c-"));
        QVERIFY(!window()); // made at its first use
    }

    // The window shows what the engine computes on the area's values: the same tables, the
    // Parseval and pixel figures, the charts and the 2D picture.
    void handOffGivesTheEngineNumbers()
    {
        setRoi(0, 0, 256, 256);
        f->ButtonNnps->click();
        NnpsWindow* w = window();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->EditPixelSpacing->text(), QStringLiteral("0.2"));
        w->EditRoiSize->setText(QStringLiteral("64"));
        w->ButtonCalculate->click();
        QVERIFY2(messages->messages.isEmpty(), qPrintable(messages->messages.join('\n')));
        NpsOptions o;
        o.pixelX = o.pixelY = 0.2;
        const NpsRun expected = engine({0, 0, 256, 256}, {64, 64, 0.5, 0}, o, std::nullopt);
        QVERIFY(w->result());
        QCOMPARE(w->result()->nps.cutX.value, expected.nps.cutX.value);
        QCOMPARE(w->result()->nps.roiCount, 49);
        QVERIFY(!w->result()->nnps);
        w->ButtonCopyX->click();
        QCOMPARE(QApplication::clipboard()->text(),
                 QString::fromStdString(npsTable(expected.nps, nullptr, NpsTable::CutX, '\t', "\r\n")));
        w->ButtonCopyRadial->click();
        QVERIFY(QApplication::clipboard()->text().startsWith(
            QStringLiteral("frequency (c/mm)\tNPS (mm²)\tNPS standard error (mm²)\tsamples\r\n")));
        QCOMPARE(w->SeriesRadial->count(), static_cast<int>(expected.nps.radial.value.size()));
        QCOMPARE(w->ChartCuts->chart()->axes(Qt::Horizontal).first()->titleText(), QStringLiteral("spatial frequency (c/mm)"));
        QVERIFY(w->LabelParseval->text().contains(QString::fromStdString(tarven::formatGeneral(expected.nps.npsIntegral))));
        QVERIFY(w->LabelPixels->text().contains(QStringLiteral("200704 in 49 ROIs")));
        QVERIFY(w->LabelPixels->text().contains(QStringLiteral("4000000 — not reached")));
        QVERIFY(!w->ImageNps2d->pixmap().isNull());
        // White noise of SD 20 on 0.2 mm pixels: W = 400 * 0.04 = 16 mm² (in pixel value²).
        double sum = 0;
        for (double v : w->result()->nps.radial.value) sum += v;
        QVERIFY(std::abs(sum / w->result()->nps.radial.value.size() / 16 - 1) < 0.05);
    }

    void parametersReachTheEngine()
    {
        setRoi(0, 0, 256, 256);
        f->ButtonNnps->click();
        NnpsWindow* w = window();
        w->EditRoiSize->setText(QStringLiteral("128"));
        w->EditOverlap->setText(QStringLiteral("0"));
        w->RadioDetrend1->setChecked(true);
        w->CheckPerRoi->setChecked(true);
        w->RadioConvSqrt->setChecked(true);
        w->EditConvA->setText(QStringLiteral("100"));
        w->EditConvB->setText(QStringLiteral("30"));
        w->ButtonCalculate->click();
        QVERIFY2(messages->messages.isEmpty(), qPrintable(messages->messages.join('\n')));
        NpsOptions o;
        o.pixelX = o.pixelY = 0.2;
        o.detrendOrder = 1;
        o.scope = DetrendScope::PerRoi;
        const NpsRun expected =
            engine({0, 0, 256, 256}, {128, 128, 0.0, 0}, o, Conversion{ConversionKind::SquareRoot, 100, 30});
        QVERIFY(w->result()->nnps);
        QCOMPARE(w->result()->nnps->radial.value, expected.nnps->radial.value);
        w->ButtonCopyY->click();
        QCOMPARE(QApplication::clipboard()->text(),
                 QString::fromStdString(npsTable(expected.nps, &*expected.nnps, NpsTable::CutY, '\t', "\r\n")));
        w->ButtonCopySummary->click();
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("detrending\tpolynomial of order 1 per ROI\r\n")));
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("conversion function\tpixel = a + b sqrt K, a = 100, b = 30")));
    }

    // K_a and the EdgeMTF window's MTF give the DQE along the cut across the edge.
    void dqeFromTheEdgeWindow()
    {
        // An edge image for the EdgeMTF window first (tilted 2 degrees, counting detector).
        const auto edge = poissonEdge(256, 256, 1e5, 0.2, 2.0, 3);
        load(edge, 256, QStringLiteral("edge.raw"));
        f->pixelSpacing = 0.2;
        setRoi(28, 0, 200, 256);
        f->ButtonEdgeMtf->click();
        auto* edgeWindow = qobject_cast<EdgeMtfWindow*>(topLevel(QStringLiteral("EdgeMtfWindow")));
        QVERIFY(edgeWindow && edgeWindow->result());
        load(image, 256, QStringLiteral("noise2.raw"));
        f->pixelSpacing = 0.2;
        setRoi(0, 0, 256, 256);
        f->ButtonNnps->click();
        NnpsWindow* w = window();
        w->EditRoiSize->setText(QStringLiteral("64"));
        w->ButtonMtfFromEdge->click();
        QVERIFY(w->LabelMtf->text().startsWith(QStringLiteral("MTF: EdgeMTF window")));
        QCOMPARE(w->ComboDqeAxis->currentIndex(), 0); // a vertical edge: the u cut
        w->EditKerma->setText(QStringLiteral("2"));
        w->ComboBeam->setCurrentText(QStringLiteral("RQA7"));
        QCOMPARE(w->EditQ->text(), QStringLiteral("32490"));
        w->ButtonCalculate->click();
        QVERIFY2(messages->messages.isEmpty(), qPrintable(messages->messages.join('\n')));
        QVERIFY(w->dqe());
        // Without a conversion the DQE takes the pixels as linear with zero offset: NNPS = NPS / mean².
        const auto& d = *w->dqe();
        const auto& nps = w->result()->nps;
        QVERIFY(std::abs(d.nnps[3] - nps.cutX.value[3] / (nps.mean * nps.mean)) < 1e-15);
        QVERIFY(std::abs(d.dqe[3] - d.mtf[3] * d.mtf[3] / (2 * 32490 * d.nnps[3])) < 1e-12);
        QCOMPARE(w->SeriesDqe->count(), static_cast<int>(d.frequency.size()));
        w->ButtonCopyDqe->click();
        QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(dqeTable(d, '\t', "\r\n")));
        // A user q.
        w->ComboBeam->setCurrentText(QStringLiteral("q ="));
        QCOMPARE(w->ComboBeam->currentText(), QStringLiteral("q ="));
        QVERIFY(!w->EditQ->isReadOnly());
        w->EditQ->setText(QStringLiteral("10000"));
        w->ButtonCalculate->click();
        QCOMPARE(w->dqe()->q, 10000.0);
    }

    void refusalsKeepNothingHalfDone()
    {
        setRoi(0, 0, 256, 256);
        f->ButtonNnps->click();
        NnpsWindow* w = window();
        QVERIFY(w->result());
        const auto before = w->result()->nps.cutX.value;

        // A ROI reaching outside the image leaves the window's result as it was.
        setRoi(100, 100, 256, 256);
        f->ButtonNnps->click();
        QVERIFY(messages->messages.last().contains(QStringLiteral("must lie inside the image")));
        QCOMPARE(w->result()->nps.cutX.value, before);

        struct Case {
            const char* size;
            bool zeroMean;
            const char* kerma;
            const char* message;
        };
        for (const Case c : {Case{"255", false, "", "not supported"}, Case{"512", false, "", "smaller than one ROI"},
                             Case{"64", true, "", "positive mean"}}) {
            w->EditRoiSize->setText(QString::fromLatin1(c.size));
            w->RadioConvLinear->setChecked(c.zeroMean);
            w->EditConvA->setText(c.zeroMean ? QStringLiteral("5000") : QStringLiteral("0"));
            w->ButtonCalculate->click();
            QVERIFY2(messages->messages.last().contains(QString::fromLatin1(c.message)), qPrintable(messages->messages.last()));
            QVERIFY(!w->result());
        }
        w->ButtonCopyX->click();
        QVERIFY(messages->messages.last().contains(QStringLiteral("no result to copy")));
        w->ButtonMtfFromEdge->click();
        QVERIFY(messages->messages.last().contains(QStringLiteral("no presampled MTF yet")));
    }
};

QTEST_MAIN(TestNnps)
#include "tst_nnps.moc"
