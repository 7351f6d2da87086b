// The window controls, zoom, pan and offset stepping of the main window,
// driven through their controls.
#include "app/form1.h"
#include "app/startup.h"
#include "platform/imagecontrol.h"
#include "support/driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace tarven::test;

namespace {
// Builds a mouse event carrying both the widget-local point and its global position. It sends the
// event synchronously, so the widget's handler has run before this returns and a test can check
// the form's state on the very next line. Here `button` is the button whose state changed and
// `held` is the set still down after the event.
void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint p, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// A press reports the pressed button both as the changed button and as the only one held.
void press(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) { mouse(w, QEvent::MouseButtonPress, b, p, b); }
// A move never changes a button. Passing Qt::NoButton as `held` plays a plain hover after a
// release, which is how the tests show that a drag has ended.
void moveTo(QWidget* w, QPoint p, Qt::MouseButtons held) { mouse(w, QEvent::MouseMove, Qt::NoButton, p, held); }
// A release reports no buttons held afterwards, matching what the form would see after the user
// lets go.
void release(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    mouse(w, QEvent::MouseButtonRelease, b, p, Qt::NoButton);
}
} // namespace

// Each test slot gets a fresh main window from init() and loses it in cleanup(), so no zoom,
// window or offset state carries from one test to the next.
class TestInteraction : public QObject {
    Q_OBJECT
private:
    // Assigned in init() before every test; all controls are reached through it.
    TForm1* f = nullptr;
    // Holds the raw files each test writes. initTestCase() also points the preset directory at it,
    // and it is removed when the test object is destroyed.
    QTemporaryDir tmp;
    int renders = 0;

    // Loads an image the way a user would: mode index 1 (the "16bit" rows of offsetSteps_data), a
    // raw file written into tmp, and a drop. The size dialog that the drop opens is answered with
    // "cols rows". The QVERIFY on `seen` fails the test if no dialog asked for a size.
    void load(int cols, int rows, const std::function<std::uint16_t(int, int)>& pixel, int header = 0)
    {
        TForm1::setRadioIndex(f->RadioGroupMode, 1);
        const QString path =
            writeRaw(QDir(tmp.path()), QStringLiteral("i%1x%2.raw").arg(cols).arg(rows), cols, rows, header, pixel);
        auto a = answerNextInput(QStringLiteral("%1 %2").arg(cols).arg(rows));
        f->dropFiles({path});
        QVERIFY(a->seen);
    }
    // Reads the form's byte buffer back as little-endian 16-bit words, low byte first. For
    // example, the bytes 0x58 0x02 give 600.
    std::vector<std::uint16_t> words() const
    {
        std::vector<std::uint16_t> w;
        // `i + 1 < size` keeps a trailing odd byte from being read past the end; such a byte is
        // simply dropped.
        for (std::size_t i = 0; i + 1 < f->imageData.size(); i += 2)
            w.push_back(static_cast<std::uint16_t>(f->imageData[i] | (f->imageData[i + 1] << 8)));
        return w;
    }

private slots:
    // Sets TARVEN_PRESET_DIR once for the whole run, before any window starts, so the program's
    // preset directory is the temporary one.
    void initTestCase() { qputenv("TARVEN_PRESET_DIR", QFile::encodeName(tmp.path())); }
    void init()
    {
        // startWindows() may return null; the QVERIFY turns that into a test failure instead of a
        // crash later on.
        f = startWindows();
        QVERIFY(f);
    }
    void cleanup() { tarven::destroyWindows(); }

    // ---- window ----

