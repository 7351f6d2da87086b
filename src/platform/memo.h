#pragma once
// Memo controls addressed by line number (see common/memo.h for the rule).
#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace tarven {

void memoClear(QPlainTextEdit* memo);
// Replaces the whole text of a log the user reads but does not type into:
// shown from its first line, no undo history, as setPlainText leaves it, but
// without the widget's own passes (the character format set over the whole
// text, the cursor moved to the start and the view made to show it, each of
// which lays lines out): a log of fifty elements costs a third as much. The
// typing cursor is left where the new text ends.
void memoReplaceText(QPlainTextEdit* memo, const QString& text);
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
