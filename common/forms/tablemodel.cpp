/*
 * Backs a grid with a table's selected records, held as a list of record numbers and a reverse
 * hash that must be rebuilt together. Reading turns a stored value, or its raw bytes when they do
 * not parse, into text; editing parses the text by field type and writes it to the table. Of the
 * table's two signals, one selects again at once, while the other repaints a row and, under an
 * order or filter, queues one later selection. A changed selection from either goes through the
 * same step, which resets or rearranges the model.
 */
#include "common/forms/tablemodel.h"

#include "data/error.h"
#include "data/rocdate.h"
#include "data/table.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace dorvane {

TableModel::TableModel(Table &table, QStringList headings, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_headings(std::move(headings)),
      m_recnos(table.select())
{
    // The hash must match the selection from the initialiser list before the first signal arrives,
    // because onRowChanged looks its row up there.
    reindex();
    connect(&m_table, &Table::rowsChanged, this, &TableModel::refresh);
    connect(&m_table, &Table::rowChanged, this, &TableModel::onRowChanged);
}

int TableModel::recnoAt(int row) const
{
    return row >= 0 && row < m_recnos.size() ? m_recnos.at(row) : 0;
}

int TableModel::rowOf(int recno) const
{
    return m_rowOf.value(recno, -1);
}

// Has to follow each assignment to m_recnos before views are told, or rowOf answers from the
// former order. Records 7, 3, 9 give 7 -> 0, 3 -> 1, 9 -> 2.
void TableModel::reindex()
{
    m_rowOf.clear();
    m_rowOf.reserve(m_recnos.size());
    for (int r = 0; r < m_recnos.size(); ++r)
        m_rowOf.insert(m_recnos.at(r), r);
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent must report zero rows.
    return parent.isValid() ? 0 : int(m_recnos.size());
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.fields().size());
}

QString fieldText(const QVariant &value, const FieldDef &field)
{
    if (!value.isValid())
        return {};
    switch (field.type) {
    case 'N':
    case 'F':
        // Fixed notation pads to the field's decimals: 2.5 with two decimals becomes 2.50.
        return QString::number(value.toDouble(), 'f', field.decimals);
    case 'D':
        return RocDate::format(value.toDate());
    case 'L':
        return value.toBool() ? u"T"_s : u"F"_s;
    default:
        return value.toString();
    }
}

QString unreadableText(const Table &table, int recno, int field)
{
    const FieldDef &def = table.fields().at(field);
    if (def.type != 'N' && def.type != 'F' && def.type != 'D')
        return {};
    QByteArray bytes = table.rawField(recno, field);
    // Null bytes become blanks because trimmed() does not strip them; a field holding only nulls
    // and blanks then counts as empty.
    bytes.replace('\0', ' ');
    bytes = bytes.trimmed();
    if (bytes.isEmpty())
        return {};
    if (def.type == 'D') {
        if (bytes.count('0') == bytes.size() || table.valueAt(recno, field).toDate().isValid())
            return {};
    } else {
        if (bytes.count('*') == bytes.size())
            return {};
        bool ok = false;
        const double v = bytes.toDouble(&ok);
        if (ok && std::isfinite(v))
            return {};
    }
    // Shown in the table's own code page: a school may have typed 三 into a number column.
    // Stateless, so half a character at the end counts as an error instead of vanishing.
    QStringDecoder decoder(table.codePage().constData(), QStringConverter::Flag::Stateless);
    // The decoder is invalid when Qt has no converter for that code page name. The bytes then take
    // the same way out as after a decoding error, the loop below.
    if (decoder.isValid()) {
        const QString text = decoder(bytes);
        if (!decoder.hasError() && !text.isEmpty())
            return text;
    }
    // Bytes that are no text in it either are named by their values: <A4>.
    QString text;
    // The cast to quint8 matters where char is signed, since A4 would otherwise be negative. The
    // bytes 41 A4 give A<A4>, and 05 is padded to <05>.
    for (const char c : std::as_const(bytes)) {
        const auto b = quint8(c);
        text += b >= 0x20 && b < 0x7F
                    ? QString(QLatin1Char(c))
                    : u'<' + QString::number(b, 16).toUpper().rightJustified(2, u'0') + u'>';
    }
    return text;
}

