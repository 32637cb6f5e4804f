/*
 * Lays the fields of a record end to end and builds a hash table that finds them by name. The
 * constructor does all the work; afterwards indexOf() only reads, hashing the name and stepping on
 * from slot to slot until it meets the name or a free slot.
 */
#include "data/recordlayout.h"

#include <QChar>

namespace dorvane {

namespace {

// Hash and comparison must both ignore case: were "Name" and "NAME" hashed apart, the probe could
// start at the wrong slot and miss the field.
char32_t folded(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char32_t(c + 32) : char32_t(c);
    return QChar::toCaseFolded(char32_t(c));
}

bool sameName(QStringView a, QStringView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

RecordLayout::RecordLayout(QList<FieldDef> fields) : m_fields(std::move(fields))
{
    int offset = 1;
    // Widths 8 and 10 give offsets 1 and 9 and a record length of 19.
    for (const FieldDef &f : m_fields) {
        m_offsets.append(offset);
        offset += f.width;
    }
    m_recordLength = offset;

    // A power of two, so that the mask can stand for a remainder, and at least twice the field
    // count, so that a free slot is always there to end a probe. 10 fields get 32 slots.
    size_t slots = 8;
    while (slots < size_t(m_fields.size()) * 2)
        slots *= 2;
    m_slots.assign(slots, 0);
    for (int i = 0; i < m_fields.size(); ++i) {
        size_t s = hashOf(m_fields[i].name) & (slots - 1);
        while (m_slots[s] != 0)
            s = (s + 1) & (slots - 1);
        m_slots[s] = i + 1;
    }
}

size_t RecordLayout::hashOf(QStringView name)
{
    size_t h = 14695981039346656037ull;
    for (QChar c : name) {
        h ^= folded(c.unicode());
        h *= 1099511628211ull;
    }
    return h;
}

int RecordLayout::indexOf(QStringView name) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    // Fields inserted in order: of two with one name, the first sits earlier on the probe path.
    for (size_t s = hashOf(name) & mask; m_slots[s] != 0; s = (s + 1) & mask) {
        const int i = m_slots[s] - 1;
        if (sameName(m_fields[i].name, name))
            return i;
    }
    return -1;
}

} // namespace dorvane