    void autoWindow_data()
    {
        // `cols` is the side of a square image and `kind` picks the pixel pattern in autoWindow().
        // `photometric` is written into the form before the button is pressed. The last two
        // columns are the expected texts of EditLLVL (width) and EditULVL2 (level).
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("photometric");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("level");
        QTest::newRow("flat") << 64 << 0 << "" << "4" << "1000";
        // Zero everywhere except a 100 x 100 block at columns and rows 200..299. The block holds
        // the values 995..1005, described at the lambda in autoWindow().
        QTest::newRow("995..1005 in a bright block") << 512 << 1 << "" << "44" << "1000";
        // The ramp (4x + y) mod 4096 takes every value from 0 to 4095 on a 1024 x 1024 image,
        // giving width 4095 and level 2047.
        QTest::newRow("1024 x 1024, 0..4095") << 1024 << 2 << "" << "4095" << "2047";
        QTest::newRow("MONOCHROME1 flat") << 64 << 0 << "MONOCHROME1 " << "1000" << "1000"; // width = high
    }
    void autoWindow()
    {
        QFETCH(int, cols);
        QFETCH(int, kind);
        QFETCH(QString, photometric);
        // For kind 1, k = (7x + y) mod 12 runs over 0..11. Values 0..10 map to 995..1005 and k ==
        // 11 maps to 1000, so the block holds 995..1005 with 1000 appearing twice.
        load(cols, cols, [kind](int x, int y) -> std::uint16_t {
            if (kind == 0)
                return 1000;
            if (kind == 2)
                return static_cast<std::uint16_t>((x * 4 + y) % 4096);
            if (x < 200 || x >= 300 || y < 200 || y >= 300)
                return 0;
            const int k = (x * 7 + y) % 12;
            return static_cast<std::uint16_t>(k == 11 ? 1000 : 995 + k);
        });
        // Written straight into the form field, so only the auto window sees this photometric
        // value.
        f->photometric = photometric;
        f->ButtonAutoWL->click();
        QTEST(f->EditLLVL->text(), "width");
        QTEST(f->EditULVL2->text(), "level");
        // The display shows the new window: a flat image at its level is grey 128.
        if (kind == 0 && photometric.isEmpty())
            QCOMPARE(greyAt(f, 256, 256), 128);
    }

    // A slope box that is not a number makes the auto window fail. The only message is that box's
    // conversion error, and the width box still reads 600, so nothing was written after the
    // failure.
    void autoWindowStopsOnABadBox()
    {
        load(64, 64, [](int, int) { return 5; });
        // Collects the texts of the message boxes shown while it lives, instead of showing them.
        MessageCapture m;
        f->EditRSlope->setText(QStringLiteral("a"));
        f->ButtonAutoWL->click();
        QCOMPARE(m.messages, QStringList{QStringLiteral("'a' は浮動小数点数ではありません")});
        QCOMPARE(f->EditLLVL->text(), QStringLiteral("600"));
    }

    // An error's message box takes the mouse and its release: the error
    // itself ends the drag, so plain moves afterwards change nothing.
    void errorEndsTheDrag()
    {
        // Each pixel's value equals its column, so a horizontal drag sweeps steadily through the
        // values.
        load(512, 512, [](int x, int) { return static_cast<std::uint16_t>(x); });
        TForm1::setRadioIndex(f->RadioGroupRange, 0); // "1"
        f->EditLLVL->setText(QStringLiteral("2"));
        MessageCapture m;
        // A right-drag changes width by the horizontal step times the range factor. Moving 2
        // columns left with range 1 takes width 2 to 2 - 2 = 0, which raises the division error on
        // that move.
        press(f->Image1, {100, 100}, Qt::RightButton);
        moveTo(f->Image1, {98, 100}, Qt::RightButton); // width 0
        QCOMPARE(m.messages, QStringList{QStringLiteral("0 による浮動小数点数除算")});
        // Both drag flags must be cleared by the error itself, because no release event follows in
        // this test.
        QVERIFY(!f->windowDrag && !f->dragActive);
        f->EditLLVL->setText(QStringLiteral("40"));
        moveTo(f->Image1, {150, 120}, Qt::NoButton);
        QCOMPARE(f->EditLLVL->text(), QStringLiteral("40"));

        // A pan that meets a bad centre box ends too.
        f->RadioButtonPAN->setChecked(true);
        // A left press in PAN mode starts a pan. The centre box is then spoiled, so the next move
        // fails with a second message and ends the pan the same way.
        press(f->Image1, {100, 100}, Qt::LeftButton);
        f->EditrawPosX->setText(QStringLiteral("x"));
        moveTo(f->Image1, {110, 100}, Qt::LeftButton);
        QCOMPARE(m.messages.size(), 2);
        f->EditrawPosX->setText(QStringLiteral("256"));
        moveTo(f->Image1, {140, 100}, Qt::NoButton);
        QCOMPARE(f->EditrawPosX->text(), QStringLiteral("256"));
    }

