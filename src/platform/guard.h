#pragma once
// The handler guard: every event handler runs inside it. An error of ours
// ends the handler and its message is shown in a message box, as the
// framework's default handler does; what the handler wrote before stays.
#include <QObject>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <new>
#include <utility>

#include "common/errors.h"

class QWidget;

namespace tarven {

// Shows an error's message box with the text (or hands it to the sink, when set).
void showMessage(QWidget* parent, const QString& text);
// Shows a message that reports success ("Save OK"): the information icon.
void showInformation(QWidget* parent, const QString& text);
// Shows a message about a fault that the operation goes on past: the warning icon.
void showWarning(QWidget* parent, const QString& text);

// Called whenever a guarded handler ends with an error, before its message
// is shown: an error ends any mouse drag in progress (the message box takes
// the mouse, so the release that would end it never arrives). The listener
// lives as long as its owner.
void addErrorListener(QObject* owner, std::function<void()> listener);
void notifyHandlerError();

// Tests may route messages to a sink instead of a modal box; pass an empty
// function to restore the box. Returns the previous sink.
using MessageSink = std::function<void(const QString&)>;
MessageSink setMessageSink(MessageSink sink);

template <class F>
void guarded(QWidget* parent, F&& handler)
{
    try {
        std::forward<F>(handler)();
    } catch (const Error& e) {
        notifyHandlerError();
        showMessage(parent, QString::fromUtf8(e.what()));
    } catch (const std::bad_alloc&) {
        notifyHandlerError();
        showMessage(parent, QStringLiteral("メモリが不足しています"));
    } catch (const std::exception& e) {
        // Anything else that escapes a handler would cross Qt's event loop
        // and end the program: show it like our own errors instead.
        notifyHandlerError();
        showMessage(parent, QString::fromUtf8(e.what()));
    }
}

} // namespace tarven

namespace tarven {

// Connects a signal to a handler that runs inside the guard.
template <class Sender, class Signal, class Fn>
void connectGuarded(Sender* sender, Signal signal, QWidget* context, Fn fn)
{
    QObject::connect(sender, signal, context, [context, fn](auto&&...) { guarded(context, fn); });
}

} // namespace tarven
