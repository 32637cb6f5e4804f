/*
 * Exercises the workbook from template to file: templates are loaded, cells, formulas, borders and
 * widths written, the result saved and then read back with the spreadsheet reader, so that the
 * file itself is judged and not just the object in memory. Formulas are given in R1C1 form, held
 * in A1 form and stored with a calculated value. The later tests fill the same report twice, once
 * held whole and once streamed row by row, and demand equal files. Streaming needs rows and sheets
 * written in ascending order and a call of finish at the end.
 */
#include "common/output/spreadsheetreader.h"
#include "common/output/workbook.h"

#include "data/error.h"
#include "data/rocdate.h"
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

// Runs the call and gives back the message of the Error it throws. A call that succeeds gives a
// fixed text instead, so a comparison with an expected message fails readably; other exceptions
// pass through.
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

// Each test builds its own workbook, and its own temporary folder where it needs files, so the
// order of the slots does not matter.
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
    void sheetsCopiedFromTheModel();
    void removingSheets();
    void templateFromAnyPath_data();
    void templateFromAnyPath();
    void columnFormulasOnFilledRows();
    void storedFormulaValues_data();
    void storedFormulaValues();
    void streamedReadsBackAsHeld_data();
    void streamedReadsBackAsHeld();
    void streamingRules();
    void streamedTableExport();
};

void TestWorkbook::r1c1Cases_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("a1");
    // The row and column are those of the cell that holds the formula: from row 5, R[-3] is row 2
    // and R[-1] is row 4, and a bare C keeps column 2, which gives B2:B4.
    QTest::newRow("sum of three above") << u"=SUM(R[-3]C:R[-1]C)"_s << 5 << 2 << u"=SUM(B2:B4)"_s;
    // A range of one cell stays a range and is not shortened to A1.
    QTest::newRow("sum of one above") << u"=SUM(R[-1]C:R[-1]C)"_s << 2 << 1 << u"=SUM(A1:A1)"_s;
    // From row 3, column 3: R[1]C[-1] is row 4, column 2, so B4; RC[2] is row 3, column 5, so E3.
    QTest::newRow("column offsets") << u"=R[1]C[-1]+RC[2]"_s << 3 << 3 << u"=B4+E3"_s;
    // Numbers without brackets are absolute and get dollar signs; the formula's own cell, here I9,
    // plays no part.
    QTest::newRow("absolute") << u"=R1C1*R2C27"_s << 9 << 9 << u"=$A$1*$AA$2"_s;
    // Row and column are judged apart: the row is relative (4 - 1 = 3, no dollar sign), the column
    // absolute.
    QTest::newRow("mixed") << u"=R[-1]C3"_s << 4 << 1 << u"=$C3"_s;
    QTest::newRow("own cell row") << u"=SUM(RC[-3]:RC[-1])"_s << 7 << 4 << u"=SUM(A7:C7)"_s;
    // An R with no C after it is a whole row and a C with no R before it a whole column, so the A1
    // form has only numbers or only letters.
    QTest::newRow("whole rows") << u"=SUM(R[-2]:R[-1])"_s << 5 << 1 << u"=SUM(3:4)"_s;
    QTest::newRow("whole columns") << u"=SUM(C[1]:C[2])"_s << 5 << 1 << u"=SUM(B:C)"_s;
    QTest::newRow("wide columns") << u"=RC[26]"_s << 1 << 1 << u"=AA1"_s;
    // ROUND and COUNT begin with the letters of a reference, and so would be damaged by a plain
    // search for R and C.
    QTest::newRow("function names untouched")
        << u"=ROUND(R[-1]C,1)+COUNT(R[-2]C:R[-1]C)"_s << 3 << 1 << u"=ROUND(A2,1)+COUNT(A1:A2)"_s;
    // Only the last R1C2 stands outside quotes, so it alone is turned into a reference; the texts
    // shown to the reader keep their letters.
    QTest::newRow("quoted text untouched")
        << u"=IF(R[-1]C=\"RC\",\"R1C1\",R1C2)"_s << 2 << 2 << u"=IF(B1=\"RC\",\"R1C1\",$B$1)"_s;
    // References are recognised in either case, while the function name keeps the case it was
    // written in.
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
    // From row 2, R[-3] would be row -1. The message gives the whole formula and the cell, as
    // nothing else tells the user where to look.
    QCOMPARE(errorOf([] { r1c1ToA1(u"=SUM(R[-3]C:R[-1]C)"_s, 2, 1); }),
             u"公式 =SUM(R[-3]C:R[-1]C) 在第 2 列第 1 欄參照到工作表範圍之外"_s);
    Workbook wb;
    // The formula is converted before the cell is touched, so a refused one leaves the cell as it
    // was.
    QVERIFY(errorOf([&] { wb.setFormulaR1C1(1, 1, u"=R[-1]C"_s); }) != u"(no error)"_s);
    QVERIFY(!wb.cell(1, 1).isValid()); // nothing written
}

void TestWorkbook::columnLetters()
{
    // The namespace is needed: inside this class the plain name means the test slot.
    QCOMPARE(dorvane::columnLetters(1), u"A"_s);
    QCOMPARE(dorvane::columnLetters(26), u"Z"_s);
    QCOMPARE(dorvane::columnLetters(27), u"AA"_s);
    // The letters count from 1 with no zero digit, so the carries are where a mistake would show:
    // 702 = 26 * 26 + 26 is ZZ, and 703 = 1 * 676 + 1 * 26 + 1 is AAA.
    QCOMPARE(dorvane::columnLetters(702), u"ZZ"_s);
    QCOMPARE(dorvane::columnLetters(703), u"AAA"_s);
}

