#include "data/rowmatch.h"

#include "data/tableimpl.h"

#include <cstring>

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
    m_tests.push_back({kind, field.m_offset, field.m_width, value, {}});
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
    if (!possible || bytes.size() > field.m_width)
        m_never = true;
    m_tests.back().text = bytes;
    return *this;
}

bool RowMatch::operator()(const Row &row) const
{
    const Table::Impl &d = *row.table().d;
    if (d.serial != m_serial)
        throw Error(Error::NoSuchField, u"這個條件屬於資料表 %1，不能用在資料表 %2"_s.arg(
                                            m_table->d->tableName(), d.tableName()));
    d.checkRecord(row.recno());
    if (m_never)
        return false;
    const char *rec = d.rec(row.recno());
    for (const Test &t : m_tests) {
        const char *p = rec + t.offset;
        switch (t.kind) {
        case Test::Text: {
            const qsizetype n = t.text.size();
            if (std::memcmp(p, t.text.constData(), size_t(n)) != 0)
                return false;
            for (qsizetype i = n; i < t.width; ++i) {
                if (!isBlankByte(p[i]))
                    return false;
            }
            break;
        }
        case Test::Equal:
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

RowMatch::operator RowFilter() const
{
    return [match = *this](const Row &row) { return match(row); };
}

} // namespace dorvane
