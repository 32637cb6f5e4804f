/*
 * Shows the selected rows of a table as lines with a mark in front and writes typed marks back.
 * reload() stores each row's record number in its line; a key press passes through eventFilter()
 * to markFor() and on to setMark(), which finds the record by that number, writes the field,
 * updates the line and emits marked(). The lines are a copy taken by reload(), so a change made to
 * the table elsewhere shows only after the next call.
 */
#include "common/controls/marklist.h"

#include "common/controls/widgets.h"
#include "data/table.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

// The record number is kept under this role in column 0, since a line's position says nothing
// about which record it stands for.
constexpr int RecnoRole = Qt::UserRole;

} // namespace

MarkList::MarkList(Table &table, const QString &markField, const QStringList &columns,
                   const QString &heading, const QString &groupField, QWidget *parent)
    : QWidget(parent), m_table(table), m_markField(markField), m_columns(columns),
      m_groupField(groupField), m_heading(new QLabel(heading, this)), m_list(new QTreeWidget(this))
{
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // Column 0 is the mark, so field i of the columns asked for is shown in column i + 1.
    m_list->setColumnCount(int(columns.size()) + 1);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The mark's column keeps its width whether marks are typed or cleared, so the codes stay
    // under their heading.
    m_list->header()->setMinimumSectionSize(0);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_list->header()->resizeSection(0,
                                    std::max(12, fontMetrics().horizontalAdvance(u"記  "_s) - 6));
    // The filter sees the list's keys before the list does, which keeps typed letters from
    // starting the tree's own keyboard search.
    m_list->installEventFilter(this);
    bindLabel(m_heading, m_list);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_heading);
    column->addWidget(m_list, 1);
    reload();
}

void MarkList::reload()
{
    const int current = currentLine();
    m_list->clear();
    const QList<int> rows = m_table.select();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    const FieldRef mark = m_table.ref(m_markField);
    QList<FieldRef> columns;
    for (const QString &c : m_columns)
        columns << m_table.ref(c);
    for (int recno : rows) {
        const Row row = m_table.rowAt(recno);
        auto *item = new QTreeWidgetItem;
        item->setText(0, row.str(mark));
        for (int c = 0; c < columns.size(); ++c)
            item->setText(c + 1, row.str(columns.at(c)));
        item->setData(0, RecnoRole, recno);
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    if (m_list->topLevelItemCount() > 0)
        setCurrentLine(std::clamp(current, 0, m_list->topLevelItemCount() - 1));
}

int MarkList::count() const
{
    return m_list->topLevelItemCount();
}

QString MarkList::markAt(int line) const
{
    const QTreeWidgetItem *item = m_list->topLevelItem(line);
    return item ? item->text(0) : QString();
}

int MarkList::recnoAt(int line) const
{
    const QTreeWidgetItem *item = m_list->topLevelItem(line);
    return item ? item->data(0, RecnoRole).toInt() : 0;
}

int MarkList::currentLine() const
{
    return m_list->indexOfTopLevelItem(m_list->currentItem());
}

void MarkList::setCurrentLine(int line)
{
    if (QTreeWidgetItem *item = m_list->topLevelItem(line))
        m_list->setCurrentItem(item);
}

// A blank gives an empty mark, which clears the field, while nullopt means the key is no mark and
// nothing is written. The bound of 0x80 is needed because isDigit() also accepts digits outside
// ASCII, such as full-width ones.
std::optional<QString> MarkList::markFor(QChar typed)
{
    if (typed == u' ')
        return QString();
    if (typed.isDigit() && typed.unicode() < 0x80)
        return QString(typed);
    if (typed.unicode() >= u'a' && typed.unicode() <= u'z')
        return QString(typed.toUpper());
    if (typed.unicode() >= u'A' && typed.unicode() <= u'Z')
        return QString(typed);
    return std::nullopt;
}

void MarkList::setMark(int line, const QString &mark)
{
    // recnoAt() gives 0 for a line outside the list, so past this check the line's item exists and
    // can be used below.
    const int recno = recnoAt(line);
    if (recno <= 0)
        return;
    const FieldRef field = m_table.ref(m_markField);
    if (m_groupField.isEmpty()) {
        m_table.setValueAt(recno, field, mark);
    } else {
        // Every row of the group, those its order does not show included (a room's later
        // ranges under a unique tag).
        const FieldRef groupField = m_table.ref(m_groupField);
        // The value is compared in its padded form on both sides, and the loop goes by record
        // number from 1 rather than through select(), so the table's order has no say in which
        // rows are written.
        const QString group = m_table.rowAt(recno).padded(groupField);
        for (int r = 1; r <= m_table.recordCount(); ++r) {
            if (!m_table.isDeleted(r) && m_table.rowAt(r).padded(groupField) == group)
                m_table.setValueAt(r, field, mark);
        }
    }
    m_list->topLevelItem(line)->setText(0, mark);
    Q_EMIT marked(line, mark);
}

bool MarkList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys that type a character set the mark or do nothing; the others (arrows, page
        // keys, Tab) move as in any list.
        if (text.size() == 1 && text.at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // A printable key is consumed even when it makes no mark or no line is current; passed
            // on, it would reach the list's search and move the current line.
            const std::optional<QString> mark = markFor(text.at(0));
            if (mark && currentLine() >= 0)
                setMark(currentLine(), *mark);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dorvane
