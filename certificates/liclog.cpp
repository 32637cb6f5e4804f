/*
 * Appends one tab-separated line to lic.log in the data folder: the fields are joined into a
 * single byte string, written in one call and synced, and a failure at any of these steps is
 * returned as text instead of being thrown.
 */
#include "certificates/liclog.h"

#include "data/fileerrors.h"
#include "data/filewriter.h"
#include "data/rocdate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace dorvane::certificates {

QString appendLicLog(const QString &dataDir, const LicLogLine &l)
{
    // Read once, so that the date and the time belong to the same moment even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList fields = {
        RocDate::format(now.date()) + u' ' + now.time().toString(u"HH:mm:ss"_s),
        l.action,
        l.trade.isEmpty() ? u"全部"_s : l.trade,
        QString::number(l.count),
        l.firstNational,
        l.lastNational,
        l.firstArea,
        l.lastArea,
    };
    const QByteArray bytes = (fields.join(u'\t') + u'\n').toUtf8();
    const QString path = QDir(dataDir).filePath(u"lic.log"_s);
    QFile f(path);
    // One unbuffered write in append mode: a line is never split, and what is there stays.
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    // The ok chain skips the later steps after a failure; a write that took fewer bytes counts as
    // one.
    ok = ok && f.write(bytes) == bytes.size();
    ok = ok && FileWriter::syncFile(f);
    if (ok)
        return {};
    return u"無法寫入證號紀錄 "_s + QDir::toNativeSeparators(path) + u"（"_s +
           FileErrors::writeReason(f.error(), path) + u"）"_s;
}

} // namespace dorvane::certificates
