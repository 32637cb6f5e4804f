/*
 * Wraps a TableModel in a proxy that shows the same rows and columns plus one blank row at the
 * end, and turns typing into that row into a new table record. Source row r is also row r here, so
 * the source's change signals are passed on with their numbers unchanged. setData() queues an edit
 * under its record number, and flush() later writes the queue through the source's own setData().
 * Since edits and moving indexes are tied to record numbers and not to rows, they still find their
 * record after the source has reordered.
 */
#include "common/forms/appendrowmodel.h"

#include "common/forms/tablemodel.h"
#include "data/table.h"

#include <QTimer>

namespace dorvane {

using namespace Qt::StringLiterals;

AppendRowModel::AppendRowModel(TableModel *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    // Rows that change places (a code typed over another) take the grid's cursor and an open
    // editor with them: what is typed next lands on the row it was meant for.
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        // The signal goes out before persistentIndexList() is read, because selection models and
        // views may create persistent indexes in answer to it, and those have to be moved too.
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        m_moving = persistentIndexList();
        m_movingRecnos.clear();
        m_movingRecnos.reserve(m_moving.size());
        for (const QModelIndex &i : std::as_const(m_moving))
            m_movingRecnos.append(isAppendRow(i.row()) ? 0 : m_source->recnoAt(i.row()));
    });
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] {
        QModelIndexList to;
        to.reserve(m_moving.size());
        for (qsizetype k = 0; k < m_moving.size(); ++k) {
            const int recno = m_movingRecnos.at(k);
            // With 5 source rows the blank row (record 0) maps to row 5. A record that rowOf() no
            // longer finds gets an invalid index, so whatever held it lets go.
            const int row = recno == 0 ? m_source->rowCount() : m_source->rowOf(recno);
            to.append(row < 0 ? QModelIndex() : index(row, m_moving.at(k).column()));
        }
        // Has to come before layoutChanged(): receivers look at their persistent indexes again on
        // that signal and must find the new rows in them.
        changePersistentIndexList(m_moving, to);
        m_moving.clear();
        m_movingRecnos.clear();
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                Q_EMIT dataChanged(index(from.row(), from.column()), index(to.row(), to.column()));
            });
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(source, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation o, int first, int last) {
                Q_EMIT headerDataChanged(o, first, last);
            });
}

bool AppendRowModel::isAppendRow(int row) const
{
    // Source rows run from 0 to rowCount() - 1, so with 3 source rows the blank one is row 3.
    return row == m_source->rowCount();
}

int AppendRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source->rowCount() + 1;
}

int AppendRowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source->columnCount();
}

QVariant AppendRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || isAppendRow(index.row()))
        return {};
    return m_source->data(m_source->index(index.row(), index.column()), role);
}

bool AppendRowModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // The record number is taken while the row still shows that record; by the time flush() runs,
    // an earlier edit in the queue may have moved it.
    int recno = 0;
    if (!isAppendRow(index.row()))
        recno = m_source->recnoAt(index.row());
    else if (value.toString().trimmed().isEmpty())
        return false; // nothing typed into the blank row adds nothing
    m_pending.append({recno, index.column(), value});
    // The edit that makes the queue non-empty starts the timer, and later ones share its flush().
    // As flush() empties the queue, the next edit starts a new timer.
    if (m_pending.size() == 1)
        QTimer::singleShot(0, this, [this] { flush(); });
    // True means queued, not written: until flush() runs, data() still gives the old value.
    return true;
}

void AppendRowModel::flush()
{
    // The queue is emptied first, so an edit that arrives while these are written goes into a
    // fresh list with its own timer and does not disturb the loop.
    const QList<Edit> edits = std::exchange(m_pending, {});
    for (const Edit &e : edits) {
        Table &table = m_source->table();
        int recno = e.recno;
        if (recno == 0) {
            table.appendBlank();
            recno = table.recno();
        }
        int row = m_source->rowOf(recno);
        // The source may not list a record just appended, so it is refreshed once. A record it
        // still does not show is skipped, without appended().
        if (row < 0) {
            m_source->refresh();
            row = m_source->rowOf(recno);
        }
        if (row < 0)
            continue;
        m_source->setData(m_source->index(row, e.column), e.value, Qt::EditRole);
        // The row is looked up again, because the value just written may have changed where the
        // record sorts.
        if (e.recno == 0)
            Q_EMIT appended(m_source->rowOf(recno), e.column);
    }
}

Qt::ItemFlags AppendRowModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (isAppendRow(index.row()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    return m_source->flags(m_source->index(index.row(), index.column()));
}

QVariant AppendRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return isAppendRow(section) ? u"*"_s : QString::number(section + 1);
        return {};
    }
    return m_source->headerData(section, orientation, role);
}

} // namespace dorvane
