#pragma once

#include "data/error.h"
#include "data/fieldref.h"
#include "data/recordbytes.h"
#include "data/schema.h"

#include <QDate>
#include <QFile>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace dorvane {

class Table;
class RowMatch;

// A read-only view of one record, handed to filters and scans.
class Row
{
public:
    Row(const Table *table, int recno) : m_table(table), m_recno(recno) {}
    int recno() const { return m_recno; }
    const Table &table() const { return *m_table; }

    QString str(QStringView field) const;    // text without the padding blanks on the right
    QString padded(QStringView field) const; // text at its full width as stored
    double num(QStringView field) const;     // 0 for a blank number
    int integer(QStringView field) const;    // num rounded
    QDate date(QStringView field) const;     // null for a blank date
    bool logical(QStringView field) const;
    bool isBlank(QStringView field) const;   // all blanks in the record
    QVariant value(QStringView field) const; // QString, double, QDate or bool (see Table)

    // The same by handle (see FieldRef); a number is read where it lies in the record.
    QString str(const FieldRef &field) const;
    QString padded(const FieldRef &field) const;
    double num(const FieldRef &field) const;
    int integer(const FieldRef &field) const;
    QDate date(const FieldRef &field) const;
    bool logical(const FieldRef &field) const;
    bool isBlank(const FieldRef &field) const;
    QVariant value(const FieldRef &field) const;
    // The field's bytes as stored, for comparisons that need no text; valid until the table
    // changes.
    QByteArrayView bytes(const FieldRef &field) const;

private:
    const Table *m_table;
    int m_recno;
};

using RowFilter = std::function<bool(const Row &)>;

// How an open table's file is changed in place: positioned writes, nothing else. The disk's own
// writer is the default; a test hands a table one that stops part-way, as a full disk does.
class DiskWriter
{
public:
    virtual ~DiskWriter() = default;
    // Writes the bytes at the offset. Returns an empty text, or why not in Chinese ("磁碟已滿")
    // after writing as much as the disk took.
    virtual QString write(QFile &file, qint64 offset, QByteArrayView bytes);
};

// One DBF table held whole in memory. Every change is written through to the file at once,
// unless a WriteBatch is active, which writes each changed record when the row pointer leaves
// it and when the batch ends. Rows marked deleted are invisible to every count, scan, seek,
// navigation and copy until the table is packed.
class Table : public QObject
{
    Q_OBJECT
public:
    // Opens an existing DBF. With a definition, its tags are built and its fields must be
    // present (extra fields in the file are kept); without one, the file's own fields are used.
    // Throws Error for a file that is missing, unreadable or malformed. A file shorter than its
    // record count is read up to its last complete record; truncationNote() then says so.
    static std::unique_ptr<Table> open(const QString &path, const TableDef *def = nullptr);
    // Creates an empty table file (replacing any file at the path) and opens it.
    static std::unique_ptr<Table> create(const QString &path, const TableDef &def);
    ~Table() override;

    QString name() const; // file name without extension, lower case
    QString path() const;
    QString truncationNote() const; // empty unless the file was cut short

    // Structure
    const QList<FieldDef> &fields() const;
    int fieldIndex(QStringView name) const; // case-insensitive, -1 when absent
    bool hasField(QStringView name) const { return fieldIndex(name) >= 0; }
    const FieldDef &field(QStringView name) const; // throws Error(NoSuchField)
    // A handle on the field for reads and writes without a lookup (bulk work resolves its
    // fields once); throws Error(NoSuchField).
    FieldRef ref(QStringView name) const;
    FieldRef ref(int fieldIndex) const; // the field at the index in fields()
    QByteArray codePage() const; // the codec the file's text is read with, e.g. "windows-950"

    // Orders: named tags; an empty name is record-number order.
    QStringList tags() const;
    void addTag(const TagDef &tag);    // a tag built in memory for this table
    void setOrder(const QString &tag); // throws Error(NoSuchField) for an unknown tag
    QString order() const;

    // Filter: one per table; rows it refuses are invisible as deleted ones are.
    void setFilter(RowFilter filter, QString description = {});
    void clearFilter();
    bool hasFilter() const;
    QString filterDescription() const;
    RowFilter filter() const; // empty when there is none (to put it back after work on all rows)

