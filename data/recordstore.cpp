#include "data/recordstore.h"

#include "data/dbfformat.h"
#include "data/error.h"
#include "data/fileerrors.h"
#include "data/files.h"
#include "data/filewriter.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString RecordStore::writeError(const QFileDevice &f) const
{
    return u"無法寫入資料檔 %1：%2"_s.arg(native(path), FileErrors::writeReason(f.error(), path));
}

void RecordStore::checkWritable() const
{
    if (readOnly)
        throw Error(Error::WriteFailed, u"無法寫入資料檔 %1：檔案是唯讀的"_s.arg(native(path)));
}

void RecordStore::writeAt(qint64 offset, const char *data, qint64 length)
{
    if (memoryOnly)
        return;
    if (!staleChecked) {
        // A copy of this table that a killed process was writing beside it.
        staleChecked = true;
        Files::removeStaleTemporaries(path);
    }
    static DiskWriter disk;
    DiskWriter &w = writer ? *writer : disk;
    const QString why = w.write(file, offset, QByteArrayView(data, length));
    if (!why.isEmpty())
        throw Error(Error::WriteFailed,
                    u"無法寫入資料檔 %1：%2，剛才的變更尚未存入檔案"_s.arg(native(path), why));
}

// A record leaves the list only once it is written, so a failed write is tried again by the
// next one. Records past the file's count go in one run from the first of them, followed by the
// end mark, and only then the count: the header never counts a row that is not there.
void RecordStore::flushUnsaved(int keep)
{
    for (auto it = unsaved.begin(); it != unsaved.end() && *it <= fileCount;) {
        const int r = *it;
        if (r == keep) {
            ++it;
            continue;
        }
        writeAt(headerLength + qint64(r - 1) * recordLength, rec(r), recordLength);
        it = unsaved.erase(it);
    }
    if (unsaved.empty() || *unsaved.rbegin() <= fileCount)
        return;
    int last = *unsaved.rbegin();
    if (keep > fileCount && keep <= last)
        last = keep - 1;
    if (last <= fileCount)
        return;
    const int first = fileCount + 1;
    QByteArray tail(rec(first), qsizetype(last - fileCount) * recordLength);
    tail.append(Dbf::EndOfFile);
    writeAt(headerLength + qint64(first - 1) * recordLength, tail.constData(), tail.size());
    char h[7];
    Dbf::putDateAndCount(h, quint32(last));
    writeAt(1, h, 7);
    std::memcpy(head.data() + 1, h, 7);
    fileCount = last;
    unsaved.erase(unsaved.begin(), unsaved.upper_bound(last));
}

void RecordStore::rewrite(const QByteArray &newRecords, int newCount)
{
    QByteArray h = head;
    Dbf::putDateAndCount(h.data() + 1, quint32(newCount));
    if (!memoryOnly) {
        FileWriter out(path, u"資料檔"_s);
        const char eof = Dbf::EndOfFile;
        QString why;
        // An empty part is left out: a view of nothing may have no bytes to point at.
        bool ok = out.write(h, &why);
        ok = ok && (newRecords.isEmpty() || out.write(newRecords, &why));
        ok = ok && out.write(QByteArrayView(&eof, 1), &why);
        if (!ok)
            out.fail(why);
        // Some systems will not rename over a file that is open; the old file stays in place
        // (and open again) when the rename fails.
        file.close();
        const bool committed = out.commit(&why);
        file.setFileName(path);
        const bool reopened = file.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
        if (!committed)
            out.fail(why);
        if (!reopened)
            throw Error(Error::WriteFailed, writeError(file));
    }
    head = h;
    records = newRecords;
    count = newCount;
    live = newCount;
    fileCount = newCount;
    unsaved.clear();
}

} // namespace dorvane
