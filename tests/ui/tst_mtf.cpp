// The MTF window through its controls: the hand-off from the main window's
// ROI, the activation with its field-of-view prompt, the selection and the
// clipboard copies with their statistics, the computation with the summary
// table, the plots and listings, the histogram, the line copy, and the graph
// window.
#include "app/form1.h"
#include "app/form4.h"
#include "app/startup.h"
#include "mtf/celltablemodel.h"
#include "mtf/form2.h"
#include "platform/memo.h"
#include "support/driver.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QValueAxis>
#include <QWindow>
#include <QtTest>

#include <cmath>

using namespace tarven::test;

namespace {


// Used again by the FWHM and MTF checks, which derive their expected values from it.
constexpr double kSigma = 3.0;     // LSF of the slit phantom, pixels
// Off the pixel grid: column 100 is the brightest, and with the table starting at column 1 it
// becomes cell column 101.
constexpr double kCentre = 100.3;  // slit position, image column

// A vertical slit: every row holds a sampled Gaussian over a pedestal, the
// brightest in row 104 (so that lines on both sides of the peak row exist).
std::uint16_t slit(int x, int y)
{
    // 2000 at row 104, falling 20 per row away from it. In the ROI starting at row 100, row 104 is
    // table row 5.
    const double amplitude = 2000.0 - 20.0 * std::abs(y - 104);
    // The 100 pedestal plus the rounded Gaussian peaks near 2100, well inside 16 bits.
    return static_cast<std::uint16_t>(100 + std::lround(amplitude * std::exp(-(x - kCentre) * (x - kCentre) / (2 * kSigma * kSigma))));
}

// Text that ends in CR LF gives a trailing empty element, which the line counts below include.
QStringList lines(const QString& crlfText) { return crlfText.split(QStringLiteral("\r\n")); }

} // namespace

// Each test starts new windows in init, sets the main window to 16-bit mode and captures message
// boxes until cleanup.
class TestMtf : public QObject {
    Q_OBJECT
private:
    TForm1* f = nullptr;
    TForm2* m = nullptr;
    QTemporaryDir tmp;
    // Created in init and reset in cleanup before the windows are destroyed, so it only captures
    // messages shown during the test.
    std::unique_ptr<MessageCapture> messages;

    QDir dir() const { return QDir(tmp.path()); }

    void load(const QString& name, int columns, int rows, const std::function<std::uint16_t(int, int)>& pixel,
              const QString& matrix = QString())
    {
        // The input answer is armed before the drop, whose matrix prompt blocks. A null `matrix`
        // is the default for 256 x 256 loads; `seen` proves the prompt came.
        auto a = answerNextInput(matrix);
        f->dropFiles({writeRaw(dir(), name, columns, rows, 0, pixel)});
        QVERIFY(a->seen);
    }
    // ROI boxes for the image rectangle (x0, y0, w, h) of a 256 x 256 image
    // at zoom code 1 (one image pixel per display pixel, view centre 128).
    void setRoi(int x0, int y0, int w, int h)
    {
        // Position boxes hold the ROI centre in display pixels: setRoi(10, 20, 3, 2) writes 139
        // and 149. `w / 2` rounds down, so 3 columns starting at 10 cover 10..12.
        f->EditroiPosX->setText(QString::number(x0 + w / 2 + 128));
        f->EditroiPosY->setText(QString::number(y0 + h / 2 + 128));
        f->EditroiSizeX->setText(QString::number(w));
        f->EditroiSizeY->setText(QString::number(h));
    }
    // "CalMTF" on the main window, answering the activation's prompt.
    std::unique_ptr<InputWatch> handOff(const QString& fov = QStringLiteral("250"))
    {
        // The watcher must exist before the click, because the activation prompt comes from within
        // it.
        auto watch = std::make_unique<InputWatch>(fov);
        f->ButtonToTable->click();
        // Wrapped in a lambda because a failing QTRY returns from the enclosing function, and this
        // function returns a value.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(watch->seen >= 1, 5000); }();
        // A short wait lets the activation settle before the caller inspects the window.
        QTest::qWait(50);
        // Returned so the caller can read the prompt, title, proposal and count the watcher saw.
        return watch;
    }
    void setTable(const std::vector<std::vector<QString>>& rows)
    {
        m->editTable([&](tarven::mtf::CellTable& t) {
            // Sized one larger each way: row 0 and column 0 are headings, and data starts at cell
            // (1, 1). `rows` must not be empty.
            t.resize(static_cast<int>(rows[0].size()) + 1, static_cast<int>(rows.size()) + 1);
            for (std::size_t r = 0; r < rows.size(); ++r)
                for (std::size_t c = 0; c < rows[r].size(); ++c)
                    t.setCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c].toStdString());
        });
    }
    QString clip() const { return QApplication::clipboard()->text(); }
    // `value` gives null for an index past the radio buttons found.
    QRadioButton* direction(int item) const { return m->RadioGroup1->findChildren<QRadioButton*>().value(item); }

