#pragma once

#include "data/dbfformat.h"
#include "data/table.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <set>

namespace dorvane {

// The records of one table in memory, each with its deletion flag first, and their way to the
// table's file: changed records written in place, or the whole file written anew beside it and
// renamed into place. A record whose write the disk refused stays in `unsaved` until a later
// write takes it, and the header never counts a record the file does not hold.
struct RecordStore
{
    QString path;
    QByteArray head; // the file's header as read, kept for rewriting
    int headerLength = 0;
    int recordLength = 0;
    QByteArray records; // all records, each with its deletion flag
    int count = 0;      // records in memory
    int live = 0;       // of them not marked deleted
    int fileCount = 0;  // records the file's header counts
    QFile file;
    bool readOnly = false;
    bool memoryOnly = false; // a table being built for a copy: written out whole at the end
    // Records changed in memory and not on disk yet: the one a batch is filling, and any whose
    // write failed. Every record past fileCount is among them.
    std::set<int> unsaved;
    std::shared_ptr<DiskWriter> writer; // null: the disk itself
    bool staleChecked = false;

    const char *rec(int r) const { return records.constData() + qsizetype(r - 1) * recordLength; }
    char *recData(int r) { return records.data() + qsizetype(r - 1) * recordLength; }
    bool deleted(int r) const { return rec(r)[0] == Dbf::Deleted; }

    // Why a whole-file write failed, naming the table's file.
    QString writeError(const QFileDevice &f) const;
    void checkWritable() const; // throws Error(WriteFailed) for a read-only file
    // Throws Error(WriteFailed) when the disk refuses.
    void writeAt(qint64 offset, const char *data, qint64 length);
    // Writes the records not on disk yet, but not keep (the record a batch is still filling).
    void flushUnsaved(int keep = 0);
    // Replaces the file with these records (only live ones), keeping the header as read apart
    // from the count and the day. Throws Error(WriteFailed) and changes nothing then.
    void rewrite(const QByteArray &newRecords, int newCount);
};

} // namespace dorvane
