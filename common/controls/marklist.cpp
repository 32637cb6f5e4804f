#include "common/controls/marklist.h"

#include "common/controls/widgets.h"
#include "data/table.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace dorvane {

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
        // The group's value at its full width: every row of the group holds these bytes, and
        // through a tag on the group field they are the key its rows begin with.
        const int group = table.fieldIndex(groupField);
        const QByteArray key = table.rawField(recno, group);
        if (!tag.isEmpty()) {
            records = table.keyRange(tag, key, key);
        } else {
            records.clear();
            for (int r = 1; r <= table.recordCount(); ++r) {
                if (!table.isDeleted(r) && table.rawField(r, group) == key)
                    records.append(r);
            }
        }
        if (!records.contains(recno))
            records.append(recno);
    }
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
    // A field or a tag the table lacks is the caller's mistake: say so now.
    for (const Column &c : std::as_const(m_columns))
        m_table.field(c.field);
    if (!m_groupField.isEmpty())
        m_table.field(m_groupField);
    if (!m_tag.isEmpty())
        m_table.keyRange(m_tag, {}, {});
    reload();
    connect(&m_table, &Table::rowsChanged, this, &MarkListModel::queueReload);
    connect(&m_table, &Table::rowChanged, this, &MarkListModel::rowChanged);
}

QList<int> MarkListModel::recordsInOrder() const
{
    if (!m_tag.isEmpty())
        return m_table.keyRange(m_tag, {}, {});
    QList<int> all;
    for (int r = 1; r <= m_table.recordCount(); ++r) {
        if (!m_table.isDeleted(r))
            all.append(r);
    }
    return all;
}

void MarkListModel::reload()
{
    QList<int> now;
    const QList<int> all = recordsInOrder();
    if (m_groupField.isEmpty()) {
        now = all;
    } else {
        const int group = m_table.fieldIndex(m_groupField);
        QSet<QByteArray> seen;
        for (int r : all) {
            const QByteArray value = m_table.rawField(r, group);
            if (!seen.contains(value)) {
                seen.insert(value);
                now.append(r);
            }
        }
    }
    if (now == m_recnos)
        return;
    beginResetModel();
    m_recnos = std::move(now);
    endResetModel();
}

void MarkListModel::queueReload()
{
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadQueued = false;
        reload();
    });
}

void MarkListModel::rowChanged(int recno)
{
    const int row = rowOf(recno);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    // A changed key or group value may move the row or join it to another group.
    queueReload();
}

int MarkListModel::recnoAt(int row) const
{
    return row >= 0 && row < m_recnos.size() ? m_recnos.at(row) : 0;
}

int MarkListModel::rowOf(int recno) const
{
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

namespace {

QList<MarkListModel::Column> fieldsOf(const QString &markField, const QStringList &columns)
{
    QList<MarkListModel::Column> fields{{markField, {}}};
    for (const QString &c : columns)
        fields.append({c, {}});
    return fields;
}

} // namespace

MarkList::MarkList(Table &table, const QString &markField, const QStringList &columns,
                   const QString &heading, const QString &groupField, QWidget *parent)
    : QWidget(parent), m_model(new MarkListModel(table, table.order(), fieldsOf(markField, columns),
                                                 groupField, this)),
      m_heading(new QLabel(heading, this)), m_list(new QTreeView(this))
{
    m_list->setModel(m_model);
    // The heading above the list says what its columns are.
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The mark's column keeps its width whether marks are typed or cleared, so the codes stay
    // under their heading.
    m_list->header()->setMinimumSectionSize(0);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_list->header()->resizeSection(0,
                                    std::max(12, fontMetrics().horizontalAdvance(u"記  "_s) - 6));
    m_list->installEventFilter(this);
    bindLabel(m_heading, m_list);
    setFocusProxy(m_list);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_heading);
    column->addWidget(m_list, 1);

    // The row the user was on stays current when rows appear or vanish around it.
    auto kept = std::make_shared<int>(0);
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this, kept] { *kept = currentRecno(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, kept] {
        int line = m_model->rowOf(*kept);
        if (line < 0 && m_model->rowCount() > 0)
            line = 0;
        setCurrentLine(line);
    });
    setCurrentLine(0);
}

void MarkList::reload()
{
    m_model->reload();
}

int MarkList::count() const
{
    return m_model->rowCount();
}

QString MarkList::markAt(int line) const
{
    return m_model->index(line, 0).data().toString();
}

int MarkList::recnoAt(int line) const
{
    return m_model->recnoAt(line);
}

int MarkList::currentLine() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void MarkList::setCurrentLine(int line)
{
    if (line >= 0 && line < m_model->rowCount())
        m_list->setCurrentIndex(m_model->index(line, 0));
}

int MarkList::currentRecno() const
{
    return m_model->recnoAt(currentLine());
}

void MarkList::setMarkOf(int line, const QString &mark)
{
    const int recno = recnoAt(line);
    if (recno <= 0)
        return;
    // Every row of the group, those the list's order does not show included (a room's later
    // ranges): looked for over the whole table, since that order need not begin with the group.
    setMark(m_model->table(), recno, m_model->markField(), mark, m_model->groupField());
    Q_EMIT marked(line, mark);
}

bool MarkList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (const std::optional<QString> mark = markOfKey(*key)) {
            if (currentLine() >= 0)
                setMarkOf(currentLine(), *mark);
            return true;
        }
        // Other characters do nothing; keys without text (arrows, page keys, Tab) move.
        const QString text = key->text();
        if (text.size() == 1 && text.at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dorvane
