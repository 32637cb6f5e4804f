/*
 * Collects a file's bytes in a temporary, forces them to disk and renames the result to its final
 * name. The temporary is opened by the first write, or in finishWriting() when a library wrote it
 * or nothing was written. The try functions return a reason, empty on success, and the public
 * calls either throw it or hand it back. The destructor deletes the temporary unless a commit has
 * succeeded.
 */
#include "data/filewriter.h"

#include "data/error.h"
#include "data/fileerrors.h"
#include "data/files.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

FileWriter::FileWriter(const QString &target, const QString &noun, const QString &temporary)
    : m_target(target), m_noun(noun.isEmpty() ? u"檔案"_s : noun),
      m_temporary(temporary.isEmpty() ? Files::temporaryFor(target) : temporary)
{
    // Nowhere to put it: said before anything is written, in the words of every other write.
    if (!QFileInfo(target).absoluteDir().exists())
        fail(u"資料夾不存在"_s);
    // Done at the start of each writer, so leftovers of a killed process go at the next write of
    // the same target.
    Files::removeStaleTemporaries(target);
}

FileWriter::~FileWriter()
{
    // Closed first because Windows does not delete an open file.
    if (m_file)
        m_file->close();
    if (!m_committed)
        QFile::remove(m_temporary);
}

QString FileWriter::failure(const QString &reason) const
{
    // A space between the Chinese words and a Latin one ("無法寫入 PDF 檔").
    const bool latin = !m_noun.isEmpty() && m_noun.at(0).unicode() < 0x80;
    return u"無法寫入"_s + (latin ? u" "_s : QString()) + m_noun + u' ' +
           QDir::toNativeSeparators(m_target) + u"："_s + reason;
}

void FileWriter::fail(const QString &reason) const
{
    throw Error(Error::WriteFailed, failure(reason));
}

QString FileWriter::tryOpen()
{
    m_file = std::make_unique<QFile>(m_temporary);
    if (m_file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const QString why = FileErrors::writeReason(m_file->error(), m_temporary);
    // With the pointer cleared, a later call tries to open again instead of using a file that is
    // not open.
    m_file.reset();
    return why;
}

QString FileWriter::tryWrite(QByteArrayView bytes)
{
    if (!m_file) {
        if (const QString why = tryOpen(); !why.isEmpty())
            return why;
    }
    // A short count is a failure too. Bytes may still sit in Qt's buffer after this, so some
    // errors show only at the flush in finishWriting().
    if (m_file->write(bytes.data(), bytes.size()) != bytes.size())
        return FileErrors::writeReason(m_file->error(), m_temporary);
    return {};
}

QString FileWriter::finishWriting()
{
    if (!m_file) {
        // Written by a library, which closed it: opened again to reach the disk. Nothing
        // written at all makes an empty file.
        if (!QFileInfo::exists(m_temporary)) {
            if (const QString why = tryOpen(); !why.isEmpty())
                return why;
        } else {
            m_file = std::make_unique<QFile>(m_temporary);
            // WriteOnly alone would make Qt truncate the file and lose what the library wrote.
            if (!m_file->open(QIODevice::ReadWrite)) {
                const QString why = FileErrors::writeReason(m_file->error(), m_temporary);
                m_file.reset();
                return why;
            }
        }
    }
    QString why;
    // The order matters: flush() hands Qt's buffer to the system, and only what the system holds
    // can then be synced to the disk.
    if (!m_file->flush())
        why = FileErrors::writeReason(m_file->error(), m_temporary);
    else if (!syncFile(*m_file))
        why = FileErrors::systemReason(errno);
    // The reason is taken before closing, which could change errno, and the file is closed before
    // the rename, which Windows may refuse for an open one.
    m_file->close();
    m_file.reset();
    if (why.isEmpty())
        Files::setUsualPermissions(m_temporary);
    return why;
}

QString FileWriter::tryCommit()
{
    if (const QString why = finishWriting(); !why.isEmpty())
        return why;
    std::error_code ec;
    // Unlike QFile::rename, this replaces a target that exists.
    std::filesystem::rename(fsPath(m_temporary), fsPath(m_target), ec);
    if (ec)
        return FileErrors::systemReason(ec.value());
    // From here the temporary's name is gone and the new file stands. A failed folder sync is not
    // reported.
    m_committed = true;
    syncFolder(QFileInfo(m_target).absolutePath());
    return {};
}

void FileWriter::write(QByteArrayView bytes)
{
    if (const QString why = tryWrite(bytes); !why.isEmpty())
        fail(why);
}

void FileWriter::writeAt(qint64 offset, QByteArrayView bytes)
{
    if (!m_file) {
        if (const QString why = tryOpen(); !why.isEmpty())
            fail(why);
    }
    // After 1000 bytes, rewriting 32 at offset 0 gives max(1000, 32) = 1000, so the next write()
    // appends there and not at 32.
    const qint64 end = std::max(m_file->pos(), offset + bytes.size());
    if (!m_file->seek(offset) || m_file->write(bytes.data(), bytes.size()) != bytes.size() ||
        !m_file->seek(end))
        fail(FileErrors::writeReason(m_file->error(), m_temporary));
}

void FileWriter::commit()
{
    if (const QString why = tryCommit(); !why.isEmpty())
        fail(why);
}

bool FileWriter::write(QByteArrayView bytes, QString *reason)
{
    const QString why = tryWrite(bytes);
    if (reason)
        *reason = why;
    return why.isEmpty();
}

bool FileWriter::commit(QString *reason)
{
    const QString why = tryCommit();
    if (reason)
        *reason = why;
    return why.isEmpty();
}

bool FileWriter::commitIfFree(const QString &name)
{
    // A caller may try several names in turn; the flush and sync are done once, and later calls go
    // straight to the rename.
    if (!m_finished) {
        if (const QString why = finishWriting(); !why.isEmpty())
            fail(why);
        m_finished = true;
    }
    // QFile::rename never replaces a file that is there.
    if (QFileInfo::exists(name) || !QFile::rename(m_temporary, name))
        return false;
    m_committed = true;
    syncFolder(QFileInfo(name).absolutePath());
    return true;
}

// The renames inside a folder reach the disk only with the folder itself.
void FileWriter::syncFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened is passed over, since the rename itself has already been
    // done.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// Flushes what the system holds of an open file to the disk; errno set when it fails.
bool FileWriter::syncFile(QFile &file)
{
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#elif defined(Q_OS_WIN)
    return ::_commit(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

bool FileWriter::writeWhole(const QString &path, QByteArrayView bytes, QString *reason)
{
    QString why;
    // Checked here because the constructor would throw for a missing folder, while this function
    // reports by return value.
    if (!QFileInfo(path).absoluteDir().exists()) {
        why = u"資料夾不存在"_s;
    } else {
        // The writer lives only in this block, so after a failure its destructor has removed the
        // temporary before the caller hears of it.
        FileWriter out(path);
        why = out.tryWrite(bytes);
        if (why.isEmpty())
            why = out.tryCommit();
    }
    if (reason)
        *reason = why;
    return why.isEmpty();
}

} // namespace dorvane
