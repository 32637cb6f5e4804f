/*
 * Reads the fields of one record through its table, by name or by handle. A Row holds no field
 * data, only the table and the record number, so each call reads what the table has at that
 * moment. Both ways check the record number and the field before the bytes are read: a name is
 * looked up on each call, while a handle is only checked against the table, which makes it the
 * cheaper way in a loop.
 */
#include "data/tableimpl.h"

namespace dorvane {

QString Row::str(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->str(m_recno, m_table->d->fieldOrThrow(field));
}

QString Row::padded(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->padded(m_recno, m_table->d->fieldOrThrow(field));
}

double Row::num(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->num(m_recno, m_table->d->fieldOrThrow(field));
}

int Row::integer(QStringView field) const
{
    // Rounds to the nearest whole number rather than cutting, so 2.7 gives 3.
    return qRound(num(field));
}

QDate Row::date(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->date(m_recno, m_table->d->fieldOrThrow(field));
}

bool Row::logical(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->logical(m_recno, m_table->d->fieldOrThrow(field));
}

bool Row::isBlank(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->blank(m_recno, m_table->d->fieldOrThrow(field));
}

QVariant Row::value(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->value(m_recno, m_table->d->fieldOrThrow(field));
}

// ---- by handle

QString Row::str(const FieldRef &field) const
{
    const int fi = m_table->d->fieldOf(field);
    m_table->d->checkRecord(m_recno);
    return m_table->d->str(m_recno, fi);
}

QString Row::padded(const FieldRef &field) const
{
    const int fi = m_table->d->fieldOf(field);
    m_table->d->checkRecord(m_recno);
    return m_table->d->padded(m_recno, fi);
}

double Row::num(const FieldRef &field) const
{
    const Table::Impl &d = *m_table->d;
    // The index is not needed, as the handle carries offset and width itself; the call is there
    // for the check, and must come before these are used on the record.
    d.fieldOf(field);
    d.checkRecord(m_recno);
    // The bytes of an M field are not read as a number; it counts as 0.
    if (field.m_type == 'M')
        return 0;
    return parseNumber(QByteArrayView(d.rec(m_recno) + field.m_offset, field.m_width));
}

int Row::integer(const FieldRef &field) const
{
    return qRound(num(field));
}

QDate Row::date(const FieldRef &field) const
{
    const Table::Impl &d = *m_table->d;
    d.fieldOf(field);
    d.checkRecord(m_recno);
    // Decoded straight from the record's bytes, with no field definition fetched.
    return FieldCodec::date(QByteArrayView(d.rec(m_recno) + field.m_offset, field.m_width));
}

bool Row::logical(const FieldRef &field) const
{
    const Table::Impl &d = *m_table->d;
    d.fieldOf(field);
    d.checkRecord(m_recno);
    return FieldCodec::logical(QByteArrayView(d.rec(m_recno) + field.m_offset, field.m_width));
}

bool Row::isBlank(const FieldRef &field) const
{
    const int fi = m_table->d->fieldOf(field);
    m_table->d->checkRecord(m_recno);
    return m_table->d->blank(m_recno, fi);
}

QVariant Row::value(const FieldRef &field) const
{
    const int fi = m_table->d->fieldOf(field);
    m_table->d->checkRecord(m_recno);
    return m_table->d->value(m_recno, fi);
}

QByteArrayView Row::bytes(const FieldRef &field) const
{
    const Table::Impl &d = *m_table->d;
    d.fieldOf(field);
    d.checkRecord(m_recno);
    // The view owns nothing: it points into the table's own bytes and is good only while they stay
    // in place and unchanged. Copy it to keep the value.
    return QByteArrayView(d.rec(m_recno) + field.m_offset, field.m_width);
}

} // namespace dorvane