// Display and edit text both come from here, so an editor opens on exactly what the cell shows,
// unreadable bytes included.
QString TableModel::shown(int recno, int field) const
{
    const QString unreadable = unreadableText(m_table, recno, field);
    if (!unreadable.isEmpty())
        return unreadable;
    return fieldText(m_table.valueAt(recno, field), m_table.fields().at(field));
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    // The at() calls below rely on this check, which turns away indexes of another model, outside
    // the present rows or with a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int recno = m_recnos.at(index.row());
    const FieldDef &def = m_table.fields().at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // The check box alone shows a logical field; text here would be drawn beside it.
        if (def.type == 'L')
            return {};
        return shown(recno, index.column());
    case Qt::EditRole:
        // Edited as text, so numbers keep their width and dates their ROC form.
        if (def.type == 'L')
            return m_table.valueAt(recno, index.column()).toBool();
        return shown(recno, index.column());
    case Qt::CheckStateRole:
        if (def.type != 'L')
            return {};
        return m_table.valueAt(recno, index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (def.type == 'N')
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

// Parses first, writes second and announces last, so a failed parse leaves the table untouched. A
// read-only model, a bad index or an unsuitable role only returns false; failed parses and errors
// thrown by the table also reach the error handler.
bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (m_readOnly ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Taken before the write, because signals sent during it can change m_recnos, and index.row()
    // might then name another record.
    const int recno = m_recnos.at(index.row());
    const int field = index.column();
    const FieldDef &def = m_table.fields().at(field);
    auto refuse = [this](const QString &why) {
        if (m_onError)
            m_onError(why);
        return false;
    };

    QVariant stored;
    if (def.type == 'L') {
        if (role == Qt::CheckStateRole)
            stored = value.toInt() == Qt::Checked;
        else if (role == Qt::EditRole)
            stored = value.toBool();
        else
            return false;
    } else {
        if (role != Qt::EditRole)
            return false;
        const QString text = value.toString().trimmed();
        if (def.type == 'N') {
            if (text.isEmpty()) {
                stored = 0.0;
            } else {
                bool ok = false;
                stored = text.toDouble(&ok);
                if (!ok)
                    return refuse(def.name + u" 請輸入數字："_s + text);
            }
        } else if (def.type == 'D') {
            const QDate date = RocDate::parse(text);
            // Empty text skips the validity test, so a date can be cleared.
            if (!text.isEmpty() && !date.isValid())
                return refuse(def.name + u" 不是正確的日期 (yy/mm/dd)："_s + text);
            stored = date;
        } else {
            // Passed on untrimmed, so leading blanks reach the table; only the parsing above uses
            // the trimmed copy.
            stored = value.toString();
        }
    }
    try {
        m_table.setValueAt(recno, field, stored);
    } catch (const Error &e) {
        return refuse(e.message());
    }
    // The table announces the change (rowChanged); a model over a table that stays silent
    // still shows the new value.
    const int row = rowOf(recno);
    // The fresh lookup finds the row even if the write rearranged the model. It is -1 when the
    // record is no longer shown, yet the edit still counts as done.
    if (row >= 0)
        Q_EMIT dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return true;
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!m_readOnly) {
        // A logical field gets the check flag instead of the edit flag, so it is toggled in place
        // and no text editor opens.
        if (m_table.fields().at(index.column()).type == 'L')
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are labelled with record numbers, not positions, so under an order the labels may run
    // 7, 3, 9.
    if (orientation == Qt::Vertical)
        return section >= 0 && section < m_recnos.size() ? QVariant(m_recnos.at(section))
                                                         : QVariant();
    if (section < 0 || section >= m_table.fields().size())
        return {};
    if (section < m_headings.size() && !m_headings.at(section).isEmpty())
        return m_headings.at(section);
    return m_table.fields().at(section).name;
}

void TableModel::refresh()
{
    const QList<int> now = m_table.select();
    // The same records in the same order can still hold new values, so the whole grid is
    // repainted. The inner test avoids building an index for row -1.
    if (now == m_recnos) {
        if (!m_recnos.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    follow(now);
}

void TableModel::follow(const QList<int> &now)
{
    // Sorted copies show whether both lists hold the same records: 3, 7, 9 against 9, 3, 7 is a
    // mere reorder, against 3, 7 it is not.
    QList<int> sortedNow = now, sortedOld = m_recnos;
    std::sort(sortedNow.begin(), sortedNow.end());
    std::sort(sortedOld.begin(), sortedOld.end());
    if (sortedNow != sortedOld) {
        beginResetModel();
        m_recnos = now;
        reindex();
        endResetModel();
        return;
    }
    // The same rows in another order: a layout change keeps the current cell and an open
    // editor on the row they belong to, where a reset would drop both.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Fetched after layoutAboutToBeChanged, since views may create persistent indexes in answer to
    // it. Their records must be read before m_recnos is replaced, while the old rows still mean
    // something.
    const QModelIndexList before = persistentIndexList();
    QList<int> moved; // the record of each persistent index
    moved.reserve(before.size());
    for (const QModelIndex &i : before)
        moved.append(m_recnos.at(i.row()));
    m_recnos = now;
    reindex();
    // An index on record 7 in row 0 moves to row 1 if the new order starts 3, 7. The lookup cannot
    // miss, as both lists hold the same records.
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k)
        after.append(index(rowOf(moved.at(k)), before.at(k).column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TableModel::onRowChanged(int recno)
{
    const int row = rowOf(recno);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    // Under an order or a filter a changed field may move the row or hide it. Bulk work
    // changes thousands of rows in one go, so the rows are looked at again once, when the
    // work is done and the event loop turns, not after every field.
    if ((!m_table.order().isEmpty() || m_table.hasFilter()) && !m_recheckQueued) {
        m_recheckQueued = true;
        // With this as the context object, Qt drops the queued call if the model is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before selecting, so a change signalled from here on queues another look
                // instead of being lost.
                m_recheckQueued = false;
                const QList<int> now = m_table.select();
                if (now != m_recnos)
                    follow(now);
            },
            Qt::QueuedConnection);
    }
}

} // namespace dorvane