void TestWorkbook::writtenWorkbookReadsBack()
{
    QTemporaryDir dir;
    QVERIFY(
        QFile::copy(fixture(u"templates/sample.xlt.json"_s), dir.filePath(u"sample.xlt.json"_s)));
    // The name may be given with .xlt or without it; either way sample.xlt.json is read, and
    // templateName leaves the ending out.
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
    // From row 6 this covers rows 3 to 5, the three numbers just written: 120 + 85.5 + 4 = 209.5,
    // the value expected in the file below.
    wb.setFormulaR1C1(6, 2, u"=SUM(R[-3]C:R[-1]C)"_s);
    // Without a column range the border runs over columns A to C in this sheet; the checks below
    // find it there and not in D, nor in the row above.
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
    // A cell with a plain number has a value but no formula.
    QVERIFY(first.formula(5, 2).isEmpty());
    for (int col = 1; col <= 3; ++col)
        QVERIFY2(first.topBorder(6, col), qPrintable(QString::number(col)));
    QVERIFY(!first.topBorder(6, 4));
    QVERIFY(!first.topBorder(5, 1));
    QCOMPARE(first.columnWidths.value(6), 30.0);
    QCOMPARE(first.columnWidths.value(1), 14.0); // from the template

    // Auto-fit leaves the merged heading (wide, bold, 16 points) out of column A.
    wb.selectSheet(u"台北市"_s);
    // The workbook can be worked on after save. This changes only the copy in memory; the file
    // read above keeps its width of 14.
    wb.autoFit(1, 1);
    // Both school names in the column have four Chinese characters, so either one gives the
    // expected width; 12 is the font size.
    QCOMPARE(wb.columnWidth(1), Workbook::fitWidth(u"松山工農"_s, 12));

    const XlsxSheet third = readXlsxSheet(path, u"Sheet3"_s);
    // The rows are padded to the last used column, D, and the gaps before 0101 come out as empty
    // texts.
    QCOMPARE(third.cells, (QList<QStringList>{{u"第三頁"_s, u""_s, u""_s, u""_s},
                                              {u""_s, u""_s, u"0101"_s, u"-0.25"_s}}));
    // readSpreadsheet reads the first sheet.
    QCOMPARE(readSpreadsheet(path).at(2).at(0), u"松山工農"_s);
    QCOMPARE(errorOf([&] { readXlsxSheet(path, u"Sheet9"_s); }),
             u"試算表 "_s + path + u" 沒有工作表 Sheet9"_s);
}

// Each row is a damaged template and the text that must follow its path in the message. Sheets,
// cells and column formulas are counted from 1 in the messages, so that the user can find the
// entry in the file.
void TestWorkbook::templateErrors_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("message");    // after the path
    QTest::newRow("missing") << QByteArray() << QString();
    // Ends at the colon, since the JSON parser's own description comes after it.
    QTest::newRow("not json") << QByteArray("{ \"sheets\": [ ") << u" 格式錯誤："_s;
    QTest::newRow("no sheets") << QByteArray("{ \"font\": {} }")
                               << u" 格式錯誤：沒有任何工作表（sheets）"_s;
    QTest::newRow("cell without row")
        << QByteArray("{ \"sheets\": [ { \"cells\": [ { \"col\": 1, \"text\": \"x\" } ] } ] }")
        << u" 格式錯誤：第 1 個工作表的第 1 個儲存格的 row 不是正整數"_s;
    // The range runs backwards, from B to A.
    QTest::newRow("bad merge") << QByteArray("{ \"sheets\": [ { \"cells\": [ { \"row\": 1, "
                                             "\"col\": 1, \"merge\": \"B1:A1\" } ] } ] }")
                               << u" 格式錯誤：第 1 個工作表的第 1 個儲存格的合併範圍不正確"_s;
    // Sheet names that differ only in case count as the same name, as they do in Excel.
    QTest::newRow("duplicate sheet")
        << QByteArray("{ \"sheets\": [ { \"name\": \"Sheet1\" }, { \"name\": \"sheet1\" } ] }")
        << u" 格式錯誤：工作表名稱 sheet1 重複"_s;
    // Found when the template is read, not when the workbook is written long after.
    QTest::newRow("cell below the last row")
        << QByteArray("{ \"sheets\": [ { \"cells\": [ { \"row\": 2000000, \"col\": 1, "
                      "\"text\": \"x\" } ] } ] }")
        << u" 格式錯誤：第 1 個工作表的第 1 個儲存格的 row 超出工作表範圍"_s;
    // The number fits an int, so it passes as a positive whole number and has to be refused by the
    // limit of the sheet.
    QTest::newRow("column range past the last column")
        << QByteArray("{ \"sheets\": [ { \"columns\": [ { \"first\": 1, \"last\": 2000000000, "
                      "\"width\": 9 } ] } ] }")
        << u" 格式錯誤：第 1 個工作表的欄寬的 last 超出工作表範圍"_s;
    // ROUND is opened and never closed. The formula is parsed when the template is read, before
    // there is a row to put it in.
    QTest::newRow("column formula that does not read")
        << QByteArray("{ \"sheets\": [ { \"columnFormulas\": [ { \"col\": 6, \"fromRow\": 4, "
                      "\"formula\": \"=ROUND(RC[-1]/RC[-2]\" } ] } ] }")
        << u" 格式錯誤：第 1 個工作表的第 1 個欄公式 =ROUND(RC[-1]/RC[-2] 不正確：函數的括號沒有成對"_s;
    // Tried at its first row: column 2 less 2 is column 0. The message therefore carries the
    // converter's own text with row 4 and column 2.
    QTest::newRow("column formula left of column A")
        << QByteArray("{ \"sheets\": [ { \"columnFormulas\": [ { \"col\": 2, \"fromRow\": 4, "
                      "\"formula\": \"=RC[-2]*2\" } ] } ] }")
        << u" 格式錯誤：第 1 個工作表的第 1 個欄公式 =RC[-2]*2 不正確：公式 =RC[-2]*2 在第 4 列第 2 欄參照到工作表範圍之外"_s;
    QTest::newRow("column formula without its first row")
        << QByteArray("{ \"sheets\": [ { \"columnFormulas\": [ { \"col\": 2, "
                      "\"formula\": \"=RC[-1]*2\" } ] } ] }")
        << u" 格式錯誤：第 1 個工作表的第 1 個欄公式的 fromRow 不是正整數"_s;
    // Different first rows do not help: a column takes one formula, and the second entry is the
    // one reported.
    QTest::newRow("two formulas for one column")
        << QByteArray("{ \"sheets\": [ { \"columnFormulas\": [ "
                      "{ \"col\": 2, \"fromRow\": 2, \"formula\": \"=RC[-1]\" }, "
                      "{ \"col\": 2, \"fromRow\": 5, \"formula\": \"=RC[-1]*2\" } ] } ] }")
        << u" 格式錯誤：第 1 個工作表的第 2 個欄公式的欄與前面的重複"_s;
    // An unquoted 0.0 is a number in JSON; taken as a format it would lose its decimal, so only a
    // text is accepted.
    QTest::newRow("number format not a text")
        << QByteArray("{ \"sheets\": [ { \"columnFormulas\": [ { \"col\": 2, \"fromRow\": 4, "
                      "\"formula\": \"=RC[-1]*2\", \"numFormat\": 0.0 } ] } ] }")
        << u" 格式錯誤：第 1 個工作表的第 1 個欄公式的 numFormat 不是文字"_s;
    // A text of blanks counts as empty.
    QTest::newRow("empty number format")
        << QByteArray("{ \"sheets\": [ { \"columnFormulas\": [ { \"col\": 2, \"fromRow\": 4, "
                      "\"formula\": \"=RC[-1]*2\", \"numFormat\": \" \" } ] } ] }")
        << u" 格式錯誤：第 1 個工作表的第 1 個欄公式的 numFormat 是空的"_s;
    QTest::newRow("sheet name with a slash")
        << QByteArray("{ \"sheets\": [ { \"name\": \"105/106\" } ] }")
        << u" 格式錯誤：工作表名稱「105/106」不能使用：最多 31 個字，不可含 [ ] : * ? / \\"_s;
}

