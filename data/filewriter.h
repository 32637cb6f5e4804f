#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <memory>

namespace dorvane {

// A file written whole: its bytes go to a temporary file beside the target (in the same folder,
// so the last step is one rename on one file system), which is flushed to disk and then takes
// the target's place. The target's name never stands for half a file, and a write that fails
// leaves the file that was there as it was. Messages name the file the user gave:
// "無法寫入設定檔 <path>：磁碟已滿".
//
//     FileWriter out(path, u"設定檔"_s);
//     out.write(text.toUtf8());
//     out.commit();                       // throws Error(WriteFailed); the old file stays
//
// A library that writes the file itself (a workbook, a PDF, an archiver) is given
// temporaryPath() to write into, and commit() puts the result in place. A writer gone without
// commit() removes its temporary.
class FileWriter
{
public:
    // noun: how messages call the file ("檔案", "試算表", "PDF 檔"). temporary: the name to write
    // under instead of Files::temporaryFor(target) (it must be in the target's folder). Throws
    // Error(WriteFailed) "…：資料夾不存在" when the target's folder is missing.
    explicit FileWriter(const QString &target, const QString &noun = {},
                        const QString &temporary = {});
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    const QString &target() const { return m_target; }
    const QString &temporaryPath() const { return m_temporary; }

    // Appends to the temporary file, which the first write creates. Throws Error(WriteFailed).
    void write(QByteArrayView bytes);
    // Writes over bytes written before, from offset on (a header whose counts are known only at
    // the end); the next write() appends again. Throws Error(WriteFailed).
    void writeAt(qint64 offset, QByteArrayView bytes);
    // Flushes the temporary to disk and renames it over the target. Throws Error(WriteFailed).
    void commit();
    // The same two, false and the reason alone ("磁碟已滿") instead of a throw.
    bool write(QByteArrayView bytes, QString *reason);
    bool commit(QString *reason);
    // The same, but puts the file at `name` (in the target's folder) only where no file has
    // that name: false, and the temporary kept, when one has. A workbook saved under a time
    // stamp takes the next free "-2", "-3" so.
    bool commitIfFree(const QString &name);

    // "無法寫入<noun> <target>：<reason>"
    QString failure(const QString &reason) const;
    [[noreturn]] void fail(const QString &reason) const;

    // The whole of bytes into path through a writer: false and the reason alone ("磁碟已滿")
    // when it failed, the file at path as it was.
    static bool writeWhole(const QString &path, QByteArrayView bytes, QString *reason);

    // What the system holds of an open file, onto the disk; false (errno set) when it fails.
    static bool syncFile(QFile &file);
    // The names in a folder (a rename, a new file) reach the disk only with the folder itself.
    static void syncFolder(const QString &folder);

private:
    // Each returns the reason of a failure, or an empty text.
    QString tryOpen();
    QString tryWrite(QByteArrayView bytes);
    QString finishWriting(); // flushed to disk and closed
    QString tryCommit();

    QString m_target;
    QString m_noun;
    QString m_temporary;
    std::unique_ptr<QFile> m_file;
    bool m_finished = false; // flushed and closed, waiting for its name
    bool m_committed = false;
};

} // namespace dorvane
