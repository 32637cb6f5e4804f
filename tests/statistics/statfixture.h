#pragma once

// The candidates both statistics tests count, and how a test prints a report and reads back the
// workbook the user would see.

#include "common/output/spreadsheetreader.h"
#include "data/database.h"
#include "data/table.h"
#include "statistics/statframe.h"
#include "tests/support/testapp.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QStringList>
#include <QTest>

namespace dorvane::statfixture {

using namespace Qt::StringLiterals;

struct Candidate
{
    const char16_t *regno, *name, *kind, *school;
    int p012;
    double sco1;
    int sco2, sco;
    int senior; // -1: blank
    bool deleted = false;
};

// Trades 01-07 (06 without candidates), schools 01-03 (03 with one candidate), and candidates of
// a trade and a school these tables lack, one deleted, one whose admission number's digit (2,
// written exempt) disagrees with its test type (1, full test), written scores of -1 and 0.
inline void addCandidates(Database &db)
{
    auto kind = db.open(u"kind"_s);
    const QStringList kinds = {u"01門市服務"_s, u"02美容"_s, u"03烘焙食品"_s, u"04電腦軟體應用"_s,
                               u"05中餐烹調"_s, u"06美髮"_s, u"07汽車修護"_s};
    for (const QString &k : kinds) {
        kind->appendBlank();
        kind->setStr(u"k_no"_s, k.left(2));
        kind->setStr(u"k_name"_s, k.mid(2));
    }
    auto schno = db.open(u"schno"_s);
    const QStringList schools = {u"01市立甲高中"_s, u"02私立乙高職"_s, u"03國立丙高工"_s};
    for (const QString &s : schools) {
        schno->appendBlank();
        schno->setStr(u"no"_s, s.left(2));
        schno->setStr(u"name"_s, s.mid(2));
    }
    const Candidate candidates[] = {
        {u"0010001", u"王小明", u"01", u"01", 1, 75, 1, 1, 1},
        {u"0010002", u"李大華", u"01", u"01", 1, 50, 1, 2, 0},
        {u"0010003", u"陳美玲", u"01", u"02", 1, 60, 2, 2, -1},
        {u"1010001", u"林志明", u"01", u"02", 2, 80, 0, 1, 1},
        {u"2020001", u"張雅婷", u"02", u"01", 3, 0, 1, 1, 1},
        {u"0020001", u"黃建國", u"02", u"01", 1, -1, 3, 2, 0},
        {u"0990001", u"吳俊傑", u"99", u"01", 1, 90, 1, 1, 1},
        {u"0010004", u"劉淑芬", u"01", u"99", 1, 90, 1, 1, 1},
        {u"0010005", u"蔡宗翰", u"01", u"01", 1, 90, 1, 1, 1, true},
        {u"3040001", u"鄭家豪", u"04", u"01", 4, 0, 0, 1, 1},
        {u"2050001", u"謝佩君", u"05", u"02", 1, 0, 3, 2, 0},
        {u"0030001", u"許文彬", u"03", u"03", 1, 0, 0, 2, 0},
        {u"0020000", u"洪淑惠", u"02", u"02", 1, -1, 1, 2, 1},
        {u"1070001", u"曾國華", u"07", u"01", 2, 70, 0, 1, 1},
    };
    auto stu = db.open(u"studata1"_s);
    for (const Candidate &c : candidates) {
        stu->appendBlank();
        stu->setStr(u"regno"_s, QString::fromUtf16(c.regno));
        stu->setStr(u"p_name"_s, QString::fromUtf16(c.name));
        stu->setStr(u"p_kindno"_s, QString::fromUtf16(c.kind));
        stu->setStr(u"p_schno"_s, QString::fromUtf16(c.school));
        stu->setNum(u"p_012"_s, c.p012);
        stu->setNum(u"p_sco1"_s, c.sco1);
        stu->setNum(u"p_sco2"_s, c.sco2);
        stu->setNum(u"p_sco"_s, c.sco);
        if (c.senior >= 0)
            stu->setNum(u"senior"_s, c.senior);
        if (c.deleted)
            stu->deleteRow();
    }
}

// A click on an option's or a tick box's indicator, where a user clicks it.
inline void clickOption(QAbstractButton *option)
{
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

// "開始列印" clicked; the workbook handed over, its sheet as the spreadsheet program reads it.
// An empty sheet (and a failed test) when no workbook came.
inline XlsxSheet print(TestApp &app, statistics::StatScreen *screen, const QString &sheet)
{
    const qsizetype before = app.desktop.workbooks.size();
    QTest::mouseClick(screen->printButton(), Qt::LeftButton);
    if (app.desktop.workbooks.size() != before + 1) {
        QTest::qFail("no workbook was handed over", __FILE__, __LINE__);
        return {};
    }
    return readXlsxSheet(app.desktop.workbooks.last(), sheet);
}

// Cells from column A to the last as the user reads them.
inline QStringList line(const XlsxSheet &sheet, int row, int lastCol)
{
    QStringList out;
    for (int col = 1; col <= lastCol; ++col)
        out << sheet.text(row, col);
    return out;
}

// "a,b,,c" as the cells of a row ("" for a blank cell).
inline QStringList cells(const QString &commaSeparated)
{
    return commaSeparated.split(u',');
}

// Every cell of the sheet but A1, to tell what changed besides the title.
inline QList<QStringList> withoutTitle(XlsxSheet sheet)
{
    if (!sheet.cells.isEmpty() && !sheet.cells.first().isEmpty())
        sheet.cells.first()[0].clear();
    return sheet.cells;
}

} // namespace dorvane::statfixture
