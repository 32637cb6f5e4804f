/*
 * Converts between QDate and the written forms of Minguo dates. Both readers split the text into
 * three numbers and hand them to fromRoc(), which alone decides whether the day exists; both
 * writers start from rocYear() and give empty text for years before 1.
 */
#include "data/rocdate.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace dorvane::RocDate {

namespace {

constexpr int Offset = 1911; // ROC year 1 is 1912

// A number of digits only (blanks around it allowed); -1 otherwise.
int number(QStringView part)
{
    part = part.trimmed();
    if (part.isEmpty())
        return -1;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return -1;
    }
    bool ok = false;
    const int n = part.toInt(&ok);
    // Digits too many for an int fail here and also give -1.
    return ok ? n : -1;
}

} // namespace

int rocYear(const QDate &date)
{
    // 1911 gives 0 like a null date, and earlier years fall below it, so callers test for less
    // than 1.
    return date.isValid() ? date.year() - Offset : 0;
}

QDate fromRoc(int rocYear, int month, int day)
{
    if (rocYear < 1)
        return {};
    const QDate date(rocYear + Offset, month, day);
    // 115/02/29 is null, as 2026 is no leap year.
    return date.isValid() ? date : QDate();
}

QString format(const QDate &date)
{
    const int year = rocYear(date);
    if (year < 1)
        return {};
    // Year 5 is written 05 and year 115 in full, so texts from both sides of year 100 differ in
    // length and do not sort by date.
    return u"%1/%2/%3"_s.arg(year, year < 100 ? 2 : 3, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

QDate parse(const QString &text)
{
    const QStringView view = QStringView(text).trimmed();
    if (view.isEmpty())
        return {};
    const QList<QStringView> parts = view.split(u'/');
    if (parts.size() != 3)
        return {};
    const QStringView y = parts[0].trimmed();
    const QStringView m = parts[1].trimmed();
    const QStringView d = parts[2].trimmed();
    if (y.size() > 3 || m.size() > 2 || d.size() > 2)
        return {};
    const int year = number(y);
    const int month = number(m);
    const int day = number(d);
    // Blank parts come out of number() as -1, which is how an unfilled "  /  /  " ends as null.
    if (year < 0 || month < 0 || day < 0)
        return {};
    return fromRoc(year, month, day);
}

QString seven(const QDate &date)
{
    const int year = rocYear(date);
    if (year < 1)
        return {};
    return u"%1%2%3"_s.arg(year, 3, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

QDate parseSeven(const QString &text)
{
    const QStringView view = QStringView(text).trimmed();
    if (view.size() != 7 && view.size() != 6)
        return {};
    // The last four digits are month and day, the rest the year: "920101" has 2 year digits,
    // "0920101" has 3.
    const int yearDigits = int(view.size()) - 4;
    const int year = number(view.left(yearDigits));
    const int month = number(view.mid(yearDigits, 2));
    const int day = number(view.mid(yearDigits + 2, 2));
    // number() trims its part, so "092 1 1" would otherwise pass as 1 January; this form allows no
    // blank inside.
    if (year < 0 || month < 0 || day < 0 || view.contains(u' '))
        return {};
    return fromRoc(year, month, day);
}

int academicYear(const QDate &today)
{
    const int year = rocYear(today);
    // 2026-07-31 still belongs to 114, the next day to 115.
    return today.month() >= 8 ? year : year - 1;
}

} // namespace dorvane::RocDate
