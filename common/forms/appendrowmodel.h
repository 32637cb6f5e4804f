#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPersistentModelIndex>

namespace dorvane {

class TableModel;

// A table model with one blank row after the last: typing into it appends a row to the
// table, so the user adds rows at the end of the grid. Edits are written a moment later, once
// the grid has closed its editor: a new row or a changed code moves rows about, and moving
// them under an open editor leaves the grid confused. flush() writes them at once.
class AppendRowModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit AppendRowModel(TableModel *source, QObject *parent = nullptr);

    TableModel *source() const { return m_source; }
    bool isAppendRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void flush();

Q_SIGNALS:
    void appended(int row, int column); // where the new table row is shown

private:
    struct Edit
    {
        int recno; // 0: a new row
        int column;
        QVariant value;
    };
    TableModel *m_source;
    QList<Edit> m_pending;
    QModelIndexList m_moving;  // persistent indexes while the source reorders its rows
    QList<int> m_movingRecnos; // the record of each (0: the blank row at the end)
};

} // namespace dorvane
