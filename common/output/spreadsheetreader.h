#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

namespace dorvane {

// One sheet of an .xlsx file as written, with more than readSpreadsheet hands the screens:
// formulas, top borders, number formats and column widths, so that a written workbook can be
// checked cell by cell. Rows and columns of the accessors count from 1.
struct XlsxSheet
{
    QString name;
    QList<QStringList> cells;                // [row][col] from 0, every row as wide as the widest
    QMap<QPair<int, int>, QString> formulas; // (row, col) -> "=SUM(B2:B4)"
    QSet<QPair<int, int>> topBorders;        // cells whose style draws a top edge
    QMap<QPair<int, int>, QString> numberFormats; // (row, col) -> "0.0", where not General
    QMap<int, double> columnWidths;               // column -> width as the spreadsheet shows it
    QMap<int, double> rowHeights;                 // row -> points, where set
    // The page set-up: orientation, paper code (9 is A4), header, the rows printed on top of
    // every page ("$1:$2").
    bool landscape = false;
    int paper = 0;
    QString header;
    QString printTitles;

    QString text(int row, int col) const;
    QString formula(int row, int col) const { return formulas.value({row, col}); }
    bool topBorder(int row, int col) const { return topBorders.contains({row, col}); }
    // The number format the cell shows its value in ("0.0"); empty for General.
    QString numberFormat(int row, int col) const { return numberFormats.value({row, col}); }
};

// The sheet names of an .xlsx file in workbook order. Throws Error.
QStringList xlsxSheetNames(const QString &path);
// The named sheet (the first when the name is empty). Throws Error, also for a missing sheet.
XlsxSheet readXlsxSheet(const QString &path, const QString &sheetName = {});

} // namespace dorvane
