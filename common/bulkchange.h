#pragma once

#include "common/progress.h"
#include "common/snapshots.h"
#include "data/table.h"

#include <QList>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <vector>

namespace dorvane {

// The guard of every job that changes many rows. In this order it
//   1. copies the files of the tables the job will touch into a snapshot (common/snapshots.h):
//      a snapshot that cannot be made throws, and the job has changed nothing;
//   2. holds a WriteBatch on each table with its views silent, so that a record is written when
//      the pointer leaves it and the grids do not redraw after every field;
//   3. hands the job's progress on to the screen that runs it;
//   4. at the end, finished or failed, writes the last records, tells the views once that the
//      rows changed, and writes the step's one line in the job log.
//
//     BulkChange bulk(u"消除記號"_s, {&studata1}, progress); // throws: nothing changed yet
//     for (int recno : studata1.select()) { ...; bulk.progress(done, total, text); }
//     bulk.finish(changed);                                 // "完成，變更 n 筆" in the log
//
// A job that leaves the guard's scope by an exception is logged as failed; fail() logs a
// failure the job explains itself (a stop it tells the user about). finish() throws
// Error(WriteFailed) when the last records cannot be written; the views are told all the same.
class BulkChange
{
public:
    // Rows of tables of the database: the tables' files in their data folder.
    BulkChange(const QString &job, const QList<Table *> &tables, Progress progress = {});
    // Whole files (packing, replacing): the named tables' files of the data folder, or of
    // fromFolder, copied first; no table is held.
    BulkChange(const QString &job, const QString &dataDir, const QStringList &tables,
               const QString &fromFolder = {}, Progress progress = {});
    ~BulkChange() noexcept(false);
    BulkChange(const BulkChange &) = delete;
    BulkChange &operator=(const BulkChange &) = delete;

    // Passes progress on to the screen (nothing when it gave none).
    void progress(int done, int total, const QString &status = {}) const;
    const Progress &progressReport() const { return m_progress; }

    // The job's end: rows changed, and a short note of the program's own words for the log.
    void finish(qint64 rowsChanged, const QString &note = {});
    void fail(const QString &message);

    const Snapshot &snapshot() const { return m_step.snapshot(); }

private:
    void hold();
    std::exception_ptr release(); // the last records written, the views told

    BulkStep m_step;
    QList<Table *> m_tables;
    Progress m_progress;
    std::vector<std::unique_ptr<QSignalBlocker>> m_quiet;
    // Deleted by hand: a batch's end may throw (a record the disk refused), which a smart
    // pointer's destructor must not.
    std::vector<WriteBatch *> m_batches;
    bool m_released = false;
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
