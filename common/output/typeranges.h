#pragma once

#include <QList>
#include <QString>

#include <array>

namespace dorvane {

class Workbook;

// The admission numbers of one group (a school's trade, a trade's school), by the number's
// first digit, the test type 0 to 3: how many, the first and the last (as text, the way ranges
// of admission numbers are compared).
struct TypeRange
{
    int count = 0;
    QString first, last;
};

struct TypeRanges
{
    std::array<TypeRange, 4> types;

    // Counts the number under its first digit; a number that begins with no digit 0 to 3 is
    // not counted.
    void add(const QString &regno);
    bool isEmpty() const;
};

// The twelve cells of a row from column B: for each test type its count, first and last
// number (B to D full test, E to G practical exempt, H to J written exempt, K to M both
// exempt). A type without numbers gives 0 and two empty cells. rowsPerNumber divides the
// counts where every number is held in more than one row (the double labels hold two).
void writeTypeCells(Workbook &workbook, int row, const TypeRanges &ranges, int rowsPerNumber = 1);

// One sheet of a count of admission-number ranges: named after its school or trade code, the
// title in A1, the heading of column A in A2, and from row 4 one row per trade or school.
struct RangeSheet
{
    struct Line
    {
        QString label; // column A: the code and its name
        TypeRanges ranges;
    };
    QString name;
    QString title;
    QString heading;
    QList<Line> lines;
};

// A code and its name as column A and the titles show them: "05" + "電腦軟體應用"; the code
// alone when the lookup found no name (fd_sch and fd_kind then give the code itself).
QString codeWithName(const QString &code, const QString &name);
// A1 of a sheet of ranges: the year in Chinese numerals + "學年度" + the area +
// "在校生丙級技術士檢定報名各職類准考證人數統計表<" + the school or trade + the suffix + ">".
QString rangeTitle(int year, const QString &areaName, const QString &subject,
                   const QString &suffix = {});

// The workbook of the sheets on the template "paid_sch.xlt": "Sheet1", "Sheet2", ... in turn,
// each renamed to its sheet's name. Throws Error for a template that is missing or unreadable.
Workbook rangeWorkbook(const QString &appDir, const QList<RangeSheet> &sheets,
                       int rowsPerNumber = 1);

} // namespace dorvane
