#include "dicom/tag_table.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cassert>

namespace tarven {

namespace {

// The cells keep a value's bytes but draw them up to the first NUL, as a
// text control draws them: a UID padded with a NUL shows as the UID alone,
// without a glyph for the padding.
class CellUpToNul : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        QString text = QStyledItemDelegate::displayText(value, locale);
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
        return text;
    }
};

} // namespace

int TagTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int TagTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns; }

QVariant TagTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int r = index.row();
    const int c = index.column();
    if (!index.isValid() || r >= shownRows_ || static_cast<std::size_t>(r) >= rows_.size() || c >= columns)
        return {};
    const Row& row = rows_[static_cast<std::size_t>(r)];
    if (!(row.written & (1u << c)))
        return {};
    return row.cells[static_cast<std::size_t>(c)];
}

Qt::ItemFlags TagTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QString TagTableModel::text(int row, int column) const
{
    if (row < 0 || row >= shownRows_ || static_cast<std::size_t>(row) >= rows_.size() || column < 0 ||
        column >= columns)
        return {};
    const Row& r = rows_[static_cast<std::size_t>(row)];
    return (r.written & (1u << column)) ? r.cells[static_cast<std::size_t>(column)] : QString();
}

TagTableModel::Edit::Edit(TagTableModel& model) : model_(model), fewestRows_(model.shownRows_)
{
    assert(!model.editing_); // one edit at a time: the second would tell the views of the first's rows
    model_.editing_ = true;
}

TagTableModel::Edit::~Edit() { model_.endEdit(fewestRows_, firstChanged_, lastChanged_); }

void TagTableModel::Edit::setRowCount(int rows)
{
    rows = std::max(rows, 0);
    model_.rows_.resize(static_cast<std::size_t>(rows));
    fewestRows_ = std::min(fewestRows_, rows);
}

bool TagTableModel::Edit::hasCell(int row, int column) const
{
    return row >= 0 && row < rowCount() && column >= 0 && column < columns &&
           (model_.rows_[static_cast<std::size_t>(row)].written & (1u << column));
}

void TagTableModel::Edit::setCell(int row, int column, const QString& text)
{
    if (row < 0 || column < 0 || column >= columns)
        return;
    if (row >= rowCount())
        setRowCount(row + 1);
    Row& r = model_.rows_[static_cast<std::size_t>(row)];
    QString& cell = r.cells[static_cast<std::size_t>(column)];
    const auto bit = static_cast<std::uint8_t>(1u << column);
    // Most cells of one file's table are those of the file before; the
    // numbers and blanks are even the same strings.
    if ((r.written & bit) &&
        ((cell.constData() == text.constData() && cell.size() == text.size()) || cell == text))
        return;
    cell = text;
    r.written |= bit;
    firstChanged_ = firstChanged_ < 0 ? row : std::min(firstChanged_, row);
    lastChanged_ = std::max(lastChanged_, row);
}

void TagTableModel::endEdit(int fewestRows, int firstChanged, int lastChanged)
{
    editing_ = false;
    const int before = shownRows_;
    const int after = static_cast<int>(rows_.size());
    const int kept = std::min({fewestRows, before, after});
    if (kept < before) {
        beginRemoveRows(QModelIndex(), kept, before - 1);
        shownRows_ = kept;
        endRemoveRows();
    }
    if (after > kept) {
        beginInsertRows(QModelIndex(), kept, after - 1);
        shownRows_ = after;
        endInsertRows();
    }
    lastChanged = std::min(lastChanged, kept - 1);
    if (firstChanged >= 0 && firstChanged <= lastChanged)
        emit dataChanged(index(firstChanged, 0), index(lastChanged, columns - 1), {Qt::DisplayRole, Qt::EditRole});
}

TagTableView::TagTableView(QWidget* parent) : QTableView(parent), tags_(new TagTableModel(this))
{
    setModel(tags_);
    setItemDelegate(new CellUpToNul(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // The minimum first: the default size is clamped to it (the style's
    // minimum is above 16).
    verticalHeader()->setMinimumSectionSize(16);
    verticalHeader()->setDefaultSectionSize(16);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // vertical scroll bar only
    setSelectionBehavior(QAbstractItemView::SelectRows);   // rows range-selected
    setSelectionMode(QAbstractItemView::ContiguousSelection);
}

} // namespace tarven
