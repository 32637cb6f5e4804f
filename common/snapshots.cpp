/*
 * Copies a set of DBF tables into a folder of their own before a job rewrites them, records in a
 * log how the job ended, and puts the copies back on request. BulkStep drives a job: begin calls
 * Snapshots::take, and finish, fail or the destructor all go through end, which appends the JobLog
 * line. The folder's name links the two halves, since interruptedSteps lists the snapshots whose
 * name stands in no log line. restoreSnapshot checks the copies first and then runs as a BulkStep
 * itself, so going back can also be undone.
 */
#include "common/snapshots.h"

#include "data/database.h"
#include "data/error.h"
#include "data/fileerrors.h"
#include "data/filewriter.h"
#include "data/rocdate.h"
#include "data/table.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

const QString manifestName = u"manifest.json"_s;
// Used both when copying and when verifying. With another kind here, the checksums in existing
// manifests would no longer match and those snapshots would be refused as damaged.
constexpr auto hashKind = QCryptographicHash::Blake2b_256;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A file of the folder under any case of its name (PAID.DBF copied in from Windows).
QString findFile(const QString &folder, const QString &file)
{
    // The exact spelling wins where a folder holds two files that differ only in case. An empty
    // result means that there is no such file, which take records as an absent table.
    const QString exact = QDir(folder).filePath(file);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList all = QDir(folder).entryList(QDir::Files);
    for (const QString &candidate : all) {
        if (candidate.compare(file, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(candidate);
    }
    return {};
}

// The code-page sidecar the table layer reads beside a DBF.
QString findCpg(const QString &dbfPath)
{
    const QFileInfo info(dbfPath);
    // Only the last suffix is cut off, so "a.b.dbf" looks for "a.b.cpg". The base name keeps the
    // case the DBF has on disk.
    const QString base = info.path() + u'/' + info.completeBaseName();
    for (const QString &ext : {u".cpg"_s, u".CPG"_s, u".Cpg"_s}) {
        if (QFileInfo::exists(base + ext))
            return base + ext;
    }
    return {};
}

// A file copied block by block into path (through a temporary beside it, as writeFile), so
// that a large table is never held in memory a second time: its size, checksum and, for a DBF,
// its rows not marked deleted (from the header and the deletion flags). False with why when the
// source cannot be read whole or the copy cannot be written.
struct Copied
{
    qint64 size = 0;
    QByteArray checksum;
    int rows = 0;
};

// Expects in to be open for reading. out is filled only on success and why only on failure; an
// empty file is a success with size 0 and no rows.
bool copyFile(QFile &in, const QString &path, Copied &out, QString *why)
{
    // The size is taken once. Bytes added to the source later are not copied, and a source that
    // shrinks meanwhile fails the check after the loop.
    const qint64 size = in.size();
    QCryptographicHash hash(hashKind);
    FileWriter writer(path);
    constexpr qint64 block = 1 << 20;
    QByteArray buffer;
    qint64 done = 0;
    // The deletion flags from the header: count, header and record length.
    qint64 firstRecord = -1, recordLength = 0, records = 0;
    int live = 0;
    QString reason;
    while (done < size) {
        buffer.resize(qsizetype(std::min(block, size - done)));
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got <= 0)
            break;
        buffer.resize(qsizetype(got));
        // Only the first block can hold the header. A .cpg long enough to get in here may yield a
        // meaningless count, but take keeps the count of the DBF alone.
        if (done == 0 && got >= 32) {
            const auto *p = reinterpret_cast<const uchar *>(buffer.constData());
            // The header's numbers are little-endian: the record count in bytes 4 to 7, the header
            // length in 8 and 9, the record length in 10 and 11. The top byte is widened to
            // unsigned before the shift, because a value of 128 or more would not fit a signed
            // int.
            const quint32 count = p[4] | (p[5] << 8) | (p[6] << 16) | (quint32(p[7]) << 24);
            const int headerLength = p[8] | (p[9] << 8);
            recordLength = p[10] | (p[11] << 8);
            if (recordLength > 0 && headerLength > 0 && headerLength <= size) {
                firstRecord = headerLength;
                // The count in the header is capped by what the file can hold. With a header of 65
                // bytes, records of 20 and a size of 465, at most (465 - 65) / 20 = 20 records are
                // looked at, even if the header says 25.
                records = std::min<qint64>(count, (size - headerLength) / recordLength);
            }
        }
        if (firstRecord >= 0) {
            // The flags that fall into this block.
            qint64 r = std::max<qint64>(0, (done - firstRecord + recordLength - 1) / recordLength);
            for (; r < records; ++r) {
                const qint64 at = firstRecord + r * recordLength;
                if (at >= done + got)
                    break;
                if (at >= done && buffer.at(qsizetype(at - done)) != '*')
                    ++live;
            }
        }
        // The checksum covers the bytes as they were read from the source, so readVerified later
        // also notices a copy that did not reach the disk as written.
        hash.addData(buffer);
        if (!writer.write(buffer, &reason)) {
            *why = u"無法寫入 "_s + native(path) + u"（"_s + reason + u"）"_s;
            return false;
        }
        done += got;
    }
    // A read error and an early end of the file both leave the loop with too few bytes. This has
    // to be tested before commit, or a short copy would be completed under its final name.
    if (done != size) {
        *why = u"無法讀取 "_s + native(in.fileName());
        return false;
    }
    if (!writer.commit(&reason)) {
        *why = u"無法寫入 "_s + native(path) + u"（"_s + reason + u"）"_s;
        return false;
    }
    out.size = size;
    out.checksum = hash.result().toHex();
    out.rows = live;
    return true;
}

// A file whole, through a temporary file beside it that is flushed to disk and renamed into
// place, so the name never stands for half a file.
bool writeFile(const QString &path, const QByteArray &bytes, QString *why)
{
    QString reason;
    if (FileWriter::writeWhole(path, bytes, &reason))
        return true;
    *why = u"無法寫入 "_s + native(path) + u"（"_s + reason + u"）"_s;
    return false;
}

// A job's caption as part of a folder name.
QString folderSafe(const QString &job)
{
    QString out;
    for (QChar c : job.trimmed()) {
        // A slash or backslash would make a nested folder, which list would not find; the other
        // characters are not allowed in Windows file names. "a/b:c" becomes "a_b_c".
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
            out += u'_';
        else
            out += c;
    }
    return out.isEmpty() ? u"作業"_s : out;
}

// Milliseconds are kept because newerFirst orders by them and take may set two snapshots just one
// apart. readManifest parses the same format.
QString timeText(const QDateTime &t)
{
    return t.toString(Qt::ISODateWithMs);
}

// Gives nothing for a manifest that is missing, not valid JSON, or without a valid time. The
// callers then treat the folder as an incomplete snapshot: list passes over it and prune may
// delete it.
std::optional<Snapshot> readManifest(const QString &dir)
{
    QFile f(QDir(dir).filePath(manifestName));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Snapshot s;
    // Path and name come from the folder as it is found now, not from the manifest, so they stay
    // right after the data folder has been moved.
    s.path = QDir::cleanPath(dir);
    s.name = QFileInfo(dir).fileName();
    s.job = o.value(u"job").toString();
    s.time = QDateTime::fromString(o.value(u"time").toString(), Qt::ISODateWithMs);
    s.folder = o.value(u"folder").toString();
    if (!s.time.isValid())
        return std::nullopt;
    const QJsonArray tables = o.value(u"tables").toArray();
    for (const QJsonValue &v : tables) {
        const QJsonObject t = v.toObject();
        SnapshotTable table;
        table.name = t.value(u"name").toString();
        table.absent = t.value(u"absent").toBool();
        table.rows = t.value(u"rows").toInt();
        const QJsonArray files = t.value(u"files").toArray();
        for (const QJsonValue &fv : files) {
            const QJsonObject file = fv.toObject();
            // The three lists grow together, so one index serves a file's name, size and checksum.
            table.files << file.value(u"name").toString();
            table.sizes << qint64(file.value(u"size").toDouble());
            table.checksums << file.value(u"blake2b").toString().toLatin1();
        }
        // One table without a name discards the whole manifest, since a restore could not tell
        // which file it belongs to.
        if (table.name.isEmpty())
            return std::nullopt;
        s.tables << table;
    }
    return s;
}

// The counterpart of readManifest: a key changed here must be changed there too. JSON numbers are
// doubles, which hold file sizes exactly up to 2^53 bytes.
QByteArray manifestBytes(const Snapshot &s)
{
    QJsonArray tables;
    for (const SnapshotTable &t : s.tables) {
        QJsonArray files;
        for (qsizetype i = 0; i < t.files.size(); ++i) {
            files.append(QJsonObject{{u"name"_s, t.files.at(i)},
                                     {u"size"_s, double(t.sizes.at(i))},
                                     {u"blake2b"_s, QString::fromLatin1(t.checksums.at(i))}});
        }
        tables.append(QJsonObject{{u"name"_s, t.name},
                                  {u"absent"_s, t.absent},
                                  {u"rows"_s, t.rows},
                                  {u"files"_s, files}});
    }
    const QJsonObject o{{u"job"_s, s.job},
                        {u"time"_s, timeText(s.time)},
                        {u"folder"_s, s.folder},
                        {u"tables"_s, tables}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// The name decides between equal times, so the order does not depend on how the folder happens to
// be listed.
bool newerFirst(const Snapshot &a, const Snapshot &b)
{
    if (a.time != b.time)
        return a.time > b.time;
    return a.name > b.name;
}

QString mb(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// The reverse of shownDateTime: "115/06/01 09:30:15" is split at its first blank into date and
// time. Fractions of a second are not in the text, so a logged time is coarser than the one in the
// manifest.
QDateTime parseShown(const QString &text)
{
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        return {};
    const QDate d = RocDate::parse(text.left(blank));
    const QTime t = QTime::fromString(text.mid(blank + 1), u"HH:mm:ss"_s);
    return d.isValid() && t.isValid() ? QDateTime(d, t) : QDateTime();
}

} // namespace

QString shownDateTime(const QDateTime &time)
{
    // In a log line an invalid time becomes an empty field, which still counts towards the six
    // that entries expects.
    if (!time.isValid())
        return {};
    return RocDate::format(time.date()) + u' ' + time.time().toString(u"HH:mm:ss"_s);
}

QStringList Snapshot::tableNames() const
{
    QStringList out;
    for (const SnapshotTable &t : tables)
        out << t.name;
    return out;
}

QString Snapshot::shownTime() const
{
    return shownDateTime(time);
}

// --- Snapshots ------------------------------------------------------------------------------

Snapshots::Snapshots(const QString &dataDir) : m_dataDir(QDir::cleanPath(dataDir)) {}

QString Snapshots::folder() const
{
    return QDir(m_dataDir).filePath(u"snapshots"_s);
}

QList<Snapshot> Snapshots::list() const
{
    QList<Snapshot> out;
    const QDir dir(folder());
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (auto s = readManifest(dir.filePath(name)))
            out << *s;
    }
    // take relies on this order: it reads the newest time from the first element.
    std::sort(out.begin(), out.end(), newerFirst);
    return out;
}

std::optional<Snapshot> Snapshots::find(const QString &name) const
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\'))
        return std::nullopt;
    return readManifest(QDir(folder()).filePath(name));
}

Snapshot Snapshots::take(const QString &job, const QStringList &tables, const QString &fromFolder)
{
    const QString refused = u"無法在「"_s + job + u"」之前保留資料的備份："_s;
    // Ends every error thrown here with the statement that the step did not run and the data is
    // unchanged. That holds only as long as a job calls take before its first write.
    const QString nothingDone = u"。這項作業沒有執行，資料沒有變更。"_s;
    const QString source = fromFolder.isEmpty() ? m_dataDir : QDir::cleanPath(fromFolder);

    struct Pending
    {
        SnapshotTable table;
        QStringList paths;
    };
    QList<Pending> pending;
    qint64 needed = 0;
    for (const QString &raw : tables) {
        Pending p;
        // The manifest gets this form of the name, so " StuData1" is recorded as "studata1".
        p.table.name = raw.trimmed().toLower();
        const QString dbf = findFile(source, p.table.name + u".dbf"_s);
        if (dbf.isEmpty()) {
            // The table stays in the list without files, so that a restore knows to delete a file
            // created since.
            p.table.absent = true;
        } else {
            // The DBF must come first, because the row count is taken from the first file copied.
            p.paths << dbf;
            const QString cpg = findCpg(dbf);
            if (!cpg.isEmpty())
                p.paths << cpg;
        }
        for (const QString &path : std::as_const(p.paths))
            needed += QFileInfo(path).size();
        pending << p;
    }

    const QString root = folder();
    // Comes before the space check because the volume is looked up through this folder. mkpath
    // also succeeds when the folder is already there.
    if (!QDir().mkpath(root))
        throw Error(Error::WriteFailed,
                    refused + u"無法建立資料夾 "_s + native(root) + nothingDone);
    // Room for the copies and a little more, so the step itself still has some.
    const QStorageInfo storage(root);
    const qint64 margin = 1024 * 1024;
    // Where the free space cannot be determined the check is skipped, and a full disk then shows
    // as a failed copy.
    if (storage.isValid() && storage.bytesAvailable() >= 0 &&
        storage.bytesAvailable() < needed + margin) {
        throw Error(Error::WriteFailed, refused + u"磁碟空間不足（需要 "_s + mb(needed + margin) +
                                            u" MB，只剩 "_s + mb(storage.bytesAvailable()) +
                                            u" MB）"_s + nothingDone);
    }

    // Each snapshot is later than every one before it, also within one millisecond.
    Snapshot s;
    s.job = job;
    s.time = QDateTime::currentDateTime();
    const QList<Snapshot> existing = list();
    // This also covers a clock that was set back: with the newest snapshot at 10:00:00.000 and a
    // clock at 09:00, the new one gets 10:00:00.001. Otherwise prune could take it for an old one.
    if (!existing.isEmpty() && s.time <= existing.first().time)
        s.time = existing.first().time.addMSecs(1);
    // Left empty for the data folder, so a restore goes to wherever the data folder is by then
    // rather than to a recorded path.
    s.folder = fromFolder.isEmpty() ? QString() : source;
    const QString stem = s.time.toString(u"yyyyMMdd-HHmmss"_s) + u'-' + folderSafe(job);
    // A name is never used twice, also not one whose snapshot is gone: its line in the log
    // would say that the new step had ended.
    QSet<QString> used;
    const QList<LogEntry> logged = JobLog(m_dataDir).entries();
    for (const LogEntry &e : logged)
        used.insert(e.snapshot);
    QDir rootDir(root);
    s.name = stem;
    // A second use of the same stem ends in "-2", a third in "-3".
    for (int n = 2; rootDir.exists(s.name) || used.contains(s.name); ++n)
        s.name = stem + u'-' + QString::number(n);
    // mkdir fails on a folder that already exists, so a folder made by another program since the
    // check above is not written into.
    if (!rootDir.mkdir(s.name))
        throw Error(Error::WriteFailed, refused + u"無法建立資料夾 "_s +
                                            native(rootDir.filePath(s.name)) + nothingDone);
    s.path = rootDir.filePath(s.name);

    // Does not return. The loops below rely on that: after a call to it neither the open file nor
    // the copied values may be used.
    auto giveUp = [&](const QString &why) {
        QDir(s.path).removeRecursively();
        throw Error(Error::WriteFailed, refused + why + nothingDone);
    };
    for (Pending &p : pending) {
        for (const QString &path : std::as_const(p.paths)) {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                giveUp(u"無法讀取 "_s + native(path));
            const QString name = QFileInfo(path).fileName();
            Copied copied;
            QString why;
            if (!copyFile(in, QDir(s.path).filePath(name), copied, &why))
                giveUp(why);
            // Only the first file, the DBF, supplies the row count; what copyFile counted in a
            // .cpg is dropped.
            if (p.table.files.isEmpty())
                p.table.rows = copied.rows;
            p.table.files << name;
            p.table.sizes << copied.size;
            p.table.checksums << copied.checksum;
        }
        s.tables << p.table;
    }
    // The manifest last: a folder without one is a copy that was cut off, and counts for
    // nothing.
    QString why;
    if (!writeFile(QDir(s.path).filePath(manifestName), manifestBytes(s), &why))
        giveUp(why);
    // The inner folder holds the entries of the copied files, the outer one the entry of the
    // snapshot itself, so both are synced before the job may start writing.
    FileWriter::syncFolder(s.path);
    FileWriter::syncFolder(root);
    // Older snapshots go only once the new one is complete, so a failed take costs none of them.
    prune(s.name);
    return s;
}

// Deletes the folders without a readable manifest as well as the surplus complete ones. It belongs
// after the manifest is written, since a folder still being filled looks just like a cut-off copy.
void Snapshots::prune(const QString &keep) const
{
    const QDir dir(folder());
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QList<Snapshot> complete;
    for (const QString &name : names) {
        if (auto s = readManifest(dir.filePath(name)))
            complete << *s;
        else if (name != keep)
            QDir(dir.filePath(name)).removeRecursively();
    }
    std::sort(complete.begin(), complete.end(), newerFirst);
    // The list is newest first, so with 31 complete snapshots and kept at 30 only index 30, the
    // oldest, is removed.
    for (qsizetype i = kept; i < complete.size(); ++i) {
        if (complete.at(i).name != keep)
            QDir(complete.at(i).path).removeRecursively();
    }
}

// The result is one flat list across the tables, and a table without files adds nothing to it.
// With two files for the first table, none for the second and one for the third, the third table's
// file is at index 2.
QList<QByteArray> Snapshots::readVerified(const Snapshot &s) const
{
    QList<QByteArray> out;
    for (const SnapshotTable &t : s.tables) {
        for (qsizetype i = 0; i < t.files.size(); ++i) {
            const QString path = QDir(s.path).filePath(t.files.at(i));
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                throw Error(Error::Missing, u"備份資料 "_s + s.name + u" 缺少檔案 "_s +
                                                t.files.at(i) +
                                                u"，無法還原；目前的資料沒有變更。"_s);
            QByteArray bytes = f.readAll();
            // The size is compared first, so a file of the wrong length is refused without being
            // hashed.
            if (bytes.size() != t.sizes.at(i) ||
                QCryptographicHash::hash(bytes, hashKind).toHex() != t.checksums.at(i))
                throw Error(Error::Malformed, u"備份資料 "_s + s.name + u" 的檔案 "_s +
                                                  t.files.at(i) +
                                                  u" 已損壞，無法還原；目前的資料沒有變更。"_s);
            out << std::move(bytes);
        }
    }
    return out;
}

// --- JobLog ---------------------------------------------------------------------------------

JobLog::JobLog(const QString &dataDir) : m_path(QDir(dataDir).filePath(u"dorvane.log"_s)) {}

QString JobLog::clean(const QString &text)
{
    QString out = text;
    // A tab inside a field would change the number of fields and a line break would split the
    // line; entries would then skip it.
    for (QChar &c : out) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    static const QRegularExpression quoted(u"「[^」]*」"_s);
    out.replace(quoted, u"「…」"_s);
    // National IDs (a letter and nine digits) and resident numbers (two letters and eight).
    static const QRegularExpression id(
        u"(?<![A-Za-z0-9])([A-Za-z]\\d{9}|[A-Za-z]{2}\\d{8})(?!\\d)"_s);
    // The match must not begin inside a longer run of letters and digits, nor be followed by
    // another digit. "A123456789" is replaced, while a letter with ten digits stays as it is.
    out.replace(id, u"…"_s);
    return out.trimmed();
}

void JobLog::append(const LogEntry &e) const
{
    // The order of the fields is the file format: entries reads them back by position.
    const QStringList fields = {shownDateTime(e.start), shownDateTime(e.end),
                                clean(e.job),           clean(e.tables.join(u',')),
                                clean(e.result),        clean(e.snapshot)};
    const QByteArray line = (fields.join(u'\t') + u'\n').toUtf8();
    QFile f(m_path);
    // Unbuffered, so the line goes out in one write; appended, so a line is never split by
    // another writer.
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    ok = ok && f.write(line) == line.size();
    ok = ok && FileWriter::syncFile(f);
    if (!ok)
        throw Error(Error::WriteFailed, u"無法寫入作業紀錄 "_s + native(m_path) + u"（"_s +
                                            FileErrors::writeReason(f.error(), m_path) + u"）"_s);
}

// A log that cannot be opened gives an empty list, the same as one without lines; interruptedSteps
// then reports every complete snapshot.
QList<LogEntry> JobLog::entries() const
{
    QList<LogEntry> out;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Empty fields are kept here, unlike the empty lines above, because each field is known by
        // its position.
        const QStringList fields = line.split(u'\t');
        // Passes over anything that is not a whole entry, such as a last line broken off before
        // its sixth field.
        if (fields.size() != 6)
            continue;
        LogEntry e;
        e.start = parseShown(fields.at(0));
        e.end = parseShown(fields.at(1));
        e.job = fields.at(2);
        e.tables = fields.at(3).split(u',', Qt::SkipEmptyParts);
        e.result = fields.at(4);
        e.snapshot = fields.at(5).trimmed();
        out << e;
    }
    return out;
}

