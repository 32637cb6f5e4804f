#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

namespace dorvane {

class Table;
struct FieldDef;

// A stored value as a grid cell or a bound text box shows it: numbers with their decimals (a
// blank number empty), dates as ROC dates, logicals T/F, text as stored.
QString fieldText(const QVariant &value, const FieldDef &field);

// The stored bytes of a number or date field that hold no number or date ("X", "20091345",
// "ABCDEFGH"), as text; empty for a value that reads and for a blank field (blanks, only
// asterisks in a number, only zeros in a date, as other writers leave an empty field). Reading
// such a field gives an empty value, so a grid shows these bytes instead, and the import
// refuses them rather than storing the empty value over a candidate's own.
QString unreadableText(const Table &table, int recno, int field);

// A grid's view of one table: its visible rows in the active order under the filter, every
// field a column. Edits are written through to the table (and so to its file) at once; a
// value the field cannot hold (a character Big5 lacks, a number too wide, no real date) is
// refused, the cell keeps its value and onError is told why. The model follows the table:
// rows that appear or vanish (Table::rowsChanged) show at once, a changed field shows in its
// cell at once, and a row that a changed field moves in the order or hides under the filter
// goes to its place when the event loop next turns (once for any number of changes).
//
// Texts are shown without their padding blanks, numbers with the field's decimals, dates as
// ROC dates (yy/mm/dd), logical fields as check boxes.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // headings: column captions in field order (missing ones are the field names).
    explicit TableModel(Table &table, QStringList headings = {}, QObject *parent = nullptr);

    void setErrorHandler(std::function<void(const QString &)> onError)
    {
        m_onError = std::move(onError);
    }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    Table &table() const { return m_table; }
    int recnoAt(int row) const; // 0 outside the rows
    int rowOf(int recno) const; // -1 when the record is not shown
    int fieldIndexOf(int column) const { return column; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

public Q_SLOTS:
    // Reads the visible rows again (after bulk work that did not announce itself).
    void refresh();

private:
    void onRowChanged(int recno);
    void follow(const QList<int> &now);
    void reindex();
    QString shown(int recno, int field) const;

    Table &m_table;
    QStringList m_headings;
    QList<int> m_recnos;
    QHash<int, int> m_rowOf; // record number -> row
    std::function<void(const QString &)> m_onError;
    bool m_readOnly = false;
    bool m_recheckQueued = false;
};

} // namespace dorvane
