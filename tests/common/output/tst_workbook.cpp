#include "common/output/spreadsheetreader.h"
#include "common/output/workbook.h"

#include "data/error.h"
#include "data/table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(DORVANE_TEST_DATA) + u'/' + name;
}

QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return u"(no error)"_s;
}

} // namespace

class TestWorkbook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void r1c1Cases_data();
    void r1c1Cases();
    void r1c1OutsideTheSheet();
    void columnLetters();
    void writtenWorkbookReadsBack();
    void templateErrors_data();
    void templateErrors();
    void unknownSheet();
    void autoFitCountsBig5Width();
    void saveToOutputNeverOverwrites();
    void saveReplacesOnlyWhenComplete();
    void tableExport();
    void mergeOverRows();
};

void TestWorkbook::r1c1Cases_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("a1");
    QTest::newRow("sum of three above") << u"=SUM(R[-3]C:R[-1]C)"_s << 5 << 2 << u"=SUM(B2:B4)"_s;
    QTest::newRow("sum of one above") << u"=SUM(R[-1]C:R[-1]C)"_s << 2 << 1 << u"=SUM(A1:A1)"_s;
    QTest::newRow("column offsets") << u"=R[1]C[-1]+RC[2]"_s << 3 << 3 << u"=B4+E3"_s;
    QTest::newRow("absolute") << u"=R1C1*R2C27"_s << 9 << 9 << u"=$A$1*$AA$2"_s;
    QTest::newRow("mixed") << u"=R[-1]C3"_s << 4 << 1 << u"=$C3"_s;
    QTest::newRow("own cell row") << u"=SUM(RC[-3]:RC[-1])"_s << 7 << 4 << u"=SUM(A7:C7)"_s;
    QTest::newRow("whole rows") << u"=SUM(R[-2]:R[-1])"_s << 5 << 1 << u"=SUM(3:4)"_s;
    QTest::newRow("whole columns") << u"=SUM(C[1]:C[2])"_s << 5 << 1 << u"=SUM(B:C)"_s;
    QTest::newRow("wide columns") << u"=RC[26]"_s << 1 << 1 << u"=AA1"_s;
    QTest::newRow("function names untouched")
        << u"=ROUND(R[-1]C,1)+COUNT(R[-2]C:R[-1]C)"_s << 3 << 1 << u"=ROUND(A2,1)+COUNT(A1:A2)"_s;
    QTest::newRow("quoted text untouched")
        << u"=IF(R[-1]C=\"RC\",\"R1C1\",R1C2)"_s << 2 << 2 << u"=IF(B1=\"RC\",\"R1C1\",$B$1)"_s;
    QTest::newRow("lower case") << u"=sum(r[-2]c:r[-1]c)"_s << 3 << 1 << u"=sum(A1:A2)"_s;
    QTest::newRow("no references") << u"=1+2"_s << 1 << 1 << u"=1+2"_s;
}

void TestWorkbook::r1c1Cases()
{
    QFETCH(QString, formula);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, a1);
    QCOMPARE(r1c1ToA1(formula, row, col), a1);
}

void TestWorkbook::r1c1OutsideTheSheet()
{
    QCOMPARE(errorOf([] { r1c1ToA1(u"=SUM(R[-3]C:R[-1]C)"_s, 2, 1); }),
             u"公式 =SUM(R[-3]C:R[-1]C) 在第 2 列第 1 欄參照到工作表範圍之外"_s);
    Workbook wb;
    QVERIFY(errorOf([&] { wb.setFormulaR1C1(1, 1, u"=R[-1]C"_s); }) != u"(no error)"_s);
    QVERIFY(!wb.cell(1, 1).isValid()); // nothing written
}

void TestWorkbook::columnLetters()
{
    QCOMPARE(dorvane::columnLetters(1), u"A"_s);
    QCOMPARE(dorvane::columnLetters(26), u"Z"_s);
    QCOMPARE(dorvane::columnLetters(27), u"AA"_s);
    QCOMPARE(dorvane::columnLetters(702), u"ZZ"_s);
    QCOMPARE(dorvane::columnLetters(703), u"AAA"_s);
}

