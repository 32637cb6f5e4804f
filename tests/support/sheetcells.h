#pragma once

// A written workbook's sheet as the user sees it, and expected rows written as "a|b|c".

#include "common/output/spreadsheetreader.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane::testing {

// The sheet's cells without the empty cells at the end of a row and the empty rows at the end.
inline QList<QStringList> shownCells(const QString &path, const QString &sheet)
{
    QList<QStringList> rows = readXlsxSheet(path, sheet).cells;
    for (QStringList &r : rows) {
        while (!r.isEmpty() && r.last().isEmpty())
            r.removeLast();
    }
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

inline QList<QStringList> splitRows(const QStringList &rows)
{
    QList<QStringList> out;
    for (const QString &r : rows)
        out << (r.isEmpty() ? QStringList{} : r.split(u'|'));
    return out;
}

// A sheet of admission-number ranges ("paid_sch.xlt"): the title, A2 beside the template's
// headings of the four test types, then the rows.
inline QList<QStringList> rangeSheetCells(const QString &title, const QString &heading,
                                          const QStringList &rows)
{
    QList<QStringList> out =
        splitRows({title, heading + QStringLiteral("|全測|||免術|||免學|||免學術"),
                   QStringLiteral("|人數|起號|迄號|人數|起號|迄號|人數|起號|迄號|人數|起號|迄號")});
    out << splitRows(rows);
    return out;
}

} // namespace dorvane::testing
