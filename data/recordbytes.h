#pragma once

#include "data/fieldcodec.h"
#include "data/fieldref.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariant>

namespace dorvane {

class RecordLayout;

// One record's bytes in the layout of a table or of a file being written, set field by field
// through handles of that table or writer (a handle of another layout is refused as a table
// refuses it). Bulk work builds records so: a DbfWriter's next row straight in the file's
// buffer, or a row converted from another table before any of it goes into the table
// (Table::newRecord, Table::setFrom). Values are written as a table writes them: text cut at a
// character boundary and padded with blanks, numbers right-aligned, dates as YYYYMMDD; a
// character the code page lacks throws Error(Encoding) and a number too wide Error(BadValue),
// and the field is left as it was.
class RecordBytes
{
public:
    RecordBytes() = default;
    RecordBytes(const RecordBytes &other);
    RecordBytes &operator=(const RecordBytes &other);
    RecordBytes(RecordBytes &&) = default;
    RecordBytes &operator=(RecordBytes &&) = default;

    // A handle on a field of this layout (one lookup by name); good for every record of it.
    FieldRef ref(QStringView name) const;

    // The field's bytes as stored, exactly its width.
    QByteArrayView bytes(const FieldRef &field) const;
    bool isBlank(const FieldRef &field) const; // blanks only (and '*' in a number)
    QString str(const FieldRef &field) const;  // as Row::str reads it

    void setStr(const FieldRef &field, const QString &value);
    // Text already in code page 950 (the bytes of another table's field, or of a text encoded
    // once for many rows): cut at a character boundary and padded. Only for text fields.
    void setBig5(const FieldRef &field, QByteArrayView bytes);
    void setNum(const FieldRef &field, double value);
    void setDate(const FieldRef &field, const QDate &value);
    void setLogical(const FieldRef &field, bool value);
    void setBlank(const FieldRef &field);
    void setValue(const FieldRef &field, const QVariant &value); // by the field's type
    // The field's bytes as bytes() gave them for a record of the same layout (kept apart and
    // brought back): exactly the field's width, else Error(BadValue) and nothing changes.
    void setBytes(const FieldRef &field, QByteArrayView bytes);

    // The same by name, one lookup each (for a few fields; bulk work resolves handles once).
    void setStr(QStringView field, const QString &value) { setStr(ref(field), value); }
    void setNum(QStringView field, double value) { setNum(ref(field), value); }
    void setDate(QStringView field, const QDate &value) { setDate(ref(field), value); }
    void setLogical(QStringView field, bool value) { setLogical(ref(field), value); }
    void setBlank(QStringView field) { setBlank(ref(field)); }
    void setValue(QStringView field, const QVariant &value) { setValue(ref(field), value); }

    // Every field blank again (the deletion flag live).
    void clear();

private:
    friend class Table;
    friend class DbfWriter;
    // A record of the layout, its bytes at data (the writer's buffer) or its own when data is
    // null.
    RecordBytes(const RecordLayout *layout, quint64 serial, const QString &table,
                const FieldCodec &codec, char *data = nullptr);

    char *at(const FieldRef &field) const; // checks the handle
    void put(const FieldRef &field, QByteArrayView value) const;

    const RecordLayout *m_layout = nullptr;
    quint64 m_serial = 0;
    QString m_table;
    FieldCodec m_codec;
    QByteArray m_own;
    char *m_data = nullptr;
    int m_length = 0;
};

} // namespace dorvane
