#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace dorvane {

class Database;
class Row;
class Table;

// A number in Chinese numerals: 95 九十五, 15 十五, 115 一佰十五, 0 empty.
QString NTCONVERT1(double value);

// --- Code tables --------------------------------------------------------------------------

struct CodeName
{
    QString code;
    QString name;
};

// Every visible row of a code table as code and name (trailing blanks removed), in code order.
// The table's current row, order and filter are left alone, since other screens see them.
QList<CodeName> codeNames(Database &db, const QString &table, const QString &codeField,
                          const QString &nameField);

// --- Codes as words ---------------------------------------------------------------------
// Each set of words lives here once; screens, lists, workbooks and filters take them from here.

// Division short name ("日校" ...); a number n stands for the letter with code n + 64.
// Anything else, a blank or lower case included, gives "??".
QString Fd_Cor(const QString &code);
QString Fd_Cor(int code);
// Division long name of the candidate screen ("日間部" ...), empty outside A-L.
QString corLongName(const QString &code);
// The filter's option of division n (1-12, the letter with code n + 64): "A.日間" ... "L.其他";
// empty outside 1-12.
QString corOption(int n);

// Special status short name: 0 "", 1-5 "低收" ..., anything else "??".
QString Fd_Spc(int code);
// Option captions of the status groups: 1 "低收入戶" ... 5 "原住民".
QString spcCaption(int code);

// What a lookup gives for a code its table lacks: "查無代碼".
QString notFoundName();

// Names of the current studata1 row's codes (school, department, trade), without trailing
// blanks, or "查無代碼" (a blank code included). The code is sought at its field's full width in
// the code tag; the code table is left on the found row in the order it had; studata1 is
// not moved.
QString fdsch(Database &db);
QString fddept(Database &db);
QString fdkind(Database &db);

// The same lookups with the code as argument, "查無代碼" when not found.
QString fdsch(Database &db, const QString &code);
QString fddept(Database &db, const QString &code);
QString fdkind(Database &db, const QString &code);

// The variant of the label and count screens: the found name without trailing blanks, or the
// code itself when not found.
QString fd_sch(Database &db, const QString &code);
QString fd_kind(Database &db, const QString &code);

// The class text of lists and spreadsheets: the department name (by fddept when p_deptno is
// not blank, else p_deptname), the grade in Chinese numerals, then p_class.
QString classText(Database &db, const Row &candidate);

// "全測", "免術", "免學", "免學術" for p_012 1-4, otherwise "????".
QString testTypeName(int p012);
// The option of a test type: the admission number's first digit and the name, "0.全測" for 1 up
// to "3.免學術" for 4; empty outside 1-4.
QString testTypeOption(int p012);

// The practical result p_sco2: 1 "及格", 2 "不及格", 3 "缺考"; empty otherwise (0: not tested).
QString practicalResultName(int sco2);
// The judgement p_sco: 1 "合格", 2 "不合格"; empty otherwise (0: not judged).
QString judgementName(int sco);

// The results as score sheets, score lists and the school's score workbook print them, one
// set of words for all three. The test type comes from the admission number's first digit.
// Written: "免學科" for a number beginning with "2", "缺考" below 0, else the score itself (a
// double, so a layout formats it with its decimals and a workbook writes a number).
QVariant writtenResult(const QString &regno, double sco1);
// Practical: "免術科" for a number beginning with "1", else "及格", "不及格", "缺考" for 1-3,
// "尚未評定" for anything else.
QString practicalResult(const QString &regno, int sco2);
// Judgement: "合格", "不合格" for 1-2, "尚未評定" for anything else.
QString judgementResult(int sco);

// The exam areas, in the order every area option shows them: 1 "台北市", 2 "基北區", 3 "花東區",
// 4 "宜蘭區".
constexpr int areaCount = 4;
// The name shown and written into titles; empty outside 1-4.
QString areaName(int area);

// --- Tables a print run narrows ---------------------------------------------------------

// For the length of a run that filters and orders a shared table: when it goes out of scope,
// whichever way the run ended, the filter is taken away, the order given is set and the table
// is on its first row again.
class FilterRelease
{
public:
    FilterRelease(Table &table, QString orderAfter);
    ~FilterRelease();
    FilterRelease(const FilterRelease &) = delete;
    FilterRelease &operator=(const FilterRelease &) = delete;

private:
    Table &m_table;
    QString m_order;
};

} // namespace dorvane
