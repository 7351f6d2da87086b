// tarven-cli end to end: the built command run on small files written here,
// its standard output, exit status and messages, and what it leaves on disk.
#include "fixtures.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <random>

using namespace tarven::cli::test;

namespace {

// Every usage text starts with this line; help checks it on standard output, and the refusals
// check that the usage follows their message on standard error.
const QString kUsage = QStringLiteral("usage: tarven-cli COMMAND FILE");

// A 4 x 4 image whose pixels (1, 1), (2, 1), (1, 2), (2, 2) are 10, 20, 30, 40.
int ramp(int x, int y) { return 10 * x + 20 * (y - 1); }

// Builds the five arguments of a ROI, to be appended to a command line; roi(1, 1, 2, 2) picks
// exactly the four ramp pixels 10, 20, 30 and 40.
QStringList roi(int x, int y, int w, int h)
{
    // The values go through QString::number, so the command sees plain decimal integers.
    return {QStringLiteral("--roi"), QString::number(x), QString::number(y), QString::number(w), QString::number(h)};
}

// Prints with 15 significant digits, the precision of the tables: sqrt(8192000) gives
// "2862.16701051057", and the "raw swapped" row expects exactly that text.
QString general(double v) { return QString::number(v, 'g', 15); }

} // namespace

// Each test writes its files by name into one temporary directory that lives as long as the test
// object; writing a name again replaces that file.
class TestCli : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // A fresh QDir on the temporary path each time, so no test shares a directory object's state.
    QDir dir() const { return QDir(tmp.path()); }
    // Absolute path of a file in the temporary directory, for outputs such as --out and --plot
    // targets.
    QString path(const QString& name) const { return dir().filePath(name); }
    // Encodes the image as DICOM bytes, writes them under that name and returns the path the
    // command line gets.
    QString dicom(const QString& name, const DicomImage& im) const { return writeFile(dir(), name, dicomBytes(im)); }
    // Rewrites ramp.dcm on every call, so each test that needs it gets a file no earlier command
    // has touched.
    QString rampDicom() const
    {
        DicomImage im;
        im.pixel = ramp;
        return dicom(QStringLiteral("ramp.dcm"), im);
    }

