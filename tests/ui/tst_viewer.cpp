// The viewer spine through the real windows: start-up state and layout,
// loading raw files by drop and dialog, the matrix dialog, the grey window.
#include "app/form1.h"
#include "app/startup.h"
#include "dicom/tag_table.h"
#include "platform/guard.h"
#include "platform/imagecontrol.h"
#include "support/driver.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

using namespace tarven::test;

// Drives the main viewer window through its real controls and checks what the canvas shows. Every
// test gets new windows from init, and cleanup destroys them, so settings such as the mode group
// or the Lock box carry over only within one test (startUpState restarts on purpose). Raw files
// are written into the temporary directory with writeRaw and loaded by drop, which arms the answer
// to the matrix prompt before calling dropFiles. They are then rendered by filling the width and
// level boxes and clicking ButtonDisp. greyAt reads the result back, and errors are read through
// MessageCapture or closeNextMessageBox.
class TestViewer : public QObject {
    Q_OBJECT
private:
    // Reassigned at every init and at the restart inside startUpState; the windows it points at
    // are freed by tarven::destroyWindows, so it must not be used after that call.
    TForm1* f = nullptr;
    // Lives as long as the test object, so within one test a file written earlier can be dropped
    // again by its path, as badInput does with b.raw and half.raw.
    QTemporaryDir tmp;

    QDir dir() const { return QDir(tmp.path()); }
    // item is the button's position in the group, in the order radioGroupsListTheirItems checks: 0
    // " 8bit", 1 "16bit", 2 "DICOM".
    void setMode(int item) { TForm1::setRadioIndex(f->RadioGroupMode, item); }
    // Drops a file on the main window and answers the matrix dialog.
    std::shared_ptr<InputAnswer> drop(const QString& path, const QString& answer = QString())
    {
        // Armed before the drop because the matrix prompt opens inside dropFiles. With the default
        // empty answer the loaded matrix is the proposal, as dropLoadsARawFileWithItsHeader shows
        // with 512 512.
        auto a = answerNextInput(answer);
        // Run under tarven::guarded, an error during the load becomes a message that
        // MessageCapture can see in badInput, instead of an exception leaving the test.
        tarven::guarded(f, [&] { f->dropFiles({path}); }); // as the window's drop handler runs it
        return a;
    }
    // width goes into EditLLVL and level into EditULVL2, the two boxes that startUpState finds at
    // 600.
    void render(const QString& width, const QString& level, bool invert = false)
    {
        f->EditLLVL->setText(width);
        f->EditULVL2->setText(level);
        // With signals blocked, ticking Invert triggers nothing tied to the box, so the only
        // render is the ButtonDisp click that follows.
        f->CheckBoxInvrt->blockSignals(true);
        f->CheckBoxInvrt->setChecked(invert);
        f->CheckBoxInvrt->blockSignals(false);
        f->ButtonDisp->click();
    }

private slots:
    void init()
    {
        // init runs before each test function, so each starts from windows just created.
        f = startWindows();
        QVERIFY(f);
        // "16bit" matches the files writeRaw makes, whose pixels are std::uint16_t values.
        setMode(1); // "16bit"
    }
    // cleanup runs after every test, failed ones included, so a broken window never reaches the
    // next test.
    void cleanup() { tarven::destroyWindows(); }

