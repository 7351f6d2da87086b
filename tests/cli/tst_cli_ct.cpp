// tarven-cli ct-nps, ttf and dprime end to end on the CT samples that
// tarven-samples writes (their known answers are in make_samples_ct.cpp):
// the JSON keys scripts rely on, the tables dprime reads back, the refusals.
#include "fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace tarven::cli::test;

// Every slot runs the tarven-cli binary through runCli on DICOM slices that initTestCase generates
// once into tmp, so all slots share that directory and the files written into it.
class TestCliCt : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // Joins a bare file name onto the temporary directory, where the samples and the TSV tables
    // written by dprimeReadsTheTables live.
    QString path(const QString& name) const { return QDir(tmp.path()).filePath(name); }
    // Builds the four slice paths of a sample series, zero-padding k to two digits: "ct_noise"
    // gives ct_noise_01.dcm through ct_noise_04.dcm.
    QStringList slices(const QString& stem) const
    {
        QStringList s;
        for (int k = 1; k <= 4; ++k)
            s << path(QStringLiteral("%1_%2.dcm").arg(stem).arg(k, 2, 10, QLatin1Char('0')));
        return s;
    }
    static QJsonObject json(const CliResult& r)
    {
        // The parse error is collected but not checked, so output that is not JSON gives an empty
        // object and the later contains() checks fail instead of the test crashing.
        QJsonParseError e{};
        const QJsonDocument d = QJsonDocument::fromJson(r.out, &e);
        return d.object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        QProcess p;
        // Every other slot depends on the files this writes; the wait is bounded at 120 s and a
        // non-zero exit aborts the whole test case.
        p.start(QStringLiteral(TARVEN_SAMPLES), {tmp.path()});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
    }

    // Ramp-filtered noise: f_peak 0.3 c/mm within a bin, f_av and the pixel
    // SD as the analytic NPS gives them, the NPS integral equal to the SD^2.
    void ctNpsKnownAnswers()
    {
        // The whole 512 x 512 slice is the region, cut into 128-pixel sub-ROIs, over all four
        // noise slices.
        const CliResult r = runCli(QStringList{"ct-nps"} + slices("ct_noise") +
                                   QStringList{"--roi", "0", "0", "512", "512", "--roi-size", "128", "--format", "json"});
        QCOMPARE(r.code, 0);
        const QJsonObject j = json(r);
        for (const char* key : {"radial_frequency", "nps_radial", "f_peak", "f_av", "noise_sd", "nps_integral", "rois"})
            QVERIFY2(j.contains(QLatin1String(key)), key);
        const QJsonArray f = j["radial_frequency"].toArray(), nps = j["nps_radial"].toArray();
        QCOMPARE(f.size(), nps.size());
        // The bin width follows from the sub-ROI size: 1 / (128 x 0.5 mm) = 1/64 c/mm.
        const double bin = f[1].toDouble() - f[0].toDouble();
        QVERIFY(std::abs(bin - 1.0 / 64) < 1e-12);
        QVERIFY(std::abs(f.last().toDouble() - 1.0) < 1e-12); // Nyquist of 0.5 mm pixels
        // The peak may miss 0.3 c/mm by at most one frequency bin; on failure the message shows
        // the reported value.
        QVERIFY2(std::abs(j["f_peak"].toDouble() - 0.3) <= bin, qPrintable(QString::number(j["f_peak"].toDouble())));
        // The analytic values are checked to a relative 2 %.
        QVERIFY(std::abs(j["f_av"].toDouble() / 0.37325 - 1) < 0.02);
        QVERIFY(std::abs(j["noise_sd"].toDouble() / 10.782 - 1) < 0.02);
        // The NPS integrated over frequency must reproduce the pixel variance to 1 %, e.g. an SD
        // of 10.782 needs an integral within 1 % of about 116.25.
        QVERIFY(std::abs(j["nps_integral"].toDouble() / std::pow(j["noise_sd"].toDouble(), 2) - 1) < 0.01);
        // 16 entries match a 4 x 4 grid of 128-pixel ROIs in 512 x 512; the count of 64 is those
        // 16 on each of the four slices.
        QCOMPARE(j["rois"].toArray().size(), 16);
        QCOMPARE(j["roi_count"].toInt(), 64);
    }

    // Three inserts over four slices: f50 within 2 % of 0.3036 c/mm where the
    // CNR suffices, the 50 HU insert warned about on standard error.
    void ttfKnownAnswers()
    {
        // The given centres are a pixel off the true ones checked below, so the command must
        // locate each insert itself.
        const CliResult r = runCli(QStringList{"ttf"} + slices("ct_ttf") +
                                   QStringList{"--insert", "151", "159", "24", "--insert", "360", "170", "25",
                                               "--insert", "256", "380", "26", "--format", "json"});
        QCOMPARE(r.code, 0);
        const QJsonObject j = json(r);
        for (const char* key : {"frequency", "ttf", "f50", "f10", "contrast", "cnr", "centre"})
            QVERIFY2(j.contains(QLatin1String(key)), key);
        const QJsonArray inserts = j["inserts"].toArray();
        QCOMPARE(inserts.size(), 3);
        // True centres and contrasts (HU) of the three inserts, in the order they were passed.
        const double centres[3][2] = {{150, 160}, {360, 170}, {256, 380}}, contrasts[3] = {1000, 340, 50};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject t = inserts[i].toObject();
            QVERIFY(std::abs(t["centre"].toArray()[0].toDouble() - centres[i][0]) < 0.05);
            QVERIFY(std::abs(t["centre"].toArray()[1].toDouble() - centres[i][1]) < 0.05);
            QVERIFY(std::abs(t["contrast"].toDouble() - contrasts[i]) < 1);
            // Only the first two inserts have an f50 worth checking; the 50 HU insert's CNR is too
            // low for a stable TTF.
            if (i < 2)
                QVERIFY(std::abs(t["f50"].toDouble() / 0.3036 - 1) < 0.02);
            // Warnings are expected for the third insert only, and nowhere else.
            QCOMPARE(t["warnings"].toArray().isEmpty(), i < 2);
        }
        // The top-level f50 is the first insert's.
        QCOMPARE(j["f50"].toDouble(), inserts[0].toObject()["f50"].toDouble());
        // The low-CNR warning goes to standard error while the exit code stays 0.
        QVERIFY(r.errText().contains(QStringLiteral("warning: insert 3: CNR too low for a stable TTF")));
    }

    // The TSV tables go straight into dprime; its text and JSON agree, NPWE
    // and a larger disc change it the way they should.
    void dprimeReadsTheTables()
    {
        const CliResult nps = runCli(QStringList{"ct-nps"} + slices("ct_noise") +
                                     QStringList{"--roi", "0", "0", "512", "512", "--roi-size", "128", "--format", "tsv"});
        // This TTF table comes from one insert, so dprime gets one curve.
        const CliResult ttf = runCli(QStringList{"ttf"} + slices("ct_ttf") + QStringList{"--insert", "150", "160", "25"});
        QCOMPARE(nps.code, 0);
        QCOMPARE(ttf.code, 0);
        // The header lines are checked before the bytes are saved, since dprime reads these tables
        // as they are printed.
        QVERIFY(nps.outText().startsWith(QStringLiteral("c/mm\tNPS (HU^2 mm^2)\n")));
        // The TTF table starts at zero frequency with a value of 1.
        QVERIFY(ttf.outText().startsWith(QStringLiteral("c/mm\tTTF\n0\t1\n")));
        // Standard output is saved byte for byte so that dprime reads exactly what was printed.
        writeFile(QDir(tmp.path()), QStringLiteral("nps.tsv"), std::vector<std::uint8_t>(nps.out.begin(), nps.out.end()));
        writeFile(QDir(tmp.path()), QStringLiteral("ttf.tsv"), std::vector<std::uint8_t>(ttf.out.begin(), ttf.out.end()));
        const QStringList base{"dprime", "--nps", path("nps.tsv"), "--ttf", path("ttf.tsv"), "--task-contrast", "10"};
        // A failed run gives -1, so every later check that d' is positive also fails.
        auto dp = [&](const QStringList& more) {
            const CliResult r = runCli(base + more + QStringList{"--format", "json"});
            return r.code == 0 ? json(r)["dprime"].toDouble() : -1.0;
        };
        const CliResult text = runCli(base + QStringList{"--task-diameter", "5"});
        QCOMPARE(text.code, 0);
        QVERIFY(text.outText().startsWith(QStringLiteral("d'\t")));
        const double small = dp({"--task-diameter", "5"});
        QVERIFY(small > 0);
        // mid(3) skips the three characters "d'\t"; the printed text and the JSON value must agree
        // to 1e-12.
        QVERIFY(std::abs(text.outText().mid(3).trimmed().toDouble() / small - 1) < 1e-12);
        // A larger task disc must raise d'.
        QVERIFY(dp({"--task-diameter", "10"}) > small);
        const double npwe = dp({"--task-diameter", "5", "--observer", "npwe"});
        QVERIFY(npwe > 0 && npwe != small);
    }

    // Each row gives arguments, the expected exit code and a fragment of standard error; the rows
    // use 2 for rejected command lines and 1 for inputs the command cannot process.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString noise = path("ct_noise_01.dcm"), ttf = path("ct_ttf_01.dcm");
        QTest::newRow("no roi") << QStringList{"ct-nps", noise} << 2 << "ct-nps needs --roi";
        QTest::newRow("no file") << QStringList{"ttf", "--insert", "1", "2", "3"} << 2 << "no FILE given";
        QTest::newRow("bad layout") << QStringList{"ct-nps", noise, "--roi", "0", "0", "9", "9", "--layout", "star"} << 2
                                    << "--layout is grid or ring";
        QTest::newRow("roi outside") << QStringList{"ct-nps", noise, "--roi", "400", "0", "200", "200"} << 1
                                     << "leaves the 512 x 512 image";
        QTest::newRow("roi over an insert") << QStringList{"ct-nps", ttf, "--roi", "100", "100", "128", "128", "--roi-size", "32"}
                                            << 1 << "is not uniform";
        QTest::newRow("too few rois") << QStringList{"ct-nps", noise, "--roi", "0", "0", "128", "128", "--roi-size", "128"}
                                      << 1 << "too few ROIs";
        QTest::newRow("no insert there") << QStringList{"ttf", ttf, "--insert", "400", "400", "25"} << 1
                                         << "no insert edge found";
        // A default-constructed DicomImage mixed with a CT slice makes a series whose slices are
        // not all on one grid.
        const QString small = writeFile(QDir(tmp.path()), QStringLiteral("small.dcm"), dicomBytes(DicomImage{}));
        QTest::newRow("slices of two grids") << QStringList{"ttf", ttf, small, "--insert", "150", "160", "25"}
                                             << 1 << "one grid";
        QTest::newRow("dprime without task") << QStringList{"dprime", "--nps", noise, "--ttf", noise} << 2
                                             << "dprime needs --task-diameter";
        // A DICOM file given as a table must be refused with a message naming that file.
        QTest::newRow("dprime table not numeric")
            << QStringList{"dprime", "--nps", noise, "--ttf", noise, "--task-diameter", "5", "--task-contrast", "5"} << 1
            << "ct_noise_01.dcm";
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // A plot asked for must not be left behind by a failure.
        const QString plot = path("refused.png");
        QFile::remove(plot);
        // --plot is added only to the non-dprime rows that exit with 1, so the rows that exit with
        // 2 keep their argument lists unchanged.
        const bool canPlot = args.first() != "dprime" && code == 1;
        const CliResult r = runCli(canPlot ? args + QStringList{"--plot", plot} : args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.errText().contains(message), qPrintable(r.errText()));
        // A refusal prints nothing on standard output.
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(plot));
    }

    void plotIsWritten()
    {
        const QString plot = path("ttf.png");
        const CliResult r = runCli(QStringList{"ttf"} + slices("ct_ttf") + QStringList{"--insert", "150", "160", "25", "--plot", plot});
        QCOMPARE(r.code, 0);
        // The file must begin with the PNG signature.
        QVERIFY(readFile(plot).startsWith("\x89PNG"));
    }
};

// No widgets are created, so the test needs no GUI application.
QTEST_GUILESS_MAIN(TestCliCt)
#include "tst_cli_ct.moc"