// No file and a bad file must be told apart by the code as well as the text: Missing for the
// first, Malformed for the others. The path in both is that of the .xlt.json file, not the name
// asked for.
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
    // A code that neither branch below expects, so a template accepted by mistake fails the test.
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
    QCOMPARE(errorOf([&] { wb.selectSheet(u"總表"_s); }),
             u"試算表範本 sample.xlt 沒有工作表 總表"_s);
    // A sheet name with the next numbers makes copies of the model, as sheetsCopiedFromTheModel
    // shows. 1001 is refused like an unknown name, so a wrong number does not create a thousand
    // sheets.
    QCOMPARE(errorOf([&] { wb.selectSheet(u"Sheet1001"_s); }),
             u"試算表範本 sample.xlt 沒有工作表 Sheet1001"_s);
    // The refused selections have added no sheet and left the active one as it was.
    QCOMPARE(wb.sheetNames().size(), 3);
    QCOMPARE(wb.activeSheet(), u"Sheet1"_s);
    // Renaming follows the same rules as the names in a template: no name twice, and none with
    // characters a sheet name may not have.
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
    // Four Chinese characters and eight Latin letters are both 8 bytes in Big5, so the two columns
    // come out equal.
    QCOMPARE(chinese, wb.columnWidth(2)); // a Chinese character counts as two Latin ones
    QVERIFY(chinese > 8.0);               // wider than its byte count: text plus margin
    QVERIFY(wb.columnWidth(3) > Workbook::fitWidth(u"ABCD"_s, 12)); // the number is wider
    QCOMPARE(wb.columnWidth(3), Workbook::fitWidth(u"1234567"_s, 12));
    // One Latin letter and one Chinese character, 1 + 2 bytes, are as wide as three Latin letters.
    QCOMPARE(wb.columnWidth(4), Workbook::fitWidth(u"ABC"_s, 12));
    QCOMPARE(wb.columnWidth(5), 8.43); // empty: the default width stays
    // Column 6 has a text but lies outside the fitted range 1 to 5, so it keeps the default width
    // like the empty column 5.
    QCOMPARE(wb.columnWidth(6), 8.43);
    // The width grows with the font size, as column widths are counted in characters of the
    // default font.
    QVERIFY(Workbook::fitWidth(u"甲乙"_s, 16) > Workbook::fitWidth(u"甲乙"_s, 12));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"fit.xlsx"_s);
    wb.save(path);
    const XlsxSheet sheet = readXlsxSheet(path);
    // The width is compared to within a hundredth after its way through the file, not bit for bit.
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
    // The clock may move on before the save, so the plain names of five seconds are taken.
    // Whichever of them the save falls in, its first choice exists and it must go on to -2.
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
    // Seven characters are the length of -2.xlsx. With them cut off and .xlsx put back, the name
    // must be one of those taken, which shows that the number was added because of a clash.
    QVERIFY(taken.contains(path.chopped(7) + u".xlsx"_s));
    for (const QString &name : taken) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("the user's own"));
    }
    QCOMPARE(readSpreadsheet(path).at(2).at(0), u"新的"_s);
    const QString again = wb.saveToOutput(dir.path());
    // In the same second -2 is now taken as well and -3 follows; if the second has changed, it is
    // enough that the name is none of the user's files.
    QVERIFY2(again.endsWith(u"-3.xlsx"_s) || !taken.contains(again), qPrintable(again));
    QVERIFY(again != path);
    // Readable like the tables, not private to the program.
    TableDef def;
    def.fields = {{u"a"_s, 'C', 1, 0}};
    Table::create(dir.filePath(u"output/t.dbf"_s), def);
    // A table created in the same folder by the same process is the measure, so the test holds
    // whatever the user's umask gives to both.
    QCOMPARE(QFileInfo(path).permissions(),
             QFileInfo(dir.filePath(u"output/t.dbf"_s)).permissions());
    QVERIFY(QFileInfo(path).permissions() & QFileDevice::ReadOther);
    QVERIFY(QFile::remove(dir.filePath(u"output/t.dbf"_s)));
    // No temporary files are left behind.
    QCOMPARE(
        QDir(dir.filePath(u"output"_s)).entryList({u".dorvane*"_s}, QDir::Files | QDir::Hidden),
        QStringList());

    // A workbook without a template has no name to build the file name from, so it is set by hand.
    Workbook plain;
    plain.setOutputName(u"studata1"_s);
    QVERIFY(QFileInfo(plain.saveToOutput(dir.path())).fileName().startsWith(u"studata1_"_s));
}

// Unlike saveToOutput, save with a path of the caller's choice replaces the file that is there.
// The new contents must be whole, and a save that fails must leave nothing under the name.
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
    // A negative score or an invalid date stands for a field left blank: the setter is not called
    // and the field stays as appendBlank made it.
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
    // Acts on the current row, which is the one just appended, so it has to come directly after
    // that add.
    table->deleteRow();
    add(u"20100001"_s, u"濾掉的"_s, 50, QDate(2010, 1, 1), false);
    table->setOrder(u"regno"_s);
    // Drops 20100001, the only number that does not begin with 1. Of five rows one is deleted and
    // one filtered out, which leaves three and the heading: lastRow is 4.
    table->setFilter([](const Row &r) { return r.str(u"regno"_s).startsWith(u'1'); });

    const Workbook wb = tableToWorkbook(*table);
    QCOMPARE(wb.lastRow(), 4);
    const QStringList heads = {u"regno"_s, u"p_name"_s, u"p_sco1"_s, u"p_birth"_s, u"senior"_s};
    for (int c = 0; c < heads.size(); ++c)
        QCOMPARE(wb.cell(1, c + 1), QVariant(heads.at(c)));
    // The numbers were appended as 3, 1, 2, so finding 10100001 first shows that the tag's order
    // is followed and not the order of the records.
    QCOMPARE(wb.cell(2, 1), QVariant(u"10100001"_s)); // the active order
    QVERIFY(!wb.cell(2, 3).isValid());                // a blank number stays empty
    QVERIFY(!wb.cell(2, 4).isValid());
    // Logical fields become the texts T and F.
    QCOMPARE(wb.cell(2, 5), QVariant(u"F"_s));
    QCOMPARE(wb.cell(3, 2), QVariant(u"李四"_s));
    QCOMPARE(wb.cell(3, 3).typeId(), QMetaType::Double); // numbers as numbers
    QCOMPARE(wb.cell(3, 3).toDouble(), 88.0);
    // The ROC year is the Gregorian year less 1911: 2010 gives 99, and 2009 gives 98 below.
    QCOMPARE(wb.cell(3, 4), QVariant(u"99/12/31"_s)); // dates as ROC dates
    QCOMPARE(wb.cell(4, 1), QVariant(u"10100003"_s));
    QCOMPARE(wb.cell(4, 3).toDouble(), 71.5);
    QCOMPARE(wb.cell(4, 4), QVariant(u"98/03/04"_s));
    QCOMPARE(wb.cell(4, 5), QVariant(u"T"_s));
    // Every text fits its column, the headings included: none hides under the next column.
    for (int r = 1; r <= wb.lastRow(); ++r) {
        for (int c = 1; c <= heads.size(); ++c) {
            // A number is measured by the text shown for it, a heading or any other value by its
            // own text, the same way autoFit measures them.
            const QVariant v = wb.cell(r, c);
            const QString text =
                v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString();
            QVERIFY2(wb.columnWidth(c) >= Workbook::fitWidth(text, wb.fontSize()),
                     qPrintable(u"%1 in column %2"_s.arg(text).arg(c)));
        }
    }
    // The workbook takes its output name from the table, so the exported file begins with exp_.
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
    // Closed before the template is read; until then the text may still be in the buffer of the
    // QFile.
    f.close();
    Workbook wb = Workbook::fromTemplate(dir.path(), u"two"_s);
    wb.setNumber(2, 3, 7);
    wb.setText(3, 2, u"及格"_s);
    wb.setText(4, 1, u"松山工農"_s);
    const QString path = dir.filePath(u"two.xlsx"_s);
    wb.save(path);
    // A2 and A3 lie under the merged heading and read as empty, while B and C of the same rows
    // keep their own values and places.
    QCOMPARE(readSpreadsheet(path), (QList<QStringList>{{u"學校"_s, u"學科"_s, u""_s},
                                                        {u""_s, u"人數"_s, u"7"_s},
                                                        {u""_s, u"及格"_s, u""_s},
                                                        {u"松山工農"_s, u""_s, u""_s}}));
}

