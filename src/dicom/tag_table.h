#pragma once
// The main window's DICOM tag table: number, group, element, VR, length,
// value and name of each element the walk lists, under a row of headings.
//
// The rows are plain texts in a model of ours, so that a load writes a few
// hundred cells without an item object or a model signal for each: the texts
// are changed in one edit, and the views hear of it once when it ends.
#include <QAbstractTableModel>
#include <QString>
#include <QTableView>

#include <array>
#include <cstdint>
#include <vector>

namespace tarven {

class TagTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int columns = 7;

    explicit TagTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // A cell never written has no data (as an empty grid cell has none); a
    // written one shows its text, also when that is empty.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text of a cell; null for a cell never written or outside the table.
    QString text(int row, int column) const;

    // Changes to the table, told to the views when the edit ends (also when
    // it ends by an exception): rows that were removed on the way are removed
    // for the views too, so that a selection on them goes as it went when each
    // change was told at once, and a selection on the rows that stayed stays.
    class Edit {
    public:
        explicit Edit(TagTableModel& model);
        ~Edit();
        Edit(const Edit&) = delete;
        Edit& operator=(const Edit&) = delete;

        int rowCount() const { return static_cast<int>(model_.rows_.size()); }
        // Fewer rows drop their texts; added rows are empty.
        void setRowCount(int rows);
        bool hasCell(int row, int column) const;
        // Adds rows up to `row` where needed.
        void setCell(int row, int column, const QString& text);

    private:
        TagTableModel& model_;
        int fewestRows_;          // the least row count on the way: rows from it on were removed
        int firstChanged_ = -1;   // the rows whose texts changed, for the rows that stayed
        int lastChanged_ = -1;
    };

private:
    struct Row {
        std::array<QString, columns> cells;
        std::uint8_t written = 0; // one bit per column
    };
    void endEdit(int fewestRows, int firstChanged, int lastChanged);

    std::vector<Row> rows_;
    int shownRows_ = 0; // the row count the views know; differs from rows_ only inside an edit
    bool editing_ = false;
};

// The table's view: rows of 16 pixels, no headers, whole rows selected in
// one range, no editing; a value is drawn up to its first NUL.
class TagTableView : public QTableView {
    Q_OBJECT
public:
    explicit TagTableView(QWidget* parent = nullptr);

    TagTableModel* tags() const { return tags_; }
    int rowCount() const { return tags_->rowCount(); }
    QString text(int row, int column) const { return tags_->text(row, column); }

private:
    TagTableModel* tags_;
};

} // namespace tarven
