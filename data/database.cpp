/*
 * Holds one data folder under a lock and hands out its tables by name from a cache that only
 * load() fills. Names go through key(), so case and surrounding blanks make no difference. Whether
 * a table is in use is read from the reference counts of its shared pointers, so callers free a
 * table just by dropping theirs.
 */
#include "data/database.h"

#include "data/platform.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

const char16_t *const lockName = u"dorvane.lck";

} // namespace

DataFolderLock::DataFolderLock(const QString &dataDir)
    : m_lock(std::make_unique<Platform::FileLock>())
{
    const QString dir = QDir::cleanPath(QDir(dataDir).absolutePath());
    QString why;
    switch (m_lock->lock(dir + u'/' + QString::fromUtf16(lockName), &why)) {
    case Platform::FileLock::Taken:
        return;
    case Platform::FileLock::HeldElsewhere:
        throw Error(Error::Locked, u"資料夾 "_s + nativePath(dir) +
                                       u" 已由另一個程式使用中，請先關閉另一個程式。"_s);
    case Platform::FileLock::CannotCreate:
        throw Error(Error::WriteFailed,
                    u"無法在資料夾 "_s + nativePath(dir) + u" 建立鎖定檔："_s + why);
    case Platform::FileLock::CannotLock:
        break;
    }
    // Stands after the switch so that a result none of the cases returns or throws for ends here
    // too; the constructor never finishes without the lock.
    throw Error(Error::Locked, u"無法鎖定資料夾 "_s + nativePath(dir) + u"："_s + why);
}

// Defined here because the unique_ptr needs the complete Platform::FileLock to delete it, and the
// header only declares that class.
DataFolderLock::~DataFolderLock() = default;

bool DataFolderLock::isDataFolder(const QString &dir)
{
    return QFileInfo::exists(QDir(dir).filePath(QString::fromUtf16(lockName)));
}

Database::Database(const QString &dataDir) : m_dir(QDir::cleanPath(QDir(dataDir).absolutePath()))
{
    if (!QDir().mkpath(m_dir)) {
        throw Error(Error::WriteFailed,
                    u"無法建立資料夾 "_s + nativePath(m_dir) + u"，請檢查磁碟空間與權限。"_s);
    }
    // The folder must exist before a lock file can be made in it, and the lock comes before the
    // loop so that two programs never create the same tables at once.
    m_lock = std::make_unique<DataFolderLock>(m_dir);
    for (const TableDef &def : schema()) {
        if (def.inDatabase && !exists(def.name)) {
            Table::create(pathOf(def.name), def);
            m_created.append(def.name);
        }
    }
}

Database::~Database()
{
    // Drops only the database's own references, while the lock is still held; a table a caller
    // still holds lives until that pointer goes.
    m_tables.clear();
}

QStringList Database::createdTables() const
{
    return m_created;
}

QString Database::dataDir() const
{
    return m_dir;
}

QString Database::key(const QString &name)
{
    return name.trimmed().toLower();
}

QString Database::pathOf(const QString &name) const
{
    const QString file = key(name) + u".dbf"_s;
    const QString exact = m_dir + u'/' + file;
    if (QFileInfo::exists(exact))
        return exact;
    // Files copied in from a Windows machine often arrive as PAID.DBF or Answer.dbf.
    const QStringList all = QDir(m_dir).entryList(QDir::Files);
    for (const QString &candidate : all) {
        if (candidate.compare(file, Qt::CaseInsensitive) == 0)
            return m_dir + u'/' + candidate;
    }
    // With no file under any case the lower-case path is the answer, and load() and the
    // constructor create the new table there.
    return exact;
}

bool Database::exists(const QString &name) const
{
    return QFileInfo::exists(pathOf(name));
}

Database::Entry &Database::load(const QString &k)
{
    auto it = m_tables.find(k);
    if (it != m_tables.end() && it->table)
        return *it;

    const TableDef *def = findTableDef(k);
    const QString path = pathOf(k);
    std::unique_ptr<Table> table;
    if (!QFileInfo::exists(path)) {
        if (def && (def->inDatabase || def->createOnOpen)) {
            table = Table::create(path, *def);
        } else {
            throw Error(Error::Missing, u"找不到資料表 "_s + nativePath(path) +
                                            u"，請先將這個檔案放進資料夾 "_s + nativePath(m_dir) +
                                            u"。"_s);
        }
    } else {
        table = Table::open(path, def);
    }
    // The entry is built only once the table has been opened or created, so an exception above
    // leaves the cache as it was.
    Entry entry;
    entry.table = std::shared_ptr<Table>(std::move(table));
    // The reference points into the hash, so use it before m_tables changes again.
    return *m_tables.insert(k, std::move(entry));
}

std::shared_ptr<Table> Database::open(const QString &name)
{
    const QString k = key(name);
    auto it = m_tables.find(k);
    // A weak pointer that was never set also counts as expired, so a table nobody took exclusively
    // passes.
    if (it != m_tables.end() && !it->exclusive.expired()) {
        throw Error(Error::InUse,
                    u"資料表 "_s + k + u" 正由其他畫面獨占使用中，請先關閉該畫面。"_s);
    }
    return load(k).table;
}

std::shared_ptr<Table> Database::openExclusive(const QString &name)
{
    const QString k = key(name);
    if (isInUse(k)) {
        throw Error(Error::InUse,
                    u"資料表 "_s + k + u" 正由其他畫面使用中，無法獨占開啟，請先關閉該畫面。"_s);
    }
    Entry &entry = load(k);
    // The caller's pointer shares the table but has a life of its own: when its last copy is
    // gone, the deleter drops its hold and the table is free again.
    std::shared_ptr<Table> hold = entry.table;
    // The reset must be explicit: entry.exclusive keeps the control block after the last handle is
    // gone, and the deleter stored there could otherwise hold its reference on, leaving
    // use_count() at 2 and the table in use.
    std::shared_ptr<Table> handle(hold.get(), [hold](Table *) mutable { hold.reset(); });
    entry.exclusive = handle;
    return handle;
}

bool Database::isInUse(const QString &name) const
{
    auto it = m_tables.constFind(key(name));
    if (it == m_tables.constEnd())
        return false;
    // The cache's own reference counts as 1, so 2 or more means that a caller has the table.
    return !it->exclusive.expired() || (it->table && it->table.use_count() > 1);
}

std::unique_ptr<Table> Database::openFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        throw Error(Error::Missing, u"找不到檔案 "_s + nativePath(path) + u"。"_s);
    }
    return Table::open(path);
}

void Database::close(const QString &name)
{
    const QString k = key(name);
    if (isInUse(k)) {
        throw Error(Error::InUse, u"資料表 "_s + k + u" 仍由其他畫面使用中，請先關閉該畫面。"_s);
    }
    m_tables.remove(k);
}

QStringList Database::saveAll()
{
    QStringList failures;
    for (auto it = m_tables.begin(); it != m_tables.end(); ++it) {
        Table &t = *it->table;
        if (!t.hasUnsavedRows())
            continue;
        try {
            t.save();
        } catch (const Error &e) {
            // One table that fails does not stop the rest from being written.
            failures << e.message();
        }
    }
    return failures;
}

QStringList Database::closeAll()
{
    QStringList held;
    for (auto it = m_tables.begin(); it != m_tables.end();) {
        if (isInUse(it.key())) {
            held << it.key();
            ++it;
        } else {
            // erase() returns the next entry, which is why the loop header does not advance the
            // iterator.
            it = m_tables.erase(it);
        }
    }
    // The hash has no fixed order; sorting gives the same list each time.
    held.sort();
    return held;
}

} // namespace dorvane
