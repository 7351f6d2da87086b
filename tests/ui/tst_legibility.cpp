// What a user reads on the windows: boxes that show the start of their
// numbers, the graph window on the current buffer, chart axes with round
// ticks, titles and units, message icons, whole captions, aligned tables,
// and where the analysis windows open.
#include "app/form1.h"
#include "app/form4.h"
#include "app/startup.h"
#include "mtf/chartfit.h"
#include "mtf/form2.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/memo.h"
#include "platform/placement.h"
#include "support/driver.h"
#include "wiener/form3.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>

using namespace tarven::test;

namespace {
// Runs `inspect` on the next modal widget, then closes it.
void whenNextModal(const std::function<void(QWidget*)>& inspect)
{
    // Polls every 5 ms because the call under test opens the modal and then blocks in the modal's
    // own event loop. The timer fires inside that loop, so this must be called before the call
    // that opens the modal. If no modal ever appears, the timer keeps polling.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before `inspect` runs, so no later tick can inspect the same widget a second
            // time. `deleteLater` defers the delete until control is back in the event loop,
            // because the timer is still emitting its own signal here.
            timer->stop();
            timer->deleteLater();
            inspect(w);
            // Only a QDialog is closed. Rejecting it ends its exec(), so the blocked call under
            // test returns; a modal widget that is not a QDialog is inspected but left open.
            if (auto* d = qobject_cast<QDialog*>(w))
                d->done(QDialog::Rejected);
        }
    });
    timer->start();
}

// Titles come in the order `chart->axes()` lists them. The comparisons below expect the horizontal
// title first, so this order is part of what they check.
QStringList axisTitles(QChart* chart)
{
    QStringList t;
    for (QAbstractAxis* a : chart->axes())
        t << a->titleText();
    return t;
}
} // namespace

// Every test starts from new windows in init and drops them in cleanup, so no selection, buffer or
// field carries over from one test to the next.
class TestLegibility : public QObject {
    Q_OBJECT
private:
    // The main window returned by startWindows, replaced for each test.
    TForm1* f = nullptr;
    // Lives for the whole test case: its path becomes the preset directory and the place
    // roiRectangleAtStart writes its raw file.
    QTemporaryDir tmp;

private slots:
    // Set once, before the first init starts any window, so every test's windows see the same
    // TARVEN_PRESET_DIR.
    void initTestCase() { qputenv("TARVEN_PRESET_DIR", QFile::encodeName(tmp.path())); }
    void init()
    {
        // QVERIFY ends the test at once if the windows could not be started, before any member is
        // used.
        f = startWindows();
        QVERIFY(f);
    }
    // Drops the windows after each test so that the next init starts from a fresh set.
    void cleanup() { tarven::destroyWindows(); }

    // A number the program writes shows its beginning, not its tail; what
    // the user types keeps the cursor where the typing left it.
    void boxesShowTheBeginningOfWhatTheProgramWrites()
    {
        TForm2* m = tarven::windows().form2;
        // The same over-long number goes into boxes on two windows, so the rule is checked on the
        // main window and on the MTF window alike.
        for (QLineEdit* box : {f->EditHSBP, f->EditVSBP, m->EditAve, m->EditWork4}) {
            box->setText(QStringLiteral("1167.41258169935"));
            QCOMPARE(box->cursorPosition(), 0);
        }
        // Typing through real key events: four characters leave the cursor at 4, where the typing
        // stopped.
        f->EditLLVL->setFocus();
        f->EditLLVL->clear();
        QTest::keyClicks(f->EditLLVL, QStringLiteral("1234"));
        QCOMPARE(f->EditLLVL->cursorPosition(), 4);
        // A program write after the user's typing still moves the cursor back to 0, even while the
        // box has focus.
        f->EditLLVL->setText(QStringLiteral("98765432109876543210"));
        QCOMPARE(f->EditLLVL->cursorPosition(), 0);
    }

