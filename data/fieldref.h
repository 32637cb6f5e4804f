#pragma once

#include <QString>

namespace dorvane {

class FieldRef;
class RecordLayout;
// The table layer's own: a handle on field fi of a layout for the table object (or writer) of
// the serial, and the refusal of a handle that is not one of a table's.
FieldRef makeFieldRef(const RecordLayout &layout, int fi, quint64 serial, const QString &table);
[[noreturn]] void refuseField(const FieldRef &f, const QString &table);

// A field of one open table, looked up once by name (Table::ref). Reading and writing through
// it skips the lookup, a number is read straight from the record's bytes and a text is decoded
// only when it is asked for. A handle belongs to the table object it came from: used on another
// table, or on the same file opened anew, it is refused with Error(NoSuchField), since another
// table's fields lie elsewhere in the record.
class FieldRef
{
public:
    FieldRef() = default; // no field: every table refuses it

    bool isValid() const { return m_serial != 0; }
    const QString &name() const { return m_name; }
    int index() const { return m_index; } // in the table's fields
    char type() const { return m_type; }
    int width() const { return m_width; }
    int decimals() const { return m_decimals; }
    int offset() const { return m_offset; } // of its bytes in the record, after the deletion flag

private:
    friend class Table;
    friend class Row;
    friend class RowMatch;
    friend class RecordBytes;
    friend FieldRef makeFieldRef(const RecordLayout &, int, quint64, const QString &);
    friend void refuseField(const FieldRef &, const QString &);

    quint64 m_serial = 0; // the table object's
    int m_index = -1;
    int m_offset = 0;
    int m_width = 0;
    int m_decimals = 0;
    char m_type = 0;
    QString m_name;
    QString m_table; // the table's name, for the message that refuses the handle elsewhere
};

} // namespace dorvane
