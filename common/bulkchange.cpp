#include "common/bulkchange.h"

#include <QFileInfo>

namespace dorvane {

namespace {

QString dataDirOf(const QList<Table *> &tables)
{
    return tables.isEmpty() ? QString() : QFileInfo(tables.first()->path()).absolutePath();
}

QStringList namesOf(const QList<Table *> &tables)
{
    QStringList names;
    for (const Table *t : tables)
        names << t->name();
    return names;
}

} // namespace

BulkChange::BulkChange(const QString &job, const QList<Table *> &tables, Progress progress)
    : m_step(dataDirOf(tables)), m_tables(tables), m_progress(std::move(progress)),
      m_unwinding(std::uncaught_exceptions())
{
    m_step.begin(job, namesOf(tables));
    hold();
}

BulkChange::BulkChange(const QString &job, const QString &dataDir, const QStringList &tables,
                       const QString &fromFolder, Progress progress)
    : m_step(dataDir), m_progress(std::move(progress)), m_unwinding(std::uncaught_exceptions())
{
    m_step.begin(job, tables, fromFolder);
}

BulkChange::~BulkChange() noexcept(false)
{
    // An end the job did not reach: the last records are written all the same and the views
    // told; the snapshot step logs the failure when it goes.
    const std::exception_ptr failed = release();
    if (failed && std::uncaught_exceptions() == m_unwinding)
        std::rethrow_exception(failed);
}

void BulkChange::hold()
{
    for (Table *t : std::as_const(m_tables)) {
        m_quiet.push_back(std::make_unique<QSignalBlocker>(t));
        m_batches.push_back(new WriteBatch(*t));
    }
}

std::exception_ptr BulkChange::release()
{
    if (m_released)
        return {};
    m_released = true;
    std::exception_ptr failed;
    while (!m_batches.empty()) {
        WriteBatch *batch = m_batches.back();
        m_batches.pop_back();
        try {
            delete batch;
        } catch (...) {
            if (!failed)
                failed = std::current_exception();
        }
    }
    m_quiet.clear();
    for (Table *t : std::as_const(m_tables))
        Q_EMIT t->rowsChanged();
    return failed;
}

void BulkChange::progress(int done, int total, const QString &status) const
{
    if (m_progress)
        m_progress(done, total, status);
}

void BulkChange::finish(qint64 rowsChanged, const QString &note)
{
    if (const std::exception_ptr failed = release())
        std::rethrow_exception(failed);
    m_step.finish(rowsChanged, note);
}

void BulkChange::fail(const QString &message)
{
    if (const std::exception_ptr failed = release()) {
        // Already failing: the job's own words are the ones the log keeps.
        try {
            std::rethrow_exception(failed);
        } catch (const std::exception &e) {
            qWarning("%s", e.what());
        }
    }
    m_step.fail(message);
}

EveryRow::EveryRow(Table &table)
    : m_table(table), m_filter(table.filter()), m_filterText(table.filterDescription()),
      m_order(table.order()), m_recno(table.recno())
{
    m_table.clearFilter();
}

EveryRow::~EveryRow()
{
    // Only an order and a filter taken from the table itself are put back, so nothing here can
    // fail. A row the work deleted, or one the filter now hides, leaves the pointer on the first.
    if (m_table.order() != m_order)
        m_table.setOrder(m_order);
    if (m_filter)
        m_table.setFilter(m_filter, m_filterText);
    if (m_recno > 0 && !m_table.go(m_recno))
        m_table.top();
}

} // namespace dorvane