    // The graph window opens on the current buffer, whatever its chart showed before.
    void graphWindowOpensOnTheCurrentBuffer()
    {
        TForm4* g = tarven::windows().form4;
        // Fills indices 0..2 with offset 10, so the expected points are x = offset + index: value
        // 5 gives (10,5), (11,6), (12,7).
        auto fill = [&](const QString& title, int value) {
            f->graphBuffer.first = 0;
            f->graphBuffer.last = 2;
            f->graphBuffer.offset = 10;
            for (int i = 0; i <= 2; ++i)
                f->graphBuffer.values[static_cast<std::size_t>(i)] = value + i;
            f->graphBuffer.title = title;
        };
        // Two rounds with different titles and values; the second proves the chart does not keep
        // the first round's points or title.
        for (const auto& [title, value, xTitle] : {std::tuple{QStringLiteral("histgram"), 5, QStringLiteral("pixel value")},
                                                  std::tuple{QStringLiteral("profile"), 50, QStringLiteral("position (pixel)")}}) {
            fill(title, value);
            QList<QPointF> shown;
            QString chartTitle;
            QStringList titles;
            // Runs while the graph window is modal, after it was filled and before it closes, so
            // the values are copied into locals for checking afterwards.
            whenNextModal([&](QWidget*) {
                shown = g->Series1->points();
                chartTitle = g->Chart1->chart()->title();
                titles = axisTitles(g->Chart1->chart());
            });
            // Returns only after whenNextModal has rejected the graph window.
            f->Button2->click();
            QCOMPARE(shown, (QList<QPointF>{{10, double(value)}, {11, double(value + 1)}, {12, double(value + 2)}}));
            QCOMPARE(chartTitle, title);
            // `contains` rather than equality, because only the x title is pinned here; the joined
            // list is printed on failure.
            QVERIFY2(titles.contains(xTitle), qPrintable(titles.join('|')));
        }
        QCOMPARE(g->windowTitle(), QStringLiteral("Graph"));
    }