void TestWorkbook::writtenWorkbookReadsBack()
{
    QTemporaryDir dir;
    QVERIFY(
        QFile::copy(fixture(u"templates/sample.xlt.json"_s), dir.filePath(u"sample.xlt.json"_s)));
    Workbook wb = Workbook::fromTemplate(dir.path(), u"sample.xlt"_s);
    QCOMPARE(wb.templateName(), u"sample"_s);
    QCOMPARE(wb.sheetNames(), (QStringList{u"Sheet1"_s, u"Sheet2"_s, u"Sheet3"_s}));
    QCOMPARE(wb.fontName(), u"新細明體"_s);

    wb.renameSheet(u"Sheet1"_s, u"台北市"_s);
    wb.selectSheet(u"台北市"_s);
    wb.setText(3, 1, u"松山工農"_s);
    wb.setNumber(3, 2, 120);
    wb.setText(4, 1, u"大安高工"_s);
    wb.setNumber(4, 2, 85.5);
    wb.setNumber(5, 2, 4);
    wb.setFormulaR1C1(6, 2, u"=SUM(R[-3]C:R[-1]C)"_s);
    wb.topBorder(6);
    QCOMPARE(wb.cell(6, 2), QVariant(u"=SUM(B3:B5)"_s));
    QCOMPARE(wb.lastRow(), 6);

    wb.selectSheet(u"Sheet3"_s);
    wb.setText(1, 1, u"第三頁"_s);
    wb.setText(2, 3, u"0101"_s); // a text of digits stays text
    wb.setNumber(2, 4, -0.25);

    const QString path = dir.filePath(u"out.xlsx"_s);
    wb.save(path);

    QCOMPARE(xlsxSheetNames(path), (QStringList{u"台北市"_s, u"Sheet2"_s, u"Sheet3"_s}));
    const XlsxSheet first = readXlsxSheet(path, u"台北市"_s);
    QCOMPARE(first.text(1, 1), u"測試報表"_s); // the template's fixed cells are kept
    QCOMPARE(first.text(2, 1), u"學校"_s);
    QCOMPARE(first.text(2, 3), u"0"_s);
    QCOMPARE(first.text(3, 1), u"松山工農"_s);
    QCOMPARE(first.text(3, 2), u"120"_s);
    QCOMPARE(first.text(4, 2), u"85.5"_s);
    QCOMPARE(first.formula(6, 2), u"=SUM(B3:B5)"_s);
    QCOMPARE(first.text(6, 2), u"209.5"_s); // the sum stored with it, for programs that show it
    QVERIFY(first.formula(5, 2).isEmpty());
    for (int col = 1; col <= 3; ++col)
        QVERIFY2(first.topBorder(6, col), qPrintable(QString::number(col)));
    QVERIFY(!first.topBorder(6, 4));
    QVERIFY(!first.topBorder(5, 1));
    QCOMPARE(first.columnWidths.value(6), 30.0);
    QCOMPARE(first.columnWidths.value(1), 14.0); // from the template

    // Auto-fit leaves the merged heading (wide, bold, 16 points) out of column A.
    wb.selectSheet(u"台北市"_s);
    wb.autoFit(1, 1);
    QCOMPARE(wb.columnWidth(1), Workbook::fitWidth(u"松山工農"_s, 12));

    const XlsxSheet third = readXlsxSheet(path, u"Sheet3"_s);
    QCOMPARE(third.cells, (QList<QStringList>{{u"第三頁"_s, u""_s, u""_s, u""_s},
                                              {u""_s, u""_s, u"0101"_s, u"-0.25"_s}}));
    // readSpreadsheet reads the first sheet.
    QCOMPARE(readSpreadsheet(path).at(2).at(0), u"松山工農"_s);
    QCOMPARE(errorOf([&] { readXlsxSheet(path, u"Sheet9"_s); }),
             u"試算表 "_s + path + u" 沒有工作表 Sheet9"_s);
}

