// The DICOM reader's window side: tag table, element log, summary and boxes;
// the anonymised copy.
//
// dictionaryText holds the dictionary as Unicode (it is built from the UTF-8
// table); the lookups run on its UTF-8 form, whose VR rule gives the same
// VRs as on the Shift-JIS bytes the rule was made for (see dicom/dictionary.h).
#include "app/form1.h"
#include "app/startup.h"
#include "common/errors.h"
#include "dicom/anonymise.h"
#include "dicom/codecs.h"
#include "dicom/dicomfile.h"
#include "dicom/dictionary.h"
#include "dicom/tag_table.h"
#include "dicom/walk.h"
#include "mtf/form2.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/memo.h"
#include "wiener/form3.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringDecoder>

#include <memory>
#include <vector>

using namespace tarven;

namespace {

constexpr int numberedRows = 256;

// The dictionary that answers the lookups on dictionaryText; rebuilt only
// when the text changes.
const dicom::Dictionary& dictionaryOf(const QString& text)
{
    static QString source;
    static std::unique_ptr<dicom::Dictionary> dict;
    if (!dict || source != text) {
        dict = std::make_unique<dicom::Dictionary>(text.toStdString());
        source = text;
    }
    return *dict;
}

// Values are bytes of the file: shown as UTF-8 when they are (ASCII is), else
// one character per byte, so that every byte stays visible (also the bytes of
// a sequence cut off at the end of a value, which a streaming decoder would
// hold back as incomplete rather than show).
QString valueText(const std::string& bytes)
{
    const std::string text = dicom::displayText(bytes);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString utf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Rows 1 to 256: the number in column 0, one blank in columns 1 to 6.
void blankRows(TagTableModel::Edit& table, bool onlyMissing)
{
    // The same strings for every load: a cell that holds one already is left
    // as it is without a comparison of characters.
    static const QString blank = QStringLiteral(" ");
    static const std::vector<QString> numbers = [] {
        std::vector<QString> n(numberedRows + 1);
        for (int r = 1; r <= numberedRows; ++r)
            n[static_cast<std::size_t>(r)] = QString::number(r);
        return n;
    }();
    if (table.rowCount() < numberedRows + 1)
        table.setRowCount(numberedRows + 1);
    for (int r = 1; r <= numberedRows; ++r) {
        if (onlyMissing && table.hasCell(r, 0))
            continue;
        table.setCell(r, 0, numbers[static_cast<std::size_t>(r)]);
        for (int c = 1; c <= 6; ++c)
            table.setCell(r, c, blank);
    }
}

QLineEdit* fieldOf(QWidget* window, const char* name)
{
    return window ? window->findChild<QLineEdit*>(QLatin1String(name)) : nullptr;
}

// The field-of-view boxes of the MTF and Wiener spectrum windows.
void setAnalysisFov(const QString& text)
{
    if (QLineEdit* box = fieldOf(tarven::windows().form2, "EditFOV"))
        box->setText(text);
    if (QLineEdit* box = fieldOf(tarven::windows().form3, "EditFOV"))
        box->setText(text);
}

} // namespace

namespace {

// Unsigned values moved down by 32768: the intercept and level boxes follow,
// by the difference to the shift of the frame shown before.
void applyShift(TForm1* f, const dicom::PreparedFrame& shown, dicom::LoadedDicom& file)
{
    if (shown.appended)
        f->CheckBoxSwp->setChecked(false); // appended words are little endian
    const std::int32_t change = shown.unsignedShift - file.appliedShift;
    if (change == 0)
        return;
    std::string intercept = f->EditRInterupt->text().toStdString();
    std::string level = f->EditULVL2->text().toStdString();
    dicom::applyUnsignedShift(intercept, f->EditRSlope->text().toStdString(), level, change,
                              f->CheckBoxWLock->isChecked());
    file.appliedShift = shown.unsignedShift;
    f->EditRInterupt->setText(QString::fromStdString(intercept));
    f->EditULVL2->setText(QString::fromStdString(level));
}

} // namespace

void TForm1::createFrameSelector(QWidget* page)
{
    auto* caption = new QLabel(QStringLiteral("Frame#"), page);
    caption->setGeometry(140, 4, 56, 16);
    FrameSelector = new QSpinBox(page);
    FrameSelector->setObjectName(QStringLiteral("FrameSelector"));
    FrameSelector->setGeometry(140, 22, 64, 24);
    FrameSelector->setRange(1, 1);
    FrameSelector->setEnabled(false);
    connect(FrameSelector, &QSpinBox::valueChanged, this,
            [this](int frame) { tarven::guarded(this, [&] { FrameSelectorChange(frame); }); });
}

void TForm1::forgetDicomFrames()
{
    loadedDicom.reset();
    if (FrameSelector) {
        const QSignalBlocker block(FrameSelector);
        FrameSelector->setRange(1, 1);
        FrameSelector->setEnabled(false);
    }
}

void TForm1::FrameSelectorChange(int frame)
{
    if (!loadedDicom)
        return;
    const dicom::PreparedFrame shown = dicom::showFrame(imageData, *loadedDicom, frame);
    EditHeader->setText(intText(shown.header));
    applyShift(this, shown, *loadedDicom);
    ButtonDisp->click();
}

void TForm1::buildDictionaryText() { dictionaryText = QString::fromStdString(dicom::builtinDictionaryText()); }

void TForm1::ReadDicom()
{
    // Preparation. Without "DICM" the table keeps its row count: only the
    // rows it shows are seen blanked and numbered.
    // The table's views hear of its changes once, when ReadDicom ends (also
    // by an exception).
    TagTableModel::Edit table(*StringGridDTag->tags());
    const int rowsBefore = table.rowCount();
    blankRows(table, false);
    EditHeader->setText(QStringLiteral(" "));
    // The element log is replaced once: by this file's lines, or emptied when
    // there are none (also when the walk stops with an error).
    struct LogReplaced {
        QPlainTextEdit* memo;
        bool written = false;
        ~LogReplaced()
        {
            if (!written)
                memoClear(memo);
        }
    } logReplaced{Memo_ermnt};

    // Read again without a new load: the frame appended before goes, and a
    // deflated data set is inflated already.
    bool inflate = true;
    if (loadedDicom) {
        if (static_cast<std::int64_t>(imageData.size()) > loadedDicom->dataSize)
            imageData.resize(static_cast<std::size_t>(loadedDicom->dataSize));
        inflate = !loadedDicom->deflated;
    }
    forgetDicomFrames();
    // A deflated data set is inflated before the walk; the loaded data is then
    // the inflated file, and its size is what the file-size box shows.
    auto file = std::make_shared<dicom::LoadedDicom>(
        dicom::readDicomFile(imageData, dictionaryOf(dictionaryText), CheckBoxWLock->isChecked(), inflate));
    if (file->deflated)
        EditFileSize->setText(intText(file->dataSize));
    const dicom::WalkResult& res = file->walk;

    if (res.dicmFound) {
        CheckBoxSwp->setChecked(false);
        // The walk starts from 256 rows: rows past them from a longer file
        // read before go, so that no cell of that file is shown for this one.
        if (table.rowCount() > numberedRows + 1)
            table.setRowCount(numberedRows + 1);
        for (std::size_t i = 0; i < res.rows.size(); ++i) {
            const dicom::TagRow& row = res.rows[i];
            const int r = static_cast<int>(i) + 1;
            table.setCell(r, 1, utf8(dicom::hex4(row.group)));
            table.setCell(r, 2, utf8(dicom::hex4(row.element)));
            table.setCell(r, 3, utf8(row.vr));
            table.setCell(r, 4, utf8(row.length));
            if (row.data)
                table.setCell(r, 5, valueText(*row.data));
            if (row.name)
                table.setCell(r, 6, utf8(*row.name));
        }
        // The walk runs with 256 rows (more when it lists more elements).
        if (static_cast<int>(res.rows.size()) < numberedRows)
            table.setRowCount(numberedRows);
        QStringList log;
        log.reserve(static_cast<qsizetype>(res.log.size()));
        for (const std::string& line : res.log)
            log << utf8(line); // shown text already
        if (!log.isEmpty()) {
            memoReplaceText(Memo_ermnt, log.join(QLatin1Char('\n')));
            logReplaced.written = true;
        }

        const dicom::ViewerValues& v = res.values;
        const auto put = [](QLineEdit* box, const std::optional<std::string>& text) {
            if (box && text)
                box->setText(valueText(*text));
        };
        put(EditrawSizeX, v.rows);
        put(EditrawSizeY, v.columns);
        if (v.photometric)
            photometric = valueText(*v.photometric);
        if (v.fov) {
            fovText = valueText(*v.fov);
            EditFOV->setText(fovText);
            setAnalysisFov(fovText);
        }
        put(EditULVL2, v.windowCenter);
        put(EditLLVL, v.windowWidth);
        put(EditBitAllo, v.bitsAllocated);
        put(EditBitStore, v.bitsStored);
        put(EditBitHigh, v.highBit);
        put(EditRInterupt, v.intercept);
        put(EditRSlope, v.slope);
        put(EditRType, v.rescaleType);
        if (v.kernel)
            Label10->setText(valueText(*v.kernel));
        // The summary memo is written once, when the load ends or stops:
        // this file's summary, with what the frame on show adds to it.
        struct SummaryShown {
            QPlainTextEdit* memo;
            std::optional<QString> text;
            ~SummaryShown()
            {
                if (text)
                    memo->setPlainText(*text);
            }
        } summary{Memo1, std::nullopt};
        if (res.summary)
            summary.text = utf8(*res.summary).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (res.pixelOffset)
            EditHeader->setText(intText(*res.pixelOffset));
        if (res.error)
            std::rethrow_exception(res.error);

        // The pixel spacing: (0028,0030), else (0018,1164), else (0018,2010);
        // none leaves it empty (unknown), and the analyses ask for it.
        const std::optional<std::string> spacing =
            file->spacing.text.empty() ? std::optional<std::string>(std::string()) : file->spacing.text;
        put(EditPixelSpacing, spacing);
        put(fieldOf(tarven::windows().form2, "Editdx"), spacing);
        pixelSpacing = file->spacing.value.value_or(0.0);

        // The frame on show: where it stands in the file, or decoded or
        // converted and appended to the loaded data.
        loadedDicom = file; // also when the frame is refused: the anonymised copy needs to know
        dicom::PreparedFrame shown;
        try {
            shown = dicom::showFrame(imageData, *file, 1);
        } catch (const Error&) {
            // Nothing is shown as if it were pixels: the header points past
            // the data, where every reader finds no pixel.
            EditHeader->setText(intText(dicom::appendedOffset(file->dataSize)));
            throw;
        }
        if (file->module.pixelOffset)
            EditHeader->setText(intText(shown.header));
        applyShift(this, shown, *file);
        const QString additions =
            utf8(dicom::loadSummary(*file, shown)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (!additions.isEmpty()) // after this file's summary, never after another file's
            summary.text = summary.text.value_or(QString()) + additions;
        {
            const QSignalBlocker block(FrameSelector);
            FrameSelector->setRange(1, static_cast<int>(std::min<std::int64_t>(file->module.frames, 1 << 30)));
            FrameSelector->setValue(1);
            FrameSelector->setEnabled(file->module.frames > 1);
        }

        // Final step: the walk gave Rows to X and Columns to Y.
        const QString x = EditrawSizeX->text();
        EditrawSizeX->setText(EditrawSizeY->text());
        EditrawSizeY->setText(x);
        if (res.syntax == dicom::Syntax::ExplicitBig && !shown.appended)
            CheckBoxSwp->setChecked(true);
        table.setRowCount(static_cast<int>(res.nextRow));
    } else {
        table.setRowCount(rowsBefore);
    }

    // An unknown pixel size (no spacing element) leaves the field of view
    // empty: the MTF and Wiener spectrum windows ask for it.
    if (res.dicmFound && EditPixelSpacing->text().isEmpty())
        return;
    const double size = toFloat(EditPixelSpacing);
    if (TForm2* form2 = tarven::windows().form2)
        form2->pixelSize = size;
    if (EditFOV->text().isEmpty()) {
        const QString fov = generalText(toInt(EditrawSizeX) * size);
        EditFOV->setText(fov);
        setAnalysisFov(fov);
    }
}

void TForm1::ButtonSAVE_DICOMtagClick()
{
    const std::int64_t size = toInt(EditFileSize);
    if (size < 0)
        throw Error("The file size must not be negative.");
    dicom::AnonymisedCopy copy = dicom::anonymisedCopy(imageData, size, dictionaryOf(dictionaryText));
    // A deflated file was inflated for the walk: its copy is deflated again.
    if (loadedDicom && loadedDicom->deflated && copy.dicmFound)
        copy.bytes = dicom::deflatedFile(copy.bytes, dictionaryOf(dictionaryText));
    if (copy.dicmFound) {
        CheckBoxSwp->setChecked(false);
        if (copy.syntax == dicom::Syntax::ExplicitBig)
            CheckBoxSwp->setChecked(true);
        TagTableModel::Edit table(*StringGridDTag->tags());
        blankRows(table, true);
        table.setRowCount(numberedRows);
    }

    // The proposal: the path without its last four characters (".dcm").
    QString proposal = filePath;
    proposal.chop(4);
    proposal += QStringLiteral("_anonymous");
    // The copy never replaces the file it was made from.
    const QString name = runSaveDialog(SaveDialogImg, proposal, loadedPath);
    if (name.isEmpty())
        return;
    filePath = name;
    EditPathFileName->setText(name);

    // Written through a temporary file, so that a failed write leaves an
    // existing file as it was.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(copy.bytes.data()), static_cast<qint64>(copy.bytes.size())) !=
            static_cast<qint64>(copy.bytes.size()) ||
        !file.commit())
        throwCannotOpen(name.toStdString());
    copy.bytes = {};
    showInformation(this, QStringLiteral("Save OK"));
}

void TForm1::StringGridDTagDblClick()
{
    if (StringGridDTag->height() == 105) {
        StringGridDTag->setGeometry(StringGridDTag->x(), 24, StringGridDTag->width(), 673);
        StringGridDTag->raise();
    } else {
        StringGridDTag->setGeometry(StringGridDTag->x(), 592, StringGridDTag->width(), 105);
    }
}