private slots:
    // Every later test writes into the temporary directory, so nothing can run if it was not
    // created.
    void initTestCase() { QVERIFY(tmp.isValid()); }

    // General help exits 0 and lists each command as "  NAME FILE"; help for one command starts
    // with that command's usage and writes nothing to standard error.
    void help()
    {
        const CliResult all = runCli({QStringLiteral("--help")});
        QCOMPARE(all.code, 0);
        QVERIFY(all.outText().startsWith(kUsage));
        for (const char* c : {"tags", "summary", "render", "stats", "mtf", "ws", "anonymise"})
            QVERIFY2(all.outText().contains(QStringLiteral("  %1 FILE").arg(QLatin1String(c))), c);
        const CliResult one = runCli({QStringLiteral("ws"), QStringLiteral("--help")});
        QCOMPARE(one.code, 0);
        QVERIFY(one.outText().startsWith(QStringLiteral("usage: tarven-cli ws FILE --roi X Y W H")));
        QVERIFY(one.err.isEmpty());
    }

    // A wrong command line is refused before any file is read or written.
    void badCommandLines_data()
    {
        // Arguments as given after the program name; each row's file name is never created.
        QTest::addColumn<QStringList>("args");
        // Only the start of the message is compared, so rows may hold just a prefix such as
        // "--header is the header".
        QTest::addColumn<QString>("message");
        // A bare name with no file behind it: every row must be refused while parsing, before the
        // file is opened.
        const QString f = QStringLiteral("ramp.dcm");
        QTest::newRow("nothing") << QStringList{} << "no command given";
        QTest::newRow("unknown command") << QStringList{"measure", f} << "unknown command 'measure'";
        // The message names the command, because each command has its own set of options.
        QTest::newRow("unknown option") << (QStringList{"stats", f} + roi(0, 0, 2, 2) + QStringList{"--bogus"})
                                        << "unknown option '--bogus' for stats";
        // --pixels belongs to stats, so mtf refuses it just like an option of no command.
        QTest::newRow("option of another command")
            << (QStringList{"mtf", f} + roi(0, 0, 2, 2) + QStringList{"--pixels"}) << "unknown option '--pixels' for mtf";
        // --swap is an image option, and anonymise takes none.
        QTest::newRow("image option on anonymise")
            << QStringList{"anonymise", f, "--out", "a.dcm", "--swap"} << "unknown option '--swap' for anonymise";
        // Only three values follow --roi before the list ends.
        QTest::newRow("too few values") << QStringList{"stats", f, "--roi", "1", "2", "3"} << "option --roi needs 4 values";
        QTest::newRow("twice") << (QStringList{"stats", f} + roi(0, 0, 2, 2) + roi(0, 0, 2, 2))
                               << "option --roi given twice";
        QTest::newRow("no file") << QStringList{"tags"} << "no FILE given";
        // A second positional argument is refused by name rather than read as another file.
        QTest::newRow("two files") << QStringList{"tags", f, f} << "unexpected argument 'ramp.dcm'";
        QTest::newRow("render without out") << QStringList{"render", f} << "render needs --out";
        QTest::newRow("stats without roi") << QStringList{"stats", f} << "stats needs --roi X Y W H";
        // The two stats listings are alternatives; asking for both is a usage error, not a runtime
        // failure.
        QTest::newRow("pixels and hist") << (QStringList{"stats", f, "--pixels", "--hist"} + roi(0, 0, 2, 2))
                                         << "--pixels and --hist exclude each other";
        // --header only makes sense with --raw, which this row leaves out.
        QTest::newRow("header without raw") << QStringList{"summary", f, "--header", "10"} << "--header is the header";
        // --raw is refused for tags, since a raw file has no elements to list.
        QTest::newRow("tags of raw") << QStringList{"tags", f, "--raw", "4", "4"} << "tags lists the elements";
        QTest::newRow("direction") << (QStringList{"mtf", f, "--direction", "z"} + roi(0, 0, 2, 2))
                                   << "--direction is x or y";
        // "result" is a ws table name and is therefore not accepted for mtf.
        QTest::newRow("mtf table") << (QStringList{"mtf", f, "--table", "result"} + roi(0, 0, 2, 2))
                                   << "--table is mtf, lsf, summary or fwhm";
        QTest::newRow("ws table") << (QStringList{"ws", f, "--table", "lsf"} + roi(0, 0, 2, 2))
                                  << "--table is result or smooth";
        // An explicit window and the automatic one exclude each other.
        QTest::newRow("window and auto") << QStringList{"render", f, "--out", "a.png", "--window", "1", "2", "--auto"}
                                         << "--window and --auto exclude each other";
    }
    // A usage error is exit status 2, against 1 for a failure at run time; standard output stays
    // empty and standard error carries the prefixed message and then the usage.
    void badCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const CliResult r = runCli(args);
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.errText().startsWith(QStringLiteral("tarven-cli: ") + message), qPrintable(r.errText()));
        QVERIFY(r.errText().contains(QStringLiteral("usage: tarven-cli")));
    }

    // Each row runs stats on ROI (1, 1, 2, 2), whose four pixels are 10, 20, 30 and 40 unless the
    // row changes how they are read.
    void stats_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        // The SD divides by the count, not by count - 1: deviations of ±5 and ±15 square to 500,
        // 500 / 4 = 125, and sqrt(125) = 11.1803398874989.
        const QString sd = QStringLiteral("11.1803398874989");
        const QString d = rampDicom();
        QTest::newRow("mean and SD") << d << QStringList{} << "25\t" + sd + "\n";
        // --pixels prints the ROI's rows after the mean and SD line, with tabs between values.
        QTest::newRow("pixels") << d << QStringList{"--pixels"} << "25\t" + sd + "\n10\t20\n30\t40\n";
        // The histogram lists each distinct value with its count, in ascending order here.
        QTest::newRow("hist") << d << QStringList{"--hist"}
                              << "25\t" + sd + "\nPixelValue\tCount\n10\t1\n20\t1\n30\t1\n40\t1\n";
        // --crlf changes every line end, including the last.
        QTest::newRow("crlf") << d << QStringList{"--pixels", "--crlf"} << "25\t" + sd + "\r\n10\t20\r\n30\t40\r\n";
        DicomImage ct;
        ct.pixel = ramp;
        ct.intercept = "-1024";
        const QString c = dicom(QStringLiteral("ct.dcm"), ct);
        // Without --rescale the intercept is ignored and the stored values are measured.
        QTest::newRow("rescale off") << c << QStringList{} << "25\t" + sd + "\n";
        // With --rescale every pixel is shifted by -1024: 10 → -1014 and 40 → -984, so the mean is
        // 25 - 1024 = -999 while the SD stays the same.
        QTest::newRow("rescale on") << c << QStringList{"--rescale", "--pixels"}
                                    << "-999\t" + sd + "\n-1014\t-1004\n-994\t-984\n";
        DicomImage be;
        be.pixel = ramp;
        // The file is big-endian and carries no --swap, yet gives the same numbers as the
        // little-endian file.
        be.big = true;
        QTest::newRow("big endian swaps by itself") << dicom(QStringLiteral("big.dcm"), be) << QStringList{}
                                                    << "25\t" + sd + "\n";
        // A raw file with no header, 4 x 4 ramp words.
        const QString raw = writeFile(dir(), QStringLiteral("ramp.raw"), rawBytes(4, 4, 0, ramp));
        QTest::newRow("raw") << raw << QStringList{"--raw", "4", "4"} << "25\t" + sd + "\n";
        // Swapping the bytes of the little-endian words turns 10 into 0x0A00 = 2560, 20 into 5120,
        // 30 into 7680 and 40 into 10240: mean 6400, deviations ±1280 and ±3840, variance 32768000
        // / 4 = 8192000.
        QTest::newRow("raw swapped") << raw << QStringList{"--raw", "4", "4", "--swap"}
                                     << "6400\t" + general(std::sqrt(8192000.0)) + "\n";
        // 100 header bytes and 8 trailing ones: the derived header (file size
        // minus the pixels) is one row late; --header puts it right.
        auto bytes = rawBytes(4, 4, 100, ramp);
        // The 8 trailing bytes make the file one 4-pixel row (8 bytes) longer than header plus
        // pixels.
        bytes.insert(bytes.end(), 8, 0);
        const QString trailing = writeFile(dir(), QStringLiteral("trailing.raw"), bytes);
        // The derived header is 108 bytes, one row late, so ROI (1, 1) reads ramp rows 2 and 3:
        // 30, 40, 50 and 60, mean 45 with the same SD.
        QTest::newRow("raw derived header") << trailing << QStringList{"--raw", "4", "4"} << "45\t" + sd + "\n";
        // With the header given as 100, the trailing bytes no longer shift the read.
        QTest::newRow("raw given header") << trailing << QStringList{"--raw", "4", "4", "--header", "100"}
                                          << "25\t" + sd + "\n";
    }
    // The standard error text is compared first, so a failing row shows the command's own message.
    void stats()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        const CliResult r = runCli(QStringList{"stats", file} + roi(1, 1, 2, 2) + options);
        QCOMPARE(r.errText(), QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.outText(), expected);
    }

    // Failures: the window's message on standard error, exit status 1,
    // nothing on standard output and nothing written where --out or --plot
    // point (an existing file there stays as it was).
    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("output");
        const QString d = rampDicom();
        // Every pixel 1000, which leaves nothing once the trend is removed.
        DicomImage flat; // 16 x 16, every pixel 1000: no spectrum to take a logarithm of
        flat.columns = flat.rows = 16;
        flat.pixel = [](int, int) { return 1000; };
        const QString f = dicom(QStringLiteral("flat.dcm"), flat);
        // The pixel spacing is cleared, so the file has none to offer.
        DicomImage noSpacing;
        noSpacing.pixelSpacing.clear();
        const QString n = dicom(QStringLiteral("nospacing.dcm"), noSpacing);
        // A raw file carries no pixel spacing at all.
        const QString raw = writeFile(dir(), QStringLiteral("r.raw"), rawBytes(4, 4, 0, ramp));
        // Target of --out or --plot; failures writes known bytes here first and checks that they
        // survive.
        const QString keep = path(QStringLiteral("keep.png"));
        // Never created, so opening it must fail.
        const QString missing = path(QStringLiteral("missing.dcm"));
        // Messages are compared in the window's wording, which is Japanese for conversion and
        // arithmetic errors.
        const QString notInteger = QStringLiteral("'abc' は整数ではありません");
        const QString divZero = QStringLiteral("0 による浮動小数点数除算");

        QTest::newRow("missing file") << (QStringList{"stats", missing} + roi(0, 0, 2, 2))
                                      << "ファイル " + missing + " は開けません" << QString();
        // ROI (10, 10) lies wholly outside the 4 x 4 image; stats reports a floating-point
        // division by zero.
        QTest::newRow("stats ROI outside") << (QStringList{"stats", d} + roi(10, 10, 2, 2)) << divZero << QString();
        // Column 4 is past the last column (0 .. 3) of the 4 x 4 image.
        QTest::newRow("mtf ROI outside") << (QStringList{"mtf", d, "--plot", keep} + roi(4, 0, 2, 2)) << divZero << keep;
        // A zero pixel size ends in a division by zero, and the plot is not written.
        QTest::newRow("mtf pixel size 0") << (QStringList{"mtf", d, "--pixel-size", "0", "--base", "0", "--plot", keep} + roi(0, 0, 4, 4))
                                          << divZero << keep;
        // A raw file has no pixel spacing, and mtf asks for --pixel-size rather than assuming one.
        QTest::newRow("mtf raw without pixel size")
            << (QStringList{"mtf", raw, "--raw", "4", "4"} + roi(0, 0, 4, 4))
            << "the image has no pixel spacing: give the pixel size with --pixel-size MM" << QString();
        QTest::newRow("mtf pixel size not a number")
            << (QStringList{"mtf", d, "--pixel-size", "abc"} + roi(0, 0, 4, 4))
            << QStringLiteral("'abc' は浮動小数点数ではありません") << QString();
        // A zero pixel size scales the whole spectrum to 0, whose logarithm for the drawing is an
        // invalid operation; the plot file keeps its old bytes.
        QTest::newRow("ws pixel size 0") << (QStringList{"ws", f, "--pixel-size", "0", "--plot", keep} + roi(0, 0, 16, 16))
                                         << QStringLiteral("不正な浮動小数点数演算命令") << keep;
        // The flat ROI's spectrum is zero after detrending, with the same invalid logarithm.
        QTest::newRow("ws flat ROI") << (QStringList{"ws", f} + roi(0, 0, 16, 16))
                                     << QStringLiteral("不正な浮動小数点数演算命令") << QString();
        // Unlike mtf, ws also offers --fov as a way to supply the pixel size.
        QTest::newRow("ws raw without pixel size")
            << (QStringList{"ws", raw, "--raw", "4", "4"} + roi(0, 0, 4, 4))
            << "the image has no pixel spacing: give the pixel size with --pixel-size MM or the field of view with "
               "--fov MM"
            << QString();
        // A window width of 0 is a division by zero while rendering, and the --out file is left as
        // it was.
        QTest::newRow("render width 0") << QStringList{"render", d, "--out", keep, "--window", "0", "600"} << divZero
                                        << keep;
        // The window width is parsed as an integer, so text is refused with the window's
        // conversion message.
        QTest::newRow("render width not a number") << QStringList{"render", d, "--out", keep, "--window", "abc", "600"}
                                                   << notInteger << keep;
        // Without any pixel spacing the file loads; what needs the pixel size
        // asks for it.
        QTest::newRow("mtf without pixel spacing")
            << (QStringList{"mtf", n} + roi(0, 0, 4, 4))
            << "the image has no pixel spacing: give the pixel size with --pixel-size MM" << QString();
        // The file without pixel spacing loads, and only the ws run asks for the size.
        QTest::newRow("ws without pixel spacing")
            << (QStringList{"ws", n} + roi(0, 0, 4, 4))
            << "the image has no pixel spacing: give the pixel size with --pixel-size MM or the field of view with "
               "--fov MM"
            << QString();
        // Frames are numbered from 1, so frame 2 of a one-frame file is out of range.
        QTest::newRow("frame out of range") << (QStringList{"stats", d, "--frame", "2"} + roi(0, 0, 2, 2))
                                            << QStringLiteral("Frame 2 is out of range: the file holds 1 frame.") << QString();
        // Writing over the input is refused; failures also checks that the input's bytes are
        // unchanged.
        QTest::newRow("output over the input") << QStringList{"anonymise", d, "--out", d}
                                               << "ファイル " + d + " は開けません (the input file itself)" << QString();
        // Anonymise refuses a file without the DICOM marker and writes no copy over the existing
        // target.
        QTest::newRow("anonymise raw") << QStringList{"anonymise", raw, "--out", keep}
                                       << "not a DICOM file (no \"DICM\" in the first 256 bytes): nothing was "
                                          "anonymised, no copy written"
                                       << keep;
    }
    // Each row expects exit 1, an exact message and empty standard output, with the input and any
    // output target unchanged byte for byte.
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(QString, output);
        // These bytes stand in for an earlier result that a failed run must not overwrite or
        // truncate.
        const QByteArray before = "kept as it was";
        if (!output.isEmpty()) {
            QFile f(output);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        // args[1] is the input file in every row; its bytes are read before the run so any change
        // can be detected.
        const QByteArray input = args.size() > 1 ? readFile(args[1]) : QByteArray();
        const CliResult r = runCli(args);
        // Compared whole, with exactly one newline: no prefix, usage or extra line follows a
        // run-time failure.
        QCOMPARE(r.errText(), message + "\n");
        QCOMPARE(r.code, 1);
        QCOMPARE(r.outText(), QString());
        if (!output.isEmpty()) {
            // The target is removed afterwards, so the next row that uses keep.png starts from its
            // own bytes.
            QCOMPARE(readFile(output), before);
            QFile::remove(output);
        }
        QCOMPARE(readFile(args[1]), input);
        // No temporary file is left behind either.
        QCOMPARE(dir().entryList(QStringList{QStringLiteral(".*.??????")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // The tag table has one row per element with group, element and length in hexadecimal,
    // right-aligned to four places.
    void tags()
    {
        const CliResult r = runCli({QStringLiteral("tags"), rampDicom()});
        QCOMPARE(r.code, 0);
        const QStringList lines = r.outText().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("No\tGrou\tElem\tVR\tLengVR\tData\tName"));
        QCOMPARE(lines.last(), QString()); // the last line ends with LF too
        // The heading, 18 element rows, and an empty piece after the final LF.
        QCOMPARE(lines.size(), 1 + 18 + 1); // heading, 18 elements
        // The transfer syntax UID with its NUL padding, shown as a symbol.
        QVERIFY(lines[1].startsWith(QStringLiteral("1\t   2\t  10\tUI\t  14\t1.2.840.10008.1.2.1\u2400\t")));
        // A length of "   8" is the 8 bytes of Doe^Jane.
        QVERIFY(lines[5].startsWith(QStringLiteral("5\t  10\t  10\tPN\t   8\tDoe^Jane\t")));
        // (0028,0010) with 2 bytes of US value 4, the image's row count.
        QVERIFY(lines[9].startsWith(QStringLiteral("9\t  28\t  10\tUS\t   2\t4\t")));
        // The length is hexadecimal: 0x20 = 32 bytes = 4 x 4 pixels x 2 bytes; the value of pixel
        // data is shown as a single space.
        QCOMPARE(lines[18], QStringLiteral("18\t7FE0\t  10\tOW\t  20\t \tPixel Data"));
        const CliResult crlf = runCli({QStringLiteral("tags"), rampDicom(), QStringLiteral("--crlf")});
        // --crlf gives the same table with every LF replaced by CR LF.
        QCOMPARE(crlf.outText(), r.outText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    }

    // Row numbers stop at 256, as in the window's table.
    void tagsBeyondRow256()
    {
        // Only the file meta elements come before the 260 private elements.
        DicomBytes d = DicomBytes::withMeta(tarven::dicom::testing::explicitUid);
        // 260 private LO elements, (0009,1000) to (0009,1103), each holding "x ".
        for (int e = 0x1000; e < 0x1000 + 260; ++e)
            d.ex(0x0009, static_cast<std::uint32_t>(e), "LO", "x ");
        d.ex(0x0028, 0x0030, "DS", "1\\1 ");
        // Pixel data with length 0: the table is only about listing elements.
        d.exHead(0x7FE0, 0x0010, "OW", 0);
        const CliResult r = runCli({QStringLiteral("tags"), writeFile(dir(), QStringLiteral("many.dcm"), d.b)});
        QCOMPARE(r.code, 0);
        const QStringList lines = r.outText().split(QLatin1Char('\n'));
        // 3 meta rows, 260 private rows, pixel spacing and pixel data: 265 rows, plus the heading
        // and the empty piece after the last LF.
        QCOMPARE(lines.size(), 1 + 265 + 1);
        // Row 256 holds the 253rd private element: 3 earlier rows plus 0x10FC - 0x1000 + 1 = 253.
        QVERIFY(lines[256].startsWith(QStringLiteral("256\t   9\t10FC\tLO\t   2\tx \tPrivate Tag")));
        // From row 257 on, the number column is empty while the other columns go on.
        QVERIFY(lines[257].startsWith(QStringLiteral("\t   9\t10FD\tLO\t   2\tx \tPrivate Tag")));
    }

    // The table as far as the reader got, and the message that stops the load.
    void tagsOfAFileThatDoesNotLoad()
    {
        DicomImage im;
        // The slope "x" is not a number, so loading stops at (0028,1053).
        im.slope = "x";
        const CliResult r = runCli({QStringLiteral("tags"), dicom(QStringLiteral("badslope.dcm"), im)});
        QCOMPARE(r.code, 1);
        // The message names the element and quotes its value with its even-length space padding.
        QCOMPARE(r.errText(), QStringLiteral("(0028,1053) Rescale Slope: 'x ' は浮動小数点数ではありません\n"));
        // The heading and the 17 rows read before the slope, each ending in LF, are still printed
        // even though the exit status is 1.
        QCOMPARE(r.outText().count(QLatin1Char('\n')), 1 + 17);
    }

    void summary()
    {
        DicomImage im;
        im.columns = 2;
        im.rows = 4;
        // The field of view is given explicitly and is echoed in the mmFOV line.
        im.fov = "256";
        // The centre has two values and the width has a trailing space.
        im.windowCenter = "40\\400";
        im.windowWidth = "400 ";
        const QString file = dicom(QStringLiteral("summary.dcm"), im);
        const CliResult r = runCli({QStringLiteral("summary"), file});
        QCOMPARE(r.code, 0);
        // The derived header is the file size minus 2 x 4 pixels of 2 bytes.
        const qint64 header = QFileInfo(file).size() - 2 * 4 * 2;
        // The window line gives width then centre: 400 and the first centre value, 40; the pixel
        // size 0.5 comes from the image's pixel spacing.
        QCOMPARE(r.outText(), QStringLiteral("CT\nmmST : 5 \nmmFOV : 256 \nMX : 4\nMY : 2\nmmPSize : 0.5\\0.5 \nbit : 16\n"
                                             "matrix 2 4\nheader %1\npixel-spacing 0.5\nwindow 400 40\n")
                                  .arg(header));
        // The same file read as raw has no elements, so it has no pixel spacing and gets the
        // window 600 600.
        const CliResult raw = runCli({QStringLiteral("summary"), file, QStringLiteral("--raw"), QStringLiteral("2"),
                                      QStringLiteral("4")});
        QCOMPARE(raw.outText(), QStringLiteral("matrix 2 4\nheader %1\npixel-spacing \nwindow 600 600\n").arg(header));
    }

    void render_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("name");
        // Coordinates are in the 512 x 512 display.
        QTest::addColumn<int>("x"); // display pixel
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("grey");
        // Columns 300, 600, 900, 1200; a 4 x 4 image sits at (254, 254).
        QTest::newRow("level grey") << QStringList{} << "a.png" << 255 << 254 << 128;
        // Column 0 holds 300, the bottom of the default window 600 600 (300 .. 900), so it shows
        // black.
        QTest::newRow("below the window") << QStringList{} << "a.png" << 254 << 255 << 0;
        // Column 2 holds 900, the top of the window, so it shows white.
        QTest::newRow("above the window") << QStringList{} << "a.png" << 256 << 256 << 255;
        QTest::newRow("background") << QStringList{} << "a.png" << 10 << 10 << 255;
        // The extension's case does not matter, and BMP shows the same grey.
        QTest::newRow("bmp") << QStringList{} << "a.BMP" << 255 << 257 << 128;
        // Inversion maps grey 128 to 255 - 128 = 127.
        QTest::newRow("invert") << QStringList{"--invert"} << "i.png" << 255 << 254 << 127;
        QTest::newRow("window") << QStringList{"--window", "1200", "0"} << "w.png" << 254 << 254 << 192;
        QTest::newRow("reversed window") << QStringList{"--window", "-600", "600"} << "r.png" << 256 << 254 << 0;
        // Zoom -1 fills the display, so each image column is 128 display pixels wide: x = 200
        // falls in column 1, value 600, grey 128.
        QTest::newRow("enlarged") << QStringList{"--zoom", "-1"} << "z.png" << 200 << 5 << 128;
        // x = 511 falls in column 3, value 1200, above the window, so it shows white.
        QTest::newRow("enlarged last column") << QStringList{"--zoom", "-1"} << "z.png" << 511 << 5 << 255;
    }
    void render()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, name);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, grey);
        DicomImage im;
        // Each column has one value: 300, 600, 900 and 1200.
        im.pixel = [](int px, int) { return 300 * (px + 1); };
        const QString out = path(name);
        // Removing the file first means a result left by an earlier row cannot pass the checks.
        QFile::remove(out);
        const CliResult r = runCli(QStringList{"render", dicom(QStringLiteral("cols.dcm"), im), "--out", out} + options);
        QCOMPARE(r.errText(), QString());
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.isEmpty());
        // The image is read back from disk, so both writing and format are tested.
        const QImage img(out);
        QCOMPARE(img.size(), QSize(512, 512));
        QCOMPARE(img.pixel(x, y), qRgb(grey, grey, grey));
        if (name.endsWith(QStringLiteral(".png")))
            QCOMPARE(img.format(), QImage::Format_Grayscale8); // the grey display as 8-bit grey
    }

    // Qt and the decoders are modules of their own beside the program: a
    // copy of the program without them still lists tags and writes PNG files
    // of an uncompressed file (so those load neither), and only a BMP file, a
    // chart, a compressed image or a foreign character set fails, with a
    // message; the decoders put beside the copy are found there.
    void modulesOnlyWhenNeeded()
    {
        // The copy sits alone in its own directory, with nothing beside it to load.
        const QString alone = path(QStringLiteral("alone/tarven-cli"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("alone"))));
        QFile::remove(alone);
        // TARVEN_CLI is the path of the built program, passed in at build time.
        QVERIFY(QFile::copy(QStringLiteral(TARVEN_CLI), alone));
        // The exit code is taken only for a normal exit within 300 s; otherwise code keeps
        // CliResult's default.
        const auto runAlone = [&](const QStringList& args) {
            QProcess p;
            p.start(alone, args);
            CliResult r;
            if (p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit)
                r.code = p.exitCode();
            r.out = p.readAllStandardOutput();
            r.err = p.readAllStandardError();
            return r;
        };
        QCOMPARE(runAlone({QStringLiteral("--help")}).code, 0);
        const QString file = rampDicom();
        const CliResult tags = runAlone({QStringLiteral("tags"), file});
        QCOMPARE(tags.errText(), QString());
        QCOMPARE(tags.code, 0);
        // Without the modules, tags prints exactly what the built program prints.
        QCOMPARE(tags.out, runCli({QStringLiteral("tags"), file}).out);
        const QString png = path(QStringLiteral("alone/a.png"));
        QCOMPARE(runAlone({QStringLiteral("render"), file, QStringLiteral("--out"), png}).code, 0);
        QCOMPARE(QImage(png).size(), QSize(512, 512));
        const QString bmp = path(QStringLiteral("alone/a.bmp"));
        // BMP output needs Qt, which the lone copy cannot find.
        const CliResult noQt = runAlone({QStringLiteral("render"), file, QStringLiteral("--out"), bmp});
        QCOMPARE(noQt.code, 1);
        QVERIFY2(noQt.errText().startsWith(QStringLiteral("charts and BMP files are not available")),
                 qPrintable(noQt.errText()));
        // The refused render leaves no file behind.
        QVERIFY(!QFile::exists(bmp));

        // The pydicom test corpus at its Debian path; the rest of the test needs it and is skipped
        // without it.
        const QString corpus = QStringLiteral("/usr/lib/python3/dist-packages/pydicom/data");
        if (!QFile::exists(corpus + "/test_files/MR_small_RLE.dcm"))
            QSKIP("pydicom's corpus is not installed");
        // An RLE-compressed image needs the decoders just to be read.
        const QStringList rle{QStringLiteral("stats"), corpus + "/test_files/MR_small_RLE.dcm", "--roi", "0", "0", "64", "64"};
        // A file in a foreign character set needs the decoders' converter.
        const QStringList latin1{QStringLiteral("tags"), corpus + "/charset_files/chrFren.dcm"};
        for (const QStringList& args : {rle, latin1}) {
            const CliResult r = runAlone(args);
            QCOMPARE(r.code, 1);
            // Nothing measured; tags prints only the rows it read before the set.
            QVERIFY(args[0] == QStringLiteral("tags") ? !r.outText().contains(QStringLiteral("Buc^")) : r.out.isEmpty());
            // The message names the missing module.
            QVERIFY2(r.errText().startsWith(QStringLiteral("The decoders of compressed images and character sets are "
                                                           "not available: the module tarven-decoders.so was not found")),
                     qPrintable(r.errText()));
        }
        // A file in Latin-1 whose texts are all ASCII needs no converter.
        const QStringList asciiLatin1{QStringLiteral("tags"), corpus + "/test_files/CT_small.dcm"};
        // This file declares Latin-1, but its texts are all ASCII.
        const CliResult plain = runAlone(asciiLatin1);
        QCOMPARE(plain.errText(), QString());
        QCOMPARE(plain.code, 0);
        QCOMPARE(plain.out, runCli(asciiLatin1).out);

        // The decoder module built beside the program is copied next to the lone copy.
        const QString module = QFileInfo(QStringLiteral(TARVEN_CLI)).dir().filePath(QStringLiteral("tarven-decoders.so"));
        QFile::remove(path(QStringLiteral("alone/tarven-decoders.so")));
        QVERIFY(QFile::copy(module, path(QStringLiteral("alone/tarven-decoders.so"))));
        // With the module beside the copy, both files give the built program's output.
        for (const QStringList& args : {rle, latin1}) {
            const CliResult r = runAlone(args);
            QCOMPARE(r.errText(), QString());
            QCOMPARE(r.code, 0);
            QCOMPARE(r.out, runCli(args).out);
        }
        // Only with the converter does the name come out with its accented letters.
        QVERIFY(runAlone(latin1).outText().contains(QStringLiteral("Buc^J\u00e9r\u00f4me")));
    }

    // "AutoW" on a uniform image: width 4 around the value, which shows grey 128.
    void renderAuto()
    {
        DicomImage im;
        // Every pixel is 1234, so the automatic window centres on that value.
        im.pixel = [](int, int) { return 1234; };
        const QString out = path(QStringLiteral("auto.png"));
        const CliResult r = runCli({QStringLiteral("render"), dicom(QStringLiteral("u.dcm"), im), QStringLiteral("--out"),
                                    out, QStringLiteral("--auto")});
        QCOMPARE(r.code, 0);
        // (256, 256) falls inside the 4 x 4 image, which sits at (254 .. 257).
        QCOMPARE(QImage(out).pixel(256, 256), qRgb(128, 128, 128));
    }

    // Known answers of the MTF engine through the command: an impulse has a
    // flat MTF, a triangle of height 10 a FWHM of 10 samples.
    void mtf_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        // Each row gets an image exactly as large as its profile.
        auto write = [&](const QString& name, int columns, int rows, std::function<int(int, int)> pixel) {
            DicomImage im;
            im.columns = columns;
            im.rows = rows;
            im.pixel = std::move(pixel);
            return dicom(name, im);
        };
        // One bright pixel in column 64 of a 128-sample row.
        const QString impulse = write("impulse.dcm", 128, 1, [](int x, int) { return x == 64 ? 100 : 0; });
        // Peak 10 at i = 20, falling 1 per sample: half height 5 is reached 5 samples either side,
        // so the FWHM is 10 samples.
        const auto triangle = [](int i, int pedestal) { return pedestal + std::max(0, 10 - std::abs(i + 1 - 21)); };
        // With the default pixel size of 0.5 mm, 10 samples give FWHM=5.
        const QString tri = write("tri.dcm", 41, 1, [&](int x, int) { return triangle(x, 0); });
        // A constant 5 under the triangle leaves the FWHM unchanged.
        const QString pedestal = write("ped.dcm", 41, 1, [&](int x, int) { return triangle(x, 5); });
        const QString column = write("col.dcm", 1, 41, [&](int, int y) { return triangle(y, 0); });
        // The impulse's MTF is 1 at every frequency, so the maximum and the 0.2 c/mm value are
        // both 1.
        QTest::newRow("impulse summary")
            << impulse << QStringList{"--base", "0", "--table", "summary"}
            << "No\tMax c/mm \tMax MTF            \t0.2c/mm MTF\n1\t0\t      1\t1\n";
        // Values are normalised, so a different pixel size changes no number here.
        QTest::newRow("impulse summary, pixel size given")
            << impulse << QStringList{"--base", "0", "--table", "summary", "--pixel-size", "0.25", "--crlf"}
            << "No\tMax c/mm \tMax MTF            \t0.2c/mm MTF\r\n1\t0\t      1\t1\r\n";
        QTest::newRow("triangle fwhm") << tri << QStringList{"--table", "fwhm"} << "FWHM=5\n";
        QTest::newRow("triangle on a pedestal") << pedestal << QStringList{"--table", "fwhm"} << "FWHM=5\n";
        QTest::newRow("column along y") << column << QStringList{"--table", "fwhm", "--direction", "y"} << "FWHM=5\n";
        // With 1 mm pixels the same 10 samples give FWHM=10.
        QTest::newRow("triangle, pixel size 1") << tri << QStringList{"--table", "fwhm", "--pixel-size", "1"}
                                                << "FWHM=10\n";
    }
    void mtf()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        // The ROI covers each image whole: a 1 x 41 column, a 128 x 1 row or a 41 x 1 row.
        const QStringList size = QFileInfo(file).fileName() == "col.dcm" ? roi(0, 0, 1, 41)
                                 : QFileInfo(file).fileName() == "impulse.dcm" ? roi(0, 0, 128, 1)
                                                                               : roi(0, 0, 41, 1);
        const CliResult r = runCli(QStringList{"mtf", file} + size + options);
        QCOMPARE(r.errText(), QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.outText(), expected);
    }

    void mtfListings()
    {
        DicomImage im;
        im.columns = 128;
        im.rows = 1;
        im.pixel = [](int x, int) { return x == 64 ? 100 : 0; };
        const QString file = dicom(QStringLiteral("imp.dcm"), im);
        const QString plot = path(QStringLiteral("mtf.png"));
        const CliResult m = runCli(QStringList{"mtf", file, "--base", "0", "--plot", plot} + roi(0, 0, 128, 1));
        QCOMPARE(m.code, 0);
        const QStringList mtf = m.outText().split(QLatin1Char('\n'));
        // The heading, 128 frequency rows and the empty piece after the last LF.
        QCOMPARE(mtf.size(), 1 + 128 + 1);
        QCOMPARE(mtf[0], QStringLiteral("c/mm\timp.dcm"));
        QCOMPARE(mtf[1], QStringLiteral("0\t1"));
        // Frequencies are k / (N p) = k / (128 × 0.5) = k / 64 c/mm, printed to four decimals:
        // 0.015625 → 0.0156.
        QCOMPARE(mtf[2], QStringLiteral("0.0156\t1")); // 1/64 c/mm to four decimals
        // Row 128 is k = 127: 127 / 64 = 1.984375 → 1.9844.
        QCOMPARE(mtf[128], QStringLiteral("1.9844\t1"));
        // The MTF plot has a fixed size.
        QCOMPARE(QImage(plot).size(), QSize(526, 330));

        const CliResult l = runCli(QStringList{"mtf", file, "--base", "0", "--table", "lsf"} + roi(0, 0, 128, 1));
        const QStringList lsf = l.outText().split(QLatin1Char('\n'));
        QCOMPARE(lsf.size(), 1 + 128 + 1);
        QCOMPARE(lsf[0], QStringLiteral("mm\timp.dcm"));
        // LSF positions are sample × 0.5 mm; sample 1 lies off the impulse.
        QCOMPARE(lsf[2], QStringLiteral("0.5\t0"));
        // Sample 64 sits at 64 × 0.5 = 32 mm and holds the impulse's 100.
        QCOMPARE(lsf[65], QStringLiteral("32\t100"));
    }

    // The bundled samples carry known answers: the slit's Gaussian LSF
    // (sigma 1 mm) and the noise image's flat spectrum (SD^2 * pixel size^2).
    void samples()
    {
        QProcess gen;
        // TARVEN_SAMPLES is the sample generator, which writes its files into the temporary
        // directory.
        gen.start(QStringLiteral(TARVEN_SAMPLES), {tmp.path()});
        QVERIFY(gen.waitForFinished(60000));
        QCOMPARE(gen.exitCode(), 0);
        const QString slit = path(QStringLiteral("slit_512x512.dcm"));
        const QStringList slitRoi = roi(216, 240, 80, 32);

        const CliResult fwhm = runCli(QStringList{"mtf", slit, "--table", "fwhm"} + slitRoi);
        QCOMPARE(fwhm.code, 0);
        QVERIFY(fwhm.outText().startsWith(QStringLiteral("FWHM=")));
        // A Gaussian's FWHM is 2 sqrt(2 ln 2) sigma ≈ 2.3548 mm for sigma 1 mm.
        QVERIFY2(std::abs(fwhm.outText().mid(5).trimmed().toDouble() - 2.3548) < 0.05, qPrintable(fwhm.outText()));

        const CliResult mtf = runCli(QStringList{"mtf", slit} + slitRoi);
        QCOMPARE(mtf.code, 0);
        const QStringList lines = mtf.outText().split(QLatin1Char('\n'));
        QCOMPARE(lines[9].section(QLatin1Char('\t'), 0, 0), QStringLiteral("0.2"));
        // A Gaussian LSF has the MTF exp(-2 π² σ² f²); at f = 0.2 c/mm, f² = 0.04, giving about
        // 0.454.
        QVERIFY2(std::abs(lines[9].section(QLatin1Char('\t'), 1).toDouble() - std::exp(-2 * M_PI * M_PI * 0.04)) < 0.005,
                 qPrintable(lines[9]));
        QCOMPARE(lines[21].section(QLatin1Char('\t'), 0, 0), QStringLiteral("0.5"));
        // At 0.5 c/mm, f² = 0.25, giving about 0.0072, with a tighter tolerance.
        QVERIFY(std::abs(lines[21].section(QLatin1Char('\t'), 1).toDouble() - std::exp(-2 * M_PI * M_PI * 0.25)) < 0.002);

        // Line counts 1 .. 3 sum lines around the brightest row, so the
        // normalised values hardly move.
        const CliResult summary = runCli(QStringList{"mtf", slit, "--table", "summary", "--lines", "3"} + slitRoi);
        QCOMPARE(summary.code, 0);
        const QStringList rows = summary.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The heading plus one row for each line count from 1 to 3.
        QCOMPARE(rows.size(), 4);
        for (int l = 1; l <= 3; ++l) {
            QCOMPARE(rows[l].section(QLatin1Char('\t'), 0, 0), QString::number(l));
            // Column 3 is the MTF at 0.2 c/mm, again close to exp(-2 π² × 0.04) ≈ 0.454.
            QVERIFY(std::abs(rows[l].section(QLatin1Char('\t'), 3).toDouble() - 0.454) < 0.005);
        }

        const QString plot = path(QStringLiteral("ws.png"));
        const CliResult ws = runCli(QStringList{"ws", path(QStringLiteral("noise_512x512.dcm")), "--plot", plot} +
                                    roi(0, 0, 512, 512));
        QCOMPARE(ws.code, 0);
        const QStringList table = ws.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // 255 rows mean N = 256: the table lists k = 1 .. N - 1.
        QCOMPARE(table.size(), 256); // heading and indices 1 .. 255
        QCOMPARE(table[0], QStringLiteral("c/mm\tnoise_512x512.dcm"));
        // First frequency 1 / (N p) with N = 256 and p = 0.5 mm.
        QCOMPARE(table[1].section(QLatin1Char('\t'), 0, 0), QStringLiteral("0.0078125")); // 1 / (256 * 0.5)
        double sum = 0;
        for (int k = 1; k < table.size(); ++k)
            sum += table[k].section(QLatin1Char('\t'), 1).toDouble();
        // The mean over all bins must lie within 10 % of 25, the flat level SD² p² that the
        // samples comment gives for this image at p = 0.5 mm.
        QVERIFY2(std::abs(sum / 255 - 25) < 2.5, qPrintable(QString::number(sum / 255)));
        // The spectrum plot has a fixed size.
        QCOMPARE(QImage(plot).size(), QSize(512, 306));
    }

    // A cosine of 4 cycles per segment puts A^2 N M dx^2 / 4 into bin 4 (and
    // its mirror), whichever direction it runs in.
    void wsCosine_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::newRow("x") << "x";
        QTest::newRow("y") << "y";
    }
    void wsCosine()
    {
        QFETCH(QString, direction);
        // The same image is analysed along rows or along columns, with the cosine running in the
        // analysis direction.
        const bool y = direction == QStringLiteral("y");
        DicomImage im;
        im.columns = im.rows = 64;
        // A little noise keeps every other bin above 0, which the spectrum's
        // logarithmic drawing needs.
        auto noise = std::make_shared<std::vector<int>>(64 * 64);
        // A fixed seed makes the noise, and so the spectrum, the same on every run.
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> jitter(-2, 2);
        for (int& v : *noise)
            v = jitter(rng);
        // Period 8 pixels: 4 cycles in each 32-sample segment, amplitude 100 about 1000.
        im.pixel = [y, noise](int px, int py) {
            return 1000 + (*noise)[static_cast<std::size_t>(py * 64 + px)] +
                   static_cast<int>(std::lround(100 * std::cos(2 * M_PI * 4 * (y ? py : px) / 32.0)));
        };
        const CliResult r = runCli(QStringList{"ws", dicom(QStringLiteral("cos.dcm"), im), "--direction", direction} +
                                   roi(0, 0, 64, 64));
        QCOMPARE(r.errText(), QString());
        QCOMPARE(r.code, 0);
        const QStringList t = r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // 31 rows mean N = 32, so a 64-pixel strip holds two segments.
        QCOMPARE(t.size(), 32); // N = 64 div 2: indices 1 .. 31
        QCOMPARE(t[4].section(QLatin1Char('\t'), 0, 0), QStringLiteral("0.25")); // 4 / (32 * 0.5)
        // A² N M dx² / 4 with A = 100, N = 32, M = 16 lines and dx = 0.5 mm: 100² × 32 × 16 × 0.25
        // / 4 = 320000.
        const double expected = 100.0 * 100.0 * 32 * 16 * 0.25 / 4;
        QVERIFY2(std::abs(t[4].section(QLatin1Char('\t'), 1).toDouble() / expected - 1) < 0.01, qPrintable(t[4]));
        // Bin 28 = 32 - 4 mirrors bin 4 in a real signal's spectrum.
        QVERIFY(std::abs(t[28].section(QLatin1Char('\t'), 1).toDouble() / expected - 1) < 0.01);
        // A bin away from the cosine holds only the ±2 noise, far below the peak.
        QVERIFY(t[10].section(QLatin1Char('\t'), 1).toDouble() < expected * 1e-3);

        const CliResult s = runCli(QStringList{"ws", dicom(QStringLiteral("cos.dcm"), im), "--direction", direction,
                                               "--table", "smooth"} +
                                   roi(0, 0, 64, 64));
        const QStringList smooth = s.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(smooth.size(), 32);
        // Line 4 is the mean of indices 1 .. 8: one eighth of the peak.
        QVERIFY(std::abs(smooth[4].section(QLatin1Char('\t'), 1).toDouble() / (expected / 8) - 1) < 0.01);
    }

    void anonymise()
    {
        const QString in = rampDicom();
        const QString out = path(QStringLiteral("anon.dcm"));
        const CliResult r = runCli({QStringLiteral("anonymise"), in, QStringLiteral("--out"), out});
        QCOMPARE(r.errText(), QString());
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.isEmpty());
        QByteArray expected = readFile(in);
        // The expected copy is the input with name and ID overwritten by '1's of the same length:
        // every other byte must match.
        expected.replace("Doe^Jane", "11111111").replace("ID000042", "11111111");
        QCOMPARE(readFile(out), expected);
        // The copy must be readable by other users.
        QVERIFY(QFileInfo(out).permissions() & QFileDevice::ReadOther);
    }

    // Real files: compressed, multi-frame, refused formats, a UN patient
    // name; what the summary says and what --frame reads.
    void realWorldDicom()
    {
        // Real files from the pydicom corpus; the test is skipped without them.
        const QString corpus = QStringLiteral("/usr/lib/python3/dist-packages/pydicom/data/test_files");
        if (!QFile::exists(corpus + "/MR_small_RLE.dcm"))
            QSKIP("pydicom's corpus is not installed");
        const CliResult s = runCli({"summary", corpus + "/MR_small_jpeg_ls_lossless.dcm"});
        QCOMPARE(s.code, 0);
        // The summary names the decoded transfer syntax by name and by UID.
        QVERIFY(s.outText().contains("\nDecoded : JPEG-LS Lossless Image Compression (1.2.840.10008.1.2.4.80)\n"));
        const CliResult plain = runCli(QStringList{"stats", corpus + "/MR_small.dcm", "--pixels"} + roi(0, 0, 64, 64));
        const CliResult rle = runCli(QStringList{"stats", corpus + "/MR_small_RLE.dcm", "--pixels"} + roi(0, 0, 64, 64));
        QCOMPARE(rle.code, 0);
        // RLE decoding must give exactly the pixels of the uncompressed twin file.
        QCOMPARE(rle.outText(), plain.outText());

        // rtdose.dcm: 15 frames of 32-bit dose beyond a 16-bit pixel.
        const CliResult dose = runCli(QStringList{"stats", corpus + "/rtdose.dcm", "--frame", "2"} + roi(0, 0, 2, 2));
        // 32-bit pixels are refused with a message naming Bits Allocated, and nothing is printed.
        QCOMPARE(dose.code, 1);
        QVERIFY(dose.out.isEmpty());
        QVERIFY2(dose.errText().contains("Bits Allocated 32"), qPrintable(dose.errText()));

        const QString anon = path(QStringLiteral("rtdose_rle_anon.dcm"));
        const CliResult a = runCli({"anonymise", corpus + "/rtdose_rle.dcm", "--out", anon});
        QCOMPARE(a.code, 0);
        const QByteArray copy = readFile(anon);
        // Neither the patient's name nor the ID may remain in the copy.
        QVERIFY(!copy.contains("Lastname^Firstname"));
        QVERIFY(!copy.contains("id11111"));
        // Anonymising keeps the file's size, as the replacements are the same length as the
        // originals.
        QCOMPARE(copy.size(), readFile(corpus + "/rtdose_rle.dcm").size());
    }

    // Without any pixel spacing: summary prints it empty, ws takes the field
    // of view as columns x --pixel-size.
    void unknownPixelSpacing()
    {
        DicomImage im;
        im.columns = im.rows = 16;
        // Non-uniform values give the spectrum something above 0 in every bin, so the logarithmic
        // drawing can succeed.
        im.pixel = [](int x, int y) { return (x * 7 + y * 13) % 17; };
        im.pixelSpacing.clear();
        const QString file = dicom(QStringLiteral("nosp.dcm"), im);
        const CliResult s = runCli({"summary", file});
        QCOMPARE(s.code, 0);
        QVERIFY(s.outText().contains("\npixel-spacing \n"));
        // Pixel size 0.5 given on the command line.
        const CliResult given = runCli(QStringList{"ws", file, "--pixel-size", "0.5"} + roi(0, 0, 16, 16));
        QCOMPARE(given.code, 0);
        // The same pixels, now with a pixel spacing of 0.5 written into the file.
        im.pixelSpacing = "0.5\\0.5";
        const CliResult known = runCli(QStringList{"ws", dicom(QStringLiteral("sp.dcm"), im)} + roi(0, 0, 16, 16));
        QCOMPARE(known.code, 0);
        // The tables name the file; past that line they are the same.
        QCOMPARE(given.outText().section('\n', 1), known.outText().section('\n', 1));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed; QImage
// reads the written files without one.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