namespace {

// A template of one sheet, the model of every further sheet, with a column formula for the
// pass rate: examinees less absentees in C and D, passes in E.
const char *const kRateTemplate = R"json({
  "sheets": [ {
    "columns": [ { "first": 1, "last": 2, "width": 14 }, { "col": 6, "width": 9 } ],
    "rows": [ { "row": 1, "height": 24 } ],
    "cells": [ { "row": 1, "col": 1, "text": "及格率統計表", "merge": "A1:F1", "align": "center" },
               { "row": 3, "col": 1, "text": "學校" }, { "row": 3, "col": 3, "text": "報檢" },
               { "row": 3, "col": 4, "text": "缺考" }, { "row": 3, "col": 5, "text": "及格" },
               { "row": 3, "col": 6, "text": "及格率" } ],
    "columnFormulas": [ { "col": 6, "fromRow": 4,
        "formula": "=IF(RC[-3]-RC[-2]=0,\"\",ROUND(RC[-1]/(RC[-3]-RC[-2])*100,1))",
        "numFormat": "0.0"
} ],
    "page":
{
    "orientation" : "landscape", "paper" : "A4", "header" : "&C第 &P 頁", "repeatRows" : [ 1, 3 ]
}
} ]
})json";

// Gives back the path, so that it can be passed straight on, or an empty text if the file could
// not be opened or was not written in full.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return {};
    return path;
}

// The template's formula as it must look in column F of the given row: RC[-3], RC[-2] and RC[-1]
// are C, D and E. One arg call replaces every %1, so the row number goes into all five places.
QString rateFormula(int row)
{
    return u"=IF(C%1-D%1=0,\"\",ROUND(E%1/(C%1-D%1)*100,1))"_s.arg(row);
}

} // namespace

// Follows a one-sheet template whose sheet is the model for all later ones. Copies must come from
// the template as it was read, with its cells, widths, row heights, page setup and column formula,
// and not from the first sheet as the report has changed it.
void TestWorkbook::sheetsCopiedFromTheModel()
{
    QTemporaryDir dir;
    const QString tpl = writeFile(dir.filePath(u"rate.xlt.json"_s), kRateTemplate);
    Workbook wb = Workbook::fromTemplateFile(tpl);
    QCOMPARE(wb.sheetNames(), QStringList{u"Sheet1"_s});
    // What the report writes into the first sheet is not part of the model.
    wb.setText(4, 1, u"松山工農"_s);
    wb.setColumnWidth(2, 40);

    wb.selectSheet(u"Sheet4"_s); // Sheet2 and Sheet3 come with it, in order
    QCOMPARE(wb.sheetNames(), (QStringList{u"Sheet1"_s, u"Sheet2"_s, u"Sheet3"_s, u"Sheet4"_s}));
    QCOMPARE(wb.activeSheet(), u"Sheet4"_s);
    QVERIFY(!wb.cell(4, 1).isValid());
    QCOMPARE(wb.cell(3, 6), QVariant(u"及格率"_s));
    // The template's 14 and not the 40 just set in Sheet1.
    QCOMPARE(wb.columnWidth(2), 14.0);
    wb.setText(4, 1, u"大安高工"_s);
    wb.setNumber(4, 3, 10);
    wb.renameSheet(u"Sheet4"_s, u"台北市"_s);
    wb.renameSheet(u"Sheet2"_s, u"新北市"_s);
    // Numbering goes on after Sheet4 although Sheet2 and Sheet4 have been renamed by now; the
    // names they gave up are not used again.
    QCOMPARE(wb.addSheet(), u"Sheet5"_s);
    QCOMPARE(wb.addSheet(u"高雄市"_s), u"高雄市"_s);
    QCOMPARE(errorOf([&] { wb.addSheet(u"台北市"_s); }), u"工作表名稱「台北市」已經有了"_s);

    const QString path = dir.filePath(u"copies.xlsx"_s);
    wb.save(path);
    QCOMPARE(xlsxSheetNames(path), (QStringList{u"Sheet1"_s, u"新北市"_s, u"Sheet3"_s, u"台北市"_s,
                                                u"Sheet5"_s, u"高雄市"_s}));
    for (const QString &name : xlsxSheetNames(path)) {
        const XlsxSheet s = readXlsxSheet(path, name);
        QCOMPARE(s.text(1, 1), u"及格率統計表"_s);
        QCOMPARE(s.text(3, 5), u"及格"_s);
        QCOMPARE(s.columnWidths.value(1), 14.0);
        // Only the sheet that was widened has 40; this tells a copy of the model from a copy of
        // Sheet1.
        QCOMPARE(s.columnWidths.value(2), name == u"Sheet1" ? 40.0 : 14.0);
        QCOMPARE(s.columnWidths.value(6), 9.0);
        QCOMPARE(s.rowHeights.value(1), 24.0);
        QVERIFY(s.landscape);
        // 9 is the code for A4 in the file format. The titles below come from repeatRows 1 to 3.
        QCOMPARE(s.paper, 9);
        QCOMPARE(s.header, u"&C第 &P 頁"_s);
        QCOMPARE(s.printTitles, u"$1:$3"_s);
    }
    const XlsxSheet taipei = readXlsxSheet(path, u"台北市"_s);
    QCOMPARE(taipei.text(4, 1), u"大安高工"_s);
    QCOMPARE(taipei.formula(4, 6), rateFormula(4)); // the model's column formula came along
    // Three rows are the model's own. The column formula starts at row 4, but this sheet has
    // nothing there and so gets no formula and no further row.
    QCOMPARE(readXlsxSheet(path, u"新北市"_s).cells.size(), 3);
}

