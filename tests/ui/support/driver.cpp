/*
 * Helpers that drive the real windows as a user would. They create the windows and find top-level
 * widgets by objectName. Dialog answers work by polling QApplication::activeModalWidget() every 5
 * ms, and a shared result is filled from inside the timer. An answer must be armed before the
 * click or drop that opens its dialog: the modal dialog runs its own event loop, and the timer
 * fires inside that loop. MessageCapture redirects the guard's messages into a list for as long as
 * it lives, and the write helpers put files into a test directory.
 */
#include "support/driver.h"

#include "app/form1.h"
#include "app/startup.h"
#include "platform/guard.h"
#include "platform/imagecontrol.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace tarven::test {

TForm1* startWindows()
{
    createWindows();
    // Null when createWindows left no top-level widget named "Form1", or when that widget is not a
    // TForm1.
    return qobject_cast<TForm1*>(topLevel(QStringLiteral("Form1")));
}

QWidget* topLevel(const QString& objectName)
{
    // The first top-level widget whose objectName matches wins; null if none does.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName)
            return w;
    return nullptr;
}

namespace {
// Polls until a modal widget satisfying `accept` appears, then hands it over.
void whenModal(const std::function<bool(QWidget*)>& handle)
{
    // The timer is heap-allocated and deletes itself once handled or after 2000 ticks, which is at
    // least 10 s at 5 ms. If handle returns false, for example when a different modal is on top,
    // the timer keeps polling.
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, handle, tries] {
        QWidget* w = QApplication::activeModalWidget();
        // Through short-circuit evaluation, the try counter only advances on ticks where no modal
        // widget was handled.
        if ((w && handle(w)) || ++*tries > 2000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
} // namespace

std::shared_ptr<InputAnswer> answerNextInput(const QString& answer, bool confirm)
{
    auto result = std::make_shared<InputAnswer>();
    whenModal([=](QWidget* w) {
        // Returning false for anything but a QInputDialog leaves the poller waiting for the input
        // dialog.
        auto* d = qobject_cast<QInputDialog*>(w);
        if (!d)
            return false;
        result->seen = true;
        result->prompt = d->labelText();
        result->proposal = d->textValue();
        // A null answer keeps the dialog's own proposal as its value; an empty but non-null answer
        // replaces it with nothing.
        if (!answer.isNull())
            d->setTextValue(answer);
        if (confirm)
            d->accept();
        else
            d->reject();
        return true;
    });
    return result;
}

// Unlike answerNextInput, this never gives up and answers every input dialog it sees. The member
// timer stops when the watch is destroyed, so its scope sets the window in which prompts are
// answered and counted.
InputWatch::InputWatch(QString answer, bool confirm) : answer_(std::move(answer)), confirm_(confirm)
{
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        // Each tick that finds an input dialog counts one and closes that dialog in the same tick,
        // so a prompt that opens again counts a second time.
        ++seen;
        title = d->windowTitle();
        prompt = d->labelText();
        proposal = d->textValue();
        if (!answer_.isNull())
            d->setTextValue(answer_);
        if (confirm_)
            d->accept();
        else
            d->reject();
    });
    timer_.start();
}

std::shared_ptr<FileAnswer> answerNextFileDialog(const QString& path, bool replace)
{
    auto result = std::make_shared<FileAnswer>();
    whenModal([=](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d)
            return false;
        // Recorded only on the first sighting, because the lambda runs again after returning false
        // when the name box is not found yet.
        if (!result->seen) {
            result->seen = true;
            result->dialogName = d->objectName();
            const QStringList chosen = d->selectedFiles();
            result->proposedName = chosen.isEmpty() ? QString() : QFileInfo(chosen.first()).fileName();
        }
        if (path.isNull()) {
            d->reject();
            return true;
        }
        // Type the full path, as a user would, and confirm: the dialog checks
        // the typed path itself rather than its asynchronously filled model.
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A dialog whose name box has not been built yet is retried on a later tick.
        if (!edit)
            return false;
        edit->setText(QFileInfo(path).absoluteFilePath());
        // The replace question comes up inside accept(), so its poller must be armed before accept
        // is invoked.
        if (d->acceptMode() == QFileDialog::AcceptSave && QFileInfo::exists(path))
            whenModal([=](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box)
                    return false;
                result->replaceAsked = true;
                if (QAbstractButton* b = box->button(replace ? QMessageBox::Yes : QMessageBox::No))
                    b->click();
                else
                    box->reject();
                // Answering no leaves the file dialog open; a queued reject closes it once the box
                // has gone.
                if (!replace)
                    QTimer::singleShot(0, d, [d] { d->reject(); });
                return true;
            });
        // Invoked directly so that accept runs in this tick, inside the dialog's event loop.
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
        return true;
    });
    return result;
}

std::shared_ptr<bool> closeNextModal(const char* className)
{
    auto seen = std::make_shared<bool>(false);
    const QByteArray name(className);
    whenModal([=](QWidget* w) {
        // The class name must match exactly, as reported by the widget's metaObject; subclasses of
        // the named class do not match.
        if (name != w->metaObject()->className())
            return false;
        *seen = true;
        // A QDialog is rejected; any other modal widget is closed.
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
        return true;
    });
    return seen;
}

std::shared_ptr<QString> closeNextMessageBox()
{
    auto text = std::make_shared<QString>();
    whenModal([=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        *text = box->text();
        box->accept();
        return true;
    });
    return text;
}

MessageCapture::MessageCapture()
{
    // Every message the guard would show in a box is appended to messages until the destructor
    // installs an empty sink.
    setMessageSink([this](const QString& m) { messages << m; });
}

MessageCapture::~MessageCapture() { setMessageSink({}); }

// Returns an empty string when the file cannot be opened for writing; the result of write itself
// is not checked.
QString writeBytes(const QDir& dir, const QString& name, const std::vector<std::uint8_t>& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

QString writeRaw(const QDir& dir, const QString& name, int columns, int rows, int header,
                 const std::function<std::uint16_t(int, int)>& pixel)
{
    // Header bytes are filled with 0xAB, followed by columns*rows 16-bit pixels.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(header), 0xAB);
    bytes.reserve(bytes.size() + static_cast<std::size_t>(columns) * rows * 2);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const std::uint16_t v = pixel(x, y);
            // Low byte first, so 0x1234 is written as 0x34 then 0x12.
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    return writeBytes(dir, name, bytes);
}

// The red channel of Image1's canvas at display coordinates is taken as the grey.
int greyAt(TForm1* form, int x, int y) { return form->Image1->canvas().pixelColor(x, y).red(); }

} // namespace tarven::test
