#pragma once

#include "data/schema.h"

#include <QList>
#include <QStringView>

#include <vector>

namespace dorvane {

// Where each field of a table sits in its records, and a field found by its name. Names are
// looked up by every screen's field access, so a lookup is one probe of a small hash table
// that ignores case, not a search of the field list.
class RecordLayout
{
public:
    RecordLayout() = default;
    // Offsets run from 1: byte 0 of a record is its deletion flag.
    explicit RecordLayout(QList<FieldDef> fields);

    const QList<FieldDef> &fields() const { return m_fields; }
    const FieldDef &field(int index) const { return m_fields[index]; }
    int size() const { return int(m_fields.size()); }
    int offset(int index) const { return m_offsets[index]; }
    int recordLength() const { return m_recordLength; }
    // Case-insensitive; the first of fields that share a name; -1 when absent.
    int indexOf(QStringView name) const;

private:
    static size_t hashOf(QStringView name);

    QList<FieldDef> m_fields;
    QList<int> m_offsets;
    int m_recordLength = 1;
    std::vector<int> m_slots; // field index + 1 in open addressing; 0 is a free slot
};

} // namespace dorvane
