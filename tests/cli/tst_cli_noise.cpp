// tarven-cli nps and dqe end to end: the known answers of the bundled samples (white noise, the
// ideal counting detector's DQE = sinc²), the JSON keys scripts rely on, the two ways to a DQE
// agreeing, and the refusals that leave nothing behind.
#include "fixtures.h"
#include "app/form1.h"
#include "app/startup.h"
#include "noise/nnps_window.h"
#include "support/driver.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <random>

using namespace tarven::cli::test;

namespace {

// Builds "--roi X Y W H" in image pixels.
QStringList roi(int x, int y, int w, int h)
{
    return {QStringLiteral("--roi"), QString::number(x), QString::number(y), QString::number(w), QString::number(h)};
}

// Parses standard output as a JSON object. Output that is not a JSON object yields an empty
// object, so the key checks that follow fail.
QJsonObject jsonOf(const CliResult& r)
{
    return QJsonDocument::fromJson(r.out).object();
}

// Reads the JSON array under key as doubles. A missing key gives an empty vector.
std::vector<double> numbers(const QJsonObject& o, const char* key)
{
    std::vector<double> v;
    for (const auto& x : o.value(QLatin1String(key)).toArray()) v.push_back(x.toDouble());
    return v;
}

// The table of a command's TSV output, without its "# " parameter lines.
QString tableOf(const QByteArray& out)
{
    // Splits and rejoins on "\r\n", so it suits --crlf output and yields the CRLF text the window
    // copies. Any line beginning with '#' is dropped.
    QString t;
    for (const QString& line : QString::fromUtf8(out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('#'))) t += line + QStringLiteral("\r\n");
    return t;
}

double sinc(double x)
{
    // Normalised sinc, with 1 at x = 0.
    return x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
}

} // namespace