void TestWorkbook::templateErrors_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("message");    // after the path
    QTest::newRow("missing") << QByteArray() << QString();
    QTest::newRow("not json") << QByteArray("{ \"sheets\": [ ") << u" 格式錯誤："_s;
    QTest::newRow("no sheets") << QByteArray("{ \"font\": {} }")
                               << u" 格式錯誤：沒有任何工作表（sheets）"_s;
    QTest::newRow("cell without row")
        << QByteArray("{ \"sheets\": [ { \"cells\": [ { \"col\": 1, \"text\": \"x\" } ] } ] }")
        << u" 格式錯誤：第 1 個工作表的第 1 個儲存格的 row 不是正整數"_s;
    QTest::newRow("bad merge") << QByteArray("{ \"sheets\": [ { \"cells\": [ { \"row\": 1, "
                                             "\"col\": 1, \"merge\": \"B1:A1\" } ] } ] }")
                               << u" 格式錯誤：第 1 個工作表的第 1 個儲存格的合併範圍不正確"_s;
    QTest::newRow("duplicate sheet")
        << QByteArray("{ \"sheets\": [ { \"name\": \"Sheet1\" }, { \"name\": \"sheet1\" } ] }")
        << u" 格式錯誤：工作表名稱 sheet1 重複"_s;
    // Found when the template is read, not when the workbook is written long after.
    QTest::newRow("cell below the last row")
        << QByteArray("{ \"sheets\": [ { \"cells\": [ { \"row\": 2000000, \"col\": 1, "
                      "\"text\": \"x\" } ] } ] }")
        << u" 格式錯誤：第 1 個工作表的第 1 個儲存格的 row 超出工作表範圍"_s;
    QTest::newRow("column range past the last column")
        << QByteArray("{ \"sheets\": [ { \"columns\": [ { \"first\": 1, \"last\": 2000000000, "
                      "\"width\": 9 } ] } ] }")
        << u" 格式錯誤：第 1 個工作表的欄寬的 last 超出工作表範圍"_s;
    QTest::newRow("sheet name with a slash")
        << QByteArray("{ \"sheets\": [ { \"name\": \"105/106\" } ] }")
        << u" 格式錯誤：工作表名稱「105/106」不能使用：最多 31 個字，不可含 [ ] : * ? / \\"_s;
}

void TestWorkbook::templateErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"mirva1.xlt.json"_s);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    Error::Code code = Error::Other;
    QString text;
    try {
        Workbook::fromTemplate(dir.path(), u"mirva1.xlt"_s);
    } catch (const Error &e) {
        code = e.code();
        text = e.message();
    }
    if (content.isEmpty()) {
        QCOMPARE(code, Error::Missing);
        QCOMPARE(text, u"找不到試算表範本 "_s + path);
    } else {
        QCOMPARE(code, Error::Malformed);
        QVERIFY2(text.startsWith(u"試算表範本 "_s + path + message), qPrintable(text));
    }
}

void TestWorkbook::unknownSheet()
{
    QTemporaryDir dir;
    QVERIFY(
        QFile::copy(fixture(u"templates/sample.xlt.json"_s), dir.filePath(u"sample.xlt.json"_s)));
    Workbook wb = Workbook::fromTemplate(dir.path(), u"sample"_s);
    QCOMPARE(errorOf([&] { wb.selectSheet(u"Sheet4"_s); }),
             u"試算表範本 sample.xlt 沒有工作表 Sheet4"_s);
    QCOMPARE(wb.activeSheet(), u"Sheet1"_s);
    QCOMPARE(errorOf([&] { wb.renameSheet(u"Sheet1"_s, u"Sheet2"_s); }),
             u"工作表名稱「Sheet2」已經有了"_s);
    QCOMPARE(errorOf([&] { wb.renameSheet(u"Sheet1"_s, u"a/b"_s); }),
             u"工作表名稱「a/b」不能使用：最多 31 個字，不可含 [ ] : * ? / \\"_s);
}

void TestWorkbook::autoFitCountsBig5Width()
{
    Workbook wb;
    wb.setText(1, 1, u"考生姓名"_s); // 8 Big5 bytes
    wb.setText(2, 1, u"王小明"_s);
    wb.setText(1, 2, u"ABCDEFGH"_s); // 8 bytes as well
    wb.setText(1, 3, u"ABCD"_s);
    wb.setNumber(2, 3, 1234567);      // a number as it is shown: 7 characters
    wb.setText(1, 4, u"A甲"_s);       // 3 bytes
    wb.setText(1, 6, u"untouched"_s); // outside the range
    wb.autoFit(1, 5);

    const double chinese = wb.columnWidth(1);
    QCOMPARE(chinese, wb.columnWidth(2)); // a Chinese character counts as two Latin ones
    QVERIFY(chinese > 8.0);               // wider than its byte count: text plus margin
    QVERIFY(wb.columnWidth(3) > Workbook::fitWidth(u"ABCD"_s, 12)); // the number is wider
    QCOMPARE(wb.columnWidth(3), Workbook::fitWidth(u"1234567"_s, 12));
    QCOMPARE(wb.columnWidth(4), Workbook::fitWidth(u"ABC"_s, 12));
    QCOMPARE(wb.columnWidth(5), 8.43); // empty: the default width stays
    QCOMPARE(wb.columnWidth(6), 8.43);
    QVERIFY(Workbook::fitWidth(u"甲乙"_s, 16) > Workbook::fitWidth(u"甲乙"_s, 12));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"fit.xlsx"_s);
    wb.save(path);
    const XlsxSheet sheet = readXlsxSheet(path);
    QVERIFY(qAbs(sheet.columnWidths.value(1) - chinese) < 0.01);
    QVERIFY(qAbs(sheet.columnWidths.value(3) - wb.columnWidth(3)) < 0.01);
}

