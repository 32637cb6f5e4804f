#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace dorvane {

class Database;
class Table;

// The safety net under every bulk step. Before a step rewrites many rows, the files of the
// tables it will touch are copied into data/snapshots/<yyyyMMdd-HHmmss>-<job>/ with a manifest
// written last; the step's line in the job log (data/dorvane.log) is written when it ends. A
// snapshot without a line marks a step that was cut off (power failure, killed program): the
// next start offers to go back to it.
//
// A job uses it so:
//
//     BulkStep step(db);
//     step.begin(u"匯入資料"_s, {u"studata1"_s}); // throws, and nothing has changed yet
//     ... write the rows ...
//     step.finish(rowsChanged);                  // or step.fail(message)
//
// A step that leaves its scope begun but neither finished nor failed (an exception on the way
// out) is logged as failed.

// One table as it was copied.
struct SnapshotTable
{
    QString name;        // table name, lower case
    bool absent = false; // the table had no file: going back removes it
    int rows = 0;        // rows not marked deleted
    QStringList files;   // the copied files: <name>.dbf, and the .cpg beside it when there was one
    QList<qint64> sizes; // bytes, one per file
    QList<QByteArray> checksums; // BLAKE2b-256 in hex, one per file
};

struct Snapshot
{
    QString name;   // the folder's name
    QString path;   // the folder
    QString job;    // the step's caption
    QDateTime time; // when the copy was taken
    QString folder; // the folder the files came from; empty for the data folder
    QList<SnapshotTable> tables;

    QStringList tableNames() const;
    // "115/06/01 09:30:15"
    QString shownTime() const;
};

// A time as the program shows it, with the three-digit ROC year: "115/06/01 09:30:15".
QString shownDateTime(const QDateTime &time);

// The snapshots of one data folder.
class Snapshots
{
public:
    static constexpr int kept = 30; // the newest ones; older ones are removed, oldest first

    explicit Snapshots(const QString &dataDir);

    QString dataDir() const { return m_dataDir; }
    QString folder() const; // <dataDir>/snapshots

    // The complete snapshots (those with a manifest), newest first.
    QList<Snapshot> list() const;
    std::optional<Snapshot> find(const QString &name) const;

    // Copies the named tables' files (each with its .cpg) of the data folder, or of fromFolder,
    // then writes the manifest once the copies are on disk, then removes the snapshots beyond
    // the newest `kept`. A disk too full for the copies, or a copy that cannot be written,
    // throws Error(WriteFailed) saying that the step did not run; nothing is left behind.
    Snapshot take(const QString &job, const QStringList &tables, const QString &fromFolder = {});

    // Reads every file of the snapshot and compares it with its checksum. Returns the files'
    // contents in the order of the manifest; a file that is missing or differs throws
    // Error(Malformed) naming it.
    QList<QByteArray> readVerified(const Snapshot &snapshot) const;

private:
    void prune(const QString &keep) const;

    QString m_dataDir;
};

// One line of the job log.
struct LogEntry
{
    QDateTime start;
    QDateTime end;
    QString job;
    QStringList tables;
    QString result;   // "完成，變更 120 筆", "失敗：…", …
    QString snapshot; // the snapshot's name
};

// data/dorvane.log: UTF-8, append-only, one tab-separated line per bulk step, each written
// with one write and flushed. It never holds a national ID or a name: what a failure message
// quotes from a row is left out.
class JobLog
{
public:
    explicit JobLog(const QString &dataDir);

    QString path() const { return m_path; }
    // Throws Error(WriteFailed).
    void append(const LogEntry &entry) const;
    // The lines that are entries, in the order written.
    QList<LogEntry> entries() const;

    // The text as it may go into the log: tabs and line breaks become blanks, anything quoted
    // 「…」 and anything shaped like a national ID is replaced by "…".
    static QString clean(const QString &text);

private:
    QString m_path;
};

// What a job calls around its writes.
class BulkStep
{
public:
    explicit BulkStep(const QString &dataDir);
    explicit BulkStep(const Database &db);
    // The data folder the table's file lives in.
    explicit BulkStep(const Table &table);
    ~BulkStep();
    BulkStep(const BulkStep &) = delete;
    BulkStep &operator=(const BulkStep &) = delete;

    // Takes the snapshot of the tables (names in the data folder, or in fromFolder). Throws
    // Error(WriteFailed) when it cannot be made: the job must then change nothing.
    void begin(const QString &job, const QStringList &tables, const QString &fromFolder = {});
    // The step's line: its rows changed, and a short note of the program's own words.
    void finish(qint64 rowsChanged, const QString &note = {});
    void fail(const QString &message);

    bool begun() const { return m_begun; }
    const Snapshot &snapshot() const { return m_snapshot; }

private:
    void end(const QString &result);

    QString m_dataDir;
    Snapshot m_snapshot;
    QDateTime m_start;
    bool m_begun = false;
    bool m_ended = false;
    int m_exceptions = 0;
};

// The steps that were cut off: snapshots that have no line in the log, newest first.
QList<Snapshot> interruptedSteps(const QString &dataDir);

// Records in the log how a cut-off step was settled (kept as it is, or gone back to), so the
// next start does not ask again.
void settleInterrupted(const QString &dataDir, const Snapshot &snapshot, bool restored);

// The caption of the snapshot a restore takes of the present state first.
QString beforeRestoreJob();

// Puts a snapshot's tables back: checks every copied file against its checksum first (a
// damaged or missing one throws Error(Malformed) naming it, and nothing is replaced), refuses
// a table somebody still holds (Error(InUse)), takes a snapshot of the present state (job
// "還原前"), replaces each file through a temporary file and a rename (a table that had no
// file then loses its file), and opens the database's tables again. Returns the "還原前"
// snapshot.
Snapshot restoreSnapshot(Database &db, const Snapshot &snapshot);

} // namespace dorvane