class TestCliNoise : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString path(const QString& name) const { return QDir(tmp.path()).filePath(name); }
    // Writes a synthetic DicomImage into the temporary directory and returns its path.
    QString dicom(const QString& name, const DicomImage& im) const { return writeFile(QDir(tmp.path()), name, dicomBytes(im)); }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        QProcess gen;
        gen.start(QStringLiteral(TARVEN_SAMPLES), {tmp.path()});
        QVERIFY(gen.waitForFinished(120000));
        QCOMPARE(gen.exitCode(), 0);
    }

    void help()
    {
        // The top-level --help lists the nps and dqe synopses. "dqe --help" prints only that
        // command's usage. Both exit 0.
        const CliResult all = runCli({QStringLiteral("--help")});
        QCOMPARE(all.code, 0);
        QVERIFY(all.outText().contains(QStringLiteral("  nps FILE [FILE...] --roi X Y W H")));
        QVERIFY(all.outText().contains(QStringLiteral("  dqe --mtf MTF.tsv --nnps NNPS.tsv --kerma UGY")));
        const CliResult one = runCli({QStringLiteral("dqe"), QStringLiteral("--help")});
        QCOMPARE(one.code, 0);
        QVERIFY(one.outText().startsWith(QStringLiteral("usage: tarven-cli dqe --mtf")));
    }

    // White noise of SD 10 HU on 0.5 mm pixels: W = 100 * 0.25 = 25 HU² mm² at every frequency.
    void whiteNoiseSample()
    {
        // 128-pixel ROIs over the whole 512 × 512 sample.
        const CliResult r = runCli(QStringList{"nps", path("noise_512x512.dcm"), "--size", "128", "--format", "json"} +
                                   roi(0, 0, 512, 512));
        QCOMPARE(r.code, 0);
        const QJsonObject o = jsonOf(r);
        for (const char* key : {"frequency", "nps_x", "nps_y", "radial_frequency", "nps_radial", "variance",
                                "nps_integral", "mean", "rois", "pixels"})
            QVERIFY2(o.contains(QLatin1String(key)), key);
        QVERIFY(!o.contains(QStringLiteral("nnps_x")));
        // The 64-pixel step is half a ROI, so neighbouring ROIs overlap by half.
        QCOMPARE(o.value("rois").toInt(), 49); // (512 - 128) / 64 + 1 = 7 on each side
        // 49 × 128 × 128 = 802816 pixels enter the estimate.
        QCOMPARE(o.value("pixels").toInteger(), 49 * 128 * 128);
        // The NPS integrated over frequency must return the variance to 1e-9.
        QVERIFY(std::abs(o.value("nps_integral").toDouble() / o.value("variance").toDouble() - 1) < 1e-9);
        double sum = 0;
        const auto radial = numbers(o, "nps_radial");
        for (double v : radial) sum += v;
        // The radial NPS is averaged over all bins, and the mean must lie within 1 HU² mm² of 25.
        QVERIFY2(std::abs(sum / radial.size() - 25) < 1.0, qPrintable(QString::number(sum / radial.size())));
        const auto f = numbers(o, "frequency");
        QCOMPARE(f.back(), 1.0); // Nyquist of 0.5 mm pixels
        QCOMPARE(f[1] - f[0], 0.02); // bins of 0.01 / 0.5 mm (the empty bin at 0 left out)
    }

    // The bundled ideal counting detector: DQE = sinc²(f Δ), 0.405 at Nyquist; the one-shot and
    // the two-step way (nps, then dqe from the tables) give the same numbers.
    void countingDetectorDqe()
    {
        QStringList flats;
        for (int k = 1; k <= 4; ++k) flats << path(QStringLiteral("poisson_flat_%1.dcm").arg(k));
        // The edge file and its own ROI for the MTF part of the one-shot DQE.
        const QStringList edge = {"--edge", path("poisson_edge_1024.dcm"), "--edge-roi", "262", "12", "500", "1000"};
        // One run measures the MTF from the edge and the NNPS from the four flats over 1250 × 1250
        // pixels, then combines them at 2.5 µGy with the RQA5 beam.
        const CliResult one = runCli(QStringList{"dqe"} + edge + QStringList{"--flat"} + flats + roi(0, 0, 1250, 1250) +
                                     QStringList{"--kerma", "2.5", "--beam", "RQA5", "--format", "json"});
        // On failure, the command's standard error is shown.
        QVERIFY2(one.code == 0, one.err.constData());
        const QJsonObject o = jsonOf(one);
        for (const char* key : {"frequency", "mtf", "nnps", "dqe", "kerma", "q"}) QVERIFY2(o.contains(QLatin1String(key)), key);
        // The q that --beam RQA5 gives. The two-step run passes the same value with --q.
        QCOMPARE(o.value("q").toDouble(), 29653.0);
        QCOMPARE(o.value("kerma").toDouble(), 2.5);
        const auto f = numbers(o, "frequency"), dqe = numbers(o, "dqe"), nnps = numbers(o, "nnps");
        // The last frequency is 5 c/mm, the Nyquist of 0.1 mm pixels.
        QCOMPARE(f.back(), 5.0);
        // sinc²(0.5) = (2/π)² = 0.405 at Nyquist, within 5%.
        QVERIFY2(std::abs(dqe.back() / 0.405 - 1) < 0.05, qPrintable(QString::number(dqe.back())));
        for (std::size_t k = 0; k < f.size(); ++k)
            if (std::abs(f[k] - 0.5) < 1e-9) QVERIFY2(std::abs(dqe[k] / std::pow(sinc(0.05), 2) - 1) < 0.03, qPrintable(QString::number(dqe[k])));

        // Two steps: the NNPS table of nps, an MTF table, then dqe from the files.
        const CliResult n = runCli(QStringList{"nps"} + flats + roi(0, 0, 1250, 1250) + QStringList{"--normalise"});
        QCOMPARE(n.code, 0);
        const QString nnpsFile = path("nnps.tsv"), mtfFile = path("mtf.tsv");
        QFile nf(nnpsFile);
        QVERIFY(nf.open(QIODevice::WriteOnly));
        nf.write(n.out);
        nf.close();
        QFile mf(mtfFile);
        QVERIFY(mf.open(QIODevice::WriteOnly));
        mf.write("frequency (c/mm)\tMTF\n");
        // An MTF table from 0 to 6 c/mm in 0.01 steps, with value |sinc(f × 0.1 mm)|, the pixel
        // aperture alone. It runs past the 5 c/mm Nyquist and uses 15 significant digits.
        for (int i = 0; i <= 600; ++i) mf.write(QByteArray::number(i * 0.01) + "\t" + QByteArray::number(std::abs(sinc(i * 0.001)), 'g', 15) + "\n");
        mf.close();
        // --q stands in for --beam here, so both runs use the same q.
        const CliResult two = runCli({"dqe", "--mtf", mtfFile, "--nnps", nnpsFile, "--kerma", "2.5", "--q", "29653", "--format", "json"});
        QVERIFY2(two.code == 0, two.err.constData());
        const QJsonObject t = jsonOf(two);
        const auto nnps2 = numbers(t, "nnps"), dqe2 = numbers(t, "dqe"), mtf2 = numbers(t, "mtf");
        QCOMPARE(nnps2.size(), nnps.size());
        for (std::size_t k = 0; k < nnps.size(); ++k) {
            // The NNPS read back from the nps table matches the one-shot NNPS to a relative 1e-12.
            QVERIFY(std::abs(nnps2[k] / nnps[k] - 1) < 1e-12);
            // The DQE is MTF² / (K q NNPS) bin by bin, using the MTF the command interpolated from
            // the file.
            QVERIFY(std::abs(dqe2[k] - mtf2[k] * mtf2[k] / (2.5 * 29653 * nnps2[k])) < 1e-12);
        }
        // This run's MTF is the ideal sinc, not a measurement, so only the Nyquist value is
        // compared, to the same 5%.
        QVERIFY2(std::abs(dqe2.back() / 0.405 - 1) < 0.05, qPrintable(QString::number(dqe2.back())));
    }

    // The window on the same file and parameters gives the command's tables, NNPS and DQE alike.
    void windowMatchesCommand()
    {
        TForm1* f = tarven::test::startWindows();
        QVERIFY(f);
        tarven::test::MessageCapture messages;
        const QString noise = path("noise_512x512.dcm");
        {
            auto a = tarven::test::answerNextInput();
            f->dropFiles({noise});
        }
        // Centre (256, 256) and size 512 cover the whole image, the same area as roi(0, 0, 512,
        // 512).
        f->EditroiPosX->setText(QStringLiteral("256"));
        f->EditroiPosY->setText(QStringLiteral("256"));
        f->EditroiSizeX->setText(QStringLiteral("512"));
        f->EditroiSizeY->setText(QStringLiteral("512"));
        f->ButtonNnps->click();
        auto* w = qobject_cast<NnpsWindow*>(tarven::test::topLevel(QStringLiteral("NnpsWindow")));
        QVERIFY(w);
        // The window takes the 0.5 mm pixel spacing from the file.
        QCOMPARE(w->EditPixelSpacing->text(), QStringLiteral("0.5"));
        w->EditRoiSize->setText(QStringLiteral("128"));
        // A linear conversion with offset -1000, spelled "--linear -1000 1" on the command line.
        w->RadioConvLinear->setChecked(true);
        w->EditConvA->setText(QStringLiteral("-1000"));
        w->ButtonCalculate->click();
        QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.messages.join('\n')));
        const QStringList common = QStringList{"nps", noise, "--size", "128", "--linear", "-1000", "1", "--crlf"} + roi(0, 0, 512, 512);
        for (const auto& [button, table] : {std::pair{w->ButtonCopyX, "x"}, std::pair{w->ButtonCopyY, "y"},
                                            std::pair{w->ButtonCopyRadial, "radial"}}) {
            const CliResult r = runCli(common + QStringList{"--table", table});
            QCOMPARE(r.code, 0);
            button->click();
            // tableOf drops the command's '#' parameter lines, which the copied table lacks.
            QCOMPARE(QApplication::clipboard()->text(), tableOf(r.out));
        }
        // The DQE from an MTF file, by the window and by the command on the command's NNPS table.
        const QString mtfFile = path("mtf_window.tsv"), nnpsFile = path("nnps_window.tsv");
        QFile mf(mtfFile);
        QVERIFY(mf.open(QIODevice::WriteOnly));
        mf.write("frequency (c/mm)\tMTF\n");
        // MTF = exp(-f) from 0 to 1.2 c/mm, past the 1 c/mm Nyquist of 0.5 mm pixels.
        for (int i = 0; i <= 120; ++i) mf.write(QByteArray::number(i * 0.01) + "\t" + QByteArray::number(std::exp(-i * 0.01), 'g', 15) + "\n");
        mf.close();
        QFile nf(nnpsFile);
        QVERIFY(nf.open(QIODevice::WriteOnly));
        // The command's default output for the same parameters, '#' lines included, becomes the
        // NNPS file for dqe.
        nf.write(runCli(common).out);
        nf.close();
        {
            // The file dialog opened by the MTF button is answered with mtfFile.
            auto a = tarven::test::answerNextFileDialog(mtfFile);
            w->ButtonMtfFile->click();
            QVERIFY(a->seen);
        }
        w->EditKerma->setText(QStringLiteral("2.5"));
        // RQA9 on both sides, so both take the same q.
        w->ComboBeam->setCurrentText(QStringLiteral("RQA9"));
        w->ButtonCalculate->click();
        QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.messages.join('\n')));
        const CliResult d = runCli({"dqe", "--mtf", mtfFile, "--nnps", nnpsFile, "--kerma", "2.5", "--beam", "RQA9", "--crlf"});
        QCOMPARE(d.code, 0);
        w->ButtonCopyDqe->click();
        // The command read the NNPS back from 15-digit text: the same numbers to that precision.
        const QStringList a = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        const QStringList b = tableOf(d.out).split(QStringLiteral("\r\n"));
        QCOMPARE(a.size(), b.size());
        // The heading rows must be identical; the data rows are compared number by number below.
        QCOMPARE(a[0], b[0]);
        for (int i = 1; i < a.size(); ++i) {
            const QStringList x = a[i].split(QLatin1Char('\t')), y = b[i].split(QLatin1Char('\t'));
            QCOMPARE(x.size(), y.size());
            for (int c = 0; c < x.size(); ++c)
                QVERIFY2(std::abs(x[c].toDouble() - y[c].toDouble()) <= 1e-12 * std::abs(y[c].toDouble()), qPrintable(a[i] + " / " + b[i]));
        }
        tarven::destroyWindows();
    }

    // A conversion function fitted to flat images at known kermas (pixel = 100 + 40 K, one point off
    // by +6), reported with its residuals and used to linearise.
    void conversionFit()
    {
        QStringList calibration;
        // Flat images at 1, 2, 4 and 8 µGy with pixel value 100 + 40K. The 4 µGy image is raised
        // by 6, to 266, so one residual is not zero.
        for (const auto& [k, offset] : {std::pair{1, 0}, std::pair{2, 0}, std::pair{4, 6}, std::pair{8, 0}}) {
            DicomImage im;
            im.columns = im.rows = 64;
            const int v = 100 + 40 * k + offset;
            // Every pixel of a calibration image has the same value.
            im.pixel = [v](int, int) { return v; };
            calibration << dicom(QStringLiteral("cal%1.dcm").arg(k), im) << QString::number(k);
        }
        DicomImage flat;
        flat.columns = flat.rows = 64;
        // A fixed seed makes the flat reproducible: normal noise of SD 5 around 260, rounded to
        // integers.
        std::mt19937 rng(4);
        std::normal_distribution<double> nd(0, 5);
        std::vector<int> px(64 * 64);
        for (int& v : px) v = static_cast<int>(std::lround(260 + nd(rng)));
        flat.pixel = [&px](int x, int y) { return px[static_cast<std::size_t>(y * 64 + x)]; };
        const QString flatFile = dicom(QStringLiteral("flat.dcm"), flat);
        // 32-pixel ROIs, with the conversion fitted as linear from the four calibration images and
        // their kermas.
        const CliResult r = runCli(QStringList{"nps", flatFile, "--size", "32", "--fit", "linear", "--calibration"} + calibration +
                                   roi(0, 0, 64, 64) + QStringList{"--format", "json"});
        QVERIFY2(r.code == 0, r.err.constData());
        const QJsonObject o = jsonOf(r);
        const QJsonObject fit = o.value("conversion_fit").toObject();
        // Least squares through (1, 140), (2, 180), (4, 266), (8, 420).
        const double kx[] = {1, 2, 4, 8}, py[] = {140, 180, 266, 420};
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (int i = 0; i < 4; ++i) sx += kx[i], sy += py[i], sxx += kx[i] * kx[i], sxy += kx[i] * py[i];
        // Here sx = 15, sy = 1006, sxx = 85 and sxy = 4924. So b = 4606/115 = 40.052 and a = (1006
        // − 600.78)/4 = 101.30.
        const double b = (4 * sxy - sx * sy) / (4 * sxx - sx * sx), a = (sy - b * sx) / 4;
        QVERIFY(std::abs(fit.value("b").toDouble() - b) < 1e-9);
        QVERIFY(std::abs(fit.value("a").toDouble() - a) < 1e-9);
        const auto res = numbers(fit, "residual");
        QCOMPARE(res.size(), std::size_t(4));
        // Residuals are measured minus fitted. At K = 4 this is 266 − 101.30 − 160.21 = 4.49.
        QVERIFY(std::abs(res[2] - (266 - a - 4 * b)) < 1e-9);
        // A fitted conversion makes the output include the normalised NPS.
        QVERIFY(o.contains(QStringLiteral("nnps_x")));
        // The NNPS is that of the linearised flat: NPS / (b mean K)², mean K = (mean pixel - a) / b.
        const double meanK = o.value("mean").toDouble();
        // A mean pixel near 260 gives a mean K of about (260 − 101.3)/40.05 = 3.96 µGy.
        QVERIFY(std::abs(numbers(o, "nnps_x")[2] - numbers(o, "nps_x")[2] / (meanK * meanK)) < 1e-15);
        const CliResult text = runCli(QStringList{"nps", flatFile, "--size", "32", "--fit", "linear", "--calibration"} + calibration + roi(0, 0, 64, 64));
        // The text output reports each calibration point in a '#' line.
        QVERIFY(text.outText().contains(QStringLiteral("# calibration K = 4 uGy: mean pixel 266, fitted ")));

        // The window fits the same function from the same flats, and gives the same NNPS.
        TForm1* f = tarven::test::startWindows();
        QVERIFY(f);
        tarven::test::MessageCapture messages;
        {
            auto a = tarven::test::answerNextInput();
            f->dropFiles({flatFile});
        }
        f->EditroiPosX->setText(QStringLiteral("256"));
        f->EditroiPosY->setText(QStringLiteral("256"));
        f->EditroiSizeX->setText(QStringLiteral("64"));
        f->EditroiSizeY->setText(QStringLiteral("64"));
        f->ButtonNnps->click();
        auto* w = qobject_cast<NnpsWindow*>(tarven::test::topLevel(QStringLiteral("NnpsWindow")));
        QVERIFY(w);
        // The default 256-pixel ROIs do not fit the 64 x 64 area: the hand-off proposes 64.
        QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.messages.join('\n')));
        QCOMPARE(w->EditRoiSize->text(), QStringLiteral("64"));
        // calibration alternates file and kerma. Each pair answers one file dialog and one input
        // request raised by the Add button.
        for (int i = 0; i < calibration.size(); i += 2) {
            auto file = tarven::test::answerNextFileDialog(calibration[i]);
            auto kerma = tarven::test::answerNextInput(calibration[i + 1]);
            w->ButtonAddFlat->click();
            QVERIFY(file->seen && kerma->seen);
        }
        QCOMPARE(w->LabelFlats->text(), QStringLiteral("4 flat image(s) for the fit"));
        w->EditRoiSize->setText(QStringLiteral("32"));
        w->RadioConvFit->setChecked(true);
        w->ButtonCalculate->click();
        QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.messages.join('\n')));
        // The window must have a fit after Calculate.
        QVERIFY(w->conversionFit());
        // The window's fit residuals equal the command's.
        QCOMPARE(w->conversionFit()->residual, res);
        // The window's NNPS cut along x equals the command's exactly.
        QCOMPARE(w->result()->nnps->cutX.value, numbers(o, "nnps_x"));
        // The fitted gain is shown with 15 significant digits.
        QCOMPARE(w->EditConvB->text(), QString::number(b, 'g', 15));
        // With no flats left, a fit is refused with a message asking for at least two kermas.
        w->ButtonClearFlats->click();
        w->ButtonCalculate->click();
        QVERIFY(messages.messages.last().contains(QStringLiteral("two air kermas at least")));
        tarven::destroyWindows();
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Placeholders that refusals() replaces with paths to files it writes or that the
        // generator made.
        const QString noise = QStringLiteral("@noise"), zero = QStringLiteral("@zero");
        // 200 columns are smaller than the default ROI size.
        QTest::newRow("area smaller than a ROI") << (QStringList{"nps", noise} + roi(0, 0, 200, 512)) << 1 << "smaller than one ROI";
        // An odd ROI size of 255 is refused.
        QTest::newRow("odd ROI size") << (QStringList{"nps", noise, "--size", "255"} + roi(0, 0, 512, 512)) << 1 << "not supported";
        QTest::newRow("area outside") << (QStringList{"nps", noise} + roi(300, 0, 512, 512)) << 1 << "outside the image";
        // The zero file is written from a DicomImage with only its size set. Normalising it must
        // be refused for want of a positive mean.
        QTest::newRow("zero mean") << (QStringList{"nps", zero, "--size", "32", "--normalise"} + roi(0, 0, 64, 64)) << 1 << "positive mean";
        QTest::newRow("not invertible") << (QStringList{"nps", noise, "--sqrt", "1000", "1"} + roi(0, 0, 512, 512)) << 1 << "not invertible";
        QTest::newRow("zero gain") << (QStringList{"nps", noise, "--linear", "0", "0"} + roi(0, 0, 512, 512)) << 1 << "not invertible";
        QTest::newRow("kerma 0") << QStringList{"dqe", "--mtf", "@mtf", "--nnps", "@nnps", "--kerma", "0", "--beam", "RQA5"} << 1 << "air kerma";
        // The short MTF reaches only 0.5 c/mm, while the NNPS file goes to 1 c/mm.
        QTest::newRow("short MTF") << QStringList{"dqe", "--mtf", "@short", "--nnps", "@nnps", "--kerma", "1", "--beam", "RQA5"} << 1 << "c/mm";
        // An unknown beam is a command-line error, exit 2, and the message names the known beams.
        QTest::newRow("unknown beam") << QStringList{"dqe", "--mtf", "@mtf", "--nnps", "@nnps", "--kerma", "1", "--beam", "RQA6"} << 2 << "RQA5";
        QTest::newRow("beam and q") << QStringList{"dqe", "--mtf", "@mtf", "--nnps", "@nnps", "--kerma", "1", "--beam", "RQA5", "--q", "3"} << 2 << "either";
        QTest::newRow("no kerma") << QStringList{"dqe", "--mtf", "@mtf", "--nnps", "@nnps", "--beam", "RQA5"} << 2 << "--kerma";
        QTest::newRow("bad format") << (QStringList{"nps", noise, "--format", "xml"} + roi(0, 0, 512, 512)) << 2 << "--format";
        QTest::newRow("bad detrend") << (QStringList{"nps", noise, "--detrend", "3"} + roi(0, 0, 512, 512)) << 2 << "--detrend";
        QTest::newRow("fit without calibration") << (QStringList{"nps", noise, "--fit", "linear"} + roi(0, 0, 512, 512)) << 2 << "--calibration";
        QTest::newRow("one calibration point") << (QStringList{"nps", noise, "--fit", "log", "--calibration", noise, "1"} + roi(0, 0, 512, 512)) << 2 << "two at least";
        // Two images at the same kerma parse as a valid command line, but no fit can be made, so
        // exit 1.
        QTest::newRow("calibration at one kerma") << (QStringList{"nps", noise, "--fit", "linear", "--calibration", noise, "1", noise, "1"} + roi(0, 0, 512, 512)) << 1 << "two different";
        QTest::newRow("two conversions") << (QStringList{"nps", noise, "--log", "1", "2", "--sqrt", "1", "2"} + roi(0, 0, 512, 512)) << 2 << "one conversion";
    }

    // A refusal prints nothing on standard output and writes no plot.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The test files are rewritten for every row, so each row starts from the same contents.
        DicomImage zeros;
        zeros.columns = zeros.rows = 64;
        const QString zeroFile = dicom(QStringLiteral("zero.dcm"), zeros);
        const QString mtf = path("m.tsv"), shortMtf = path("short.tsv"), nnps = path("n.tsv");
        QFile a(mtf), b(shortMtf), c(nnps);
        QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly) && c.open(QIODevice::WriteOnly));
        a.write("0\t1\n1\t0.6\n2\t0.3\n");
        b.write("0\t1\n0.5\t0.8\n");
        c.write("frequency (c/mm)\tNNPS (mm²)\n0.1\t1e-5\n1\t1e-5\n");
        a.close();
        b.close();
        c.close();
        for (QString& s : args) {
            if (s == "@noise") s = path("noise_512x512.dcm");
            if (s == "@zero") s = zeroFile;
            if (s == "@mtf") s = mtf;
            if (s == "@short") s = shortMtf;
            if (s == "@nnps") s = nnps;
        }
        const QString plot = path("refused.png");
        // Removing the plot first makes the final existence check about this run alone.
        QFile::remove(plot);
        const CliResult r = runCli(args + QStringList{"--plot", plot});
        QCOMPARE(r.code, code);
        QVERIFY2(r.errText().contains(message), qPrintable(r.errText()));
        QVERIFY(r.out.isEmpty());
        // A refused command leaves no plot file behind.
        QVERIFY(!QFile::exists(plot));
    }
};

QTEST_MAIN(TestCliNoise)
#include "tst_cli_noise.moc"