    // The current row: a record number, or 0 when the pointer is past either end or the
    // table shows no rows. Moves report whether they landed on a row.
    int recno() const;
    bool eof() const; // past the last row (also after a failed seek or next on the last row)
    bool bof() const; // before the first row (after previous on the first row)
    bool top();
    bool bottom();
    bool next();
    bool previous();
    bool go(int recno); // false (and no move) when the row is deleted, hidden or out of range
    // Seeks in the active order: the first visible row whose key begins with the value's
    // Big5 bytes. Not found: false and eof().
    bool seek(const QString &key);
    // The records whose key in the named tag lies from `from` to `to`, in the tag's order.
    // Bounds are key bytes compared as seek() compares them (a key that begins with the bound
    // equals it); an empty bound is open. Rows a filter hides are included and a unique tag
    // gives every row of a key; the current row, order and filter stay as they are. Throws
    // Error(NoSuchField) for a tag the table lacks.
    QList<int> keyRange(const QString &tag, const QByteArray &from, const QByteArray &to) const;

    // Counting and scanning under the filter, in the active order.
    int count() const;
    int count(const RowFilter &condition) const;
    QList<int> select(const RowFilter &condition = {}) const; // a snapshot of record numbers
    // The same under a condition over field handles, reading only the bytes it tests.
    int count(const RowMatch &condition) const;
    QList<int> select(const RowMatch &condition) const;
    int recordCount() const; // physical rows including deleted ones

    // The current row's fields (throws Error(BadValue) when there is no current row).
    QString str(QStringView field) const;
    QString padded(QStringView field) const;
    double num(QStringView field) const;
    int integer(QStringView field) const;
    QDate date(QStringView field) const;
    bool logical(QStringView field) const;
    bool isBlank(QStringView field) const;
    // QString, double, QDate or bool by the field's type; a blank number gives an invalid
    // QVariant and a blank date a null QDate, so setValue() of what value() gave is exact.
    QVariant value(QStringView field) const;
    Row row() const { return Row(this, recno()); }
    // The same by handle.
    QString str(const FieldRef &field) const;
    QString padded(const FieldRef &field) const;
    double num(const FieldRef &field) const;
    int integer(const FieldRef &field) const;
    QDate date(const FieldRef &field) const;
    bool logical(const FieldRef &field) const;
    bool isBlank(const FieldRef &field) const;
    QVariant value(const FieldRef &field) const;

    // Writing the current row. Text is cut to the field's width at a character boundary; a
    // character code page 950 cannot hold throws Error(Encoding) and changes nothing; a number
    // too wide for its field throws Error(BadValue).
    void setStr(QStringView field, const QString &value);
    void setNum(QStringView field, double value);
    void setDate(QStringView field, const QDate &value);
    void setLogical(QStringView field, bool value);
    void setBlank(QStringView field);
    void setValue(QStringView field, const QVariant &value); // by the field's type
    // The same by handle.
    void setStr(const FieldRef &field, const QString &value);
    void setNum(const FieldRef &field, double value);
    void setDate(const FieldRef &field, const QDate &value);
    void setLogical(const FieldRef &field, bool value);
    void setBlank(const FieldRef &field);
    void setValue(const FieldRef &field, const QVariant &value);

    // A blank record of this table's layout, apart from the table, filled through this table's
    // handles; setFrom() then puts its fields into the current row. Bulk work converts a row of
    // another table into one, and writes nothing until the whole source has been converted.
    RecordBytes newRecord() const;
    // The current row's field set to the record's bytes of that field (a record of this table,
    // see newRecord), as a setter of its value would set it.
    void setFrom(const FieldRef &field, const RecordBytes &record);

    // Any record by number (deleted ones included: callers have a record number only of a
    // visible row).
    Row rowAt(int recno) const { return Row(this, recno); }
    QVariant valueAt(int recno, int fieldIndex) const;
    void setValueAt(int recno, int fieldIndex, const QVariant &value);
    void setValueAt(int recno, const FieldRef &field, const QVariant &value);
    bool isDeleted(int recno) const;