    void startUpState()
    {
        QCOMPARE(f->windowTitle(), QStringLiteral("DICOM Viewer TARVEN Ver.1.0.a"));
        QCOMPARE(f->size(), QSize(795, 731));
        // Equal minimum and maximum sizes fix the window at 795 x 731.
        QCOMPARE(f->minimumSize(), f->maximumSize()); // not resizable
        QCOMPARE(f->pos(), QPoint(51, 20));
        QCOMPARE(f->EditLLVL->text(), QStringLiteral("600"));
        QCOMPARE(f->EditULVL2->text(), QStringLiteral("600"));
        QVERIFY(!f->RadioButtonPAN->isChecked());
        QVERIFY(!f->RadioButtonZOOM->isChecked());
        QVERIFY(f->Image2->isHidden());
        QVERIFY(f->Shape1->isHidden());
        QVERIFY(f->Image1->isHidden());
        QVERIFY(!f->Image0->isHidden());
        QVERIFY(f->acceptDrops());
        setMode(2);
        // Throws away the windows init set up, so the checks that follow read what a fresh start
        // gives; f must be taken again because the old window is gone.
        tarven::destroyWindows();
        f = startWindows();
        QCOMPARE(TForm1::radioIndex(f->RadioGroupMode), 2); // "DICOM" at start
        QCOMPARE(TForm1::radioIndex(f->RadioGroupRange), 1);
        // Row 0 of the tag grid holds the seven column headings, one for each of the tag table's
        // seven columns.
        const QStringList headings = {"No", "Grou", "Elem", "VR", "LengVR", "Data", "Name"};
        for (int c = 0; c < 7; ++c)
            QCOMPARE(f->StringGridDTag->text(0, c), headings[c]);
        // A row never written gives an invalid QVariant rather than an empty string, the
        // difference the tag table test also checks.
        QVERIFY(!f->StringGridDTag->model()->index(1, 0).data().isValid()); // never written

        // The five windows, in their order, the others hidden.
        const char* names[] = {"Form1", "Form2", "Form3", "Form4", "Form5"};
        // topLevel looks up a top-level window by object name; QVERIFY2 prints the name that was
        // not found.
        for (const char* n : names)
            QVERIFY2(topLevel(QString::fromLatin1(n)), n);
        QVERIFY(topLevel("Form2")->isHidden());
        QVERIFY(topLevel("Form5")->isHidden());
    }