// A sheet counts as unused as long as the program has written nothing into it, whatever cells it
// has from the template. Removal must keep at least one sheet and always leave a valid active one.
void TestWorkbook::removingSheets()
{
    QTemporaryDir dir;
    QVERIFY(
        QFile::copy(fixture(u"templates/sample.xlt.json"_s), dir.filePath(u"sample.xlt.json"_s)));
    Workbook wb = Workbook::fromTemplate(dir.path(), u"sample"_s);
    // Nothing written: the first sheet is kept, a workbook has one at least.
    QCOMPARE(wb.removeUnusedSheets(), 2);
    QCOMPARE(wb.sheetNames(), QStringList{u"Sheet1"_s});
    QCOMPARE(errorOf([&] { wb.removeSheet(u"Sheet1"_s); }),
             u"工作表 Sheet1 是活頁簿僅有的工作表，不能刪除"_s);

    // Creates Sheet4 to Sheet6 and, as they went above, Sheet2 and Sheet3 again.
    wb.selectSheet(u"Sheet6"_s);
    wb.setText(3, 1, u"第六頁"_s);
    wb.selectSheet(u"Sheet4"_s);
    wb.topBorder(5); // a border is a thing written as well
    wb.selectSheet(u"Sheet3"_s);
    wb.removeSheet(u"Sheet3"_s); // the active one goes: the one before it takes its place
    QCOMPARE(wb.activeSheet(), u"Sheet2"_s);
    // Once removed, the name is unknown. removeSheet does not create a sheet to delete, though
    // selectSheet would make one of that name.
    QCOMPARE(errorOf([&] { wb.removeSheet(u"Sheet3"_s); }),
             u"試算表範本 sample.xlt 沒有工作表 Sheet3"_s);
    QCOMPARE(wb.removeUnusedSheets(), 3); // Sheet1, Sheet2, Sheet5: only the model's cells
    QCOMPARE(wb.sheetNames(), (QStringList{u"Sheet4"_s, u"Sheet6"_s}));
    // The active Sheet2 was removed and no sheet before it remains, so the first one kept becomes
    // active.
    QCOMPARE(wb.activeSheet(), u"Sheet4"_s);

    const QString path = dir.filePath(u"used.xlsx"_s);
    wb.save(path);
    QCOMPARE(xlsxSheetNames(path), (QStringList{u"Sheet4"_s, u"Sheet6"_s}));
    const XlsxSheet sixth = readXlsxSheet(path, u"Sheet6"_s);
    QCOMPARE(sixth.text(1, 1), u"測試報表"_s);
    QCOMPARE(sixth.text(3, 1), u"第六頁"_s);
}

void TestWorkbook::templateFromAnyPath_data()
{
    QTest::addColumn<QString>("file");       // written in a folder of its own
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("picked");     // the path the user picked, in that folder
    QTest::addColumn<QString>("message");    // empty: read; %1 is the file's path
    const QByteArray good =
        R"({ "sheets": [ { "cells": [ { "row": 1, "col": 1, "text": "自選" } ] } ] })";
    QTest::newRow("json file") << u"自選範本.xlt.json"_s << good << u"自選範本.xlt.json"_s
                               << QString();
    // The user may pick the .xlt name; .json is added to it to find the file.
    QTest::newRow("the .xlt name of it")
        << u"pick.xlt.json"_s << good << u"pick.xlt"_s << QString();
    QTest::newRow("missing") << u"pick.xlt.json"_s << QByteArray() << u"other.xlt.json"_s
                             << u"找不到試算表範本 %1"_s;
    QTest::newRow("malformed") << u"bad.xlt.json"_s << QByteArray("{ \"sheets\": 3 }")
                               << u"bad.xlt.json"_s
                               << u"試算表範本 %1 格式錯誤：沒有任何工作表（sheets）"_s;
    QTest::newRow("not json") << u"bad.xlt.json"_s << QByteArray("<xml/>") << u"bad.xlt.json"_s
                              << u"試算表範本 %1 格式錯誤："_s;
}

// The folder has a Chinese name, so the path must survive conversion to the file system's
// encoding. Templates may lie anywhere, not just in the program's own folder.
void TestWorkbook::templateFromAnyPath()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, picked);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"範本"_s));
    const QString folder = dir.filePath(u"範本"_s);
    if (!content.isEmpty())
        QVERIFY(!writeFile(QDir(folder).filePath(file), content).isEmpty());
    const QString path = QDir(folder).filePath(picked);
    if (message.isEmpty()) {
        Workbook wb = Workbook::fromTemplateFile(path);
        QCOMPARE(wb.cell(1, 1), QVariant(u"自選"_s));
        // The template's name is the file name up to its first dot, so both .xlt and .json are
        // left out.
        QCOMPARE(wb.templateName(), file.left(file.indexOf(u'.')));
        return;
    }
    // The message must name the file that was looked for, with the .json that was added, and not
    // the path as picked.
    const QString named = picked.endsWith(u".xlt"_s) ? path + u".json"_s : path;
    const QString got = errorOf([&] { Workbook::fromTemplateFile(path); });
    QVERIFY2(got.startsWith(message.arg(named)), qPrintable(got));
}

