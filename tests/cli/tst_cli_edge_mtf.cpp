// tarven-cli edge-mtf end to end: the bundled tilted-edge and tilted-slit
// samples against their known MTF, the output formats scripts rely on, and
// the refusals of bad input.
#include "fixtures.h"

#include "app/form1.h"
#include "app/startup.h"
#include "presampled/edge_mtf_window.h"
#include "support/driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace tarven::cli::test;

namespace {

// Builds the "--roi X Y W H" arguments for a command line. The numbers are image pixels: roi(28,
// 0, 200, 512) is the ROI the window test below sets through its display coordinates.
QStringList roi(int x, int y, int w, int h)
{
    return {QStringLiteral("--roi"), QString::number(x), QString::number(y), QString::number(w), QString::number(h)};
}

// Normalised sinc, sin(πx)/(πx). The removable point x = 0 returns 1, so the model MTF is exactly
// 1 at zero frequency.
double sinc(double x) { return x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); }

// The samples' MTF along the edge normal, f in cycles per pixel: Gaussian of
// sigma 0.5 pixel through the square pixel projected on the normal.
double sampleMtf(double f, double angleDeg, double slitWidth = 0)
{
    // Converts the edge angle to radians for the projection of the square pixel onto the edge
    // normal.
    const double a = angleDeg * M_PI / 180;
    // Gaussian term exp(-2π²σ²f²) with σ² = 0.25, times the pixel aperture seen along the normal.
    // Example: f = 0.25 cycles/pixel at 0° gives exp(-0.308) = 0.735 times sinc(0.25) = 0.900, so
    // 0.661.
    double m = std::exp(-2 * M_PI * M_PI * 0.25 * f * f) * std::abs(sinc(f * std::cos(a)) * sinc(f * std::sin(a)));
    // A slit of width slitWidth pixels adds its own sinc. The absolute value keeps the model
    // positive past the sinc's zeros, as the measured MTF is.
    if (slitWidth > 0)
        m *= std::abs(sinc(slitWidth * f));
    return m;
}

// Linear interpolation of m at frequency `at` within the first segment whose upper end reaches
// `at`. It assumes f is ascending.
double interpolate(const QJsonArray& f, const QJsonArray& m, double at)
{
    for (int k = 1; k < f.size(); ++k)
        if (f[k].toDouble() >= at) {
            const double t = (at - f[k - 1].toDouble()) / (f[k].toDouble() - f[k - 1].toDouble());
            return m[k - 1].toDouble() + t * (m[k].toDouble() - m[k - 1].toDouble());
        }
    // Returns NaN when `at` is beyond the last frequency or there are fewer than two points. Every
    // `<` test on NaN is false, so such a case fails the check instead of passing it.
    return NAN;
}

} // namespace