private slots:
    void init()
    {
        f = startWindows();
        QVERIFY(f);
        m = tarven::windows().form2;
        QVERIFY(m);
        messages = std::make_unique<MessageCapture>();
        // Mode 1 ("16bit") is set for every test, so table values are written unless a test
        // changes it.
        TForm1::setRadioIndex(f->RadioGroupMode, 1); // "16bit"
    }
    void cleanup()
    {
        // Messages stop being captured before the windows go, so nothing shown during teardown is
        // caught.
        messages.reset();
        tarven::destroyWindows();
    }

    void windowAndControls()
    {
        QCOMPARE(m->windowTitle(), QStringLiteral("MTF"));
        QVERIFY(m->isHidden());
        QCOMPARE(m->PageControl1->currentWidget(), m->PixelValue);
        QCOMPARE(m->PageControl1->tabText(1), QStringLiteral("LSF"));
        QCOMPARE(m->PageControl1->tabText(2), QStringLiteral("MTF"));
        // 256 data rows and columns plus the heading row and column.
        QCOMPARE(m->StringGrid1->model()->rowCount(), 257);
        QCOMPARE(m->StringGrid1->model()->columnCount(), 257);
        QCOMPARE(m->Editdx->text(), QStringLiteral("0"));
        QCOMPARE(m->EditGeta->text(), QStringLiteral("1"));
        QCOMPARE(m->Chart1->chart()->title(), QStringLiteral("LSF"));
        QCOMPARE(m->Chart2->chart()->title(), QStringLiteral("MTF"));
        QCOMPARE(m->UpDown1->minimum(), 1);
        QCOMPARE(m->UpDown1->maximum(), 100);
        // Each name is printed on failure, so a missing control is named in the output.
        for (const char* name : {"StringGrid1", "EditXMtrx", "EditFOV", "Editdx", "Editdnd", "EditLSFgnd", "EditLSFgdx",
                                 "EditMTFgnd", "EditMTFgdx", "RadioGroup1", "EditYL", "UpDown1", "EditGeta", "EditAve",
                                 "EditSD", "EditMax", "EditMin", "EditWork1", "EditWork2", "EditWork3", "EditWork4",
                                 "ButtonAll", "CheckBoxSwapRC", "ButtonSelected", "Button1", "ButtonHist", "StatusBar1",
                                 "ButtonForm1", "ButtonCalMTF", "ButtonDrawD", "ButtonDrawG", "MemoLSF", "MemoMTF",
                                 "ButtonMemoLSF", "ButtonToMemoMTF", "Chart1", "Chart2", "PaintBoxLSF", "PaintBoxMTF",
                                 "EditMTF", "Memo1", "TabSheetLSF", "TabSheetMTF", "PixelValue", "PageControl1"})
            QVERIFY2(m->findChild<QWidget*>(QString::fromLatin1(name)), name);
        QCOMPARE(m->Chart1->chart()->series().value(0), m->Series1);
        QCOMPARE(m->Series1->objectName(), QStringLiteral("Series1"));
        QCOMPARE(m->Chart2->chart()->series().value(0), m->Series2);
        QCOMPARE(m->Series2->objectName(), QStringLiteral("Series2"));
    }

    void handOffWritesTableAndSettingsAndActivationFindsThePeak()
    {
        // Pixel x + 100 y: the ROI covers columns 10..12 and rows 20..21, so cell (1, 1) is 10 +
        // 2000 and cell (3, 2) is 12 + 2100.
        load("h.raw", 256, 256, [](int x, int y) { return static_cast<std::uint16_t>(x + 100 * y); });
        setRoi(10, 20, 3, 2);
        // Snapshot, to prove the hand-off computes nothing.
        const QString before = tarven::memoLines(m->MemoMTF).join('|');
        auto watch = handOff(QStringLiteral("240"));
        QVERIFY(m->isVisible());
        auto* model = m->StringGrid1->model();
        QCOMPARE(model->columnCount(), 4);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(m->cell(1, 0), QStringLiteral("10"));
        QCOMPARE(m->cell(3, 0), QStringLiteral("12"));
        QCOMPARE(m->cell(0, 1), QStringLiteral("20"));
        QCOMPARE(m->cell(0, 2), QStringLiteral("21"));
        QCOMPARE(m->cell(0, 0), QString());
        QCOMPARE(m->cell(1, 1), QStringLiteral("2010"));
        QCOMPARE(m->cell(3, 2), QStringLiteral("2112"));
        // The model is indexed (row, column), so its (2, 3) is cell column 3, row 2.
        QCOMPARE(model->data(model->index(2, 3)).toString(), QStringLiteral("2112")); // model (row, column) = cell (c, r)
        QCOMPARE(m->EditXMtrx->text(), QStringLiteral("256"));
        QCOMPARE(m->Editdnd->text(), QStringLiteral("3"));
        QCOMPARE(m->EditLSFgnd->text(), QStringLiteral("3"));
        QCOMPARE(m->EditMTFgnd->text(), QStringLiteral("3"));
        QCOMPARE(m->EditLSFgdx->text(), QStringLiteral("0.5"));
        QCOMPARE(m->EditMTFgdx->text(), QStringLiteral("0.1"));
        QVERIFY(direction(0)->isChecked());
        QCOMPARE(m->EditYL->text(), QStringLiteral("1")); // the up-down raises the 0
        QCOMPARE(m->UpDown1->value(), 1);
        QCOMPARE(tarven::memoLines(m->MemoMTF).join('|'), before); // nothing computed yet
        // Activation: the peak, the prompt once, the pixel size from the viewer.
        QCOMPARE(m->peakCol, 3);
        QCOMPARE(m->peakRow, 2);
        QCOMPARE(watch->prompt, QStringLiteral("FOV(mm)"));
        QCOMPARE(watch->title, QString());
        QCOMPARE(watch->proposal, QString()); // a raw file has no field of view
        QCOMPARE(m->EditFOV->text(), QStringLiteral("240"));
        QCOMPARE(m->Editdx->text(), QStringLiteral("0"));
        QTest::qWait(300);
        QCOMPARE(watch->seen, 1); // coming back from the prompt is not a new activation
        QVERIFY(messages->messages.isEmpty());
    }

    void activationAgainPromptsAgainAndCancelKeepsTheField()
    {
        load("a.raw", 256, 256, [](int x, int) { return static_cast<std::uint16_t>(x); });
        setRoi(0, 0, 8, 8);
        handOff(QStringLiteral("300"));
        // Changed on the main window after the first activation; the next activation copies it
        // into Editdx, replacing the typed 9.
        f->pixelSpacing = 0.25;
        m->Editdx->setText(QStringLiteral("9"));
        // Answers "999" but cancels; the field stays at 300, which is also what the prompt
        // proposed.
        InputWatch cancel(QStringLiteral("999"), false);
        f->activateWindow();
        QTRY_VERIFY(f->isActiveWindow());
        m->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(cancel.seen >= 1, 5000);
        QTest::qWait(300);
        QCOMPARE(cancel.seen, 1);
        QCOMPARE(cancel.proposal, QStringLiteral("300"));
        QCOMPARE(m->EditFOV->text(), QStringLiteral("300"));
        QCOMPARE(m->Editdx->text(), QStringLiteral("0.25")); // a typed pixel size holds until the next activation
    }

    // Window managers report the focus in different orders, with moments of
    // no focus window between: only focus coming from another window of the
    // program is an activation, whatever happens between.
    void promptOncePerActivationWhateverTheFocusOrder_data()
    {
        // Each row gives focus changes in order and the prompts they must bring after the first
        // hand-off.
        QTest::addColumn<QString>("sequence"); // focus windows in turn: m(TF), f(orm1), 0 (none)
        QTest::addColumn<int>("prompts");
        // Losing focus to nothing and returning, as a closing prompt does, is not an activation.
        QTest::newRow("back from the prompt through no focus") << "0 m 0 m" << 0;
        QTest::newRow("another program and back") << "0 0 m" << 0;
        QTest::newRow("main window and back") << "f m" << 1;
        QTest::newRow("main window, nothing, back") << "f 0 m 0 m" << 1;
        QTest::newRow("twice to the main window and back") << "f m f m" << 2;
    }
    void promptOncePerActivationWhateverTheFocusOrder()
    {
        QFETCH(QString, sequence);
        QFETCH(int, prompts);
        load("q.raw", 256, 256, [](int x, int) { return static_cast<std::uint16_t>(x); });
        setRoi(0, 0, 8, 8);
        // The hand-off's own prompt is counted, then its watcher dropped, so `watch` counts only
        // later prompts.
        auto first = handOff();
        QTest::qWait(300);
        QCOMPARE(first->seen, 1);
        first.reset();
        InputWatch watch(QStringLiteral("250"));
        for (const QString& step : sequence.split(' ')) {
            QWindow* w = step == "m" ? m->windowHandle() : step == "f" ? f->windowHandle() : nullptr;
            // Emitting the signal directly gives exact focus orders, including a null window, with
            // no real window manager involved.
            emit qApp->focusWindowChanged(w);
            QTest::qWait(100);
        }
        QTest::qWait(300);
        QCOMPARE(watch.seen, prompts);
    }

    // The click that activates the window acts; the prompt comes after it.
    void activatingClickStillActs()
    {
        load("c.raw", 256, 256, slit);
        setRoi(0, 100, 256, 8);
        auto first = handOff();
        QTest::qWait(300);
        first.reset();
        m->Editdx->setText(QStringLiteral("0.5"));
        // A marker: if it turns into "FWHM=…", the click ran the computation.
        m->EditWork4->setText(QStringLiteral("Work4"));
        // Focus on the main window first, so the next change to the MTF window counts as an
        // activation.
        emit qApp->focusWindowChanged(f->windowHandle());
        InputWatch watch(QStringLiteral("250"));
        QTest::mousePress(m->ButtonCalMTF, Qt::LeftButton);
        // Focus arrives while the button is still held.
        emit qApp->focusWindowChanged(m->windowHandle()); // the press activates the window
        QTest::qWait(200);
        QCOMPARE(watch.seen, 0); // not while the button is held
        QTest::mouseRelease(m->ButtonCalMTF, Qt::LeftButton);
        // The release completes the click; only then does the prompt come, and the computation has
        // run.
        QTRY_COMPARE_WITH_TIMEOUT(watch.seen, 1, 5000);
        QVERIFY2(m->EditWork4->text().startsWith(QStringLiteral("FWHM=")), qPrintable(m->EditWork4->text()));
        QTest::qWait(300);
        QCOMPARE(watch.seen, 1);
    }

    void handOffPixelRule_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("swap");
        QTest::addColumn<bool>("rescale");
        QTest::addColumn<QString>("slope");
        QTest::addColumn<QString>("intercept");
        QTest::addColumn<QString>("cell");
        // 0x1234 reads as 4660; with bytes swapped it is 0x3412, 13330.
        QTest::newRow("34 12") << 0x1234 << false << false << "1" << "0" << "4660";
        QTest::newRow("34 12 swapped") << 0x1234 << true << false << "1" << "0" << "13330";
        // 0xFFFF shows as -1, so table words are signed 16 bits.
        QTest::newRow("FF FF") << 0xFFFF << false << false << "1" << "0" << "-1";
        QTest::newRow("intercept -1024") << 0 << false << true << "1" << "-1024" << "-1024";
        // 20000 × 2 = 40000, which wraps to 40000 − 65536 = −25536.
        QTest::newRow("slope 2 wraps") << 20000 << false << true << "2" << "0" << "-25536";
        // 2.5 becomes 2 and 3.5 (next row) becomes 4: halves go to the even neighbour.
        QTest::newRow("slope 0.5 of 5") << 5 << false << true << "0.5" << "0" << "2";
        QTest::newRow("slope 0.5 of 7") << 7 << false << true << "0.5" << "0" << "4";
    }
    void handOffPixelRule()
    {
        QFETCH(int, word);
        QFETCH(bool, swap);
        QFETCH(bool, rescale);
        QFETCH(QString, slope);
        QFETCH(QString, intercept);
        QFETCH(QString, cell);
        // Only pixel (5, 6) holds the word; setRoi(5, 6, 2, 2) puts it at cell (1, 1).
        load("p.raw", 256, 256, [word](int x, int y) { return static_cast<std::uint16_t>(x == 5 && y == 6 ? word : 0); });
        f->CheckBoxSwp->setChecked(swap);
        f->CheckBoxRes->setChecked(rescale);
        f->EditRSlope->setText(slope);
        f->EditRInterupt->setText(intercept);
        setRoi(5, 6, 2, 2);
        handOff();
        QCOMPARE(m->cell(1, 1), cell);
    }

    void handOffClipsToTheImageAndRefusesWhatCannotBeTabled()
    {
        load("c.raw", 256, 256, [](int x, int) { return static_cast<std::uint16_t>(x); });
        // Reaching 4 columns past the right edge: only the columns inside.
        setRoi(250, 0, 10, 2);
        handOff();
        QCOMPARE(m->StringGrid1->model()->columnCount(), 7);
        QCOMPARE(m->cell(6, 0), QStringLiteral("255"));
        QCOMPARE(m->cell(6, 2), QStringLiteral("255"));
        // A bad header box: the message, and the table stays.
        f->EditHeader->setText(QStringLiteral("x"));
        f->ButtonToTable->click();
        QCOMPARE(messages->messages.value(0), QStringLiteral("'x' は整数ではありません"));
        QCOMPARE(m->StringGrid1->model()->columnCount(), 7);
        QCOMPARE(m->cell(6, 2), QStringLiteral("255"));
        // A ROI wholly outside the image.
        f->EditHeader->setText(QStringLiteral("0"));
        // A ROI entirely outside the image reports a division by zero and keeps the table.
        setRoi(300, 300, 4, 4);
        f->ButtonToTable->click();
        QCOMPARE(messages->messages.value(1), QStringLiteral("0 による浮動小数点数除算"));
        QCOMPARE(m->cell(6, 2), QStringLiteral("255"));
    }

    void handOffRefusesARoiWiderThan2048()
    {
        // 2100 columns need the matrix answer "2100 2"; with zoom factor 1 a 2100-wide ROI is
        // asked for.
        load("w.raw", 2100, 2, [](int x, int) { return static_cast<std::uint16_t>(x); }, QStringLiteral("2100 2"));
        f->EditMF->setText(QStringLiteral("1"));
        f->EditrawPosX->setText(QStringLiteral("1050"));
        f->EditrawPosY->setText(QStringLiteral("1"));
        f->EditroiPosX->setText(QStringLiteral("256"));
        f->EditroiPosY->setText(QStringLiteral("256"));
        f->EditroiSizeX->setText(QStringLiteral("2100"));
        f->EditroiSizeY->setText(QStringLiteral("2"));
        f->ButtonToTable->click();
        QCOMPARE(messages->messages.size(), 1);
        QVERIFY2(messages->messages[0].contains(QStringLiteral("2048")), qPrintable(messages->messages[0]));
        // Refused before anything is written: the default 257 x 257 table stays and the window
        // stays hidden.
        QCOMPARE(m->StringGrid1->model()->columnCount(), 257);
        QVERIFY(m->isHidden());
    }

    void largestRoiFitsTheTable()
    {
        // Values masked to 14 bits keep every cell within the 16-bit range.
        load("big.raw", 2048, 2048, [](int x, int y) { return static_cast<std::uint16_t>((x * 7 + y) & 0x3FFF); });
        f->EditMF->setText(QStringLiteral("4")); // every 4th pixel: 512 display pixels cover 2048
        f->EditroiPosX->setText(QStringLiteral("256"));
        f->EditroiPosY->setText(QStringLiteral("256"));
        f->EditroiSizeX->setText(QStringLiteral("512"));
        f->EditroiSizeY->setText(QStringLiteral("512"));
        handOff();
        QCOMPARE(m->StringGrid1->model()->columnCount(), 2049);
        QCOMPARE(m->StringGrid1->model()->rowCount(), 2049);
        QCOMPARE(m->cell(2048, 0), QStringLiteral("2047"));
        // Pixel (2047, 2047) is 2047 × 8 = 16376, under 0x3FFF.
        QCOMPARE(m->cell(2048, 2048), QString::number((2047 * 7 + 2047) & 0x3FFF));
        QCOMPARE(m->Editdnd->text(), QStringLiteral("2048"));
        QVERIFY(messages->messages.isEmpty());
    }

    void eightBitHandOffWritesHeadingsButNoValues()
    {
        // Pixel x + 1: cell (2, 2) is image column 1, which holds 2.
        load("e.raw", 256, 256, [](int x, int) { return static_cast<std::uint16_t>(x + 1); });
        setRoi(0, 0, 2, 2);
        handOff();
        QCOMPARE(m->cell(2, 2), QStringLiteral("2"));
        TForm1::setRadioIndex(f->RadioGroupMode, 0);
        setRoi(4, 4, 2, 2);
        // In 8-bit mode the headings follow the new ROI, but the value cells are left empty.
        f->ButtonToTable->click();
        QTest::qWait(100);
        QCOMPARE(m->cell(1, 0), QStringLiteral("4"));
        QCOMPARE(m->cell(2, 2), QString()); // not the earlier ROI's value
    }

    void allAndSelectedTextsAndStatistics()
    {
        setTable({{"1", "2"}, {"3", "4"}});
        // "All" copies every data cell and computes statistics: mean 2.5, and SD sqrt(1.25) =
        // 1.118…, the population form dividing by 4.
        m->ButtonAll->click();
        QCOMPARE(clip(), QStringLiteral("1\t2\r\n3\t4\r\n"));
        QCOMPARE(m->EditAve->text(), QStringLiteral("2.5"));
        QCOMPARE(m->EditSD->text(), QStringLiteral("1.11803398874989"));
        QCOMPARE(m->EditMax->text(), QStringLiteral("4"));
        QCOMPARE(m->EditMin->text(), QStringLiteral("1"));
        QCOMPARE(m->EditWork1->text(), QStringLiteral("2"));
        QCOMPARE(m->EditWork2->text(), QStringLiteral("2"));
        QCOMPARE(m->StringGrid1->selectionRect(), (tarven::mtf::GridRect{1, 1, 2, 2}));
        // Swapping rows and columns transposes the copied text.
        m->CheckBoxSwapRC->setChecked(true);
        m->ButtonAll->click();
        QCOMPARE(clip(), QStringLiteral("1\t3\r\n2\t4\r\n"));
        // "Slctd" moves the LSF centre to the maximum of the selection.
        m->gridSel = {1, 1, 1, 2};
        m->ButtonSelected->click();
        QCOMPARE(clip(), QStringLiteral("1\r\n3\r\n"));
        QCOMPARE(m->StatusPanel[1]->text(), QStringLiteral("1  2"));
        QCOMPARE(m->EditMax->text(), QStringLiteral("3"));
        QCOMPARE(m->peakCol, 1);
        QCOMPARE(m->peakRow, 2);
        // Reaching past the table: the text with empty fields, then the conversion error.
        m->gridSel = {2, 2, 3, 2};
        m->ButtonSelected->click();
        QCOMPARE(clip(), QStringLiteral("4\t\r\n"));
        QCOMPARE(messages->messages.value(0), QStringLiteral("'' は浮動小数点数ではありません"));
        QCOMPARE(m->EditMax->text(), QStringLiteral("3"));
    }

    void dragSelectionKeepsTheStartCorner()
    {
        // An 8 x 8 table of ones; with headings it is 9 x 9.
        std::vector<std::vector<QString>> rows(8, std::vector<QString>(8, QStringLiteral("1")));
        setTable(rows);
        // Answers the activation prompt that showing the window brings up.
        InputWatch fov(QStringLiteral("250"));
        m->show();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        auto* view = m->StringGrid1;
        auto* model = view->model();
        // Cell (c, r) maps to model index (r, c).
        auto centre = [&](int c, int r) { return view->visualRect(model->index(r, c)).center(); };
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre(5, 5));
        QCOMPARE(m->gridDragging, 1);
        QTest::mouseMove(view->viewport(), centre(4, 6));
        QTest::mouseMove(view->viewport(), centre(3, 7));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre(3, 7));
        QCOMPARE(m->gridSel, (tarven::mtf::GridRect{5, 5, 5, 7}));
        QCOMPARE(m->StatusPanel[0]->text(), QStringLiteral("5  7"));
        QCOMPARE(m->gridDragging, 0);

        // The heading row and column are fixed: a press or a drag starting on
        // one leaves the selection as it was, so the image coordinates of the
        // headings never enter "Slctd" and its statistics.
        m->ButtonAll->click();
        // One press on the heading row and one on the heading column, each dragged into the data.
        for (auto [c, r] : {std::pair{3, 0}, std::pair{0, 4}}) {
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre(c, r));
            QTest::mouseMove(view->viewport(), centre(6, 6));
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre(6, 6));
            QCOMPARE(m->gridSel, (tarven::mtf::GridRect{1, 1, 8, 8}));
            QCOMPARE(view->selectionRect(), (tarven::mtf::GridRect{1, 1, 8, 8}));
            QCOMPARE(m->gridDragging, 0);
        }
    }

    void summaryTableForLineCountsOneTwoThreeAndBackToOne()
    {
        load("s.raw", 256, 256, slit);
        // Rows 100..107 and all 256 columns: the brightest pixel is cell column 101, row 5.
        setRoi(0, 100, 256, 8);
        handOff();
        QCOMPARE(m->peakCol, 101);
        QCOMPARE(m->peakRow, 5);
        m->Editdx->setText(QStringLiteral("0.5"));
        m->ButtonCalMTF->click();
        QVERIFY(messages->messages.isEmpty());
        // The FWHM of the slit: 2.3548 sigma dx.
        const QString fwhm = m->EditWork4->text();
        QVERIFY(fwhm.startsWith(QStringLiteral("FWHM=")));
        // Linear interpolation between samples widens a 3-pixel Gaussian by
        // well under 1 %.
        const double fwhmExpected = 2.0 * std::sqrt(2.0 * std::log(2.0)) * kSigma * 0.5;
        QVERIFY2(std::abs(fwhm.mid(5).toDouble() - fwhmExpected) < 0.01 * fwhmExpected, qPrintable(fwhm));
        // Two steps take the line count from 1 to 3, and the summary is recomputed.
        m->UpDown1->stepUp();
        m->UpDown1->stepUp();
        QCOMPARE(m->EditYL->text(), QStringLiteral("3"));
        QStringList l = tarven::memoLines(m->MemoMTF);
        // A heading, three lines and the empty piece after the last CR LF.
        QCOMPARE(l.size(), 5);
        QCOMPARE(l[0], QStringLiteral("No\tMax c/mm \tMax MTF            \t0.2c/mm MTF"));
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(l[i].startsWith(QString::number(i) + QStringLiteral("\t0\t      1\t")), qPrintable(l[i]));
        QCOMPARE(l[4], QString());
        // The 0.2 c/mm MTF of the Gaussian: exp(-2 pi^2 sigma^2 f^2) at bin trunc(0.2 * 256 * 0.5) = 25.
        const double f02 = 25.0 / (256 * 0.5), s = kSigma * 0.5;
        // f = 25/128 ≈ 0.195 c/mm, s = 1.5 mm.
        const double expected = std::exp(-2 * M_PI * M_PI * s * s * f02 * f02);
        QVERIFY2(std::abs(l[1].section('\t', 3).toDouble() - expected) < 0.01, qPrintable(l[1]));
        m->EditYL->setText(QStringLiteral("1"));
        l = tarven::memoLines(m->MemoMTF);
        QCOMPARE(l.size(), 3);
        QVERIFY(l[1].startsWith(QStringLiteral("1\t")));
        // Line count 9 around the peak row reaches past the 8 rows: refused, table kept.
        m->EditYL->setText(QStringLiteral("9"));
        QCOMPARE(messages->messages.size(), 1);
        QCOMPARE(tarven::memoLines(m->MemoMTF).size(), 3);
        // The direction group computes too: in Y the profile is the peak column, 8 rows.
        m->EditYL->setText(QStringLiteral("1"));
        // In X the profile runs along the 256 columns.
        QCOMPARE(m->lsfCount, 256);
        direction(1)->setChecked(true);
        QCOMPARE(messages->messages.size(), 1);
        QCOMPARE(m->lsfCount, 8);
        // Line count 1, so the sum at index 4, table row 5, is that single cell of the peak
        // column.
        QCOMPARE(m->lineSum[4], m->cell(m->peakCol, 5).toDouble());
    }

    void badInputsKeepEarlierResults()
    {
        load("b.raw", 256, 256, slit);
        setRoi(0, 100, 256, 4);
        handOff();
        m->Editdx->setText(QStringLiteral("0.5"));
        m->ButtonCalMTF->click();
        const QString memo = m->MemoMTF->toPlainText();
        const QString work4 = m->EditWork4->text();
        // Results saved to show that the three bad inputs below change none of them.
        const auto lsf = m->lsfData;
        m->Editdx->setText(QStringLiteral("0"));
        m->ButtonCalMTF->click();
        QCOMPARE(messages->messages.value(0), QStringLiteral("0 による浮動小数点数除算"));
        m->Editdx->setText(QStringLiteral("0.5"));
        m->EditGeta->setText(QStringLiteral("x"));
        m->ButtonCalMTF->click();
        QCOMPARE(messages->messages.value(1), QStringLiteral("'x' は整数ではありません"));
        m->EditGeta->setText(QStringLiteral("1"));
        // The bad cell is placed in the peak row, which the computation reads.
        m->setCell(50, m->peakRow, QStringLiteral("abc"));
        m->ButtonCalMTF->click();
        QCOMPARE(messages->messages.value(2), QStringLiteral("'abc' は浮動小数点数ではありません"));
        QCOMPARE(m->MemoMTF->toPlainText(), memo);
        QCOMPARE(m->EditWork4->text(), work4);
        QVERIFY(m->lsfData == lsf);
    }

    void plotsFollowTheTabAndStayWithinTheData()
    {
        load("d.raw", 256, 256, slit);
        setRoi(0, 100, 256, 2);
        handOff();
        m->Editdx->setText(QStringLiteral("0.5"));
        // An empty count and a zero step are replaced when the LSF tab opens: 256 samples and the
        // pixel size 0.5.
        m->EditLSFgnd->setText(QString());
        m->EditLSFgdx->setText(QStringLiteral("0"));
        m->ButtonCalMTF->click();
        m->PageControl1->setCurrentWidget(m->TabSheetLSF);
        QCOMPARE(m->EditLSFgnd->text(), QStringLiteral("256"));
        QCOMPARE(m->EditLSFgdx->text(), QStringLiteral("0.5"));
        auto pts = m->Series1->points();
        QCOMPARE(pts.size(), 256);
        // LSF x is the index times dx: 1 × 0.5 and 255 × 0.5.
        QCOMPARE(pts[1].x(), 0.5);
        QCOMPARE(pts[255].x(), 127.5);
        m->PageControl1->setCurrentWidget(m->TabSheetMTF);
        pts = m->Series2->points();
        // Half the 256 samples; frequency i / (256 × 0.5) gives 127/128 at the last point, and the
        // MTF starts at 1.
        QCOMPARE(pts.size(), 128);
        QCOMPARE(pts[0], QPointF(0, 1));
        QCOMPARE(pts[127].x(), 127.0 / 128);
        auto* yAxis = qobject_cast<QValueAxis*>(m->Chart2->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(yAxis);
        QCOMPARE(yAxis->min(), 0.0);
        // "Disp#" beyond the computed profile draws the computed points only.
        m->Editdnd->setText(QStringLiteral("5000"));
        // 5000 asks for more than was computed: only the 128 points are drawn, without a message.
        m->ButtonDrawD->click();
        QCOMPARE(m->Series2->points().size(), 128);
        m->PageControl1->setCurrentWidget(m->TabSheetLSF);
        QCOMPARE(m->Series1->points().size(), 256);
        QVERIFY(messages->messages.isEmpty());
        // On the LSF tab the computation redraws the LSF.
        m->Editdnd->setText(QStringLiteral("10"));
        m->ButtonCalMTF->click();
        // On the LSF tab the count 10 now limits the redraw.
        QCOMPARE(m->Series1->points().size(), 10);
    }

    void listings()
    {
        load("slit.raw", 256, 256, slit);
        setRoi(0, 100, 256, 2);
        handOff();
        m->Editdx->setText(QStringLiteral("0.3"));
        m->ButtonCalMTF->click();
        m->ButtonMemoLSF->click();
        QStringList l = tarven::memoLines(m->MemoLSF);
        // A heading, 256 samples and the trailing empty piece. Steps of 0.3 give 0.9 at the fourth
        // sample.
        QCOMPARE(l.size(), 258);
        QCOMPARE(l[0], QStringLiteral("mm\tslit.raw"));
        QVERIFY(l[1].startsWith(QStringLiteral("0\t")));
        QVERIFY(l[2].startsWith(QStringLiteral("0.3\t")));
        QVERIFY(l[4].startsWith(QStringLiteral("0.9\t")));
        QCOMPARE(l[257], QString());
        m->ButtonToMemoMTF->click(); // replaces the summary table
        l = tarven::memoLines(m->MemoMTF);
        QCOMPARE(l.size(), 258);
        QCOMPARE(l[0], QStringLiteral("c/mm\tslit.raw"));
        QCOMPARE(l[1], QStringLiteral("0\t1"));
        // 1 / 76.8 = 0.01302, shown as 0.013.
        QVERIFY(l[2].startsWith(QStringLiteral("0.013\t"))); // 1 / (256 * 0.3) to four decimals
    }

    void histogramOfTheTable()
    {
        // The largest value, 1023, fits in 10 bits, which is what the prompt proposes.
        setTable({{"0", "8", "16"}, {"7", "15", "1023"}});
        {
            InputWatch keep; // confirms the proposal
            m->ButtonHist->click();
            QCOMPARE(keep.title, QStringLiteral("Inpt GrayScale"));
            QCOMPARE(keep.prompt, QStringLiteral("bit"));
            QCOMPARE(keep.proposal, QStringLiteral("10"));
        }
        const QStringList l = lines(clip());
        // 128 bins, one line each.
        QCOMPARE(l.size(), 129); // 128 lines and what follows the last CR LF
        QCOMPARE(l[0], QStringLiteral("0"));
        QCOMPARE(l[1], QStringLiteral("0.5"));
        QCOMPARE(l[2], QStringLiteral("0.25"));
        QCOMPARE(l[127], QStringLiteral("0.25"));
        QCOMPARE(m->gridSel, (tarven::mtf::GridRect{1, 1, 3, 2}));
        // A marker, to show whether a later click writes the clipboard.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        {
            // A 6-bit answer gives a division-by-zero message.
            InputWatch six(QStringLiteral("6"));
            m->ButtonHist->click();
        }
        QCOMPARE(messages->messages.value(0), QStringLiteral("ゼロによる除算"));
        {
            InputWatch empty(QStringLiteral(""));
            m->ButtonHist->click();
        }
        // An empty answer adds no message and leaves the marker on the clipboard.
        QCOMPARE(messages->messages.size(), 1);
        QCOMPARE(clip(), QStringLiteral("kept"));
    }

    void lineCopyOfTheSelection()
    {
        setTable({{"1", "2"}, {"3", "4"}});
        m->gridSel = {1, 1, 2, 2};
        m->peakCol = 7;
        m->Button1->click();
        // Button1 copies one value per line in row order. Unlike "Slctd", it leaves the peak at 7.
        QCOMPARE(clip(), QStringLiteral("1\r\n2\r\n3\r\n4\r\n"));
        QCOMPARE(m->StatusPanel[1]->text(), QStringLiteral("2  2"));
        QCOMPARE(m->peakCol, 7);
        m->gridSel = {2, 2, 3, 2};
        m->Button1->click();
        // Column 3 is past the table, so the second value is empty.
        QCOMPARE(clip(), QStringLiteral("4\r\n\r\n"));
    }

    void toForm1ShowsTheMainWindow()
    {
        // Answers the activation prompt of the MTF window.
        InputWatch fov(QStringLiteral("250"));
        m->show();
        f->hide();
        m->ButtonForm1->click();
        QVERIFY(f->isVisible());
        QVERIFY(m->isVisible());
    }

    void graphWindowDrawsTheBufferOnAClick()
    {
        TForm4* g = tarven::windows().form4;
        QVERIFY(g);
        QCOMPARE(g->size(), QSize(477, 318));
        QCOMPARE(g->Chart1->size(), QSize(449, 265));
        f->graphBuffer.first = 3;
        f->graphBuffer.last = 5;
        // Indices 3..5 with offset 100 are drawn at x 103..105.
        f->graphBuffer.offset = 100;
        f->graphBuffer.values[3] = 7;
        f->graphBuffer.values[4] = -8;
        f->graphBuffer.values[5] = 9;
        f->graphBuffer.title = QStringLiteral("histgram");
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g));
        QVERIFY(g->Series1->points().isEmpty()); // filled by a click only
        // The series is filled only by a click in the chart viewport.
        QTest::mouseClick(g->Chart1->viewport(), Qt::LeftButton, {}, QPoint(200, 130));
        const QList<QPointF> expected = {{103, 7}, {104, -8}, {105, 9}};
        QCOMPARE(g->Series1->points(), expected);
        QCOMPARE(g->Chart1->chart()->title(), QStringLiteral("histgram"));
        // `last` below `first` draws no points, but the title still updates.
        f->graphBuffer.last = 2;
        f->graphBuffer.title = QStringLiteral("profile");
        QTest::mouseClick(g->Chart1->viewport(), Qt::LeftButton, {}, QPoint(200, 130));
        QVERIFY(g->Series1->points().isEmpty());
        QCOMPARE(g->Chart1->chart()->title(), QStringLiteral("profile"));
        // Indices beyond the buffer's 50001 values are skipped.
        f->graphBuffer.first = 49999;
        f->graphBuffer.last = 60000;
        g->FormCreate();
        QCOMPARE(g->Series1->points().size(), 2);
    }
};

QTEST_MAIN(TestMtf)
#include "tst_mtf.moc"
