#pragma once

#include "data/table.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace dorvane {

namespace Platform {
class FileLock;
}

// The lock that keeps a second program off a data folder, held from construction to
// destruction. The lock goes with an open descriptor, so a program that dies never leaves the
// folder locked.
class DataFolderLock
{
public:
    // Creates the lock file when missing. Throws Error(Locked) with the program's message when
    // another program holds the folder, Error(WriteFailed) when the file cannot be made.
    explicit DataFolderLock(const QString &dataDir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    // A folder the program has used as its data folder has the lock file.
    static bool isDataFolder(const QString &dir);

private:
    std::unique_ptr<Platform::FileLock> m_lock;
};

// The data folder. Each table is opened once and the same object is handed to every caller,
// so one current row, order and filter are seen by all screens.
class Database
{
public:
    // Creates the folder when missing, takes its lock (throws Error(Locked) with a clear
    // message when another program holds it) and creates every schema table that is missing,
    // empty, with its fields and tags. Tables already there are left as they are.
    explicit Database(const QString &dataDir);
    ~Database(); // closes every table and releases the lock
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString dataDir() const;
    // The database tables the constructor made because their files were missing, in schema
    // order.
    QStringList createdTables() const;
    // dataDir/name.dbf; a file already there under another case (PAID.DBF copied in from a
    // Windows machine) is found as well.
    QString pathOf(const QString &name) const;
    bool exists(const QString &name) const;

    // A table of the data folder by name (schema table or free table file), opened shared.
    // Throws Error(InUse) while some screen holds it exclusively, Error(Missing) when a free
    // table has no file. A database table whose file has gone is made again, empty; so is a
    // free table the program writes itself (TableDef::createOnOpen).
    std::shared_ptr<Table> open(const QString &name);
    // The same table, exclusively: throws Error(InUse) when any other caller holds it. Until
    // the returned pointer and its copies are gone, open() of that name throws.
    std::shared_ptr<Table> openExclusive(const QString &name);
    // True while a caller other than the database holds the table (shared or exclusively).
    bool isInUse(const QString &name) const;
    // A DBF outside the data folder (import sources, files to view): not cached, not shared.
    static std::unique_ptr<Table> openFile(const QString &path);

    // Forgets a table nobody uses any more (a file replaced from outside is read afresh).
    // Throws Error(InUse) when a caller still holds it: a second object on the same file
    // would write over the first one's rows.
    void close(const QString &name);
    // Forgets every table nobody uses any more and returns the names of those a caller still
    // holds; those stay as they are (the same object is handed out again), so no second
    // object ever works on one file.
    QStringList closeAll();
    // Writes every row a table still holds back from a refused write, table by table; the
    // messages of those that still cannot be written (an empty list when all are on disk).
    QStringList saveAll();

private:
    struct Entry
    {
        std::shared_ptr<Table> table;   // the database's own reference
        std::weak_ptr<Table> exclusive; // alive while a caller holds it exclusively
    };
    Entry &load(const QString &key);
    static QString key(const QString &name);

    QString m_dir;
    std::unique_ptr<DataFolderLock> m_lock;
    QStringList m_created;
    QHash<QString, Entry> m_tables;
};

} // namespace dorvane