void TestWorkbook::saveToOutputNeverOverwrites()
{
    QTemporaryDir dir;
    QVERIFY(
        QFile::copy(fixture(u"templates/sample.xlt.json"_s), dir.filePath(u"sample.xlt.json"_s)));
    Workbook wb = Workbook::fromTemplate(dir.path(), u"sample"_s);
    wb.setText(3, 1, u"新的"_s);
    // Files already there for this second and the next few: none may be replaced.
    QVERIFY(QDir().mkpath(dir.filePath(u"output"_s)));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int s = 0; s < 5; ++s) {
        const QString name = dir.filePath(
            u"output/sample_"_s + now.addSecs(s).toString(u"yyyyMMdd-HHmmss"_s) + u".xlsx"_s);
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the user's own");
        taken.append(name);
    }
    const QString path = wb.saveToOutput(dir.path());
    QVERIFY2(path.endsWith(u"-2.xlsx"_s), qPrintable(path));
    QVERIFY(taken.contains(path.chopped(7) + u".xlsx"_s));
    for (const QString &name : taken) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("the user's own"));
    }
    QCOMPARE(readSpreadsheet(path).at(2).at(0), u"新的"_s);
    const QString again = wb.saveToOutput(dir.path());
    QVERIFY2(again.endsWith(u"-3.xlsx"_s) || !taken.contains(again), qPrintable(again));
    QVERIFY(again != path);
    // Readable like the tables, not private to the program.
    TableDef def;
    def.fields = {{u"a"_s, 'C', 1, 0}};
    Table::create(dir.filePath(u"output/t.dbf"_s), def);
    QCOMPARE(QFileInfo(path).permissions(),
             QFileInfo(dir.filePath(u"output/t.dbf"_s)).permissions());
    QVERIFY(QFileInfo(path).permissions() & QFileDevice::ReadOther);
    QVERIFY(QFile::remove(dir.filePath(u"output/t.dbf"_s)));
    // No temporary files are left behind.
    QCOMPARE(
        QDir(dir.filePath(u"output"_s)).entryList({u".dorvane*"_s}, QDir::Files | QDir::Hidden),
        QStringList());

    Workbook plain;
    plain.setOutputName(u"studata1"_s);
    QVERIFY(QFileInfo(plain.saveToOutput(dir.path())).fileName().startsWith(u"studata1_"_s));
}

void TestWorkbook::saveReplacesOnlyWhenComplete()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"kept.xlsx"_s);
    Workbook first;
    first.setText(1, 1, u"第一版"_s);
    first.save(path);
    Workbook second;
    second.setText(1, 1, u"第二版"_s);
    second.save(path);
    QCOMPARE(readSpreadsheet(path).at(0).at(0), u"第二版"_s);

    // A folder that is not there: the error names the file, nothing is written.
    const QString bad = dir.filePath(u"no/such/dir/x.xlsx"_s);
    const QString msg = errorOf([&] { second.save(bad); });
    QCOMPARE(msg, u"無法寫入試算表 "_s + bad + u"：資料夾不存在"_s);
    QVERIFY(!QFile::exists(bad));
}