    // Range index 2 multiplies each pixel of mouse movement by 10. The move (+5, -2) from (100,
    // 100) leaves width 650 and level 580. The next single column adds exactly 10 more, which
    // shows the anchor moves to each new mouse position.
    void rightDragWithRange()
    {
        load(512, 512, [](int x, int) { return static_cast<std::uint16_t>(x); });
        TForm1::setRadioIndex(f->RadioGroupRange, 2); // "10"
        press(f->Image1, {100, 100}, Qt::RightButton);
        moveTo(f->Image1, {105, 98}, Qt::RightButton);
        QCOMPARE(f->EditLLVL->text(), QStringLiteral("650"));
        QCOMPARE(f->EditULVL2->text(), QStringLiteral("580"));
        moveTo(f->Image1, {106, 98}, Qt::RightButton); // from the new anchor
        QCOMPARE(f->EditLLVL->text(), QStringLiteral("660"));
        release(f->Image1, {106, 98}, Qt::RightButton);
        moveTo(f->Image1, {200, 200}, Qt::NoButton); // released: no more change
        QCOMPARE(f->EditLLVL->text(), QStringLiteral("660"));
        // Level 580, width 660 on pixel 580 (column 580 is off the display):
        // column 256 has value 256 -> round((256 - 580) * 256 / 660) + 128 = 2.
        QCOMPARE(greyAt(f, 256, 10), 2);

        // A bad width stops the drag before anything is written.
        MessageCapture m;
        // The width box is read before anything is written. The level box therefore keeps 580, and
        // only one message is shown.
        f->EditLLVL->setText(QStringLiteral("w"));
        press(f->Image1, {10, 10}, Qt::RightButton);
        moveTo(f->Image1, {20, 20}, Qt::RightButton);
        QCOMPARE(f->EditULVL2->text(), QStringLiteral("580"));
        QCOMPARE(m.messages.size(), 1);

        // A zoom code that is not a number stops every move first.
        release(f->Image1, {20, 20}, Qt::RightButton);
        f->EditLLVL->setText(QStringLiteral("660"));
        // The zoom code is read before the window boxes on every move, so its error comes first
        // and neither window box changes.
        f->EditMF->setText(QStringLiteral("z"));
        m.messages.clear();
        press(f->Image1, {10, 10}, Qt::RightButton);
        moveTo(f->Image1, {20, 20}, Qt::RightButton);
        QCOMPARE(f->EditLLVL->text(), QStringLiteral("660"));
        QCOMPARE(f->EditULVL2->text(), QStringLiteral("580"));
        QCOMPARE(m.messages, QStringList{QStringLiteral("'z' は浮動小数点数ではありません")});
    }

    // A flat 600 renders as grey 128. Invert turns that into 255 - 128 = 127.
    void checkBoxesRender()
    {
        load(64, 64, [](int, int) { return 600; });
        QCOMPARE(greyAt(f, 256, 256), 128);
        f->CheckBoxInvrt->click();
        QCOMPARE(greyAt(f, 256, 256), 127);
        // "Swap" on page "-a-" only changes what the next rendering reads.
        f->CheckBoxSwp->click();
        QCOMPARE(greyAt(f, 256, 256), 127);
        // The byte-swapped value 0x5802 lies far above the window. With Invert still checked, it
        // shows as 0.
        f->CheckBoxSwp1->click(); // renders: 600 = 0x0258 reads as 0x5802
        QCOMPARE(greyAt(f, 256, 256), 0);

        // "Wide" moves and resizes the grid to 493 x 210 at x = 200. Unchecking it restores 193 x
        // 105 at x = 520, and the grid's y stays the same in both states.
        f->CheckBoxWide->click();
        QCOMPARE(f->DBGrid1->geometry(), QRect(200, f->DBGrid1->y(), 493, 210));
        f->CheckBoxWide->click();
        QCOMPARE(f->DBGrid1->geometry(), QRect(520, f->DBGrid1->y(), 193, 105));
    }

    // A 5 x 2 image whose first row holds 1..5 and second row 0x101..0x105. Each flip is its own
    // inverse, so two of each give back the loaded words.
    void flips()
    {
        load(5, 2, [](int x, int y) { return static_cast<std::uint16_t>(0x0100 * y + x + 1); });
        const auto loaded = words();
        f->ButtonRL->click();
        QCOMPARE(words(), (std::vector<std::uint16_t>{5, 4, 3, 2, 1, 0x105, 0x104, 0x103, 0x102, 0x101}));
        f->ButtonUD->click();
        QCOMPARE(words(), (std::vector<std::uint16_t>{0x105, 0x104, 0x103, 0x102, 0x101, 5, 4, 3, 2, 1}));
        f->ButtonRL->click();
        f->ButtonUD->click();
        QCOMPARE(words(), loaded);
        // A header beyond the data: nothing outside is touched, nothing moves.
        f->EditHeader->setText(QStringLiteral("18"));
        f->ButtonRL->click();
        f->ButtonUD->click();
        QCOMPARE(words(), loaded);
    }

