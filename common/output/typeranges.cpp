/*
 * Collects admission numbers into four groups by first digit and writes the groups out as rows of
 * a workbook. Callers fill a TypeRanges through add, place it in the lines of a RangeSheet, and
 * rangeWorkbook then passes each line to writeTypeCells. Numbers may come in any order, since add
 * compares each with the ends held so far.
 */
#include "common/output/typeranges.h"

#include "common/output/workbook.h"
#include "common/utility.h"

using namespace Qt::StringLiterals;

namespace dorvane {

void TypeRanges::add(const QString &regno)
{
    // An empty number gives the null character, which sorts below "0" and is dropped by the range
    // test.
    const QChar digit = regno.isEmpty() ? QChar() : regno.front();
    if (digit < u'0' || digit > u'3')
        return;
    TypeRange &r = types[size_t(digit.unicode() - u'0')];
    // Without the count test the initial empty text would sort before every number and stay as the
    // first.
    if (r.count == 0 || regno < r.first)
        r.first = regno;
    if (r.count == 0 || regno > r.last)
        r.last = regno;
    ++r.count;
}

bool TypeRanges::isEmpty() const
{
    for (const TypeRange &r : types) {
        if (r.count > 0)
            return false;
    }
    return true;
}

void writeTypeCells(Workbook &workbook, int row, const TypeRanges &ranges, int rowsPerNumber)
{
    for (int d = 0; d < 4; ++d) {
        const TypeRange &r = ranges.types[size_t(d)];
        // Three columns a type: type 0 starts at column 2 (B), type 3 at 11 (K).
        const int col = 3 * d + 2;
        // Integer division: 6 rows at 2 per number give 3. A divisor below 1 counts as 1.
        workbook.setNumber(row, col, r.count / std::max(rowsPerNumber, 1));
        if (r.count > 0) {
            workbook.setText(row, col + 1, r.first);
            workbook.setText(row, col + 2, r.last);
        }
    }
}

QString codeWithName(const QString &code, const QString &name)
{
    return name == code ? code : code + name;
}

QString rangeTitle(int year, const QString &areaName, const QString &subject, const QString &suffix)
{
    return NTCONVERT1(year) + u"學年度"_s + areaName +
           u"在校生丙級技術士檢定報名各職類准考證人數統計表<"_s + subject + suffix + u">"_s;
}

Workbook rangeWorkbook(const QString &appDir, const QList<RangeSheet> &sheets, int rowsPerNumber)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"paid_sch"_s);
    for (qsizetype n = 0; n < sheets.size(); ++n) {
        const RangeSheet &sheet = sheets[n];
        const QString model = u"Sheet%1"_s.arg(n + 1);
        // Selecting comes first because it makes a SheetN the template lacks, while renameSheet
        // throws for a missing sheet.
        wb.selectSheet(model);
        wb.renameSheet(model, sheet.name);
        wb.selectSheet(sheet.name);
        wb.setText(1, 1, sheet.title);
        wb.setText(2, 1, sheet.heading);
        int row = 4;
        for (const RangeSheet::Line &line : sheet.lines) {
            wb.setText(row, 1, line.label);
            writeTypeCells(wb, row, line.ranges, rowsPerNumber);
            ++row;
        }
    }
    if (!sheets.isEmpty())
        wb.selectSheet(sheets.first().name);
    return wb;
}

} // namespace dorvane
