// The tag table's model: an edit is told to the views once, and what the
// views keep (selection, current cell) is what they kept when each change of
// an item table was told at once.
#include "dicom/tag_table.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using tarven::TagTableModel;

namespace {

// One step of an edit: a new row count, or a text written to (row, column).
struct Step {
    int rows = -1; // >= 0: setRowCount(rows)
    int row = 0;
    int column = 0;
    QString text;
};
Step rowCount(int rows) { return {rows, 0, 0, {}}; }
Step cellText(int row, int column, const QString& text) { return {-1, row, column, text}; }

void fill(TagTableModel& m, int rows)
{
    TagTableModel::Edit e(m);
    for (int r = 0; r < rows; ++r)
        e.setCell(r, 0, QString::number(r));
}

// (first, last) of the one signal of its kind, or (-1, -1) when none came.
QPair<int, int> rangeOf(const QSignalSpy& spy)
{
    if (spy.isEmpty())
        return {-1, -1};
    const QList<QVariant> args = spy.first();
    if (args[1].metaType() == QMetaType::fromType<QModelIndex>()) // dataChanged(topLeft, bottomRight, roles)
        return {args[0].toModelIndex().row(), args[1].toModelIndex().row()};
    return {args[1].toInt(), args[2].toInt()}; // rows(Removed|Inserted)(parent, first, last)
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)
using Range = QPair<int, int>;

class TestTagTable : public QObject {
    Q_OBJECT
private slots:
    void editToldOnce_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<Range>("removed");
        QTest::addColumn<Range>("inserted");
        QTest::addColumn<Range>("changed");
        QTest::addColumn<bool>("row6StaysSelected");
        const Range none{-1, -1};
        // The table starts with rows 0..9 numbered, rows 5..7 selected, the
        // current cell in row 6.
        QTest::newRow("texts only") << QList<Step>{cellText(3, 1, "a"), cellText(8, 2, "b")} << none << none
                                    << Range{3, 8} << true;
        QTest::newRow("same texts again") << QList<Step>{cellText(3, 0, "3"), cellText(9, 0, "9")} << none << none
                                          << none << true;
        QTest::newRow("grown by a cell past the end")
            << QList<Step>{cellText(12, 6, "x")} << none << Range{10, 12} << none << true;
        // Cut to 4 rows and grown again to 12: rows 4..9 were gone on the
        // way, so their selection goes although the table ends longer.
        QTest::newRow("cut, then grown") << QList<Step>{rowCount(4), cellText(2, 1, "y"), rowCount(12)}
                                         << Range{4, 9} << Range{4, 11} << Range{2, 2} << false;
        QTest::newRow("cut below the selection")
            << QList<Step>{rowCount(3)} << Range{3, 9} << none << none << false;
        QTest::newRow("cut below a changed row") << QList<Step>{cellText(8, 1, "z"), rowCount(8)} << Range{8, 9}
                                                 << none << none << true;
    }
    void editToldOnce()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(Range, removed);
        QFETCH(Range, inserted);
        QFETCH(Range, changed);
        QFETCH(bool, row6StaysSelected);
        TagTableModel m;
        fill(m, 10);
        QItemSelectionModel selection(&m);
        selection.setCurrentIndex(m.index(6, 0), QItemSelectionModel::NoUpdate);
        selection.select(QItemSelection(m.index(5, 0), m.index(7, 6)), QItemSelectionModel::Select);

        QSignalSpy removes(&m, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserts(&m, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        int expectedRows = 10;
        {
            TagTableModel::Edit e(m);
            for (const Step& s : steps) {
                if (s.rows >= 0)
                    e.setRowCount(s.rows);
                else
                    e.setCell(s.row, s.column, s.text);
            }
            expectedRows = e.rowCount();
            QCOMPARE(m.rowCount(), 10); // nothing told before the edit ends
            QVERIFY(removes.isEmpty() && inserts.isEmpty() && changes.isEmpty());
        }
        QVERIFY(removes.size() <= 1 && inserts.size() <= 1 && changes.size() <= 1);
        QVERIFY(resets.isEmpty());
        QCOMPARE(rangeOf(removes), removed);
        QCOMPARE(rangeOf(inserts), inserted);
        QCOMPARE(rangeOf(changes), changed);
        QCOMPARE(m.rowCount(), expectedRows);
        QCOMPARE(selection.isRowSelected(6, QModelIndex()), row6StaysSelected);
        if (row6StaysSelected)
            QCOMPARE(selection.currentIndex().row(), 6);
        else // the current cell moves up to the last row before the ones removed
            QCOMPARE(selection.currentIndex().row(), removed.first - 1);
    }

    // An edit stopped by an exception is told all the same: the views never
    // show rows the model no longer has.
    void editEndedByException()
    {
        TagTableModel m;
        fill(m, 10);
        QSignalSpy removes(&m, &QAbstractItemModel::rowsRemoved);
        try {
            TagTableModel::Edit e(m);
            e.setRowCount(2);
            throw std::runtime_error("walk stopped");
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(removes.size(), 1);
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.text(1, 0), QStringLiteral("1"));
        QVERIFY(m.text(5, 0).isNull());
    }

    // A cell never written has no data (copy puts nothing on the clipboard);
    // one written empty has an empty text; rows cut and grown again are empty.
    void writtenAndUnwrittenCells()
    {
        TagTableModel m;
        {
            TagTableModel::Edit e(m);
            e.setCell(0, 0, QString());
            e.setCell(0, 1, QStringLiteral("x"));
            e.setRowCount(5);
            e.setCell(4, 6, QStringLiteral("y"));
            QVERIFY(e.hasCell(0, 0) && !e.hasCell(0, 2) && e.hasCell(4, 6));
            e.setRowCount(4);
            e.setRowCount(5);
            QVERIFY(!e.hasCell(4, 6));
        }
        QCOMPARE(m.columnCount(), 7);
        QVERIFY(m.index(0, 0).data().isValid());
        QCOMPARE(m.index(0, 0).data().toString(), QString());
        QCOMPARE(m.index(0, 1).data(Qt::EditRole).toString(), QStringLiteral("x"));
        QVERIFY(!m.index(0, 2).data().isValid());
        QVERIFY(!m.index(4, 6).data().isValid());
        QVERIFY(!m.index(0, 1).data(Qt::ToolTipRole).isValid());
        QVERIFY(m.text(99, 0).isNull() && m.text(0, 7).isNull() && m.text(-1, 0).isNull());
    }
};

QTEST_MAIN(TestTagTable)
#include "tst_tag_table.moc"
