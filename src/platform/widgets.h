#pragma once
// Creating controls the way the windows are laid out: each with its name as
// objectName and its geometry relative to its parent.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTableWidget>
#include <QWidget>

#include <initializer_list>
#include <utility>

namespace tarven::ui {

template <class W>
W* make(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// An edit box of the standard height.
inline QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, const QString& text = QString())
{
    auto* e = make<QLineEdit>(parent, name, x, y, w, 20);
    // A box shows the beginning of a text the program writes (a line edit
    // would scroll a long number to its tail); the user's own typing is left
    // where the user put the cursor.
    QObject::connect(e, &QLineEdit::textChanged, e, [e] {
        if (!e->isModified())
            e->setCursorPosition(0);
    });
    e->setText(text);
    return e;
}

// A control with a caption (button, check box, radio button, label).
template <class W>
W* captioned(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& caption)
{
    auto* widget = make<W>(parent, name, x, y, w, h);
    widget->setText(caption);
    return widget;
}

// An unnamed label sized to its text.
inline QLabel* label(QWidget* parent, int x, int y, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A read-only table of results: one column per (heading, width), no row numbers.
inline QTableWidget* resultsTable(QWidget* parent, const char* name, int x, int y, int w, int h,
                                  std::initializer_list<std::pair<QString, int>> columns)
{
    auto* t = make<QTableWidget>(parent, name, x, y, w, h);
    t->setColumnCount(static_cast<int>(columns.size()));
    QStringList headings;
    for (const auto& c : columns)
        headings << c.first;
    t->setHorizontalHeaderLabels(headings);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int k = 0;
    for (const auto& c : columns)
        t->setColumnWidth(k++, c.second);
    return t;
}

} // namespace tarven::ui
