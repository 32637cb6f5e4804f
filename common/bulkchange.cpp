#include "common/bulkchange.h"

namespace dorvane {

BulkChange::BulkChange(Table &table) : m_table(table), m_unwinding(std::uncaught_exceptions())
{
    m_quiet.emplace(table);
    m_batch.emplace(table);
}

BulkChange::~BulkChange() noexcept(false)
{
    std::exception_ptr failed;
    try {
        m_batch.reset();
    } catch (...) {
        failed = std::current_exception();
    }
    m_quiet.reset();
    Q_EMIT m_table.rowsChanged();
    if (failed && std::uncaught_exceptions() == m_unwinding)
        std::rethrow_exception(failed);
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