// A column formula is put into each row from its first one on that has contents, unless the row
// has a value of its own in that column. The cases are a gap, a total row, a row with its own
// value and a row with only a border.
void TestWorkbook::columnFormulasOnFilledRows()
{
    QTemporaryDir dir;
    const QString tpl = writeFile(dir.filePath(u"rate.xlt.json"_s), kRateTemplate);
    Workbook wb = Workbook::fromTemplateFile(tpl);
    struct Line
    {
        int row;
        const char16_t *school;
        double entered, absent, passed;
    };
    // Row 7 stays empty; row 6 rounds a half away from zero (6.25 -> 6.3).
    const Line lines[] = {{4, u"松山工農", 10, 2, 6},
                          {5, u"大安高工", 5, 5, 0},
                          {6, u"內湖高工", 16, 0, 1},
                          {8, u"南港高工", 3, 0, 2}};
    for (const Line &l : lines) {
        wb.setText(l.row, 1, QString::fromUtf16(l.school));
        wb.setNumber(l.row, 3, l.entered);
        wb.setNumber(l.row, 4, l.absent);
        wb.setNumber(l.row, 5, l.passed);
    }
    wb.setText(9, 1, u"合計"_s);
    // From row 9 this reaches rows 4 to 8; the empty row 7 adds nothing. The totals are 34, 7 and
    // 9.
    for (int col = 3; col <= 5; ++col)
        wb.setFormulaR1C1(9, col, u"=SUM(R[-5]C:R[-1]C)"_s);
    wb.topBorder(9, 1, 6);
    wb.setText(10, 1, u"備註"_s);
    wb.setText(10, 6, u"另計"_s); // a value of the row's own is kept
    wb.topBorder(11, 1, 6);       // a border alone does not fill a row

    // The formula can already be read from the cell before the workbook is saved.
    QCOMPARE(wb.cell(4, 6), QVariant(rateFormula(4)));
    QVERIFY(!wb.cell(3, 6).toString().startsWith(u'=')); // above the formula's first row
    QVERIFY(!wb.cell(7, 6).isValid());
    QCOMPARE(wb.cell(9, 6), QVariant(rateFormula(9)));
    QCOMPARE(wb.cell(10, 6), QVariant(u"另計"_s));
    QVERIFY(!wb.cell(11, 6).isValid());

    const QString path = dir.filePath(u"rate.xlsx"_s);
    wb.save(path);
    const XlsxSheet s = readXlsxSheet(path);
    // Worked by hand: row 4 is 6 / (10 - 2) = 75; row 5 has 5 - 5 = 0 and the IF gives an empty
    // text; row 8 is 2 / 3; the total row is 9 / (34 - 7) = 33.3, the rate of the sums and not the
    // mean of the rates.
    const QList<QPair<int, QString>> expected = {
        {4, u"75"_s}, {5, u""_s}, {6, u"6.3"_s}, {8, u"66.7"_s}, {9, u"33.3"_s}};
    for (const auto &[row, shown] : expected) {
        QCOMPARE(s.formula(row, 6), rateFormula(row));
        QCOMPARE(s.text(row, 6), shown);
    }
    QCOMPARE(s.text(9, 3), u"34"_s);
    QCOMPARE(s.text(9, 5), u"9"_s);
    QVERIFY(s.topBorder(9, 6)); // the total row's formula keeps the border drawn over it
    QCOMPARE(s.text(3, 6), u"及格率"_s);
    // The heading, the gap, the row with its own value and the row with only a border have no
    // formula in the file either.
    for (int row : {3, 7, 10, 11})
        QVERIFY2(s.formula(row, 6).isEmpty(), qPrintable(QString::number(row)));
    QCOMPARE(s.text(10, 6), u"另計"_s);
    // The rate shows one decimal (75.0) in every row it is written into, the total row's with
    // its border; the counts and the row's own value stay General.
    for (int row : {4, 5, 6, 8, 9})
        QCOMPARE(s.numberFormat(row, 6), u"0.0"_s);
    // An empty number format is how the reader reports General.
    for (const auto &[row, col] : {std::pair(4, 5), std::pair(9, 5), std::pair(10, 6)})
        QVERIFY2(s.numberFormat(row, col).isEmpty(), qPrintable(u"%1,%2"_s.arg(row).arg(col)));

    // A sheet made from the model has the formula with its format.
    wb.selectSheet(u"Sheet2"_s);
    wb.setNumber(4, 3, 4);
    wb.setNumber(4, 5, 3);
    // A second save of the same workbook replaces the first file, now with the added sheet.
    wb.save(path);
    const XlsxSheet copy = readXlsxSheet(path, u"Sheet2"_s);
    QCOMPARE(copy.formula(4, 6), rateFormula(4));
    QCOMPARE(copy.numberFormat(4, 6), u"0.0"_s);
}

void TestWorkbook::storedFormulaValues_data()
{
    // A1 holds 4, A2 0, A3 "abc", A4 nothing; the formula goes into B6.
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("shown");
    // The error is stored as the value of the cell, as a spreadsheet program would show it; the
    // save itself does not fail.
    QTest::newRow("division by zero") << u"=R1C1/R2C1"_s << u"#DIV/0!"_s;
    // With a divisor of 0 the IF must give its empty text and not the error of the branch it did
    // not take.
    QTest::newRow("IF leaves it empty") << u"=IF(R2C1=0,\"\",R1C1/R2C1)"_s << u""_s;
    // 3 * 3 - 4 / 4 = 8: brackets first, then the power, then times and divide, then minus.
    QTest::newRow("precedence") << u"=(1+2)*3-4/2^2"_s << u"8"_s;
    // -4 + 0.1 = -3.9; the percent sign divides by 100 before the addition.
    QTest::newRow("unary minus and percent") << u"=-R1C1+10%"_s << u"-3.9"_s;
    // The double nearest to 1.005 lies a little below it, so rounding the binary value would give
    // 1. The decimal value as shown is what counts.
    QTest::newRow("ROUND shown half") << u"=ROUND(1.005,2)"_s << u"1.01"_s;
    // Halves go away from zero, so -2.5 becomes -3 and not -2.
    QTest::newRow("ROUND negative half") << u"=ROUND(-2.5,0)"_s << u"-3"_s;
    QTest::newRow("ROUND to tens") << u"=ROUND(1234,-2)"_s << u"1200"_s;
    // 4 + 0 + 5 = 9: the text abc and the empty A4 are passed over in a range, whereas a text used
    // directly in arithmetic is an error, as the case with R3C1+1 shows.
    QTest::newRow("SUM leaves texts out") << u"=SUM(R1C1:R4C1,5)"_s << u"9"_s;
    QTest::newRow("empty cell is 0") << u"=R4C1+1"_s << u"1"_s;
    QTest::newRow("text in arithmetic") << u"=R3C1+1"_s << u"#VALUE!"_s;
    QTest::newRow("text compare ignores case") << u"=IF(R3C1=\"ABC\",\"同\",\"異\")"_s << u"同"_s;
    QTest::newRow("joined") << u"=R1C1&\"人\""_s << u"4人"_s;
    // 4 >= 4 is true and gives 1; 4 <> 4 is false and gives 20.
    QTest::newRow("comparison") << u"=IF(R1C1>=4,1,2)+IF(R1C1<>4,10,20)"_s << u"21"_s;
    // What cannot be calculated here is stored as 0 with the formula kept, so that the spreadsheet
    // program can work it out when it opens the file.
    QTest::newRow("another sheet: left to the program") << u"=Sheet2!A1+1"_s << u"0"_s;
    QTest::newRow("unknown function: left to the program") << u"=MAX(R1C1,9)"_s << u"0"_s;
}

