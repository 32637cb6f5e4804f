#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <optional>

class QKeyEvent;

namespace dorvane {

class Table;

// The one-character marks by which the seat, label and room screens pick the rooms and schools
// they print. Typing sets the mark: a digit or a capital letter as typed, a small letter as its
// capital, a blank clears it; every other key leaves it alone.

// The mark a typed text makes, or nothing for a text that is no mark.
std::optional<QString> markOfText(const QString &typed);
// The same for a key press (modifiers other than Shift and keypad make no mark).
std::optional<QString> markOfKey(const QKeyEvent &event);

// Writes the mark into the record's field. With a group field (a room code, say), every record
// whose group field holds the same value gets it too, so a room with several rows carries one
// mark; the records are found through `tag`, whose key must begin with the group field. Rows a
// filter hides are written as well; the current row does not move. Returns the records
// written, in the tag's order.
QList<int> setMark(Table &table, int recno, const QString &markField, const QString &mark,
                   const QString &groupField = {}, const QString &tag = {});

// The rows of a mark list: one per record in the order of a tag, or, with a group field, one per
// value of it (the first record of each value in the tag's order). Rows a filter hides are
// listed too: a list of rooms shows every room. The model follows the table: rows that appear
// or vanish show when the event loop next turns, a written field at once.
class MarkListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString heading;
    };

    // The first column is the mark field.
    MarkListModel(Table &table, const QString &tag, QList<Column> columns,
                  const QString &groupField = {}, QObject *parent = nullptr);

    Table &table() const { return m_table; }
    QString tag() const { return m_tag; }
    QString markField() const { return m_columns.isEmpty() ? QString() : m_columns.first().field; }
    QString groupField() const { return m_groupField; }

    int recnoAt(int row) const; // 0 outside the rows
    int rowOf(int recno) const; // -1 when the record heads no row

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

public Q_SLOTS:
    void reload();

private:
    void rowChanged(int recno);

    Table &m_table;
    QString m_tag;
    QList<Column> m_columns;
    QString m_groupField;
    QList<int> m_recnos;
    bool m_reloadQueued = false;
};

// A list of marks to type into: the view over a MarkListModel. The keys of the mark rule set the
// mark of the current row (of its whole group); arrows, page keys and Tab move as in any list,
// and no other key does anything (there is no search by typing).
class MarkList : public QTableView
{
    Q_OBJECT
public:
    MarkList(Table &table, const QString &tag, QList<MarkListModel::Column> columns,
             const QString &groupField = {}, QWidget *parent = nullptr);

    MarkListModel *marks() const { return m_model; }
    Table &table() const { return m_model->table(); }
    int currentRecno() const; // 0 without a current row

Q_SIGNALS:
    void markSet(int recno, const QString &mark);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &) override {}

private:
    MarkListModel *m_model;
};

} // namespace dorvane