// --- BulkStep -------------------------------------------------------------------------------

BulkStep::BulkStep(const QString &dataDir) : m_dataDir(dataDir) {}

BulkStep::BulkStep(const Database &db) : m_dataDir(db.dataDir()) {}

BulkStep::BulkStep(const Table &table) : m_dataDir(QFileInfo(table.path()).absolutePath()) {}

BulkStep::~BulkStep()
{
    if (!m_begun || m_ended)
        return;
    try {
        // The count is compared with the one at begin instead of with zero, so a step that was
        // begun while another exception was already unwinding is still described correctly.
        end(std::uncaught_exceptions() > m_exceptions ? u"失敗：作業中途發生錯誤而停止"_s
                                                      : u"失敗：作業沒有完成"_s);
    } catch (const Error &e) {
        // An exception leaving a destructor would end the program, so a log that cannot be written
        // is only a warning. The snapshot then has no line and turns up in interruptedSteps.
        qWarning("%s", e.what());
    }
}

void BulkStep::begin(const QString &job, const QStringList &tables, const QString &fromFolder)
{
    m_start = QDateTime::currentDateTime();
    // If take throws, m_begun is not yet set, so the destructor logs nothing for a step that never
    // started.
    m_snapshot = Snapshots(m_dataDir).take(job, tables, fromFolder);
    m_begun = true;
    m_ended = false;
    m_exceptions = std::uncaught_exceptions();
}