void TestWorkbook::storedFormulaValues()
{
    QFETCH(QString, formula);
    QFETCH(QString, shown);
    Workbook wb;
    wb.setNumber(1, 1, 4);
    wb.setNumber(2, 1, 0);
    wb.setText(3, 1, u"abc"_s);
    wb.setFormulaR1C1(6, 2, formula);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"values.xlsx"_s);
    wb.save(path);
    const XlsxSheet s = readXlsxSheet(path);
    // The formula must be in the file in every case, also where its stored value is an error,
    // empty or only the 0.
    QVERIFY(!s.formula(6, 2).isEmpty());
    QCOMPARE(s.text(6, 2), shown);
}

namespace {

// The same report, held whole or streamed. The sums reach back over rows long in the file.
void fillReport(Workbook &wb, const QString &kind)
{
    const QStringList schools = {u"松山工農"_s, u"台北市立大安高級工業職業學校"_s, u"內湖高工"_s};
    if (kind == u"sheets and sums") {
        wb.renameSheet(u"Sheet1"_s, u"台北市"_s);
        wb.selectSheet(u"台北市"_s);
        // Rows are filled from the top down because a streamed workbook cannot go back to a row it
        // has written. 400 rows are enough for the early ones to be in the file when the total is
        // reached.
        for (int r = 3; r <= 402; ++r) {
            wb.setText(r, 1, schools.at(r % 3));
            wb.setNumber(r, 2, r * 0.5);
            if (r % 7 == 0)
                wb.setText(r, 5, u"備註"_s + QString::number(r));
        }
        wb.setText(403, 1, u"合計"_s);
        // From row 403 this covers rows 3 to 402. The sum is 0.5 * (3 + ... + 402) = 0.5 * 81000 =
        // 40500, and the cell beside it is a quarter of that, 10125.
        wb.setFormulaR1C1(403, 2, u"=SUM(R[-400]C:R[-1]C)"_s);
        wb.setFormulaR1C1(403, 3, u"=R[0]C[-1]/4"_s);
        wb.topBorder(403, 1, 3);
        // Comes after the last row, when a streamed workbook no longer holds most of the texts, so
        // their widths must have been noted as they went by.
        wb.autoFit(1, 5);
        wb.selectSheet(u"Sheet3"_s);
        wb.setText(1, 1, u"第三頁"_s);
        wb.setNumber(2, 2, -0.25);
        wb.selectSheet(u"Sheet5"_s); // a copy of the model, after the template's sheets
        // Sheet4 came into being with Sheet5. It is removed before anything is written into
        // Sheet5, for once a sheet is in the file it cannot be deleted; Sheet5 stays active for
        // the next line.
        wb.removeSheet(u"Sheet4"_s);
        wb.setText(3, 1, u"第五頁"_s);
    } else if (kind == u"column formulas") {
        for (int r = 4; r <= 300; ++r) {
            if (r % 10 == 0)
                continue; // an empty row gets no formula
            wb.setText(r, 1, schools.at(r % 3));
            // The remainders mix ordinary rates with divisors of 0: row 39 has 39 % 13 = 0 and 39
            // % 3 = 0, so its rate is the empty text.
            wb.setNumber(r, 3, r % 13);
            wb.setNumber(r, 4, r % 3);
            wb.setNumber(r, 5, r % 5);
        }
        wb.setText(301, 1, u"合計"_s);
        for (int col = 3; col <= 5; ++col)
            wb.setFormulaR1C1(301, col, u"=SUM(R[-297]C:R[-1]C)"_s);
        wb.topBorder(301, 1, 6);
        wb.autoFit(1, 2);
    } else { // a heading merged over rows: held by the writer, written the same
        // Row 2 lies inside the merged A1:A3, so the merge is still open when this cell is
        // written.
        wb.setNumber(2, 3, 7);
        wb.setText(3, 2, u"及格"_s);
        for (int r = 4; r <= 50; ++r)
            wb.setText(r, 1, schools.at(r % 3));
        wb.autoFit(1, 3);
    }
}

// Compares two files sheet by sheet through the reader, not byte by byte, so differences in how
// the zip or the XML is laid out do not matter. The names come first: the loop takes them from the
// held file and opens the same ones in the streamed file.
void compareFiles(const QString &held, const QString &streamed)
{
    QCOMPARE(xlsxSheetNames(streamed), xlsxSheetNames(held));
    for (const QString &name : xlsxSheetNames(held)) {
        const XlsxSheet a = readXlsxSheet(held, name), b = readXlsxSheet(streamed, name);
        QCOMPARE(b.cells, a.cells);
        QCOMPARE(b.formulas, a.formulas);
        QCOMPARE(b.topBorders, a.topBorders);
        QCOMPARE(b.numberFormats, a.numberFormats);
        QCOMPARE(b.columnWidths, a.columnWidths);
        QCOMPARE(b.rowHeights, a.rowHeights);
        QCOMPARE(b.printTitles, a.printTitles);
    }
}

} // namespace

void TestWorkbook::streamedReadsBackAsHeld_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("templateText");
    QFile sample(fixture(u"templates/sample.xlt.json"_s));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QTest::newRow("sheets and sums") << u"sheets and sums"_s << sample.readAll();
    QTest::newRow("column formulas") << u"column formulas"_s << QByteArray(kRateTemplate);
    QTest::newRow("merge over rows")
        << u"merge over rows"_s << QByteArray(R"({ "sheets": [ { "cells": [
        { "row": 1, "col": 1, "text": "學校", "merge": "A1:A3" },
        { "row": 1, "col": 2, "text": "學科" }, { "row": 2, "col": 2, "text": "人數" } ] } ] })");
}

// One template and one fillReport for both workbooks, so whatever differs comes from the way of
// writing. The state in memory is compared before finish, the files after it.
void TestWorkbook::streamedReadsBackAsHeld()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, templateText);
    QTemporaryDir dir;
    const QString tpl = writeFile(dir.filePath(u"report.xlt.json"_s), templateText);

    Workbook held = Workbook::fromTemplateFile(tpl);
    fillReport(held, kind);
    const QString heldPath = dir.filePath(u"held.xlsx"_s);
    held.save(heldPath);

    Workbook streamed = Workbook::fromTemplateFile(tpl);
    const QString streamedPath = dir.filePath(u"streamed.xlsx"_s);
    streamed.streamTo(streamedPath);
    QVERIFY(streamed.isStreaming());
    fillReport(streamed, kind);
    // The last row and the widths must be known although the streamed workbook has let go of
    // earlier rows.
    QCOMPARE(streamed.lastRow(), held.lastRow());
    for (int col = 1; col <= 6; ++col)
        QCOMPARE(streamed.columnWidth(col), held.columnWidth(col));
    // Until finish is called nothing may appear under the final name, so nobody can open a
    // half-written report.
    QVERIFY(!QFile::exists(streamedPath)); // in place only when finished
    QCOMPARE(streamed.finish(), streamedPath);
    QVERIFY(!streamed.isStreaming());

    compareFiles(heldPath, streamedPath);
    if (kind == u"sheets and sums") {
        const XlsxSheet s = readXlsxSheet(streamedPath, u"台北市"_s);
        QCOMPARE(s.formula(403, 2), u"=SUM(B3:B402)"_s);
        QCOMPARE(s.text(403, 2), u"40500"_s); // the value stored with it, rows in the file too
        QCOMPARE(s.text(403, 3), u"10125"_s);
        // The longest name, 14 Chinese characters or 28 Big5 bytes, sets the width, though it was
        // last written in row 400.
        QCOMPARE(s.columnWidths.value(1),
                 Workbook::fitWidth(u"台北市立大安高級工業職業學校"_s, 12));
    } else if (kind == u"column formulas") {
        const XlsxSheet s = readXlsxSheet(streamedPath);
        QCOMPARE(s.formula(301, 6), rateFormula(301));
        // Row 10 was skipped by the fill and must stay without a formula in the streamed file too.
        QVERIFY(s.formula(10, 6).isEmpty());
        QCOMPARE(s.text(4, 6), u"133.3"_s); // E4 / (C4 - D4) * 100 = 4 / (4 - 1) * 100
    }
}

