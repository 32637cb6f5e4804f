#pragma once

#include "data/table.h"

#include <QSignalBlocker>
#include <QString>

#include <exception>
#include <optional>

namespace dorvane {

// Work that changes many rows of one table in one go. While it runs, the table's records are
// written as the pointer leaves them (a WriteBatch) and the table stays silent, so screens
// showing it do not redraw after every field. When it ends, finished or failed, the table tells
// them once that its rows changed: a grid never goes on showing rows the work left behind.
//
//     {
//         BulkChange bulk(t);
//         for (int recno : t.select()) { ... }
//     } // the last record written, the screens told
class BulkChange
{
public:
    explicit BulkChange(Table &table);
    // Writes the pending record (throws Error(WriteFailed) as WriteBatch does, but only after
    // the screens were told).
    ~BulkChange() noexcept(false);
    BulkChange(const BulkChange &) = delete;
    BulkChange &operator=(const BulkChange &) = delete;

private:
    Table &m_table;
    std::optional<QSignalBlocker> m_quiet;
    std::optional<WriteBatch> m_batch;
    int m_unwinding;
};

// Work that must see every row of a table that is not deleted, whatever filter a screen left
// on it: the filter is lifted while the scope lasts, and the filter, the order and the current
// row are put back when it ends.
class EveryRow
{
public:
    explicit EveryRow(Table &table);
    ~EveryRow();
    EveryRow(const EveryRow &) = delete;
    EveryRow &operator=(const EveryRow &) = delete;

private:
    Table &m_table;
    RowFilter m_filter;
    QString m_filterText;
    QString m_order;
    int m_recno;
};

} // namespace dorvane
