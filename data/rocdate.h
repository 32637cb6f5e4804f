#pragma once

#include <QDate>
#include <QString>

// Republic-of-China (Minguo) dates: year 1 is 1912, so 2026 is year 115. Years below 100 are
// written yy/mm/dd, from 100 on yyy/mm/dd; both forms are read.
namespace dorvane::RocDate {

int rocYear(const QDate &date);                 // 0 for a null date
QDate fromRoc(int rocYear, int month, int day); // null when invalid

// "92/01/01", "115/06/01"; empty for a null date.
QString format(const QDate &date);
// Reads yy/mm/dd and yyy/mm/dd (one or two digits for month and day are accepted); blanks,
// "  /  /  " and anything that is no real date give a null date.
QDate parse(const QString &text);

// The year in three digits with leading zeros, then month and day: 0920101, 1150601.
QString seven(const QDate &date);
// Reads the 7-digit form (and 6-digit yymmdd), null when invalid.
QDate parseSeven(const QString &text);

// The academic year of a day: it starts on 1 August (2026-12-22 is academic year 115).
int academicYear(const QDate &today);

} // namespace dorvane::RocDate
