// The "CT" window against tarven-cli ct-nps, ttf and dprime: the same slices
// and parameters through the window's controls and through the commands give
// the same numbers. The slices are the CT samples of tarven-samples.
#include "fixtures.h"

#include "app/form1.h"
#include "ct/ct_window.h"
#include "support/driver.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace tarven::cli::test;
using namespace tarven::test;

// Drives the main form and its CT window through their controls and compares the window's results
// with the matching tarven-cli commands; the slots run in declaration order, and w, found by the
// first test, is reused by the later ones.
class TestCliCtWindow : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    TForm1* f = nullptr;
    CtQualityWindow* w = nullptr;

    QString path(const QString& name) const { return QDir(tmp.path()).filePath(name); }
    QStringList slices(const QString& stem) const
    {
        QStringList s;
        for (int k = 1; k <= 4; ++k)
            s << path(QStringLiteral("%1_%2.dcm").arg(stem).arg(k, 2, 10, QLatin1Char('0')));
        return s;
    }
    // The value cell of the results row named quantity.
    double value(const QString& quantity) const
    {
        // The first row whose first cell equals quantity wins; a missing row gives NaN, and NaN
        // makes same() false because every comparison with NaN is false.
        for (int r = 0; r < w->TableResults->rowCount(); ++r)
            if (w->TableResults->item(r, 0)->text() == quantity)
                return w->TableResults->item(r, 1)->text().toDouble();
        return NAN;
    }
    // Relative tolerance of 1e-9 for |b| >= 1, absolute 1e-9 below it: b = 100 allows 1e-7, b =
    // 0.3 allows 1e-9.
    static bool same(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); }
    static QJsonObject json(const CliResult& r) { return QJsonDocument::fromJson(r.out).object(); }
    // Empty strings are allowed here; failureLeavesNoResult clears the region this way.
    void setRegion(const QString& x, const QString& y, const QString& wd, const QString& h)
    {
        w->EditRegionX->setText(x);
        w->EditRegionY->setText(y);
        w->EditRegionW->setText(wd);
        w->EditRegionH->setText(h);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        QProcess p;
        p.start(QStringLiteral(TARVEN_SAMPLES), {tmp.path()});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        // startWindows returns the main form, which every later slot drives.
        f = startWindows();
        QVERIFY(f);
    }

    // "CT" on page "-c-" hands over the loaded file and the ROI; the other
    // slices come through "Add...". The noise then matches ct-nps.
    void noiseAgreesWithCtNps()
    {
        const QStringList files = slices("ct_noise");
        // The mode is set before the drop so that the dropped file loads in that mode.
        TForm1::setRadioIndex(f->RadioGroupMode, 2);
        // Arms a reply to the input prompt that the drop raises; a->seen confirms the prompt
        // actually appeared.
        auto a = answerNextInput();
        f->dropFiles({files[0]});
        QVERIFY(a->seen);
        f->EditrawPosX->setText(QStringLiteral("256"));
        f->EditrawPosY->setText(QStringLiteral("256"));
        f->EditroiPosX->setText(QStringLiteral("256"));
        f->EditroiPosY->setText(QStringLiteral("256"));
        // With a centre of 256 and a size of 384, the window's region starts at 256 - 384/2 = 64,
        // as checked below.
        f->EditroiSizeX->setText(QStringLiteral("384"));
        f->EditroiSizeY->setText(QStringLiteral("384"));
        child<QPushButton>(f, "ButtonCt")->click();
        w = f->findChild<CtQualityWindow*>(QStringLiteral("CtQualityWindow"));
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->slices(), QStringList{files[0]});
        QCOMPARE(w->EditRegionX->text(), QStringLiteral("64"));
        QCOMPARE(w->EditRegionW->text(), QStringLiteral("384"));
        // Each click consumes one armed file-dialog reply, adding files[1] to files[3] in order.
        for (int k = 1; k < 4; ++k) {
            auto answer = answerNextFileDialog(files[k]);
            w->ButtonAddSlices->click();
            QVERIFY(answer->seen);
        }
        QCOMPARE(w->slices(), files);
        w->EditRoiSize->setText(QStringLiteral("128"));
        w->RadioRing->setChecked(true);
        w->EditRoiCount->setText(QStringLiteral("8"));
        w->EditDetrend->setText(QStringLiteral("2"));
        w->ButtonCalculate->click();
        // A noise result must exist before its numbers are compared.
        QVERIFY(w->run().noise.has_value());

        // The arguments repeat the window's settings: the 64/64/384/384 region, 128-pixel ROIs,
        // ring layout, count 8, detrend 2.
        const CliResult r = runCli(QStringList{"ct-nps"} + files +
                                   QStringList{"--roi", "64", "64", "384", "384", "--roi-size", "128", "--layout", "ring",
                                               "--count", "8", "--detrend", "2", "--format", "json"});
        QCOMPARE(r.code, 0);
        const QJsonObject j = json(r);
        QVERIFY(same(value("noise SD (pixel)"), j["noise_sd"].toDouble()));
        QVERIFY(same(value("f_peak"), j["f_peak"].toDouble()));
        QVERIFY(same(value("f_av"), j["f_av"].toDouble()));
        QVERIFY(same(value("NPS integral"), j["nps_integral"].toDouble()));
        const QJsonArray nps = j["nps_radial"].toArray();
        // The bin counts must match before every radial value is compared one by one.
        QCOMPARE(static_cast<qsizetype>(w->run().noise->nps.radial.value.size()), nps.size());
        for (qsizetype k = 0; k < nps.size(); ++k)
            QVERIFY(same(w->run().noise->nps.radial.value[static_cast<std::size_t>(k)], nps[k].toDouble()));
    }

    // Three inserts and a d' task: f50, contrast and CNR as ttf gives them,
    // d' as dprime gives it from the printed tables.
    void ttfAndDprimeAgreeWithTheCommands()
    {
        // Relies on noiseAgreesWithCtNps having opened the window.
        QVERIFY(w);
        w->setSlices(slices("ct_ttf"));
        // The region is a 512 x 96 strip along the top.
        setRegion("0", "0", "512", "96");
        w->EditRoiSize->setText(QStringLiteral("64"));
        w->RadioGrid->setChecked(true);
        w->EditRoiCount->setText(QStringLiteral("0"));
        w->EditDetrend->setText(QStringLiteral("1"));
        // One insert per line, the same triples passed to ttf below.
        w->EditInserts->setPlainText(QStringLiteral("151 159 24\n359 171 26\n256 381 25\n"));
        w->EditTaskDiameter->setText(QStringLiteral("5"));
        w->EditTaskContrast->setText(QStringLiteral("10"));
        w->RadioNpwe->setChecked(true);
        w->ButtonCalculate->click();
        // One TTF and one d' per insert, the third included despite its warning.
        QCOMPARE(w->run().ttfs.size(), std::size_t{3});
        QCOMPARE(w->run().dprimes.size(), std::size_t{3});
        QVERIFY(w->MemoWarnings->toPlainText().contains(QStringLiteral("insert 3: CNR too low")));

        const CliResult t = runCli(QStringList{"ttf"} + slices("ct_ttf") +
                                   QStringList{"--insert", "151", "159", "24", "--insert", "359", "171", "26", "--insert",
                                               "256", "381", "25", "--format", "json"});
        QCOMPARE(t.code, 0);
        const QJsonArray inserts = json(t)["inserts"].toArray();
        for (int i = 0; i < 3; ++i) {
            const QJsonObject o = inserts[i].toObject();
            const QString p = QStringLiteral("insert %1 ").arg(i + 1);
            QVERIFY(same(value(p + "f50"), o["f50"].toDouble()));
            QVERIFY(same(value(p + "contrast"), o["contrast"].toDouble()));
            QVERIFY(same(value(p + "CNR"), o["cnr"].toDouble()));
        }

        // The NPS comes from the same strip and detrend as the window; without --format its output
        // is saved and read by dprime.
        const CliResult nps = runCli(QStringList{"ct-nps"} + slices("ct_ttf") +
                                     QStringList{"--roi", "0", "0", "512", "96", "--detrend", "1"});
        // Only insert 2's TTF is used, matching the window's "insert 2 d'" row compared below.
        const CliResult ttf = runCli(QStringList{"ttf"} + slices("ct_ttf") + QStringList{"--insert", "359", "171", "26"});
        QCOMPARE(nps.code, 0);
        QCOMPARE(ttf.code, 0);
        writeFile(QDir(tmp.path()), QStringLiteral("nps.tsv"), std::vector<std::uint8_t>(nps.out.begin(), nps.out.end()));
        writeFile(QDir(tmp.path()), QStringLiteral("ttf.tsv"), std::vector<std::uint8_t>(ttf.out.begin(), ttf.out.end()));
        const CliResult d = runCli({"dprime", "--nps", path("nps.tsv"), "--ttf", path("ttf.tsv"), "--task-diameter", "5",
                                    "--task-contrast", "10", "--observer", "npwe", "--format", "json"});
        QCOMPARE(d.code, 0);
        QVERIFY(same(value(QStringLiteral("insert 2 d'")), json(d)["dprime"].toDouble()));
    }

    // A failing run shows the message and leaves no result of its own.
    void failureLeavesNoResult()
    {
        QVERIFY(w);
        setRegion("", "", "", "");
        w->EditInserts->setPlainText(QStringLiteral("440 440 25"));
        // Collects the message boxes the failing run raises.
        MessageCapture messages;
        w->ButtonCalculate->click();
        // Exactly one message is expected, carrying the command's error text.
        QCOMPARE(messages.messages.size(), 1);
        QVERIFY(messages.messages.front().contains(QStringLiteral("no insert edge found")));
        // Neither the TTFs nor the table rows from the previous run may survive.
        QVERIFY(w->run().ttfs.empty());
        QCOMPARE(w->TableResults->rowCount(), 0);
    }
};

// Full application main, because the test creates widgets.
QTEST_MAIN(TestCliCtWindow)
#include "tst_cli_ct_window.moc"
