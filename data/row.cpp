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

} // namespace dorvane