    // ---- zoom ----

    void zoomButtons_data()
    {
        // Codes step in whole numbers and skip 0: 1 becomes 2 one way and -1 the other, and -1
        // becomes 1. Both ends stop at 17 and -17. A positive code n shows round(100 / n) %, for
        // example 100 / 6 = 16.7 gives 17, while 100 / 8 = 12.5 gives 12. A negative code -n shows
        // n x 100 %, for example -4 gives 400.
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("minus");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("percent");
        QTest::newRow("1 -") << "1" << true << "2" << "50";
        QTest::newRow("2 -") << "2" << true << "3" << "33";
        QTest::newRow("5 -") << "5" << true << "6" << "17";
        QTest::newRow("7 -") << "7" << true << "8" << "12";
        QTest::newRow("15 -") << "15" << true << "16" << "6";
        QTest::newRow("17 -") << "17" << true << "17" << "6"; // no change: the percentage stays
        QTest::newRow("1 +") << "1" << false << "-1" << "100";
        QTest::newRow("-1 -") << "-1" << true << "1" << "100";
        QTest::newRow("-3 +") << "-3" << false << "-4" << "400";
        QTest::newRow("-17 +") << "-17" << false << "-17" << "1700";
    }
    void zoomButtons()
    {
        QFETCH(QString, from);
        QFETCH(bool, minus);
        load(512, 512, [](int, int) { return 0; });
        f->RadioButtonZOOM->click();
        f->EditMF->setText(from);
        (minus ? f->ButtonIncMag : f->ButtonDecMAg)->click();
        QTEST(f->EditMF->text(), "code");
        QTEST(f->EditMF2->text(), "percent");
    }

    // Outside zoom mode the code box still steps from 1 to 2, but the percentage box keeps 100.
    void zoomWithoutZoomModeOnlyChangesTheCode()
    {
        load(512, 512, [](int, int) { return 0; });
        f->ButtonIncMag->click();
        QCOMPARE(f->EditMF->text(), QStringLiteral("2"));
        QCOMPARE(f->EditMF2->text(), QStringLiteral("100"));
    }

    void narrowImageKeepsTheShownMagnification()
    {
        // 256 columns enlarged by code -1: the display shows 200 %, and the
        // two writers of EditMF2 do not drive each other.
        load(256, 256, [](int, int) { return 0; });
        f->RadioButtonZOOM->click();
        int changes = 0;
        // Counts every write to the percentage box. A bound of 10 would catch the two writers
        // feeding each other in an endless loop.
        connect(f->EditMF2, &QLineEdit::textChanged, f, [&changes] { ++changes; });
        f->ButtonDecMAg->click();
        QCOMPARE(f->EditMF->text(), QStringLiteral("-1"));
        QCOMPARE(f->EditMF2->text(), QStringLiteral("200"));
        QVERIFY(changes < 10);
        // Typing into the percentage has no lasting effect.
        f->EditMF2->setText(QStringLiteral("123"));
        QCOMPARE(f->EditMF2->text(), QStringLiteral("200"));
        f->ButtonDecMAg->click();
        QCOMPARE(f->EditMF2->text(), QStringLiteral("400"));
    }

    // ---- pan ----

    void panSteps_data()
    {
        // ButtonDisp centres the 2048-pixel image at 1024. With code 2, a 10-pixel drag to the
        // right moves the centre 2 x 10 = 20 pixels left, to 1004. With codes 1 and -2, any move
        // shifts the centre by one pixel against the drag: 1023 for a drag right and 1025 for a
        // drag left.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("wantX");
        QTest::newRow("code 2, 10 right") << "2" << 10 << 1004;
        QTest::newRow("code 1: one pixel per move") << "1" << 10 << 1023;
        QTest::newRow("code -2: one pixel per move") << "-2" << -7 << 1025;
    }
    void panSteps()
    {
        QFETCH(QString, code);
        QFETCH(int, dx);
        load(2048, 2048, [](int, int) { return 0; });
        f->EditMF->setText(code);
        f->ButtonDisp->click();
        QCOMPARE(f->EditrawPosX->text(), QStringLiteral("1024"));
        f->RadioButtonPAN->click();
        press(f->Image1, {200, 200});
        moveTo(f->Image1, {200 + dx, 200}, Qt::LeftButton);
        QTEST(f->EditrawPosX->text().toInt(), "wantX");
        QCOMPARE(f->EditrawPosY->text(), QStringLiteral("1024"));
        // After the release, a hover must leave the centre where the drag put it.
        release(f->Image1, {200 + dx, 200});
        moveTo(f->Image1, {300, 300}, Qt::NoButton);
        QTEST(f->EditrawPosX->text().toInt(), "wantX");
    }