// With 120 rows and a note the line reads "完成，變更 120 筆；" followed by the note.
void BulkStep::finish(qint64 rowsChanged, const QString &note)
{
    QString result = u"完成，變更 "_s + QString::number(rowsChanged) + u" 筆"_s;
    if (!note.isEmpty())
        result += u"；"_s + note;
    end(result);
}

void BulkStep::fail(const QString &message)
{
    end(u"失敗："_s + message);
}

void BulkStep::end(const QString &result)
{
    // Only the first ending counts: fail after finish changes nothing, and neither does anything
    // before begin.
    if (!m_begun || m_ended)
        return;
    // Set before the write, so that after a failed append the destructor does not try again.
    m_ended = true;
    JobLog(m_dataDir).append({m_start, QDateTime::currentDateTime(), m_snapshot.job,
                              m_snapshot.tableNames(), result, m_snapshot.name});
}

// --- Cut-off steps and restoring ------------------------------------------------------------

QList<Snapshot> interruptedSteps(const QString &dataDir)
{
    // Any line settles a snapshot, also one that reports a failure. A step still running has no
    // line yet and would be listed, so the question has to be asked before a new step begins.
    QSet<QString> settled;
    const QList<LogEntry> entries = JobLog(dataDir).entries();
    for (const LogEntry &e : entries)
        settled.insert(e.snapshot);
    QList<Snapshot> out;
    const QList<Snapshot> all = Snapshots(dataDir).list();
    for (const Snapshot &s : all) {
        if (!settled.contains(s.name))
            out << s;
    }
    return out;
}

