/*
 * Names the temporary file written beside a target and clears away those left by ended processes.
 * The process id in the name links the two: it is written by one function and read back by the
 * other.
 */
#include "data/files.h"

#include "data/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace dorvane::Files {

QString temporaryFor(const QString &target)
{
    const QFileInfo info(target);
    return info.absolutePath() + u"/."_s + info.fileName() + u'.' +
           QString::number(Platform::processId()) + u".tmp"_s;
}

void removeStaleTemporaries(const QString &target)
{
    const QFileInfo info(target);
    const QString prefix = u'.' + info.fileName() + u'.';
    const QDir dir(info.absolutePath());
    const QStringList names =
        dir.entryList({prefix + u"*.tmp"_s}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // The name filter ignores case on some systems; the table's own name must match.
        if (!name.startsWith(prefix))
            continue;
        bool ok = false;
        // For target "a.dbf", ".a.dbf.4711.tmp" gives 4711. For target "a" the same name leaves
        // "dbf.4711", no number, so another target's temporary is kept.
        const qint64 pid = QStringView(name).mid(prefix.size()).chopped(4).toLongLong(&ok);
        if (!ok || pid == Platform::processId() || Platform::processAlive(pid))
            continue;
        QFile::remove(dir.filePath(name));
    }
}

void setUsualPermissions(const QString &path)
{
    Platform::setUsualPermissions(path);
}

} // namespace dorvane::Files
