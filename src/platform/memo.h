#pragma once
// Memo controls addressed by line number (see common/memo.h for the rule).
#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace tarven {

void memoClear(QPlainTextEdit* memo);
void memoSetLine(QPlainTextEdit* memo, int index, const QString& text);
QStringList memoLines(const QPlainTextEdit* memo);
// Appends one line (text without breaks) at the end, as a memo's Lines.Add.
void memoAdd(QPlainTextEdit* memo, const QString& line);

// Shows a memo's TAB-separated table in columns: a fixed-pitch font and tab
// stops one blank wider than the widest field, kept up to date as the text
// changes. The text itself stays TAB-separated.
void alignMemoColumns(QPlainTextEdit* memo);
// The tab stop (in characters) that lines up every field of the text.
int tabStopCharacters(const QString& text);

} // namespace tarven