class TestCliEdgeMtf : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // Files in the temporary directory, which initTestCase fills with the generated samples.
    QString path(const QString& name) const { return QDir(tmp.path()).filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        QProcess gen;
        // Runs the sample generator with the temporary directory as its only argument. If it fails
        // or takes longer than 120 s, QtTest skips every later test in this class.
        gen.start(QStringLiteral(TARVEN_SAMPLES), {tmp.path()});
        QVERIFY(gen.waitForFinished(120000));
        QCOMPARE(gen.exitCode(), 0);
    }

    // Every bundled edge: the angle, N, MTF50 and the MTF to Nyquist within
    // the bound 1/(2N) of the known answer; the JSON keys scripts rely on.
    void samples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("angle");
        QTest::addColumn<QString>("method");
        // 5 angles × 2 polarities × 2 methods give 20 rows. Each is named after its file and
        // method.
        for (const char* a : {"1.5", "2", "3", "5", "8"})
            for (const char* p : {"rising", "falling"})
                for (const char* m : {"iec", "bin"}) {
                    const QString file = QStringLiteral("edge_%1deg_%2.dcm").arg(a, p);
                    QTest::newRow(qPrintable(file + " " + m)) << file << QString(a).toDouble() << QString(m);
                }
    }
    void samples()
    {
        QFETCH(QString, file);
        QFETCH(double, angle);
        QFETCH(QString, method);
        // Columns 28 to 227 of the 256 × 512 sample, over all 512 rows.
        const CliResult r = runCli(QStringList{"edge-mtf", path(file), "--format", "json", "--method", method} +
                                   roi(28, 0, 200, 512));
        QCOMPARE(r.code, 0);
        QJsonParseError error;
        const QJsonObject j = QJsonDocument::fromJson(r.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        for (const char* key : {"frequency", "mtf", "esf_position", "esf", "lsf_position", "lsf", "angle_deg",
                                "lines_per_group", "mtf50", "mtf10", "pixel_spacing", "method", "warnings"})
            QVERIFY2(j.contains(QLatin1String(key)), key);
        QCOMPARE(j["method"].toString(), method);
        QCOMPARE(j["pixel_spacing"].toDouble(), 0.1);
        QVERIFY(j["warnings"].toArray().isEmpty());
        // The fitted edge angle must lie within 0.02° of the angle in the file name.
        QVERIFY(std::abs(j["angle_deg"].toDouble() - angle) < 0.02);
        // N is the number of rows for the edge to move one pixel. 3° gives 1/tan = 19.08, so 19;
        // 1.5° gives 38; 2° gives 29; 5° gives 11; 8° gives 7.
        const int N = static_cast<int>(std::lround(1 / std::tan(angle * M_PI / 180)));
        QCOMPARE(j["lines_per_group"].toInt(), N);
        // The model above falls to 0.5 near 0.3231 cycles/pixel at small angles, which is 3.231
        // c/mm at 0.1 mm spacing. The check allows about 1%.
        QVERIFY2(std::abs(j["mtf50"].toDouble() - 3.2309) < 0.032, qPrintable(QString::number(j["mtf50"].toDouble())));
        const QJsonArray f = j["frequency"].toArray(), m = j["mtf"].toArray();
        QCOMPARE(f.size(), m.size());
        QCOMPARE(j["esf"].toArray().size(), j["esf_position"].toArray().size());
        QCOMPARE(j["lsf"].toArray().size(), j["lsf_position"].toArray().size());
        // Checks 0.5 to 5 c/mm, the Nyquist of 0.1 mm pixels, in exact binary steps of 0.5, so 5.0
        // is reached. at × 0.1 turns c/mm into cycles per pixel for the model. With N = 19 and a
        // model value of 0.66, the bound is 0.66/38 = 0.017.
        for (double at = 0.5; at <= 5.0; at += 0.5) {
            const double expected = sampleMtf(at * 0.1, angle);
            QVERIFY2(std::abs(interpolate(f, m, at) - expected) < std::max(expected, 0.02) / (2 * N),
                     qPrintable(QStringLiteral("%1 c/mm: %2 vs %3").arg(at).arg(interpolate(f, m, at)).arg(expected)));
        }
    }

    void slitSample()
    {
        const CliResult r =
            runCli(QStringList{"edge-mtf", path("slit_3deg.dcm"), "--slit", "--format", "json"} + roi(28, 0, 200, 512));
        QCOMPARE(r.code, 0);
        const QJsonObject j = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(j["object"].toString(), QStringLiteral("slit"));
        // A slit's JSON keeps the esf key, but its array is empty.
        QVERIFY(j["esf"].toArray().isEmpty());
        const QJsonArray f = j["frequency"].toArray(), m = j["mtf"].toArray();
        // N = 19 at 3 degrees: the bound is 1/38 of the MTF (or of 0.02).
        for (double at = 1; at <= 5.0; at += 1) {
            // The slit sample is modelled as 1.5 pixels wide at 3°.
            const double expected = sampleMtf(at * 0.1, 3, 1.5);
            QVERIFY2(std::abs(interpolate(f, m, at) - expected) < std::max(expected, 0.02) / 38,
                     qPrintable(QStringLiteral("%1 c/mm: %2 vs %3").arg(at).arg(interpolate(f, m, at)).arg(expected)));
        }
    }

    // The tables: TSV by default with the heading "c/mm<TAB>MTF", CSV on
    // request, the chart as a PNG.
    void tables()
    {
        const QStringList base = QStringList{"edge-mtf", path("edge_3deg_rising_noisy.dcm")} + roi(28, 0, 200, 512);
        // With no --format the output is TSV with LF line ends.
        const CliResult tsv = runCli(base);
        QCOMPARE(tsv.code, 0);
        const QStringList lines = tsv.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines[0], QStringLiteral("c/mm\tMTF"));
        // The first data row is zero frequency, where the MTF is normalised to 1.
        QCOMPARE(lines[1], QStringLiteral("0\t1"));
        const CliResult json = runCli(base + QStringList{"--format", "json"});
        // The TSV has exactly one heading line: its data rows equal the JSON frequency count.
        QCOMPARE(lines.size() - 1, QJsonDocument::fromJson(json.out).object()["frequency"].toArray().size());

        // The ESF table in CSV with CRLF line ends has the heading "mm,ESF".
        const CliResult csv = runCli(base + QStringList{"--format", "csv", "--table", "esf", "--crlf"});
        QVERIFY(csv.outText().startsWith(QStringLiteral("mm,ESF\r\n")));
        const CliResult summary = runCli(base + QStringList{"--table", "summary", "--method", "bin", "--oversample", "8"});
        // Each summary row ends with a tab, which leaves an empty third column.
        QVERIFY(summary.outText().contains(QStringLiteral("method\tbinning, 8 bins per pixel\t\n")));
        // The 3° noisy edge gives N = 19, as the rounding above gives for 3°.
        QVERIFY(summary.outText().contains(QStringLiteral("lines per group N\t19\t\n")));

        const QString plot = path("edge.png");
        const CliResult plotted = runCli(base + QStringList{"--plot", plot});
        QCOMPARE(plotted.code, 0);
        // --plot writes a file that QImage can load.
        QVERIFY(!QImage(plot).isNull());
    }

    // The window and the command on the same file and ROI: the same tables,
    // character for character (the command with --crlf).
    void windowGivesTheCommandsNumbers()
    {
        using namespace tarven::test;
        // Starts the application windows in this process; the CLI runs as separate processes.
        TForm1* f = startWindows();
        QVERIFY(f);
        MessageCapture messages;
        auto a = answerNextInput();
        f->dropFiles({path("edge_5deg_falling_noisy.dcm")});
        // The drop must have raised the input request that answerNextInput answers.
        QVERIFY(a->seen);
        // 256 x 512 at zoom 1: view centre (128, 256), display = image + (128, 0).
        f->EditroiPosX->setText(QStringLiteral("256"));
        f->EditroiPosY->setText(QStringLiteral("256"));
        f->EditroiSizeX->setText(QStringLiteral("200"));
        f->EditroiSizeY->setText(QStringLiteral("512"));
        f->ButtonEdgeMtf->click();
        auto* w = qobject_cast<EdgeMtfWindow*>(topLevel(QStringLiteral("EdgeMtfWindow")));
        QVERIFY(w);
        // Opening the window must raise no message box; any captured text is shown if one appears.
        QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.messages.join('\n')));
        // Binning with 6 bins per pixel and smoothing, the same settings as --method bin
        // --oversample 6 --smooth below.
        w->MethodBinning->setChecked(true);
        w->SpinOversample->setValue(6);
        w->CheckSmooth->setChecked(true);
        w->ButtonCalculate->click();
        const QStringList base = QStringList{"edge-mtf", path("edge_5deg_falling_noisy.dcm"), "--crlf", "--method", "bin",
                                             "--oversample", "6", "--smooth"} +
                                 roi(28, 0, 200, 512);
        // Each copy button is paired with the --table that should print the same table.
        for (const auto& [button, table] : {std::pair{w->ButtonCopyMtf, "mtf"}, std::pair{w->ButtonCopyLsf, "lsf"},
                                            std::pair{w->ButtonCopyEsf, "esf"}, std::pair{w->ButtonCopySummary, "summary"}}) {
            button->click();
            const CliResult r = runCli(base + QStringList{"--table", table});
            QCOMPARE(r.code, 0);
            // The clipboard must equal standard output exactly. This is why base carries --crlf.
            QCOMPARE(QApplication::clipboard()->text(), r.outText());
        }
        // Closes the windows so later tests start without them.
        tarven::destroyWindows();
    }

    // Bad input: a clear message on standard error, nothing on standard
    // output, exit 1 (or 2 for a wrong command line).
    void failures_data()
    {
        // args[1] holds a bare file name. failures() resolves it in the temporary directory.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString edge = QStringLiteral("edge_2deg_rising.dcm");
        QTest::newRow("flat ROI") << (QStringList{"edge-mtf", edge} + roi(0, 0, 60, 512)) << 1
                                  << "no edge found in the ROI";
        // X = 300 starts past the 256-pixel width.
        QTest::newRow("outside") << (QStringList{"edge-mtf", edge} + roi(300, 0, 60, 512)) << 1
                                 << "lies outside the image (256 x 512 pixels)";
        // A ROI one row high.
        QTest::newRow("one line") << (QStringList{"edge-mtf", edge} + roi(28, 100, 200, 1)) << 1
                                  << "needs many lines along it";
        QTest::newRow("pixel size 0") << (QStringList{"edge-mtf", edge, "--pixel-size", "0"} + roi(28, 0, 200, 512)) << 1
                                      << "the pixel spacing must be a positive number of mm (it is 0)";
        // A raw file carries no pixel spacing of its own.
        QTest::newRow("raw without pixel size")
            << (QStringList{"edge-mtf", "phantom_256x256.raw", "--raw", "256", "256"} + roi(0, 0, 256, 256)) << 1
            << "no pixel spacing: give the pixel size with --pixel-size MM";
        QTest::newRow("no roi") << QStringList{"edge-mtf", edge} << 2 << "edge-mtf needs --roi X Y W H";
        QTest::newRow("method") << (QStringList{"edge-mtf", edge, "--method", "fast"} + roi(28, 0, 200, 512)) << 2
                                << "--method is iec or bin";
        QTest::newRow("format") << (QStringList{"edge-mtf", edge, "--format", "xml"} + roi(28, 0, 200, 512)) << 2
                                << "--format is tsv, csv or json";
        QTest::newRow("oversample with iec") << (QStringList{"edge-mtf", edge, "--oversample", "8"} + roi(28, 0, 200, 512))
                                             << 2 << "give it with --method bin";
        // 12 bins is a valid command line with a value out of range, so it exits 1, not 2.
        QTest::newRow("oversample 12")
            << (QStringList{"edge-mtf", edge, "--method", "bin", "--oversample", "12"} + roi(28, 0, 200, 512)) << 1
            << "4 to 10 bins per pixel";
        // --slit with --table esf is refused as a usage error.
        QTest::newRow("slit esf") << (QStringList{"edge-mtf", edge, "--slit", "--table", "esf"} + roi(28, 0, 200, 512))
                                  << 2 << "a slit has no ESF";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // Every row puts the file second, right after "edge-mtf".
        args[1] = path(args[1]);
        const CliResult r = runCli(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.errText().contains(message), qPrintable(r.errText()));
        // On refusal, standard output stays empty, so a script reading it gets no partial table.
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_MAIN(TestCliEdgeMtf)
#include "tst_cli_edge_mtf.moc"
