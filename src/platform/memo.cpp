/*
 * Line-oriented helpers over QPlainTextEdit, and tab-stop alignment for TAB-separated text shown
 * in one. Line edits round-trip through MemoLines and then rewrite the whole text.
 */
#include "platform/memo.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "common/memo.h"

#include <QPlainTextEdit>

namespace tarven {

// Splits on '\n' only; an empty memo yields one empty line.
QStringList memoLines(const QPlainTextEdit* memo) { return memo->toPlainText().split(QLatin1Char('\n')); }

void memoClear(QPlainTextEdit* memo) { memo->setPlainText(QString()); }

void memoReplaceText(QPlainTextEdit* memo, const QString& text)
{
    memo->document()->setPlainText(text);
    memo->horizontalScrollBar()->setValue(0);
    memo->verticalScrollBar()->setValue(0);
}

void memoSetLine(QPlainTextEdit* memo, int index, const QString& text)
{
    std::vector<std::string> lines;
    for (const auto& l : memoLines(memo))
        lines.push_back(l.toStdString());
    // The line rule itself lives in MemoLines; the memo's whole text is replaced with the result.
    MemoLines m(std::move(lines));
    m.setLine(index, text.toStdString());
    QStringList out;
    for (const auto& l : m.lines())
        out << QString::fromStdString(l);
    memo->setPlainText(out.join(QLatin1Char('\n')));
}

void memoAdd(QPlainTextEdit* memo, const QString& line)
{
    // An empty document takes the line as its whole text; later lines are appended as new
    // paragraphs.
    if (memo->document()->isEmpty())
        memo->setPlainText(line);
    else
        memo->appendPlainText(line);
}

} // namespace tarven

namespace tarven {

int tabStopCharacters(const QString& text)
{
    qsizetype widest = 0;
    // Example: "ab\tcdef\tx" gives fields of 2, 4 and 1 characters; the last is skipped, so widest
    // is 4 and the stop is 5 characters. Empty text gives 1, and fields count at most 200.
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const auto fields = line.split(QLatin1Char('\t'));
        // The last field has no tab stop after it.
        for (qsizetype i = 0; i + 1 < fields.size(); ++i)
            widest = std::max(widest, fields[i].size());
    }
    return static_cast<int>(std::min<qsizetype>(widest, 200)) + 1;
}

void alignMemoColumns(QPlainTextEdit* memo)
{
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const auto update = [memo] {
        const double charWidth = QFontMetricsF(memo->font()).horizontalAdvance(QLatin1Char('0'));
        memo->setTabStopDistance(charWidth * tabStopCharacters(memo->toPlainText()));
    };
    // Several lines written one after another are measured once.
    auto* pending = new QTimer(memo);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, memo, update);
    QObject::connect(memo, &QPlainTextEdit::textChanged, pending, qOverload<>(&QTimer::start));
    // Sets the stops for the text already present.
    update();
}

} // namespace tarven
