/*
 * Shows records in index order, optionally one row per group, and lets a single key press mark the
 * current one. The key is translated to a mark, written to the record or its whole group, and then
 * announced by the view. The model hears of the write through the table's signals: it repaints the
 * row at once and gathers further signals behind one flag, so the list is read again once when the
 * event loop turns. If that changes the list, the view saves the current record before the reset
 * and finds it again afterwards.
 */
#include "common/marklist.h"

#include "data/table.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace dorvane {

// No value means the text is not a mark, while an empty string is a valid result that blanks the
// mark, so callers must test the optional and not the string. "a" gives A, "7" gives 7, a space
// gives the empty string, and "ab" or "-" gives no value.
std::optional<QString> markOfText(const QString &typed)
{
    if (typed.size() != 1)
        return std::nullopt;
    const char16_t c = typed.at(0).unicode();
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
        return typed;
    if (c >= u'a' && c <= u'z')
        return typed.toUpper();
    if (c == u' ')
        return QString();
    return std::nullopt;
}

std::optional<QString> markOfKey(const QKeyEvent &event)
{
    // Shift and the keypad flag do not alter which mark is meant; any other modifier, such as Ctrl
    // or Alt, makes the key something other than a mark.
    if (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return std::nullopt;
    return markOfText(event.text());
}

QList<int> setMark(Table &table, int recno, const QString &markField, const QString &mark,
                   const QString &groupField, const QString &tag)
{
    const int field = table.fieldIndex(markField);
    QList<int> records{recno};
    if (!groupField.isEmpty()) {
        // The group's value at its full width is the key every row of the group begins with.
        const QByteArray key = table.rawField(recno, table.fieldIndex(groupField));
        // An empty tag means the index bears the group field's name. The list is complete before
        // the first write, so writing cannot disturb the search.
        records = table.keyRange(tag.isEmpty() ? groupField : tag, key, key);
        // The record the user chose is marked even when the index range does not contain it.
        if (!records.contains(recno))
            records.append(recno);
    }
    // Rows that already carry the mark are not written again, but they stay in the returned list,
    // which names the whole group and not just the changed rows.
    for (int r : std::as_const(records)) {
        if (table.rowAt(r).str(markField) != mark)
            table.setValueAt(r, field, mark);
    }
    return records;
}

// --- MarkListModel ---------------------------------------------------------------------------

MarkListModel::MarkListModel(Table &table, const QString &tag, QList<Column> columns,
                             const QString &groupField, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_tag(tag), m_columns(std::move(columns)),
      m_groupField(groupField)
{
    for (const Column &c : std::as_const(m_columns))
        m_table.field(c.field);      // a field the table lacks is the caller's mistake: say so now
    m_table.keyRange(m_tag, {}, {}); // and so is a tag it lacks
    reload();
    connect(&m_table, &Table::rowsChanged, this, [this] {
        if (m_reloadQueued)
            return;
        m_reloadQueued = true;
        // The zero timer fires when control is back in the event loop, so a burst of signals costs
        // one reload. With this as context, it lapses if the model is destroyed.
        QTimer::singleShot(0, this, [this] {
            m_reloadQueued = false;
            reload();
        });
    });
    connect(&m_table, &Table::rowChanged, this, &MarkListModel::rowChanged);
}

// With a group field, only the first record of each run of equal raw values gets a row. Just
// neighbours are compared, so the tag must keep a group together: values A, A, B give two rows,
// but A, B, A would give three.
void MarkListModel::reload()
{
    QList<int> now;
    const QList<int> all = m_table.keyRange(m_tag, {}, {});
    if (m_groupField.isEmpty()) {
        now = all;
    } else {
        const int group = m_table.fieldIndex(m_groupField);
        QByteArray previous;
        // Needed because an empty first value would equal the initial previous and its group would
        // get no row.
        bool first = true;
        for (int r : all) {
            const QByteArray value = m_table.rawField(r, group);
            if (first || value != previous)
                now.append(r);
            previous = value;
            first = false;
        }
    }
    // Most marks leave the list as it was; stopping here spares the view a reset, which would drop
    // its selection.
    if (now == m_recnos)
        return;
    beginResetModel();
    m_recnos = std::move(now);
    endResetModel();
}

void MarkListModel::rowChanged(int recno)
{
    // In group mode only a group's first record has a row. A change to another member finds -1 and
    // repaints nothing, but still queues the reload below.
    const int row = rowOf(recno);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    // A changed key or group value may move the row or join it to another group.
    if (!m_reloadQueued) {
        m_reloadQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_reloadQueued = false;
            reload();
        });
    }
}

int MarkListModel::recnoAt(int row) const
{
    return row >= 0 && row < m_recnos.size() ? m_recnos.at(row) : 0;
}

int MarkListModel::rowOf(int recno) const
{
    // Searches the list from the start; -1 also stands for a record represented by its group's
    // first row.
    return int(m_recnos.indexOf(recno));
}

int MarkListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_recnos.size());
}

int MarkListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant MarkListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_recnos.size() || index.column() >= m_columns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole)
        return {};
    const int recno = m_recnos.at(index.row());
    // A pack renumbers the records; until the reload comes, a number past the end shows nothing.
    if (recno > m_table.recordCount())
        return QString();
    return m_table.rowAt(recno).str(m_columns.at(index.column()).field);
}

QVariant MarkListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? m_columns.at(section).heading
                                                          : QVariant();
    return section + 1;
}

// --- MarkList --------------------------------------------------------------------------------

MarkList::MarkList(Table &table, const QString &tag, QList<MarkListModel::Column> columns,
                   const QString &groupField, QWidget *parent)
    : QTableView(parent),
      m_model(new MarkListModel(table, tag, std::move(columns), groupField, this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then moves on to the next widget instead of stepping through the cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    resizeColumnsToContents();
    // The row the user was on stays current when rows appear or vanish around it.
    auto kept = std::make_shared<int>(0);
    // The record number must be saved now, as the reset invalidates the current index. Both
    // lambdas share the holder, which lives as long as they do.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this, kept] { *kept = currentRecno(); });
    // Connected after setModel, so it runs behind the view's own reset handling, which would
    // otherwise clear the index set here.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, kept] {
        // A record that has vanished, or 0 when no row was current, gives -1 and falls back to the
        // first row; an empty list gets no current row.
        int row = m_model->rowOf(*kept);
        if (row < 0 && m_model->rowCount() > 0)
            row = 0;
        if (row >= 0)
            setCurrentIndex(m_model->index(row, 0));
    });
    if (m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0, 0));
}

int MarkList::currentRecno() const
{
    // Without a current row, row() is -1 and the result is 0, which keyPressEvent takes as nothing
    // to mark.
    return m_model->recnoAt(currentIndex().row());
}

void MarkList::keyPressEvent(QKeyEvent *event)
{
    // The condition tests for a value, not for text, so a space enters here too and blanks the
    // mark.
    if (const std::optional<QString> mark = markOfKey(*event)) {
        const int recno = currentRecno();
        if (recno > 0) {
            setMark(m_model->table(), recno, m_model->markField(), *mark, m_model->groupField(),
                    m_model->tag());
            Q_EMIT markSet(recno, *mark);
        }
        // Accepted even when no record is current, so a mark key does not fall through to the base
        // class.
        event->accept();
        return;
    }
    // Other characters do nothing; keys without text (arrows, page keys, Tab) move.
    const bool character = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Swallowed because QTableView would use the character for its keyboard search and move the
    // current row.
    if (character) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace dorvane
