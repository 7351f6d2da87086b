/*
 * Keeps the process-wide message sink and the error listeners used by the handler guard. Messages
 * go to the sink when one is set, otherwise to a modal box titled with the application name.
 * Listeners are held with a guarded pointer to their owner and pruned once the owner is destroyed.
 */
#include "platform/guard.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <vector>

namespace tarven {

namespace {
MessageSink& sink()
{
    static MessageSink s;
    return s;
}

struct Listener {
    QPointer<QObject> owner;
    std::function<void()> call;
};
std::vector<Listener>& listeners()
{
    static std::vector<Listener> l;
    return l;
}

void show(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}
} // namespace

void addErrorListener(QObject* owner, std::function<void()> listener)
{
    listeners().push_back({owner, std::move(listener)});
}

void notifyHandlerError()
{
    auto& all = listeners();
    std::erase_if(all, [](const Listener& l) { return l.owner.isNull(); });
    // Iterating a copy keeps the loop valid when a listener adds another, which could reallocate
    // the vector.
    const std::vector<Listener> now = all; // a listener may add another
    for (const Listener& l : now)
        if (l.owner && l.call)
            l.call();
}

MessageSink setMessageSink(MessageSink s) { return std::exchange(sink(), std::move(s)); }

void showMessage(QWidget* parent, const QString& text) { show(parent, QMessageBox::Critical, text); }

void showInformation(QWidget* parent, const QString& text) { show(parent, QMessageBox::Information, text); }

void showWarning(QWidget* parent, const QString& text) { show(parent, QMessageBox::Warning, text); }

} // namespace tarven
