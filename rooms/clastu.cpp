#include "rooms/clastu.h"

#include "data/table.h"
#include "rooms/claord_jobs.h"

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

clastu::clastu(Table &studata1, QObject *parent) : QAbstractTableModel(parent), m_table(studata1)
{
    // Candidates written elsewhere (arranged, cleared) show their new rooms at once.
    connect(&m_table, &Table::rowChanged, this, [this](int recno) {
        const int row = int(m_recnos.indexOf(recno));
        if (row >= 0)
            Q_EMIT dataChanged(index(row, 0), index(row, 2));
    });
    connect(&m_table, &Table::rowsChanged, this, [this] {
        if (!m_recnos.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(int(m_recnos.size()) - 1, 2));
    });
}

void clastu::query(const QByteArray &first, const QByteArray &last)
{
    // Only the record numbers are kept: the texts are read when a row is drawn, so a range of
    // thousands of candidates typed by mistake costs no more than the rows on the screen.
    QList<int> now = candidatesInRange(m_table, first, last);
    beginResetModel();
    m_recnos = std::move(now);
    endResetModel();
}

void clastu::clear()
{
    beginResetModel();
    m_recnos.clear();
    endResetModel();
}

int clastu::recnoAt(int row) const
{
    return row >= 0 && row < m_recnos.size() ? m_recnos.at(row) : 0;
}

QString clastu::roomAndSeat(const QString &room, int seat)
{
    const QString code = room.trimmed();
    if (code.isEmpty() && seat == 0)
        return QString();
    return code + u"-"_s + QString::number(seat).rightJustified(2, u'0');
}

int clastu::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_recnos.size());
}

int clastu::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant clastu::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_recnos.size() || index.column() > 2)
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const int recno = m_recnos.at(index.row());
    // A pack renumbers the records until the view is run again.
    if (recno > m_table.recordCount() || m_table.isDeleted(recno))
        return QString();
    const Row row = m_table.rowAt(recno);
    switch (index.column()) {
    case 0:
        return row.str(u"regno").trimmed();
    case 1:
        return row.str(u"p_name").trimmed();
    default:
        return roomAndSeat(row.str(u"clano"), row.integer(u"setno"));
    }
}

QVariant clastu::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case 0:
        return u"准考證號碼"_s;
    case 1:
        return u"姓名"_s;
    case 2:
        return u"考場座號"_s;
    default:
        return {};
    }
}

} // namespace dorvane::rooms
