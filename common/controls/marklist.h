#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QLabel;
class QTreeWidget;

namespace dorvane {

class Table;

// A list of rows of a table with a one-character mark in front, under a heading such as
// "記  考場編號" or "記代碼 學校名稱" (which names the list for assistive technology). Typing on
// a line sets its mark: a digit or a capital letter as typed, a small letter as its capital; a
// blank clears it; other characters do nothing, and the keys that move through the list still
// move. The mark is written into the table at once, into every row that shares the line's
// group value (all the ranges of one room), so a screen that later selects by mark finds them.
//
//     MarkList rooms(*claord, u"mark"_s, {u"clano"_s}, u"記  考場編號"_s, u"clano"_s);
//
// The lines are the table's visible rows in its active order (claord in tag uniq: one line per
// room); reload() reads them again.
class MarkList : public QWidget
{
    Q_OBJECT
public:
    MarkList(Table &table, const QString &markField, const QStringList &columns,
             const QString &heading, const QString &groupField = {}, QWidget *parent = nullptr);

    void reload();

    QTreeWidget *list() const { return m_list; }
    int count() const;
    QString markAt(int line) const; // as shown
    int recnoAt(int line) const;    // the row the line stands for
    int currentLine() const;
    void setCurrentLine(int line);

    // What a typed character makes of the mark: the mark, an empty text to clear it, or nothing
    // when the character does nothing.
    static std::optional<QString> markFor(QChar typed);

Q_SIGNALS:
    void marked(int line, const QString &mark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setMark(int line, const QString &mark);

    Table &m_table;
    QString m_markField;
    QStringList m_columns;
    QString m_groupField;
    QLabel *m_heading;
    QTreeWidget *m_list;
};

} // namespace dorvane
