#pragma once

#include <QByteArrayView>
#include <QString>

class QFile;

// The few things the table layer asks of the operating system that Qt does not offer, one
// implementation for POSIX systems and one for Windows. Nothing else in data/ calls the system.
namespace dorvane::Platform {

qint64 processId();
// False only when the process is surely gone: a process of another user, or one that took over
// the id, counts as alive.
bool processAlive(qint64 pid);

// Writes the bytes at the offset of the open file, all of them or as many as the disk took.
// Returns an empty text, or why not in Chinese ("磁碟已滿").
QString writeAt(QFile &file, qint64 offset, QByteArrayView bytes);
// The permissions a file the user creates gets (read and write for everyone less the umask);
// Windows files inherit their folder's and are left alone.
void setUsualPermissions(const QString &path);

// An exclusive lock on a file (made when missing), held while the object lives. The system
// drops it when the process ends, however it ends, so a program that dies leaves nothing
// locked; a second lock on the same file is refused, also inside one process.
class FileLock
{
public:
    enum Result { Taken, HeldElsewhere, CannotCreate, CannotLock };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // When the file cannot be made or locked, why receives the reason in Chinese
    // ("已有同名的資料夾", "沒有寫入的權限").
    Result lock(const QString &path, QString *why);

private:
    qintptr m_handle = -1;
};

} // namespace dorvane::Platform
