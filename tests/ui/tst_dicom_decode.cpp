// Real-world DICOM through the window: compressed pixel data shown with its
// decoded values, frames stepped with FrameSelector, a radiograph with only
// Imager Pixel Spacing, no spacing at all, a Japanese name, a refused format.
#include "app/form1.h"
#include "app/startup.h"
#include "dicom/tag_table.h"
#include "mtf/form2.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "support/driver.h"

#include "../unit/dicom/dicom_bytes.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QtTest>

using namespace tarven::test;
using tarven::dicom::testing::DicomBytes;

namespace {

// Tests that read from this directory or from the character-set directory below call QSKIP when a
// file they need is missing, so they pass without the files.
const QString corpus = QStringLiteral("/usr/lib/python3/dist-packages/pydicom/data/test_files");
const QString charsets = QStringLiteral("/usr/lib/python3/dist-packages/pydicom/data/charset_files");
// The test runs this script with the argument "multiframe" to write a three-frame copy of a corpus
// file; a nonzero exit code fails the test.
const QString fixtures = QStringLiteral(TARVEN_TEST_DATA_DIR "/dicom/make_fixtures.py");

QString cell(const tarven::TagTableView* t, int row, int col) { return t->text(row, col); }

// The first n words the pixel rule reads at the header.
QList<int> words(TForm1* f, int n)
{
    QList<int> out;
    // The words start at the byte offset shown in the header box. For a decoded file this offset
    // lies past the file's own bytes, so decoded pixels must follow the file in imageData.
    const qint64 header = f->EditHeader->text().toLongLong();
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(header + 2 * i);
        // Stops at the first word whose second byte is out of range, so fewer than n words can
        // come back. Callers compare sizes to catch this, and a header past the end gives an empty
        // list.
        if (at + 1 >= f->imageData.size())
            break;
        const std::uint8_t a = f->imageData[at], b = f->imageData[at + 1];
        // With the swap box checked the first byte is high, otherwise low; the word is then read
        // as signed. Example: bytes 0x34, 0x12 unswapped give 0x1234 = 4660, and 0xFF, 0xFF give
        // -1.
        out << int(std::int16_t(f->CheckBoxSwp->isChecked() ? (a << 8 | b) : (a | b << 8)));
    }
    return out;
}

} // namespace

// init builds fresh windows before every slot and cleanup destroys them, so no slot sees state
// left by another.
class TestDicomDecode : public QObject {
    Q_OBJECT
private:
    TForm1* f = nullptr;
    // Holds the files the tests write; the directory lives as long as the test object, across all
    // slots.
    QTemporaryDir tmp;

    // Returns the queued answer so a test can tell, through seen, whether the load showed an input
    // prompt.
    std::shared_ptr<InputAnswer> load(const QString& path)
    {
        TForm1::setRadioIndex(f->RadioGroupMode, 2);
        // The answer is queued before loadFile because the prompt appears during that call.
        auto a = answerNextInput();
        tarven::guarded(f, [&] { f->loadFile(path, false); });
        return a;
    }

private slots:
    void init()
    {
        f = startWindows();
        QVERIFY(f);
    }
    void cleanup() { tarven::destroyWindows(); }

