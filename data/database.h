#pragma once

#include "data/table.h"

#include <QHash>
#include <QString>

#include <memory>

namespace dorvane {

// The data folder. Each table is opened once and the same object is handed to every caller,
// so one current row, order and filter are seen by all screens.
class Database
{
public:
    // Creates the folder when missing, takes its lock (throws Error(Locked) with a clear
    // message when another program holds it) and creates every schema table that is missing,
    // empty, with its fields and tags.
    explicit Database(const QString &dataDir);
    ~Database(); // closes every table and releases the lock
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString dataDir() const;
    QString pathOf(const QString &name) const; // dataDir/name.dbf

    // A table of the data folder by name (schema table or free table file), opened shared.
    // Throws Error(InUse) while some screen holds it exclusively, Error(Missing) when a free
    // table has no file.
    std::shared_ptr<Table> open(const QString &name);
    // The same table, exclusively: throws Error(InUse) when any other caller holds it. Until
    // the returned pointer and its copies are gone, open() of that name throws.
    std::shared_ptr<Table> openExclusive(const QString &name);
    // A DBF outside the data folder (import sources, files to view): not cached, not shared.
    static std::unique_ptr<Table> openFile(const QString &path);

    // Forgets a table nobody uses any more (a file replaced from outside is read afresh).
    void close(const QString &name);
    void closeAll();

private:
    struct Entry;
    QString m_dir;
    QHash<QString, std::shared_ptr<Table>> m_tables;
    QHash<QString, bool> m_exclusive;
    int m_lockFd = -1;
};

} // namespace dorvane
