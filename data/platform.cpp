/*
 * Wraps the system calls that differ between Windows and Unix: process checks, writes at an
 * offset, file permissions and an exclusive file lock. Each side of the #ifdef defines the same
 * functions, so a change to one usually needs its match in the other. Failures come back as
 * Chinese reasons, empty when a write succeeded. A lock lasts as long as the handle FileLock keeps
 * open, and its destructor releases it.
 */
#include "data/platform.h"

#include "data/fileerrors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace dorvane::Platform {

qint64 processId()
{
    return QCoreApplication::applicationPid();
}

#ifdef Q_OS_WIN

namespace {

const wchar_t *wide(const QString &path)
{
    // The pointer leads into the string's own data, so it holds only while path lives unchanged.
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

// The system's own words are in its language; the user is told in Chinese.
QString reason(DWORD err, const QString &path)
{
    switch (err) {
    case ERROR_ACCESS_DENIED:
        // Windows denies access for a folder of that name as well, so the path is looked at to
        // tell the two apart.
        return QFileInfo(path).isDir() ? u"已有同名的資料夾"_s : u"沒有寫入的權限"_s;
    case ERROR_WRITE_PROTECT:
        return u"磁碟是唯讀的"_s;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return u"磁碟已滿"_s;
    case ERROR_PATH_NOT_FOUND:
        return u"資料夾不存在"_s;
    default:
        return qt_error_string(int(err));
    }
}

} // namespace

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h)
        return ::GetLastError() != ERROR_INVALID_PARAMETER; // no such process
    DWORD code = 0;
    // The process object can outlive the process while someone holds a handle, so opening it
    // proves nothing yet. An exit code that cannot be read counts as alive, which keeps that
    // process's temporaries.
    const bool alive = !::GetExitCodeProcess(h, &code) || code == STILL_ACTIVE;
    ::CloseHandle(h);
    return alive;
}

QString writeAt(QFile &file, qint64 offset, QByteArrayView bytes)
{
    if (!file.seek(offset) || file.write(bytes.data(), bytes.size()) != bytes.size())
        return file.error() == QFileDevice::PermissionsError ? u"沒有寫入的權限"_s
                                                             : u"磁碟已滿或無法寫入"_s;
    return {};
}

// There is no umask to apply on Windows, so the file keeps the permissions it has.
void setUsualPermissions(const QString &) {}

FileLock::~FileLock()
{
    if (m_handle != -1)
        ::CloseHandle(HANDLE(m_handle)); // the lock goes with the handle
}

FileLock::Result FileLock::lock(const QString &path, QString *why)
{
    // Sharing is wide open so that a second process gets past this call and meets the lock below,
    // where it is told HeldElsewhere and not CannotCreate.
    const HANDLE h = ::CreateFileW(wide(path), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *why = reason(::GetLastError(), path);
        return CannotCreate;
    }
    // The zeroed structure stands for offset 0; one byte there is locked on behalf of the whole
    // file.
    OVERLAPPED at{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // Saved before CloseHandle(), which may overwrite it.
        const DWORD err = ::GetLastError();
        ::CloseHandle(h);
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_SHARING_VIOLATION)
            return HeldElsewhere;
        *why = reason(err, path);
        return CannotLock;
    }
    // Keeping the handle open is what holds the lock.
    m_handle = qintptr(h);
    return Taken;
}

#else

namespace {

// The system's own words for these are English; the user is told in Chinese, in the words of
// every other file error.
QString reason(int err)
{
    return FileErrors::systemReason(err);
}

} // namespace

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 only checks the target and sends nothing. An error other than ESRCH, such as EPERM
    // for another user's process, still means that the process exists.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

QString writeAt(QFile &file, qint64 offset, QByteArrayView bytes)
{
    // One system call per write: positioned writes on the open descriptor.
    const int fd = file.handle();
    const char *data = bytes.data();
    qint64 length = bytes.size();
    while (length > 0) {
        // The system may take fewer bytes than asked: if 60 of 100 are written, the next round
        // writes 40 at offset + 60. The descriptor's own position does not move.
        const ssize_t n = ::pwrite(fd, data, size_t(length), off_t(offset));
        // A signal came before anything was written, so the same piece is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return reason(errno);
        data += n;
        length -= n;
        offset += n;
    }
    return {};
}

// With the common umask 022, 0666 & ~022 gives 0644.
void setUsualPermissions(const QString &path)
{
    // umask() can only be read by setting it; nothing else runs between the two calls.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
}

FileLock::~FileLock()
{
    if (m_handle != -1)
        ::close(int(m_handle)); // the lock goes with the descriptor
}

FileLock::Result FileLock::lock(const QString &path, QString *why)
{
    // O_CLOEXEC keeps the descriptor out of programs started from here; one that inherited it
    // would hold the lock after this process closed its own.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = reason(errno);
        return CannotCreate;
    }
    // LOCK_NB returns at once instead of waiting for the holder. The lock belongs to this open of
    // the file, so a second open in the same process is refused as well.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close() may change errno, so the cause is kept first.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return HeldElsewhere;
        *why = reason(err);
        return CannotLock;
    }
    m_handle = fd;
    return Taken;
}

#endif

} // namespace dorvane::Platform