    void roundTicks_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("tickLo");
        QTest::addColumn<double>("tickHi");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        // The odd ticks seen on the charts: 0.49 c/mm, 3.3 counts, 15.9 mm.
        QTest::newRow("MTF to 0.98 c/mm") << 0.0 << 0.98 << 0.0 << 1.0 << 0.2 << 1;
        // 9.8 rises to the next multiple of the step 2, which is 10; for 127.5 the step is 20, so
        // the top becomes 140.
        QTest::newRow("counts to 9.8") << 0.0 << 9.8 << 0.0 << 10.0 << 2.0 << 0;
        QTest::newRow("LSF to 127.5 mm") << 0.0 << 127.5 << 0.0 << 140.0 << 20.0 << 0;
        QTest::newRow("negative to positive") << -3.2 << 7.1 << -4.0 << 8.0 << 2.0 << 0;
        // A narrow range keeps its own bounds with a step of 0.1 and one decimal, instead of being
        // widened to whole numbers.
        QTest::newRow("narrow around 1167") << 1167.2 << 1167.6 << 1167.2 << 1167.6 << 0.1 << 1;
        // An empty range, 5..5, is widened to 2..8 with step 1, so there are still ticks to label.
        QTest::newRow("flat") << 5.0 << 5.0 << 2.0 << 8.0 << 1.0 << 0;
        QTest::newRow("exact bounds stay") << 0.0 << 1.0 << 0.0 << 1.0 << 0.2 << 1;
    }
    void roundTicks()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, tickLo);
        QFETCH(double, tickHi);
        QFETCH(double, step);
        QFETCH(int, decimals);
        const tarven::RoundTicks t = tarven::roundTicks(lo, hi);
        // Tolerances instead of exact equality, because values such as 1167.6 and 0.2 are not
        // exact in binary floating point.
        QVERIFY2(std::abs(t.lo - tickLo) < 1e-9 && std::abs(t.hi - tickHi) < 1e-9,
                 qPrintable(QStringLiteral("%1 .. %2").arg(t.lo).arg(t.hi)));
        QVERIFY(std::abs(t.step - step) < 1e-12);
        QCOMPARE(t.decimals, decimals);
        // Whatever the rounding, the ticks must enclose the data.
        QVERIFY(t.lo <= lo && t.hi >= hi);
        QVERIFY((t.hi - t.lo) / t.step >= 1 - 1e-9); // at least two labelled ticks
    }

    // A logarithmic axis labels powers of ten: its range holds at least two.
    void decadeRange_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("decadeLo");
        QTest::addColumn<double>("decadeHi");
        QTest::newRow("within one decade") << 3.0 << 9.0 << 1.0 << 10.0;
        QTest::newRow("spectrum 2e5 .. 8e5") << 2e5 << 8e5 << 1e5 << 1e6;
        QTest::newRow("exact decades") << 10.0 << 1000.0 << 10.0 << 1000.0;
        // A single value 1 still gets 1..10, so two powers of ten can be labelled.
        QTest::newRow("one value") << 1.0 << 1.0 << 1.0 << 10.0;
        // Values below one go down to 0.001 and up to 0.1.
        QTest::newRow("small values") << 0.0023 << 0.04 << 0.001 << 0.1;
    }
    void decadeRange()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, decadeLo);
        QFETCH(double, decadeHi);
        const tarven::DecadeRange d = tarven::decadeRange(lo, hi);
        // Relative error, since the bounds run from 0.001 to 1e6 and one absolute tolerance would
        // not suit both ends.
        QVERIFY2(std::abs(d.lo / decadeLo - 1) < 1e-9 && std::abs(d.hi / decadeHi - 1) < 1e-9,
                 qPrintable(QStringLiteral("%1 .. %2").arg(d.lo).arg(d.hi)));
    }

    // Every chart names its axes with their units.
    void chartAxesHaveTitlesWithUnits()
    {
        TForm2* m = tarven::windows().form2;
        TForm3* w = tarven::windows().form3;
        // Each list is x title first, then y, with the unit in brackets.
        QCOMPARE(axisTitles(m->Chart1->chart()), (QStringList{"position (mm)", "LSF (pixel value)"}));
        QCOMPARE(axisTitles(m->Chart2->chart()), (QStringList{"spatial frequency (c/mm)", "MTF"}));
        QCOMPARE(axisTitles(w->Chart1->chart()),
                 (QStringList{QStringLiteral("spatial frequency (c/mm)"), QStringLiteral("WS (pixel value² · mm²)")}));
        // Round ticks after a mouse zoom too.
        auto* x = qobject_cast<QValueAxis*>(m->Chart2->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(x);
        // Sets the range the way a zoom would. A width of 0.474 is expected to give dynamic ticks
        // every 0.1 with one decimal.
        x->setRange(0.013, 0.487);
        QCOMPARE(x->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(x->tickInterval(), 0.1);
        QCOMPARE(x->labelFormat(), QStringLiteral("%.1f"));
    }

    // Success informs, errors are critical, a fault the run goes past warns.
    void messageIcons()
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        // Each call arms a new poll; it must be made before the call that opens the box, because
        // that call blocks until the box closes.
        auto watch = [&] {
            whenNextModal([&](QWidget* w) {
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    icon = box->icon();
                    title = box->windowTitle();
                }
            });
        };
        watch();
        tarven::showInformation(f, QStringLiteral("Save OK"));
        QCOMPARE(icon, QMessageBox::Information);
        // The title is checked once; the later boxes are checked by icon only.
        QCOMPARE(title, QStringLiteral("TARVEN"));
        watch();
        // The ConvertError is thrown inside `guarded`, which is expected to show it as a critical
        // box.
        tarven::guarded(f, [] { throw tarven::ConvertError("'x' は整数ではありません"); });
        QCOMPARE(icon, QMessageBox::Critical);
        watch();
        tarven::showWarning(f, QStringLiteral("abc"));
        QCOMPARE(icon, QMessageBox::Warning);
    }

    // A short input box is wide enough for its whole caption.
    void inputBoxShowsItsWholeCaption()
    {
        const QString caption = QStringLiteral("FOVサイズの確認");
        int width = 0, needed = 0;
        whenNextModal([&](QWidget* w) {
            width = w->width();
            // Measured with the dialog's own font, so the check holds whatever font the platform
            // uses.
            needed = w->fontMetrics().horizontalAdvance(caption);
        });
        QString value = QStringLiteral("250");
        // Blocks until the watcher rejects the dialog; `value` is passed in as the proposal.
        tarven::inputQuery(f, caption, QStringLiteral("FOVサイズ(mm)．．．？"), value);
        // Requires 120 pixels beyond the caption's own advance.
        QVERIFY2(width >= needed + 120, qPrintable(QStringLiteral("%1 for %2").arg(width).arg(needed)));
    }

    // The kernel's caption shows whole at the display's upper right.
    void label10ShowsTheWholeCaption()
    {
        f->Label10->setText(QStringLiteral("STANDARD"));
        // The width must reach the size hint, so "STANDARD" is not clipped.
        QVERIFY(f->Label10->width() >= f->Label10->sizeHint().width());
        // `right()` is left + width - 1, so 511 means the label's last column is 511.
        QCOMPARE(f->Label10->geometry().right(), 511);
        QCOMPARE(f->Label10->y(), 0);
        QVERIFY(f->Label10->alignment() & Qt::AlignRight);
    }

    // A TAB-separated table shows in columns; the text stays as it is.
    void memosShowTablesInColumns()
    {
        // The first row's widest field sets the stop at 20 characters; text with no tab gives 1.
        QCOMPARE(tarven::tabStopCharacters(QStringLiteral("No\tMax c/mm \tMax MTF            \t0.2c/mm MTF\r\n"
                                                          "1\t0\t      1\t0.45\r\n")),
                 20);
        QCOMPARE(tarven::tabStopCharacters(QStringLiteral("no tabs at all")), 1);
        TForm2* m = tarven::windows().form2;
        const QString text = QStringLiteral("0.123456789012345\t1\r\n2\t3\r\n");
        m->MemoMTF->setPlainText(text);
        // Fixed pitch makes a tab stop counted in characters line up the columns.
        QVERIFY(QFontInfo(m->MemoMTF->font()).fixedPitch());
        const double charWidth = QFontMetricsF(m->MemoMTF->font()).horizontalAdvance(QLatin1Char('0'));
        // QTRY, because the stop may be set only after an event-loop turn. The 17-character field
        // "0.123456789012345" needs a stop of at least 18 character widths for "1" to start a new
        // column.
        QTRY_VERIFY(m->MemoMTF->tabStopDistance() >= 18 * charWidth - 0.01);
        // Columns come from the tab stop alone: the tab itself stays in the text.
        QVERIFY(m->MemoMTF->toPlainText().startsWith(QStringLiteral("0.123456789012345\t1")));
    }

    // Beside the main window when there is room, else clear of its buttons,
    // always inside the available area.
    void analysisWindowsOpenBesideTheMainWindow_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("expected");
        const QRect wide(0, 0, 1920, 1080), small(0, 0, 1280, 1024), panelled(0, 30, 1280, 994);
        // The main frame ends at 51 + 797 = 848, so a 724-wide window fits at x 848 on a 1920
        // area, level with the main frame's top at 20.
        QTest::newRow("right of it") << wide << QSize(724, 590) << QPoint(848, 20);
        // 848 + 724 = 1572 overflows 1280. At x 0 the window ends at 724, left of the button
        // column, which starts at 771.
        QTest::newRow("no room beside: left edge keeps the buttons clear") << small << QSize(724, 590) << QPoint(0, 20);
        // At x 0 a 934-wide window would reach past 771 and cover the buttons, so it goes to the
        // right edge: 1280 - 934 = 346.
        QTest::newRow("too wide for that: right edge") << small << QSize(934, 640) << QPoint(346, 20);
        // 1000 is taller than the 994 available, so y is pinned to the area's top, 30.
        QTest::newRow("taller than the room below") << panelled << QSize(724, 1000) << QPoint(0, 30);
    }
    void analysisWindowsOpenBesideTheMainWindow()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, frame);
        QFETCH(QPoint, expected);
        const QRect mainFrame(51, 20, 797, 752);
        // The button column in screen coordinates: frame origin plus 2 and 22, then 718 across and
        // 155 down, 71 wide and 411 tall.
        const QRect buttons(51 + 2 + 718, 20 + 22 + 155, 71, 411);
        const QPoint at = tarven::placeBeside(mainFrame, frame, available, buttons);
        QCOMPARE(at, expected);
        QVERIFY(at.y() >= available.top());
        QVERIFY(at.x() >= available.left());
        // Fit is checked only when the frame can fit at all; `right()` and `bottom()` are
        // inclusive, hence the + 1.
        if (frame.width() <= available.width())
            QVERIFY(at.x() + frame.width() <= available.right() + 1);
        if (frame.height() <= available.height())
            QVERIFY(at.y() + frame.height() <= available.bottom() + 1);
    }

    // At start the ROI rectangle is 1 x 1 at (0, 0): "SaveROI" before the ROI
    // was ever shown divides by nothing.
    void roiRectangleAtStart()
    {
        QCOMPARE(f->roiRect, QRect(0, 0, 1, 1));
        // Mode 1 is the 16-bit mode, which the raw load below needs.
        TForm1::setRadioIndex(f->RadioGroupMode, 1);
        // A 512 x 512 image of ones, written into the temporary directory.
        const QString p = writeRaw(QDir(tmp.path()), QStringLiteral("r.raw"), 512, 512, 0, [](int, int) { return 1; });
        // Answers the matrix-size prompt that the drop brings up.
        auto a = answerNextInput(QStringLiteral("512 512"));
        f->dropFiles({p});
        QVERIFY(a->seen);
        MessageCapture m;
        // An empty answer cancels the save dialog, but the dialog's proposed name is still
        // recorded.
        auto cancel = answerNextFileDialog(QString());
        f->ButtonSaveROI->click();
        QVERIFY(cancel->seen);
        // The name is built from the untouched 1 x 1 rectangle.
        QCOMPARE(cancel->proposedName, QStringLiteral("1 1.raw"));
        // Cancelling with a 1 x 1 rectangle raises no message box, so no division by zero was
        // reported.
        QVERIFY2(m.messages.isEmpty(), qPrintable(m.messages.join('|')));
    }
};

QTEST_MAIN(TestLegibility)
#include "tst_legibility.moc"
