#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QLabel;
class QTreeView;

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
// mark. With a tag, whose key must begin with the group field, the records are found through
// it; without one, every record is looked at. Rows a filter hides are written as well; the
// current row does not move. Returns the records written (in the tag's order, or by record
// number).
QList<int> setMark(Table &table, int recno, const QString &markField, const QString &mark,
                   const QString &groupField = {}, const QString &tag = {});

// The rows of a mark list: one per record in the order of a tag (an empty tag: record-number
// order), or, with a group field, one per value of it (the first record of each value in that
// order). Rows a filter hides are listed too: a list of rooms shows every room. The model
// follows the table: rows that appear or vanish show when the event loop next turns, a written
// field at once.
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
    QList<int> recordsInOrder() const;
    void rowChanged(int recno);
    void queueReload();

    Table &m_table;
    QString m_tag;
    QList<Column> m_columns;
    QString m_groupField;
    QList<int> m_recnos;
    bool m_reloadQueued = false;
};

// A list of rows of a table with a one-character mark in front, under a heading such as
// "記  考場編號" or "記代碼 學校名稱" (which names the list for assistive technology). Typing on
// a line sets its mark by the rule above; other characters do nothing (there is no search by
// typing), and the keys that move through the list still move. The mark is written into the
// table at once, into every row that shares the line's group value (all the ranges of one
// room), so a screen that later selects by mark finds them.
//
//     claord.setOrder(u"uniq"_s);
//     MarkList rooms(claord, u"mark"_s, {u"clano"_s}, u"記  考場編號"_s, u"clano"_s);
//
// The lines are those of a MarkListModel in the table's active order when the list is made
// (claord in tag uniq with the group clano: one line per room, every room whatever a filter
// hides); they follow the table as it changes, and the line the user is on stays current.
class MarkList : public QWidget
{
    Q_OBJECT
public:
    MarkList(Table &table, const QString &markField, const QStringList &columns,
             const QString &heading, const QString &groupField = {}, QWidget *parent = nullptr);

    // Reads the lines again now, rather than when the event loop next turns.
    void reload();

    QTreeView *list() const { return m_list; }
    MarkListModel *marks() const { return m_model; }
    Table &table() const { return m_model->table(); }

    int count() const;
    QString markAt(int line) const; // as shown
    int recnoAt(int line) const;    // the row the line stands for, 0 outside the lines
    int currentLine() const;        // -1 without a current line
    void setCurrentLine(int line);
    int currentRecno() const; // 0 without a current line

Q_SIGNALS:
    void marked(int line, const QString &mark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setMarkOf(int line, const QString &mark);

    MarkListModel *m_model;
    QLabel *m_heading;
    QTreeView *m_list;
};

} // namespace dorvane
