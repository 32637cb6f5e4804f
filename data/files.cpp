#include "data/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace dorvane::Files {

namespace {

qint64 processId()
{
    return QCoreApplication::applicationPid();
}

// False only when the process is surely gone: a process of another user, or one that took over
// the id, keeps its file.
bool processAlive(qint64 pid)
{
#ifdef Q_OS_UNIX
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
#else
    Q_UNUSED(pid);
    return true;
#endif
}

} // namespace

QString temporaryFor(const QString &target)
{
    const QFileInfo info(target);
    return info.absolutePath() + u"/."_s + info.fileName() + u'.' + QString::number(processId()) +
           u".tmp"_s;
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
        const qint64 pid = QStringView(name).mid(prefix.size()).chopped(4).toLongLong(&ok);
        if (!ok || pid == processId() || processAlive(pid))
            continue;
        QFile::remove(dir.filePath(name));
    }
}

void setUsualPermissions(const QString &path)
{
#ifdef Q_OS_UNIX
    // umask() can only be read by setting it; nothing else runs between the two calls.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
#else
    Q_UNUSED(path);
#endif
}

} // namespace dorvane::Files