// Shows what streaming forbids: going back to a row or sheet that is in the file, and copying the
// workbook, which would give one output two owners. The first workbook is dropped without finish,
// the second finished properly.
void TestWorkbook::streamingRules()
{
    QTemporaryDir dir;
    QVERIFY(
        QFile::copy(fixture(u"templates/sample.xlt.json"_s), dir.filePath(u"sample.xlt.json"_s)));
    const QString path = dir.filePath(u"rules.xlsx"_s);
    {
        // The block ends this workbook's life before the folder is checked; its destructor has to
        // clear away the unfinished output.
        Workbook wb = Workbook::fromTemplate(dir.path(), u"sample"_s);
        wb.streamTo(path);
        wb.selectSheet(u"Sheet2"_s);
        wb.setText(3, 1, u"甲"_s);
        wb.setText(5, 1, u"乙"_s); // rows above 5 go to the file
        // Row 3 has left memory, so its cell reads as empty, while row 5 is still held and lastRow
        // goes on counting all rows.
        QVERIFY(!wb.cell(3, 1).isValid());
        QCOMPARE(wb.cell(5, 1), QVariant(u"乙"_s));
        QCOMPARE(wb.lastRow(), 5);
        QCOMPARE(errorOf([&] { wb.setText(4, 2, u"丙"_s); }),
                 u"工作表 Sheet2 的第 4 列已寫入檔案，不能再寫入"_s);
        // Sheet2 is in the file, and Sheet1 before it; Sheet3 is not yet.
        QCOMPARE(errorOf([&] { wb.renameSheet(u"Sheet1"_s, u"總表"_s); }),
                 u"工作表 Sheet1 已寫入檔案，不能再改名"_s);
        QCOMPARE(errorOf([&] { wb.removeSheet(u"Sheet2"_s); }),
                 u"工作表 Sheet2 已寫入檔案，不能刪除"_s);
        // Sheet3 comes after the sheet being written, so it may still be renamed.
        wb.renameSheet(u"Sheet3"_s, u"第三頁"_s);
        QCOMPARE(errorOf([&] { Workbook copy(wb); }), u"活頁簿正在寫入檔案，不能複製"_s);
        // Never finished: no file, and no temporary beside it.
    }
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"sample.xlt.json"_s});

    Workbook wb = Workbook::fromTemplate(dir.path(), u"sample"_s);
    wb.streamToOutput(dir.path());
    wb.setText(3, 1, u"甲"_s);
    // Sheet2 and Sheet3 are not in the file yet and have nothing written into them, so they can
    // still be dropped while streaming.
    wb.removeUnusedSheets();
    const QString written = wb.finish();
    QCOMPARE(QFileInfo(written).dir().dirName(), u"output"_s);
    QVERIFY(QFileInfo(written).fileName().startsWith(u"sample_"_s));
    QCOMPARE(xlsxSheetNames(written), QStringList{u"Sheet1"_s});
    QCOMPARE(readXlsxSheet(written).text(3, 1), u"甲"_s);
    QCOMPARE(wb.sheetNames(), QStringList{u"Sheet1"_s}); // left empty
    QVERIFY(!wb.cell(3, 1).isValid());
}

// Exports the same 3000 rows through a held workbook and straight to a file; both must read back
// alike, and a few cells are checked against the table's own values.
void TestWorkbook::streamedTableExport()
{
    QTemporaryDir dir;
    TableDef def;
    def.name = u"big"_s;
    def.fields = {{u"regno"_s, 'C', 8, 0},
                  {u"p_name"_s, 'C', 12, 0},
                  {u"p_sco1"_s, 'N', 5, 1},
                  {u"p_bdate"_s, 'D', 8, 0},
                  {u"senior"_s, 'L', 1, 0}};
    auto table = Table::create(dir.filePath(u"big.dbf"_s), def);
    const QStringList names = {u"王小明"_s, u"歐陽娜娜"_s, u"李四"_s};
    for (int i = 0; i < 3000; ++i) {
        table->appendBlank();
        table->setStr(u"regno"_s, QString::number(10100000 + i));
        table->setStr(u"p_name"_s, names.at(i % 3));
        // Every eleventh score is left blank, starting with the first row; the others run from 0.1
        // to 99.9, which fits a field of width 5 with one decimal.
        if (i % 11)
            table->setNum(u"p_sco1"_s, (i % 1000) / 10.0);
        table->setDate(u"p_bdate"_s, QDate(2008, 1, 1).addDays(i));
        table->setLogical(u"senior"_s, i % 2);
    }
    const QString held = dir.filePath(u"held.xlsx"_s);
    tableToWorkbook(*table).save(held);
    const QString streamed = dir.filePath(u"streamed.xlsx"_s);
    saveTableWorkbook(*table, streamed);
    compareFiles(held, streamed);
    const QList<QStringList> rows = readSpreadsheet(streamed);
    // One heading and 3000 records, so the record made with i stands at index i + 1.
    QCOMPARE(rows.size(), 3001);
    // The record with i = 2999: 2999 % 3 = 2 picks the third name, 999 / 10 is 99.9, and an odd i
    // gives T.
    QCOMPARE(rows.at(3000),
             (QStringList{u"10102999"_s, u"李四"_s, u"99.9"_s,
                          RocDate::format(QDate(2008, 1, 1).addDays(2999)), u"T"_s}));
    // Index 12 is i = 11, a multiple of 11.
    QCOMPARE(rows.at(12).at(2), u""_s); // a blank number stays empty
}

// The class is declared with Q_OBJECT in a .cpp file, so moc's output has to be included below,
// after the class.
QTEST_MAIN(TestWorkbook)
#include "tst_workbook.moc"