    // A left drag in ZOOM mode must leave the centre box text as it was.
    void zoomModeDoesNotPan()
    {
        load(1024, 1024, [](int, int) { return 0; });
        f->RadioButtonZOOM->click();
        const QString x = f->EditrawPosX->text();
        press(f->Image1, {200, 200});
        moveTo(f->Image1, {230, 200}, Qt::LeftButton);
        release(f->Image1, {230, 200});
        QCOMPARE(f->EditrawPosX->text(), x);
    }

    // With code 2, a 300-pixel drag asks for a centre of 1024 - 600 = 424. The rendering holds it
    // at 512 instead.
    void panStopsAtTheBorder()
    {
        load(2048, 2048, [](int, int) { return 0; });
        f->EditMF->setText(QStringLiteral("2"));
        f->RadioButtonPAN->click();
        press(f->Image1, {100, 100});
        moveTo(f->Image1, {400, 100}, Qt::LeftButton); // 600 image pixels to the left of 1024
        QCOMPARE(f->EditrawPosX->text(), QStringLiteral("512")); // clamped by the renderer
        release(f->Image1, {400, 100});
    }

    // ---- offsets ----

    void offsetSteps_data()
    {
        // The expected headers are relative to a starting header of 0. A 16-bit frame is 512 x 512
        // x 2 = 524288 bytes. In mode 2, one row is 2048 bytes and one pixel is 4 bytes. In mode
        // 0, a pixel step left, a row step up and a frame step down all leave 0.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("header");
        QTest::newRow("16bit frame U") << 1 << "ButtonFUp" << "524288";
        QTest::newRow("16bit frame D") << 1 << "ButtonFDown" << "-524288";
        QTest::newRow("DICOM row U") << 2 << "ButtonYUp" << "2048";
        QTest::newRow("DICOM row D") << 2 << "ButtonYDown" << "-2048";
        QTest::newRow("DICOM pixel L") << 2 << "ButtonXUp" << "4";
        QTest::newRow("16bit pixel R") << 1 << "Button4" << "-2";
        QTest::newRow("8bit pixel L") << 0 << "ButtonXUp" << "0";
        QTest::newRow("8bit row U") << 0 << "ButtonYUp" << "0";
        QTest::newRow("8bit frame D") << 0 << "ButtonFDown" << "0";
        QTest::newRow("8bit pixel R") << 0 << "Button4" << "-2";
    }
    void offsetSteps()
    {
        QFETCH(int, mode);
        QFETCH(QString, button);
        // A header keeps the file size from looking like a header (which the
        // renderer would replace).
        load(512, 512, [](int x, int) { return static_cast<std::uint16_t>(x); }, 100);
        f->EditHeader->setText(QStringLiteral("0"));
        TForm1::setRadioIndex(f->RadioGroupMode, mode);
        f->EditLLVL->setText(QStringLiteral("1000"));
        f->EditULVL2->setText(QStringLiteral("500"));
        // Finds the button by its object name, taken from the data row.
        auto* b = child<QPushButton>(f, button.toLatin1().constData());
        QVERIFY(b);
        // Every button redisplays, also when the offset stays.
        QImage before = f->Image1->canvas().copy();
        b->click();
        QTEST(f->EditHeader->text(), "header");
        QVERIFY(f->Image1->canvas() != before);
    }

    // A frame step up followed by one down gives back header 0. A size box that is not an integer
    // makes Button4 fail with that box's message and leave the header as it was.
    void frameStepThereAndBack()
    {
        load(512, 512, [](int, int) { return 0; }, 100);
        f->EditHeader->setText(QStringLiteral("0"));
        f->ButtonFUp->click();
        QCOMPARE(f->EditHeader->text(), QStringLiteral("524288"));
        f->ButtonFDown->click();
        QCOMPARE(f->EditHeader->text(), QStringLiteral("0"));
        MessageCapture m;
        f->EditrawSizeX->setText(QStringLiteral("x"));
        f->Button4->click();
        QCOMPARE(f->EditHeader->text(), QStringLiteral("0"));
        QCOMPARE(m.messages, QStringList{QStringLiteral("'x' は整数ではありません")});
    }
};

QTEST_MAIN(TestInteraction)
#include "tst_interaction.moc"