void TestWorkbook::tableExport()
{
    QTemporaryDir dir;
    TableDef def;
    def.name = u"exp"_s;
    def.fields = {{u"regno"_s, 'C', 8, 0},
                  {u"p_name"_s, 'C', 12, 0},
                  {u"p_sco1"_s, 'N', 5, 1},
                  {u"p_birth"_s, 'D', 8, 0},
                  {u"senior"_s, 'L', 1, 0}};
    def.tags = {{u"regno"_s, {u"regno"_s}, false}};
    auto table = Table::create(dir.filePath(u"exp.dbf"_s), def);
    auto add = [&](const QString &regno, const QString &name, double score, const QDate &birth,
                   bool senior) {
        table->appendBlank();
        table->setStr(u"regno"_s, regno);
        table->setStr(u"p_name"_s, name);
        if (score >= 0)
            table->setNum(u"p_sco1"_s, score);
        if (birth.isValid())
            table->setDate(u"p_birth"_s, birth);
        table->setLogical(u"senior"_s, senior);
    };
    add(u"10100003"_s, u"陳大文"_s, 71.5, QDate(2009, 3, 4), true);
    add(u"10100001"_s, u"王小明"_s, -1, QDate(), false); // blank score and date
    add(u"10100002"_s, u"李四"_s, 88, QDate(2010, 12, 31), false);
    add(u"10100004"_s, u"刪除的"_s, 50, QDate(2010, 1, 1), false);
    table->deleteRow();
    add(u"20100001"_s, u"濾掉的"_s, 50, QDate(2010, 1, 1), false);
    table->setOrder(u"regno"_s);
    table->setFilter([](const Row &r) { return r.str(u"regno"_s).startsWith(u'1'); });

    const Workbook wb = tableToWorkbook(*table);
    QCOMPARE(wb.lastRow(), 4);
    const QStringList heads = {u"regno"_s, u"p_name"_s, u"p_sco1"_s, u"p_birth"_s, u"senior"_s};
    for (int c = 0; c < heads.size(); ++c)
        QCOMPARE(wb.cell(1, c + 1), QVariant(heads.at(c)));
    QCOMPARE(wb.cell(2, 1), QVariant(u"10100001"_s)); // the active order
    QVERIFY(!wb.cell(2, 3).isValid());                // a blank number stays empty
    QVERIFY(!wb.cell(2, 4).isValid());
    QCOMPARE(wb.cell(2, 5), QVariant(u"F"_s));
    QCOMPARE(wb.cell(3, 2), QVariant(u"李四"_s));
    QCOMPARE(wb.cell(3, 3).typeId(), QMetaType::Double); // numbers as numbers
    QCOMPARE(wb.cell(3, 3).toDouble(), 88.0);
    QCOMPARE(wb.cell(3, 4), QVariant(u"99/12/31"_s)); // dates as ROC dates
    QCOMPARE(wb.cell(4, 1), QVariant(u"10100003"_s));
    QCOMPARE(wb.cell(4, 3).toDouble(), 71.5);
    QCOMPARE(wb.cell(4, 4), QVariant(u"98/03/04"_s));
    QCOMPARE(wb.cell(4, 5), QVariant(u"T"_s));
    // Every text fits its column, the headings included: none hides under the next column.
    for (int r = 1; r <= wb.lastRow(); ++r) {
        for (int c = 1; c <= heads.size(); ++c) {
            const QVariant v = wb.cell(r, c);
            const QString text =
                v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString();
            QVERIFY2(wb.columnWidth(c) >= Workbook::fitWidth(text, wb.fontSize()),
                     qPrintable(u"%1 in column %2"_s.arg(text).arg(c)));
        }
    }
    QCOMPARE(QFileInfo(wb.saveToOutput(dir.path())).fileName().left(4), u"exp_"_s);
}

void TestWorkbook::mergeOverRows()
{
    // A heading merged over three rows, with cells beside it in each.
    QTemporaryDir dir;
    QFile f(dir.filePath(u"two.xlt.json"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({ "sheets": [ { "cells": [
        { "row": 1, "col": 1, "text": "學校", "merge": "A1:A3" },
        { "row": 1, "col": 2, "text": "學科" }, { "row": 2, "col": 2, "text": "人數" } ] } ] })");
    f.close();
    Workbook wb = Workbook::fromTemplate(dir.path(), u"two"_s);
    wb.setNumber(2, 3, 7);
    wb.setText(3, 2, u"及格"_s);
    wb.setText(4, 1, u"松山工農"_s);
    const QString path = dir.filePath(u"two.xlsx"_s);
    wb.save(path);
    QCOMPARE(readSpreadsheet(path), (QList<QStringList>{{u"學校"_s, u"學科"_s, u""_s},
                                                        {u""_s, u"人數"_s, u"7"_s},
                                                        {u""_s, u"及格"_s, u""_s},
                                                        {u"松山工農"_s, u""_s, u""_s}}));
}

QTEST_MAIN(TestWorkbook)
#include "tst_workbook.moc"