    // Rows
    void appendBlank(); // a blank row at the end that becomes current
    // Room for so many rows more, so that appending them never moves the rows held (a move
    // holds them twice for a moment): bulk work that may append many says so first.
    void reserve(int moreRows);
    void deleteRow(); // marks the current row; the pointer stays on it until moved
    int deleteWhere(const RowFilter &condition); // visible rows meeting it; returns the count
    // Marks records by number, rows a filter hides included, without moving the current row;
    // records already marked are passed over. Returns how many were marked.
    int deleteRecords(const QList<int> &recnos);
    void zap();  // empty (new file renamed into place)
    void pack(); // drop deleted rows, renumber, rebuild tags (new file renamed into place)

    // Copies of the visible rows in the active order. A new file is written beside the target
    // and renamed into place.
    void copyToDbf(const QString &path, const QStringList &fields = {}) const;
    // With a new definition: for each visible row fill sets a blank record of the new file from
    // the source row, straight in the file's buffer (as a DbfWriter writes it); handles from
    // the record (RecordBytes::ref) are good for every record of the copy.
    void copyToDbf(const QString &path, const TableDef &def,
                   const std::function<void(const Row &, RecordBytes &)> &fill) const;
    // Each row one line (CRLF), every field at its full width, no separators; numbers
    // right-aligned, dates as stored (YYYYMMDD or blanks), logicals T/F. Text in code page 950.
    void copyToText(const QString &path) const;

    // Raw record bytes of any record (for the engine's own tools and the workbook writer).
    QByteArray rawField(int recno, int fieldIndex) const;

    // A write the disk refused leaves its record changed in memory and waiting: the next change
    // of the table (setting the same value again is enough), the end of a batch or save() tries
    // it again, and the file never counts a row it does not hold.
    bool hasUnsavedRows() const;
    void save(); // writes the waiting records; throws Error(WriteFailed)
    void setDiskWriter(std::shared_ptr<DiskWriter> writer); // nullptr: the disk itself

Q_SIGNALS:
    void rowsChanged();         // rows appeared or vanished, order or filter changed
    void rowChanged(int recno); // a field of one row was written

private:
    friend class WriteBatch;
    friend class TagsDeferred;
    friend class Row;
    friend class RowMatch;
    friend class DbfWriter;
    struct Impl;
    explicit Table(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// Leaves a table's orders alone while bulk work appends and changes many rows, and builds them
// afresh once when it ends; anything that reads an order in between (a seek, a walk, a select)
// builds them first. For work on so many rows that one sort costs less than keeping every
// order up to date row by row.
class TagsDeferred
{
public:
    explicit TagsDeferred(Table &table);
    ~TagsDeferred();
    TagsDeferred(const TagsDeferred &) = delete;
    TagsDeferred &operator=(const TagsDeferred &) = delete;

private:
    Table &m_table;
};

// Defers write-through of one table while bulk work runs: each changed record is written when
// the row pointer leaves it and when the batch ends, so a crash still loses at most one record.
class WriteBatch
{
public:
    explicit WriteBatch(Table &table);
    ~WriteBatch() noexcept(false); // writes the pending record; throws Error(WriteFailed)
    WriteBatch(const WriteBatch &) = delete;
    WriteBatch &operator=(const WriteBatch &) = delete;

private:
    Table &m_table;
};

// A new DBF written row by row and never held whole: a file made from a large spreadsheet, a
// table written afresh. The rows go into a temporary file beside the target
// (Files::temporaryFor), which commit() renames into place; a writer gone before that leaves
// nothing behind, and a temporary of the same target that a killed process left is removed.
class DbfWriter
{
public:
    // Throws Error(BadValue) for fields a file cannot hold, Error(WriteFailed) when the file
    // cannot be made. The definition's tags are not kept: they are built when the file is
    // opened.
    DbfWriter(const QString &path, const TableDef &def);
    ~DbfWriter();
    DbfWriter(const DbfWriter &) = delete;
    DbfWriter &operator=(const DbfWriter &) = delete;

    // A blank row, current in the table returned, whose fields are set as in any table (setStr,
    // setNum, ...); the row before it is written out.
    Table &appendBlank();
    // A blank row as bytes in the file's buffer, set through handles (ref) with no table in
    // between; good until the next row is appended. The fastest way to write many rows.
    RecordBytes &appendRecord();
    // A handle on a field of the rows appended, good for every row of this writer (both ways).
    FieldRef ref(QStringView name) const;
    int count() const; // rows appended
    void commit();     // throws Error(WriteFailed); the target is left as it was then

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dorvane