    void controlsHaveTheirNamesCaptionsAndGeometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        // Each case is named after the control, so a failure names the widget.
        auto row = [](const char* n, QRect g, const char* t) { QTest::newRow(n) << QString::fromLatin1(n) << g << QString::fromLatin1(t); };
        row("EditPathFileName", {3, 1, 782, 20}, "FileName");
        row("Panel1", {1, 23, 513, 25}, "");
        row("Image3", {272, 0, 105, 25}, "");
        row("ScrollBox1", {0, 48, 512, 512}, "");
        row("Panel4", {0, 562, 515, 27}, "");
        row("Memo1", {520, 24, 265, 97}, "");
        row("DBGrid1", {520, 27, 265, 94}, "");
        row("PageControl1", {520, 144, 193, 357}, "");
        row("Panel5", {718, 155, 70, 230}, "");
        row("Panel3", {718, 386, 71, 127}, "");
        row("Panel2", {519, 502, 195, 88}, "");
        row("BitBtn1", {726, 516, 61, 50}, "Close");
        row("Memo_ermnt", {7, 610, 512, 82}, "");
        row("StringGridDTag", {0, 591, 793, 105}, "");
        row("ButtonWLRst", {124, 19, 17, 17}, "");
        // Caption cases carry a null QRect, so only their text is compared.
        const char* captions[][2] = {
            {"RadioButtonPAN", "PAN"}, {"RadioButtonZOOM", "ZOOM"}, {"ButtonIncMag", "-"}, {"EditMF", "1"},
            {"EditMF2", "100"}, {"ButtonDecMAg", "+"}, {"CheckBoxLine", "Line"}, {"CheckBoxROI", "ROI"},
            {"RadioButtonPixel", "Pixel"}, {"RadioButtonHist", "Hist"}, {"ButtonStat", "Ave/SD"},
            {"CheckBoxWLock", "Lock"}, {"BitBtn2", "Load"}, {"ButtonAutoWL", "AutoW"}, {"ButtonToTable", "CalMTF"},
            {"ButtonCalWS", "CalWS"}, {"Button2", "Graph"}, {"BitBtnSave", "Save"}, {"ButtonSAVE_DICOMtag", "S_DICOM"},
            {"ButtonSaveROI", "SaveROI"}, {"ButtonSaveBMP", "SaveBMP"}, {"CheckBoxInvrt", "Invert"},
            {"ButtonDisp", "Disp"}, {"CheckBoxSwp", "Swap"}, {"CheckBoxSwp1", "Swap"}, {"CheckBoxSign", "Sign"},
            {"CheckBoxRes", "Res.On"}, {"ButtonRL", "R/L"}, {"ButtonUD", "U/D"}, {"ButtonFUp", "U"},
            {"ButtonFDown", "D"}, {"ButtonYUp", "U"}, {"ButtonYDown", "D"}, {"ButtonXUp", "L"}, {"Button4", "R"},
            {"ButtonLoadBMP", "LoadBMP"}, {"EditFileName", "FileName"}, {"EditFileSize", "0"}, {"EditHeader", "0"},
            {"EditrawSizeX", "0"}, {"EditrawSizeY", "0"}, {"EditRInterupt", "0"}, {"EditRSlope", "1"},
            {"EditPixelSpacing", "0"}, {"EditFOV", "0"}, {"EditroiSizeX", "0"}, {"EditrawPosX", ""},
            {"EditroiPosX", ""}, {"Label10", ">"},
        };
        for (auto& c : captions)
            QTest::newRow(c[0]) << QString::fromLatin1(c[0]) << QRect() << QString::fromUtf8(c[1]);
    }
    void controlsHaveTheirNamesCaptionsAndGeometry()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        auto* w = f->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        // A null QRect means the case gives no geometry, and only text is compared.
        if (!geometry.isNull())
            QCOMPARE(w->geometry(), geometry);
        // Widgets without a "text" property give an invalid QVariant and skip the text check.
        // Where the property exists it must match, so an empty expected text really means an empty
        // caption.
        const QVariant t = w->property("text");
        if (t.isValid())
            QCOMPARE(t.toString(), text);
    }

    // The controls Tab reaches, by the window's focus chain and Qt's own
    // conditions (shown, enabled, taking Tab focus): none lies under the tag
    // table, where typing would go into something nobody sees.
    void tabNeverReachesAControlUnderTheTagTable()
    {
        // The window must be shown and exposed before visibility and the focus chain mean what Tab
        // would use.
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const QRect table = f->StringGridDTag->geometry();
        int reachable = 0;
        // Goes once round the circular focus chain and stops when it comes back to the window.
        for (QWidget* w = f->nextInFocusChain(); w != f; w = w->nextInFocusChain()) {
            // Skips what Tab passes over, as well as the table and its own children, which lie
            // inside its area by nature.
            if (!w->isVisibleTo(f) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w == f->StringGridDTag
                || f->StringGridDTag->isAncestorOf(w))
                continue;
            ++reachable;
            // Puts the control's rectangle in window coordinates. contains is true only when the
            // whole control is inside the table area, so a control that only partly overlaps
            // passes.
            const QRect at(w->mapTo(f, QPoint(0, 0)), w->size());
            QVERIFY2(!table.contains(at), qPrintable(w->objectName()));
        }
        // Without this lower bound, a chain that was empty or stopped early would let the loop
        // pass without checking anything.
        QVERIFY(reachable > 10); // the chain went round the window's controls
        // The element log is still written at a load, only not shown.
        QVERIFY(f->Memo_ermnt->isHidden());
    }

    void radioGroupsListTheirItems()
    {
        // Only direct children are taken, and the expected lists follow the order findChildren
        // returns them in.
        auto items = [](QGroupBox* g) {
            QStringList out;
            for (auto* b : g->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly))
                out << b->text();
            return out;
        };
        QCOMPARE(items(f->RadioGroupMode), (QStringList{" 8bit", "16bit", "DICOM"}));
        QCOMPARE(items(f->RadioGroupRange), (QStringList{"1", "3", "10", "30"}));
        QCOMPARE(f->RadioGroupRange->title(), QStringLiteral("Range"));
        QCOMPARE(f->PageControl1->tabText(0), QStringLiteral("-a-"));
        QCOMPARE(f->PageControl1->tabText(1), QStringLiteral("-b-"));
    }

    void aboutWindowOpensFromTheLogo()
    {
        // Form5 must be a QDialog for the modal close below to apply.
        auto* about = qobject_cast<QDialog*>(topLevel("Form5"));
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), QStringLiteral("TARVEN TEAM"));
        QCOMPARE(about->size(), QSize(405, 362));
        QStringList labels;
        for (auto* l : about->findChildren<QLabel*>())
            labels << l->text();
        // Each word is looked for as the whole text of one label.
        for (const char* t : {"DICOM", "Viewer", "Version 1.0.a", "Public", "domain", "software"})
            QVERIFY2(labels.contains(QString::fromLatin1(t)), t);
        // Must be armed before the click, because the click on the logo opens TForm5 modally; seen
        // becomes true once that dialog has come and been closed.
        auto seen = closeNextModal("TForm5");
        QTest::mouseClick(f->Image3, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(*seen);
    }

    void dropLoadsARawFileWithItsHeader()
    {
        // 512 x 512 behind a 2048-byte header; a few pixels with known values.
        const QString path = writeRaw(dir(), "a.raw", 512, 512, 2048, [](int x, int y) -> std::uint16_t {
            if (y == 256 && x == 256)
                return 600;
            if (y == 256 && x == 257)
                return 900;
            if (y == 256 && x == 258)
                return 300;
            return 0;
        });
        // The file is 512 x 512 x 2 bytes plus the 2048-byte header, which gives the 526336
        // checked for EditFileSize.
        auto a = drop(path);
        QVERIFY(a->seen);
        QCOMPARE(a->prompt, QStringLiteral("Matrix Size"));
        QCOMPARE(a->proposal, QStringLiteral("512 512"));
        QCOMPARE(f->EditHeader->text(), QStringLiteral("2048"));
        QCOMPARE(f->EditrawSizeX->text(), QStringLiteral("512"));
        QCOMPARE(f->EditrawSizeY->text(), QStringLiteral("512"));
        QCOMPARE(f->EditFileSize->text(), QStringLiteral("526336"));
        QCOMPARE(f->EditFileName->text(), QStringLiteral("a.raw"));
        QCOMPARE(f->EditPathFileName->text(), path);
        // Every ROI box and the view centre start at 256 for a 512 matrix.
        for (auto* box : {f->EditroiPosX, f->EditroiPosY, f->EditroiSizeX, f->EditroiSizeY})
            QCOMPARE(box->text(), QStringLiteral("256"));
        QCOMPARE(f->EditrawPosX->text(), QStringLiteral("256"));
        QCOMPARE(f->EditrawPosY->text(), QStringLiteral("256"));
        QCOMPARE(f->EditRSlope->text(), QStringLiteral("1"));
        QCOMPARE(f->EditPixelSpacing->text(), QString());
        QVERIFY(f->Image0->isHidden());
        QVERIFY(!f->Image1->isHidden());
        // W = 600, L = 600 (the start-up window).
        QCOMPARE(greyAt(f, 256, 256), 128);
        // At W 600 L 600, 900 is L + W/2 and clips to white, and 300 is L - W/2 and gives black.
        QCOMPARE(greyAt(f, 257, 256), 255);
        QCOMPARE(greyAt(f, 258, 256), 0);
        // What is painted is what the canvas holds.
        const QImage shown = f->Image1->grab().toImage();
        QCOMPARE(shown.pixelColor(256, 256).red(), 128);
        QCOMPARE(shown.pixelColor(257, 256).red(), 255);
    }

    void greyWindow_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("invert");
        QTest::addColumn<int>("grey");
        // Most cases fit grey = 128 + round((raw - level) * 256 / width), clipped to 0..255 with
        // ties rounded to even. For example, W 512 L 0 raw 3 gives 1.5, which rounds to 2, so grey
        // is 130.
        QTest::newRow("W600 L600 at level") << 600 << "600" << "600" << false << 128;
        QTest::newRow("W600 L600 above") << 900 << "600" << "600" << false << 255;
        QTest::newRow("W512 L0 raw 1: round(0.5)=0") << 1 << "512" << "0" << false << 128;
        QTest::newRow("W512 L0 raw 3: round(1.5)=2") << 3 << "512" << "0" << false << 130;
        // A negative width turns the ramp round: 900 gives -128 and clips to black.
        QTest::newRow("reversed") << 900 << "-600" << "600" << false << 0;
        // Raw 30000 lies far above a window at level -10000, yet the expected grey is black; the
        // case pins that result.
        QTest::newRow("L-10000 wraps") << 30000 << "600" << "-10000" << false << 0;
        // 127 is 255 - 128, the uninverted value at the level.
        QTest::newRow("invert at level") << 600 << "600" << "600" << true << 127;
        // 0xFFFF read as -1 with level 0 and width 600 gives 128 + round(-0.43), which is 128.
        QTest::newRow("signed: 0xFFFF is -1") << 0xFFFF << "600" << "0" << false << 128;
    }
    void greyWindow()
    {
        QFETCH(int, raw);
        QFETCH(QString, width);
        QFETCH(QString, level);
        QFETCH(bool, invert);
        QFETCH(int, grey);
        // Every pixel has the same value, so any two points inside the 512 image must agree.
        drop(writeRaw(dir(), "g.raw", 512, 512, 0, [raw](int, int) { return static_cast<std::uint16_t>(raw); }));
        render(width, level, invert);
        QCOMPARE(greyAt(f, 100, 100), grey);
        QCOMPARE(greyAt(f, 511, 511), grey);
    }

    void typingAWidthChangesNothingUntilTheNextRender()
    {
        drop(writeRaw(dir(), "t.raw", 512, 512, 0, [](int, int) { return std::uint16_t(900); }));
        QCOMPARE(greyAt(f, 10, 10), 255);
        // EditLLVL is the width box; setting its text alone must leave the canvas as it was.
        f->EditLLVL->setText(QStringLiteral("2000"));
        QCOMPARE(greyAt(f, 10, 10), 255);
        f->ButtonDisp->click();
        QCOMPARE(greyAt(f, 10, 10), 166); // 128 + round(300 * 0.128)
    }

    void smallImageUnscaledAndEnlarged()
    {
        // 256 x 256 with pixel value x + y, window W 512 L 256 so grey = 128 + round((v - 256) / 2).
        drop(writeRaw(dir(), "s.raw", 256, 256, 0, [](int x, int y) { return static_cast<std::uint16_t>(x + y); }));
        render("512", "256");
        QCOMPARE(greyAt(f, 127, 127), 255); // white around the image
        QCOMPARE(greyAt(f, 128, 128), 0);   // image (0,0): 128 - 128
        // 383 is 128 + 255, image (255, 255): v = 510 gives 128 + 127 = 255.
        QCOMPARE(greyAt(f, 383, 383), 255);
        QCOMPARE(greyAt(f, 128 + 255, 128), 128); // v = 255: 128 + round(-0.5), ties to even
        QCOMPARE(greyAt(f, 128 + 253, 128), 126); // v = 253: 128 + round(-1.5)
        // An MF of -1 enlarges the image, and EditMF2 then reads 200.
        f->EditMF->setText(QStringLiteral("-1"));
        f->ButtonDisp->click();
        QCOMPARE(f->EditMF2->text(), QStringLiteral("200"));
        QCOMPARE(greyAt(f, 0, 0), 0);     // image (0, 0) stretched twice
        QCOMPARE(greyAt(f, 1, 1), 0);
        // Each image pixel covers a 2 x 2 block, so (2, 0) and (3, 1) both show image (1, 0).
        QCOMPARE(greyAt(f, 2, 0), greyAt(f, 3, 1));
        QCOMPARE(greyAt(f, 510, 510), 255); // image (255, 255): v = 510
        // Canvas x 200 is image x 100, and row 0 gives v = 100: 128 + (100 - 256) / 2 = 50.
        QCOMPARE(greyAt(f, 200, 0), 128 + qRound((100 - 256) / 2.0 - 0.0001)); // v = 100 -> -78 -> 50
        // At 200 % the last canvas row and column stay background white all along.
        for (int i = 0; i < 512; i += 51) {
            QCOMPARE(greyAt(f, 511, i), 255);
            QCOMPARE(greyAt(f, i, 511), 255);
        }
    }

    void reduceAndClampTheViewCentre()
    {
        // Odd columns hold 900 and even columns 300, so a reduction that samples shows which
        // columns it kept.
        drop(writeRaw(dir(), "k.raw", 1024, 1024, 0, [](int x, int) { return static_cast<std::uint16_t>(x & 1 ? 900 : 300); }));
        f->EditMF->setText(QStringLiteral("2"));
        f->EditrawPosX->setText(QStringLiteral("0"));
        f->EditrawPosY->setText(QStringLiteral("0"));
        f->ButtonDisp->click();
        // At MF 2 the 512 canvas spans 1024 image pixels, so the centre is clamped from 0 up to
        // 512, the only centre at which that view fits.
        QCOMPARE(f->EditrawPosX->text(), QStringLiteral("512"));
        QCOMPARE(f->EditrawPosY->text(), QStringLiteral("512"));
        // Every second pixel: only the even columns (300 -> black) are shown.
        for (int x = 0; x < 512; x += 31)
            QCOMPARE(greyAt(f, x, 300), 0);

        // "512 511" overrides the proposal, giving a matrix one row short of the canvas.
        drop(writeRaw(dir(), "r.raw", 512, 511, 0, [](int, int y) { return static_cast<std::uint16_t>(y == 510 ? 300 : 600); }), "512 511");
        QCOMPARE(f->EditrawPosY->text(), QStringLiteral("255")); // the block is rows 0..510
        QCOMPARE(greyAt(f, 5, 0), 128);   // (512 - 511) div 2 = 0: image row 0 at the top
        QCOMPARE(greyAt(f, 5, 510), 0);   // image row 510
        QCOMPARE(greyAt(f, 5, 511), 255); // display background
    }

    // Three files in one drop; only the last is loaded, and its size (128) tells it apart from the
    // two 64 x 64 files.
    void dropOfSeveralFilesLoadsTheLast()
    {
        const QString a = writeRaw(dir(), "one.raw", 64, 64, 0, [](int, int) { return std::uint16_t(1); });
        const QString b = writeRaw(dir(), "two.raw", 64, 64, 0, [](int, int) { return std::uint16_t(2); });
        const QString c = writeRaw(dir(), "three.raw", 128, 128, 0, [](int, int) { return std::uint16_t(3); });
        auto answer = answerNextInput();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)});
        // The window has to accept the enter, which a real drag needs before a drop is delivered.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent ev(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &ev);
        QVERIFY(answer->seen);
        QCOMPARE(f->EditFileName->text(), QStringLiteral("three.raw"));
        QCOMPARE(f->EditrawSizeX->text(), QStringLiteral("128"));
    }

    void loadButtonUsesTheOpenDialog()
    {
        // A 100-byte header in front of 256 x 256 pixels, all at 600.
        const QString path = writeRaw(dir(), "d.raw", 256, 256, 100, [](int, int) { return std::uint16_t(600); });
        MessageCapture messages;
        // Both answers are armed before the click, in the order the load opens them: file dialog
        // first, then matrix prompt.
        auto chosen = answerNextFileDialog(path);
        auto matrix = answerNextInput();
        f->BitBtn2->click();
        QVERIFY(chosen->seen);
        QCOMPARE(messages.messages, QStringList());
        QCOMPARE(chosen->dialogName, QStringLiteral("OpenDialogImg"));
        QVERIFY(matrix->seen);
        QCOMPARE(f->EditHeader->text(), QStringLiteral("100"));
        // Canvas (256, 256) falls inside the centred 256 image, and 600 at the start-up window
        // gives 128.
        QCOMPARE(greyAt(f, 256, 256), 128);
    }

    void lockKeepsMatrixViewAndRoi()
    {
        drop(writeRaw(dir(), "l1.raw", 300, 200, 512, [](int, int) { return std::uint16_t(600); }), "300 200");
        f->EditroiPosX->setText(QStringLiteral("100"));
        f->EditMF->setText(QStringLiteral("2"));
        f->ButtonDisp->click();
        // The lock is set only after the first load and render, so what it keeps is the state
        // those left.
        f->CheckBoxWLock->setChecked(true);
        auto a = drop(writeRaw(dir(), "l2.raw", 300, 200, 512, [](int, int) { return std::uint16_t(600); }));
        // With the lock on, the second load proposes the locked matrix and keeps ROI X,
        // magnification and header.
        QCOMPARE(a->proposal, QStringLiteral("300 200"));
        QCOMPARE(f->EditroiPosX->text(), QStringLiteral("100"));
        QCOMPARE(f->EditMF->text(), QStringLiteral("2"));
        QCOMPARE(f->EditHeader->text(), QStringLiteral("512"));
    }

    void singleNumberAnswerCutsTheRows()
    {
        // A single number sets X, and Y follows from the file: 1024 x 512 x 2 bytes divided by
        // 1024 x 2 gives 512, with a header of 0.
        drop(writeRaw(dir(), "c.raw", 1024, 512, 0, [](int, int) { return std::uint16_t(0); }), "1024");
        QCOMPARE(f->EditrawSizeX->text(), QStringLiteral("1024"));
        QCOMPARE(f->EditrawSizeY->text(), QStringLiteral("512"));
        QCOMPARE(f->EditHeader->text(), QStringLiteral("0"));
    }

    void cancelKeepsTheProposal()
    {
        // false cancels the prompt, so "7 7" is never used and the matrix stays at its 128 x 128
        // proposal.
        auto a = answerNextInput(QStringLiteral("7 7"), false);
        const QString p = writeRaw(dir(), "p.raw", 128, 128, 0, [](int, int) { return std::uint16_t(0); });
        tarven::guarded(f, [&] { f->dropFiles({p}); });
        QVERIFY(a->seen);
        QCOMPARE(f->EditrawSizeX->text(), QStringLiteral("128"));
    }

    void badInput()
    {
        MessageCapture messages;
        // A first good image, to see that nothing the user had is lost.
        drop(writeRaw(dir(), "good.raw", 64, 64, 0, [](int, int) { return std::uint16_t(600); }));
        // A copy of the pixel data from the good load, to show that failed loads leave it
        // untouched.
        const auto before = f->imageData;

        const QString missing = dir().filePath("missing.raw");
        tarven::guarded(f, [&] { f->dropFiles({missing}); });
        QCOMPARE(messages.messages.value(0), QStringLiteral("ファイル %1 は開けません").arg(missing));
        QCOMPARE(f->imageData, before);
        // The file name box takes the new name even though the open failed; the image data does
        // not change.
        QCOMPARE(f->EditFileName->text(), QStringLiteral("missing.raw"));

        // An answer that is not a number: conversion error, the old matrix stays.
        drop(writeRaw(dir(), "b.raw", 32, 32, 0, [](int, int) { return std::uint16_t(0); }), "abc");
        QCOMPARE(messages.messages.value(1), QStringLiteral("'abc' は整数ではありません"));
        QCOMPARE(f->EditrawSizeX->text(), QStringLiteral("64"));
        // b.raw dropped again with a single 0 as the answer leads to the division error checked
        // next.
        drop(dir().filePath("b.raw"), "0");
        QCOMPARE(messages.messages.value(2), QStringLiteral("ゼロによる除算"));

        // A zero-byte file and a matrix larger than the file: a negative header,
        // the pixels that do not exist show white.
        drop(writeBytes(dir(), "zero.raw", {}));
        QCOMPARE(f->EditHeader->text(), QStringLiteral("-2048"));
        QCOMPARE(greyAt(f, 256, 256), 255);
        // The header is the file size minus X x Y x 2: 16 x 8 is 256 bytes, the 16 16 answer needs
        // 512, so the header is 256 - 512 = -256.
        drop(writeRaw(dir(), "half.raw", 16, 8, 0, [](int, int) { return std::uint16_t(600); }), "16 16");
        QCOMPARE(f->EditHeader->text(), QStringLiteral("-256"));
        // The 16 x 16 image is centred at canvas 248..263; its first rows fall before the file's
        // start and show white.
        QCOMPARE(greyAt(f, 248, 248), 255); // first rows lie before the file
        QCOMPARE(greyAt(f, 248, 263), 128); // last rows exist
        // A "0 0" matrix leaves nothing to draw, so the canvas is white.
        drop(dir().filePath("half.raw"), "0 0");
        QCOMPARE(greyAt(f, 256, 256), 255);

        // Bad boxes stop the render with the framework's messages; the display is white.
        const int count = static_cast<int>(messages.messages.size());
        drop(writeRaw(dir(), "w.raw", 64, 64, 0, [](int, int) { return std::uint16_t(600); }));
        // A width of 0 stops the render at the division and leaves the display white.
        render("0", "600");
        QCOMPARE(messages.messages.value(count), QStringLiteral("0 による浮動小数点数除算"));
        QCOMPARE(greyAt(f, 256, 256), 255);
        render("wide", "600");
        QCOMPARE(messages.messages.value(count + 1), QStringLiteral("'wide' は整数ではありません"));
        // The width is put back so that the next error comes from the intercept box alone.
        f->EditLLVL->setText(QStringLiteral("600"));
        f->EditRInterupt->setText(QStringLiteral("1.5"));
        f->ButtonDisp->click();
        QCOMPARE(messages.messages.value(count + 2), QStringLiteral("'1.5' は整数ではありません"));
        // Exactly three messages: each bad render stops at its first error.
        QCOMPARE(messages.messages.size(), count + 3);
    }

    void errorsAreShownInAMessageBoxAndEndTheHandler()
    {
        drop(writeRaw(dir(), "m.raw", 64, 64, 0, [](int, int) { return std::uint16_t(600); }));
        // The centre is set to 7 first, so a render that wrote it back would show up as a change.
        f->EditrawPosX->setText(QStringLiteral("7"));
        f->EditULVL2->setText(QStringLiteral("x"));
        // Armed before the click because the message box opens inside the handler; text receives
        // the box's message.
        auto text = closeNextMessageBox();
        f->ButtonDisp->click();
        QCOMPARE(*text, QStringLiteral("'x' は整数ではありません"));
        QCOMPARE(f->EditrawPosX->text(), QStringLiteral("7")); // stopped before the centre was written back
        QCOMPARE(greyAt(f, 256, 256), 255);
    }

    void headerEqualToTheFileSizeTakesTheLastPixels()
    {
        drop(writeRaw(dir(), "h.raw", 64, 64, 10, [](int, int) { return std::uint16_t(600); }));
        // A header equal to the file size leaves no room for pixels; after the render it reads 10
        // again, the file size minus 64 x 64 x 2.
        f->EditHeader->setText(f->EditFileSize->text());
        f->ButtonDisp->click();
        QCOMPARE(f->EditHeader->text(), QStringLiteral("10"));
        // A blank header is likewise replaced by the 10 that fits the file.
        f->EditHeader->setText(QStringLiteral(" "));
        f->ButtonDisp->click();
        QCOMPARE(f->EditHeader->text(), QStringLiteral("10"));
    }
};

QTEST_MAIN(TestViewer)
#include "tst_viewer.moc"