    // RLE, JPEG-LS and JPEG 2000 copies of MR_small show MR_small's values;
    // the tag table still lists the file's own elements.
    void compressedFilesShowTheOriginalValues()
    {
        if (!QFile::exists(corpus + "/MR_small_RLE.dcm"))
            QSKIP("pydicom's corpus is not installed");
        load(corpus + "/MR_small.dcm");
        // Reference values come from the uncompressed file; checking the count proves all 64 x 64
        // words lay inside imageData.
        const QList<int> original = words(f, 64 * 64);
        QCOMPARE(original.size(), 64 * 64);
        const QList<QPair<QString, QString>> files = {
            {"MR_small_RLE.dcm", "Decoded : RLE Lossless (1.2.840.10008.1.2.5)"},
            {"MR_small_jpeg_ls_lossless.dcm", "Decoded : JPEG-LS Lossless Image Compression (1.2.840.10008.1.2.4.80)"},
            {"MR_small_jp2klossless.dcm", "Decoded : JPEG 2000 Image Compression (Lossless Only) (1.2.840.10008.1.2.4.90)"},
        };
        // Each compressed copy must load without a message, show the prompt, name its transfer
        // syntax in the memo and read the same words as the original. Its tag table must end with
        // the encapsulated Pixel Data element, and frame stepping must stay off for a single
        // frame.
        for (const auto& [name, line] : files) {
            MessageCapture messages;
            auto answer = load(corpus + "/" + name);
            QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.messages.join('\n')));
            QVERIFY(answer->seen);
            QVERIFY2(f->Memo1->toPlainText().split('\n').contains(line), qPrintable(f->Memo1->toPlainText()));
            QVERIFY(f->EditHeader->text().toLongLong() > f->EditFileSize->text().toLongLong());
            QCOMPARE(words(f, 64 * 64), original);
            const tarven::TagTableView* t = f->StringGridDTag;
            QCOMPARE(cell(t, t->rowCount() - 1, 6), QStringLiteral("Pixel Data"));
            // Column 4 of the Pixel Data row must read FFFFFFFF, the undefined length used by
            // encapsulated pixel data.
            QCOMPARE(cell(t, t->rowCount() - 1, 4), QStringLiteral("FFFFFFFF"));
            QVERIFY(!f->FrameSelector->isEnabled());
        }
    }

    void framesAreSteppedWithTheSelector()
    {
        if (!QFile::exists(corpus + "/CT_small.dcm") || !QFile::exists("/usr/bin/dcmcrle"))
            QSKIP("pydicom's corpus or dcmcrle is not installed");
        QTemporaryDir dir;
        const QString native = dir.filePath("three.dcm"), rle = dir.filePath("three_rle.dcm");
        // Builds a native three-frame file from CT_small, then an RLE copy of it with dcmcrle;
        // both are checked the same way.
        QCOMPARE(QProcess::execute("/usr/bin/python3", {fixtures, "multiframe", corpus + "/CT_small.dcm", native, "3"}), 0);
        QCOMPARE(QProcess::execute("/usr/bin/dcmcrle", {native, rle}), 0);
        for (const QString& file : {native, rle}) {
            load(file);
            QSpinBox* selector = f->findChild<QSpinBox*>(QStringLiteral("FrameSelector"));
            QVERIFY(selector);
            QVERIFY(selector->isEnabled());
            QCOMPARE(selector->minimum(), 1);
            QCOMPARE(selector->maximum(), 3);
            QCOMPARE(selector->value(), 1);
            QVERIFY(f->Memo1->toPlainText().split('\n').contains("Frames : 3"));
            const QList<int> first = words(f, 128 * 128);
            selector->setValue(3);
            const QList<int> third = words(f, 128 * 128);
            QCOMPARE(third.size(), first.size());
            // Each word of frame 3 must equal frame 1's word plus 200, so moving the selector must
            // change the data read at the header.
            for (int i = 0; i < first.size(); ++i)
                QCOMPARE(third[i], first[i] + 200);
            selector->setValue(1);
            // Going back to frame 1 must give frame 1's words again exactly.
            QCOMPARE(words(f, 128 * 128), first);
        }
        // A raw load afterwards has one frame.
        TForm1::setRadioIndex(f->RadioGroupMode, 1);
        // Answers the raw matrix prompt with 4 x 4. After this load the selector must be disabled,
        // so the frame state of the earlier DICOM file must not carry over.
        auto a = answerNextInput(QStringLiteral("4 4"));
        f->loadFile(writeRaw(QDir(tmp.path()), "r.raw", 4, 4, 0, [](int, int) { return 1; }), false);
        QVERIFY(!f->FrameSelector->isEnabled());
    }

    // A radiograph with Imager Pixel Spacing only loads with that spacing and
    // says where it came from; without any spacing it loads with the pixel
    // size unknown.
    void spacingFromOtherElementsOrUnknown()
    {
        // Writes a minimal 2 x 2 file with explicit VR and modality CR, with or without Imager
        // Pixel Spacing.
        const auto file = [&](const QString& name, bool imager) {
            DicomBytes d = DicomBytes::withMeta(tarven::dicom::testing::explicitUid);
            d.ex(0x0008, 0x0060, "CS", "CR");
            if (imager)
                d.ex(0x0018, 0x1164, "DS", "0.143\\0.143 ");
            d.ex(0x0028, 0x0010, "US", d.us(2)).ex(0x0028, 0x0011, "US", d.us(2));
            // The length of 8 bytes matches the two zero u32 values that follow: four 16-bit
            // pixels for 2 x 2.
            d.exHead(0x7FE0, 0x0010, "OW", 8).u32(0).u32(0);
            return writeBytes(QDir(tmp.path()), name, d.b);
        };
        MessageCapture messages;
        auto answer = load(file("cr.dcm", true));
        QVERIFY(messages.messages.isEmpty());
        QVERIFY(answer->seen);
        QCOMPARE(f->EditPixelSpacing->text(), QStringLiteral("0.143"));
        QCOMPARE(f->pixelSpacing, 0.143);
        QVERIFY(f->Memo1->toPlainText().split('\n').contains("Spacing from (0018,1164) Imager Pixel Spacing"));
        // FOV is spacing times columns: 0.143 x 2 = 0.286.
        QCOMPARE(f->EditFOV->text(), QStringLiteral("0.286"));

        answer = load(file("none.dcm", false));
        QVERIFY(messages.messages.isEmpty());
        QVERIFY(answer->seen);
        QCOMPARE(f->EditPixelSpacing->text(), QString());
        QCOMPARE(f->EditFOV->text(), QString());
        // A pixelSpacing of 0.0 stands for an unknown size, and both text boxes stay empty.
        QCOMPARE(f->pixelSpacing, 0.0);
    }

    // Without any pixel spacing the MTF window's FOV prompt gives the pixel
    // size: FOV / matrix columns.
    void mtfAsksForTheFieldOfViewWithoutSpacing()
    {
        // A 256 x 256 image of value 10 with one bright column at x = 100 (value 1000), stored as
        // 256 x 256 x 2 = 131072 bytes.
        DicomBytes d = DicomBytes::withMeta(tarven::dicom::testing::explicitUid);
        d.ex(0x0028, 0x0010, "US", d.us(256)).ex(0x0028, 0x0011, "US", d.us(256));
        d.exHead(0x7FE0, 0x0010, "OW", 256 * 256 * 2);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                d.u16(static_cast<std::uint32_t>(x == 100 ? 1000 : 10));
        MessageCapture messages;
        QVERIFY(load(writeBytes(QDir(tmp.path()), "nosp256.dcm", d.b))->seen);
        QCOMPARE(f->EditPixelSpacing->text(), QString());
        f->EditroiPosX->setText(QStringLiteral("228")); // columns 96 .. 103 at zoom 1, view centre 128
        f->EditroiPosY->setText(QStringLiteral("228"));
        // The 8 x 8 box is centred on image pixel (100, 100), so it holds the bright column.
        f->EditroiSizeX->setText(QStringLiteral("8"));
        f->EditroiSizeY->setText(QStringLiteral("8"));
        // Answers the next prompt with 64. The expected dx is FOV over columns: 64 / 256 = 0.25.
        InputWatch watch(QStringLiteral("64"));
        f->ButtonToTable->click();
        // The prompt can come late, so the test waits up to 5 s, then briefly lets the MTF window
        // finish.
        QTRY_VERIFY_WITH_TIMEOUT(watch.seen >= 1, 5000);
        QTest::qWait(50);
        TForm2* m = tarven::windows().form2;
        QVERIFY(m);
        QCOMPARE(watch.prompt, QStringLiteral("FOV(mm)"));
        QCOMPARE(watch.proposal, QString()); // no field of view known
        QCOMPARE(m->Editdx->text(), QStringLiteral("0.25"));
        QVERIFY(messages.messages.isEmpty());
    }

    void japaneseNamesInTheTable()
    {
        if (!QFile::exists(charsets + "/chrH32.dcm"))
            QSKIP("pydicom's character-set files are not installed");
        load(charsets + "/chrH32.dcm");
        const tarven::TagTableView* t = f->StringGridDTag;
        bool found = false;
        for (int r = 1; r < t->rowCount(); ++r)
            if (cell(t, r, 1) == "  10" && cell(t, r, 2) == "  10") {
                // The expected name has three components split by '=': single-byte katakana,
                // ideographic and hiragana. All three must be decoded with the file's character
                // sets.
                QCOMPARE(cell(t, r, 5), QStringLiteral("ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう"));
                found = true;
            }
        QVERIFY(found);
        // The same decoded name must also appear in Memo_ermnt.
        QVERIFY(f->Memo_ermnt->toPlainText().contains(QStringLiteral("ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう")));
    }

    // A format that cannot be shown exactly is refused with its name, before
    // the matrix dialog; no pixels are appended as if they were measured.
    void refusedFormatIsNamed()
    {
        if (!QFile::exists(corpus + "/rtdose.dcm"))
            QSKIP("pydicom's corpus is not installed");
        MessageCapture messages;
        auto answer = load(corpus + "/rtdose.dcm");
        // Exactly one message is expected, and it names the reason: Bits Allocated 32.
        QCOMPARE(messages.messages.size(), 1);
        QVERIFY2(messages.messages[0].contains("Bits Allocated 32"), qPrintable(messages.messages[0]));
        // The prompt must not be shown, so the refusal happens before the matrix dialog.
        QVERIFY(!answer->seen);
        // imageData holds only the file's bytes; no decoded pixels were appended.
        QCOMPARE(qint64(f->imageData.size()), f->EditFileSize->text().toLongLong());
        // The header points past the data: a render shows no pixel of it.
        QVERIFY(f->EditHeader->text().toLongLong() > f->EditFileSize->text().toLongLong());
        tarven::inputBox(f, QString(), QStringLiteral("drain"), QString());
    }
};

QTEST_MAIN(TestDicomDecode)
#include "tst_dicom_decode.moc"
