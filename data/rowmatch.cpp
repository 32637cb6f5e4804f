/*
 * Tests records against a list of conditions that must all hold, working on the stored bytes
 * instead of on values built for each row. add() checks each field once and keeps its place in the
 * record, so test() needs no lookup. A text that no field could hold sets m_never, which settles
 * the whole match without looking at a record. Table::count() and Table::select() run the test
 * over the table; a single Row, or a RowFilter made from the match, goes through operator().
 */
#include "data/rowmatch.h"

#include "data/tableimpl.h"

using namespace Qt::StringLiterals;

namespace dorvane {

RowMatch::RowMatch(const Table &table) : m_table(&table), m_serial(table.d->serial) {}

RowMatch &RowMatch::add(const FieldRef &field, Test::Kind kind, double value, bool number)
{
    const Table::Impl &d = *m_table->d;
    const int fi = d.fieldOf(field);
    const char type = d.field(fi).type;
    if (number && type != 'N' && type != 'F')
        throw Error(Error::BadValue, u"欄位 %1 不是數值欄位"_s.arg(field.m_name));
    if (!number && type != 'C')
        throw Error(Error::BadValue, u"欄位 %1 不是文字欄位"_s.arg(field.m_name));
    // Offset and width are copied from the handle; the text members stay empty until equals()
    // fills them in.
    m_tests.push_back({kind, fi, field.m_offset, field.m_width, value, {}, {}, {}});
    return *this;
}

RowMatch &RowMatch::equals(const FieldRef &field, double value)
{
    return add(field, Test::Equal, value, true);
}

RowMatch &RowMatch::atLeast(const FieldRef &field, double value)
{
    return add(field, Test::AtLeast, value, true);
}

RowMatch &RowMatch::below(const FieldRef &field, double value)
{
    return add(field, Test::Below, value, true);
}

RowMatch &RowMatch::equals(const FieldRef &field, QStringView text)
{
    // Added first, so that a wrong field or type throws before the text is encoded; the lines
    // below complete this last test.
    add(field, Test::Text, 0, false);
    QByteArray bytes;
    // str() gives no text with blanks at its end.
    bool possible = text.isEmpty() || (text.back() != u' ' && text.back() != QChar(u'\0'));
    if (possible) {
        try {
            bytes = m_table->d->text.encodeText(text.toString());
        } catch (const Error &) {
            possible = false; // no field holds a character its code page lacks
        }
    }
    // One impossible condition is enough, since all must hold; tests added later cannot undo it.
    if (!possible || bytes.size() > field.m_width)
        m_never = true;
    m_tests.back().text = bytes;
    m_tests.back().want = text.toString();
    // Exactly the field's width in every case, which lets test() compare byte by byte without a
    // length check. Where the text had to be cut, m_never is already set.
    m_tests.back().padded = bytes.leftJustified(field.m_width, ' ', true);
    return *this;
}

inline bool RowMatch::test(const char *record) const
{
    for (const Test &t : m_tests) {
        const char *p = record + t.offset;
        switch (t.kind) {
        case Test::Text: {
            // Fields are short: a loop beats a library call. The usual padding is blanks.
            const char *want = t.padded.constData();
            int i = 0;
            while (i < t.width && p[i] == want[i])
                ++i;
            // This break leaves the switch, not the loop over the tests: the text matched and the
            // next condition follows.
            if (i == t.width)
                break;
            // Padded with NULs by another writer, perhaps, or ending in half a character that
            // str() leaves out.
            const qsizetype n = t.text.size();
            // The difference lies within the text itself: for "AB" a record with "AX" stops at i =
            // 1, below n = 2.
            if (i < n)
                return false;
            for (; i < t.width; ++i) {
                if (!isBlankByte(p[i]))
                    break;
            }
            // Something other than padding follows the text, so the slower str() decides. "AB  C"
            // against "AB" gets here with i = 4 and fails.
            if (i < t.width && m_table->d->str(record, t.field) != t.want)
                return false;
            break;
        }
        case Test::Equal:
            // Written as a negated comparison, here and below, so that a NaN, which compares false
            // with everything, rejects the record.
            if (!(parseNumber(QByteArrayView(p, t.width)) == t.number))
                return false;
            break;
        case Test::AtLeast:
            if (!(parseNumber(QByteArrayView(p, t.width)) >= t.number))
                return false;
            break;
        case Test::Below:
            if (!(parseNumber(QByteArrayView(p, t.width)) < t.number))
                return false;
            break;
        }
    }
    return true;
}

// Offsets and field indexes mean something only in the table they came from, so the serial noted
// at construction must be that of the table being read.
void RowMatch::checkTable(const Table &table) const
{
    if (table.d->serial != m_serial)
        throw Error(Error::NoSuchField, u"這個條件屬於資料表 %1，不能用在資料表 %2"_s.arg(
                                            m_table->d->tableName(), table.d->tableName()));
}

bool RowMatch::operator()(const Row &row) const
{
    checkTable(row.table());
    const Table::Impl &d = *row.table().d;
    d.checkRecord(row.recno());
    // m_never comes after the checks, so a row of another table throws instead of quietly giving
    // false.
    return !m_never && test(d.rec(row.recno()));
}

RowMatch::operator RowFilter() const
{
    // The filter holds its own copy of the conditions, but that copy still points to the table,
    // which must outlive it.
    return [match = *this](const Row &row) { return match(row); };
}

int Table::count(const RowMatch &condition) const
{
    condition.checkTable(*this);
    d->attach();
    if (condition.m_never)
        return 0;
    int n = 0;
    // Without a filter or an active unique tag, the scan can go by the deletion flag alone.
    // Otherwise live records may be hidden, and only forEachVisible() knows which.
    if (!d->filter && (d->active < 0 || !d->tags[size_t(d->active)].def.unique)) {
        // The order does not change a count: the records as they lie.
        for (int r = 1; r <= d->store.count; ++r) {
            const char *rec = d->rec(r);
            if (rec[0] != Dbf::Deleted && condition.test(rec))
                ++n;
        }
        return n;
    }
    d->forEachVisible([&](int r) {
        if (condition.test(d->rec(r)))
            ++n;
    });
    return n;
}

QList<int> Table::select(const RowMatch &condition) const
{
    condition.checkTable(*this);
    d->attach();
    QList<int> rows;
    if (condition.m_never)
        return rows;
    // Record numbers are collected in the order the table shows its rows, so the plain scan of
    // count() would not do here.
    d->forEachVisible([&](int r) {
        if (condition.test(d->rec(r)))
            rows.append(r);
    });
    return rows;
}

} // namespace dorvane
