/*
 * Builds Qt's non-native input and file dialogs and runs them modally, with a process-wide hook
 * that can answer input queries in place of a person. inputBox goes through inputQuery, which asks
 * the hook first and builds a dialog only when no hook is set. Save dialogs go through
 * runFileDialog and then refuse the protected file.
 */
#include "platform/dialogs.h"

#include "common/errors.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

#include <algorithm>

namespace tarven {

namespace {
InputHook& inputHook()
{
    // One hook for the whole process, shared by every input query; an empty function means the
    // dialogs are shown.
    static InputHook hook;
    return hook;
}

QInputDialog* makeInput(QWidget* parent, const QString& caption, const QString& prompt, const QString& text)
{
    auto* d = new QInputDialog(parent);
    d->setObjectName(QStringLiteral("InputDialog"));
    d->setWindowTitle(caption);
    d->setLabelText(prompt);
    d->setTextValue(text);
    d->setInputMode(QInputDialog::TextInput);
    // Wide enough for the whole caption beside the window manager's icon and
    // buttons: a short dialog would cut it ("FOVサ…").
    // (The dialog's layout owns its minimum size: the width is given by a resize.)
    const QSize hint = d->sizeHint();
    d->resize(std::max(hint.width(), d->fontMetrics().horizontalAdvance(caption) + 160), hint.height());
    return d;
}
} // namespace

QString inputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& defaultText)
{
    QString value = defaultText;
    return inputQuery(parent, caption, prompt, value) ? value : defaultText;
}

void setInputHook(InputHook hook) { inputHook() = std::move(hook); }

bool inputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value)
{
    if (inputHook()) {
        // The hook's empty optional means cancel: value is left as it was and false is returned.
        auto answer = inputHook()(caption, prompt, value);
        if (answer)
            value = *answer;
        return answer.has_value();
    }
    QInputDialog* d = makeInput(parent, caption, prompt, value);
    const bool ok = d->exec() == QDialog::Accepted;
    if (ok)
        value = d->textValue();
    // The dialog is parented to the window, so it is deleted here rather than left under the
    // parent after each query.
    delete d;
    return ok;
}

QFileDialog* makeFileDialog(QWidget* owner, const QString& objectName, bool save)
{
    auto* d = new QFileDialog(owner);
    d->setObjectName(objectName);
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save dialog accepts names that do not exist yet; an open dialog only existing files.
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setWindowModality(Qt::ApplicationModal);
    return d;
}

QString runFileDialog(QFileDialog* dialog, const QString& proposedName)
{
    // A null name leaves the dialog's previous selection; any other name, the empty one included,
    // is selected.
    if (!proposedName.isNull())
        dialog->selectFile(proposedName);
    if (dialog->exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

bool sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    // A name that does not exist yet never matches, so writing a new file is always allowed; the
    // canonical paths resolve links and relative parts.
    if (!fa.exists() || !fb.exists())
        return false;
    return fa.canonicalFilePath() == fb.canonicalFilePath();
}

QString runSaveDialog(QFileDialog* dialog, const QString& proposedName, const QString& protectedPath)
{
    // Qt's own dialog asks before it replaces an existing file.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    const QString chosen = runFileDialog(dialog, proposedName);
    if (!chosen.isEmpty() && sameFile(chosen, protectedPath))
        throw FileError(formatMessage("読み込んだ画像ファイル %s には上書きできません", chosen.toStdString()));
    return chosen;
}

void setClipboardText(const QString& text) { QApplication::clipboard()->setText(text); }

} // namespace tarven