// Only writes the line; restored chooses the wording and puts nothing back. A restore therefore
// has to come first, or a failed one would no longer be offered.
void settleInterrupted(const QString &dataDir, const Snapshot &s, bool restored)
{
    JobLog(dataDir).append(
        {s.time, QDateTime::currentDateTime(), s.job, s.tableNames(),
         restored ? u"沒有完成，已還原到之前的資料"_s : u"沒有完成，保留目前的資料"_s, s.name});
}

QString beforeRestoreJob()
{
    return u"還原前"_s;
}

Snapshot restoreSnapshot(Database &db, const Snapshot &snapshot)
{
    // All contents are in memory before anything is replaced. This must precede begin below, whose
    // take prunes old snapshots and may delete the very one being restored.
    const QList<QByteArray> contents = Snapshots(db.dataDir()).readVerified(snapshot);
    const QString target = snapshot.folder.isEmpty() ? db.dataDir() : snapshot.folder;
    const bool inDatabase = QDir::cleanPath(target) == QDir::cleanPath(db.dataDir());
    if (!QFileInfo(target).isDir())
        throw Error(Error::Missing,
                    u"找不到資料夾 "_s + native(target) + u"，無法還原；目前的資料沒有變更。"_s);
    if (inDatabase) {
        // All tables are checked before the first is closed, so a refusal leaves them all open.
        for (const SnapshotTable &t : snapshot.tables) {
            if (db.isInUse(t.name))
                throw Error(Error::InUse, u"資料表 "_s + t.name +
                                              u" 仍在使用中，無法還原；請先關閉使用它的畫面。"_s);
        }
        // The database reads each table afresh once it is back.
        for (const SnapshotTable &t : snapshot.tables)
            db.close(t.name);
    }

    BulkStep step(db);
    // From here on an exception leaves the step unfinished and its destructor logs it as failed.
    // Files already replaced stay replaced; the copy just taken is the way back.
    step.begin(beforeRestoreJob(), snapshot.tableNames(), snapshot.folder);
    qsizetype at = 0;
    qint64 rows = 0;
    for (const SnapshotTable &t : snapshot.tables) {
        const QString current = findFile(target, t.name + u".dbf"_s);
        // Noted before the files are written, so that it names the sidecar of the present table
        // and not a restored one.
        const QString currentCpg = current.isEmpty() ? QString() : findCpg(current);
        if (t.absent) {
            for (const QString &path : {current, currentCpg}) {
                if (!path.isEmpty() && !QFile::remove(path))
                    throw Error(Error::WriteFailed, u"無法刪除 "_s + native(path));
            }
            // An absent table has no files in the snapshot, so at does not move.
            continue;
        }
        bool hasCpg = false;
        // i counts within the table, while at runs on through the flat list from readVerified and
        // must advance once for each file.
        for (qsizetype i = 0; i < t.files.size(); ++i, ++at) {
            const QString name = t.files.at(i);
            hasCpg = hasCpg || name.endsWith(u".cpg"_s, Qt::CaseInsensitive);
            QString why;
            if (!writeFile(QDir(target).filePath(name), contents.at(at), &why))
                throw Error(Error::WriteFailed, u"還原沒有完成："_s + why);
        }
        // A sidecar that came later would make the restored text read in another code page.
        if (!hasCpg && !currentCpg.isEmpty() && !QFile::remove(currentCpg))
            throw Error(Error::WriteFailed, u"無法刪除 "_s + native(currentCpg));
        // Adds up the rows in the restored tables as the manifest gives them, not the rows that
        // differ from before.
        rows += t.rows;
    }
    FileWriter::syncFolder(target);
    if (inDatabase) {
        for (const SnapshotTable &t : snapshot.tables) {
            if (!t.absent)
                db.open(t.name);
        }
    }
    step.finish(rows, u"還原 "_s + snapshot.name);
    return step.snapshot();
}

} // namespace dorvane
