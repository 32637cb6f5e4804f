/*
 * Checks that reading the first sheet of an .xlsx and of an .xls fixture gives the same rows of
 * texts, and that damaged input ends in an Error with a precise message instead of partial cells.
 * One table of expected cells serves both formats. The damage cases come from a data table: each
 * row names a kind, the test builds that file in a temporary folder, and the start of the message
 * is compared.
 */
#include "common/output/spreadsheetreader.h"
#include "common/output/workbook.h"

#include "data/error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(DORVANE_TEST_DATA) + u"/sheets/"_s + name;
}

// What both fixtures hold in their first sheet "考場" (rooms.xlsx; rooms.xls was made from it).
const QList<QStringList> &roomCells()
{
    // Rows are padded with empty texts to the width of the widest one, five cells, because the
    // comparison is exact in both directions. The space at the end of the rich text in the third
    // row counts too.
    static const QList<QStringList> cells = {
        {u"考場代碼"_s, u"起號"_s, u"迄號"_s, u"人數"_s, u""_s},
        {u"0101"_s, u"10100001"_s, u"10100045"_s, u"45"_s, u"共用字串"_s},
        {u"0102"_s, u"10100046"_s, u"10100090"_s, u"45"_s, u"粗體與一般 "_s},
        {u"台北市立松山高級工農職業學校"_s, u""_s, u"-3"_s, u"12.5"_s, u""_s},
        {u"TRUE"_s, u"FALSE"_s, u""_s, u""_s, u""_s},
        {u""_s, u"x"_s, u""_s, u""_s, u""_s},
    };
    return cells;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class TestSpreadsheetReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void xlsxFirstSheet();
    void xlsFirstSheet();
    void damagedFiles_data();
    void damagedFiles();
};

void TestSpreadsheetReader::xlsxFirstSheet()
{
    // Shared strings (a rich-text one whose phonetic run is not text), inline strings, whole and
    // fractional numbers, booleans, a gap in a row; the first sheet although another is active.
    const QList<QStringList> cells = readSpreadsheet(fixture(u"rooms.xlsx"_s));
    QCOMPARE(cells, roomCells());
    QCOMPARE(xlsxSheetNames(fixture(u"rooms.xlsx"_s)), (QStringList{u"考場"_s, u"其他"_s}));
    QCOMPARE(readXlsxSheet(fixture(u"rooms.xlsx"_s), u"其他"_s).cells,
             (QList<QStringList>{{u"不是第一個工作表"_s}}));
}

void TestSpreadsheetReader::xlsFirstSheet()
{
    // freexl reads no boolean cells (BOOLERR records): they come out empty.
    QList<QStringList> expected = roomCells();
    // The fifth row holds TRUE and FALSE in the .xlsx, so here it becomes five empty cells; the
    // row itself must still be there.
    expected[4] = QStringList(5, QString());
    QCOMPARE(readSpreadsheet(fixture(u"rooms.xls"_s)), expected);
}

void TestSpreadsheetReader::damagedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // after "無法讀取試算表 <path>："
    QTest::newRow("cut short xlsx") << u"truncated"_s << u"檔案已損壞（不是有效的 zip 壓縮檔）"_s;
    QTest::newRow("zip without workbook")
        << u"emptyzip"_s << u"檔案已損壞（缺少 xl/workbook.xml）"_s;
    // The message ends at the colon because the XML parser's own words follow it; the test
    // compares only the start.
    QTest::newRow("broken sheet xml") << u"badxml"_s << u"檔案已損壞（xl/worksheets/sheet1.xml："_s;
    // A damaged cell or row reference far outside any sheet is refused, not built up to.
    QTest::newRow("column letters overflow")
        << u"bigcol"_s << u"檔案已損壞（xl/worksheets/sheet1.xml 的儲存格位置 ZZZZZZZZ1）"_s;
    QTest::newRow("cell beyond the last row")
        << u"bigrow"_s << u"檔案已損壞（xl/worksheets/sheet1.xml 的儲存格位置 A99999999）"_s;
    QTest::newRow("row beyond the last row")
        << u"bigrowno"_s << u"檔案已損壞（xl/worksheets/sheet1.xml 的列號 2000000000）"_s;
    QTest::newRow("cut short xls")
        << u"truncatedxls"_s << u"檔案已損壞（不是可讀的 Excel 97-2003 或 5.0 試算表"_s;
    QTest::newRow("text file") << u"text"_s << u"不是 Excel 試算表（.xlsx 或 .xls）"_s;
}

void TestSpreadsheetReader::damagedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path = dir.filePath(u"plan.xlsx"_s);
    if (kind == u"truncated") {
        QFile f(fixture(u"rooms.xlsx"_s));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A zip archive keeps its directory at the end, so a file cut after 1500 bytes cannot be
        // opened as one.
        writeFile(path, f.readAll().left(1500));
    } else if (kind == u"truncatedxls") {
        path = dir.filePath(u"plan.xls"_s);
        QFile f(fixture(u"rooms.xls"_s));
        QVERIFY(f.open(QIODevice::ReadOnly));
        writeFile(path, f.readAll().left(700));
    } else if (kind == u"text") {
        writeFile(path, "考場代碼,起號\n0101,10100001\n");
    } else {
        int err = 0;
        // libzip reads the buffers given to it only in zip_close, and the last argument 0 leaves
        // their ownership here. So both texts are static and the sheet is declared outside the
        // inner branches: they must live until the archive is closed.
        zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        QVERIFY(z);
        static const char other[] = "hello";
        static const char workbook[] =
            "<workbook><sheets><sheet name=\"A\" sheetId=\"1\"/></sheets></workbook>";
        // The sheet for badxml: its c element is still open when the row ends, which no XML parser
        // accepts.
        QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row>";
        // Eight letters Z would be column 217180147158, too large for 32 bits, while a sheet ends
        // at column 16384 and row 1048576. Row 2000000000 still fits an int, so only a check of
        // the range can refuse it; its cell has no reference of its own and takes its place from
        // the row.
        if (kind == u"bigcol" || kind == u"bigrow")
            sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"" +
                    QByteArray(kind == u"bigcol" ? "ZZZZZZZZ1" : "A99999999") +
                    "\"><v>2</v></c></row></sheetData></worksheet>";
        else if (kind == u"bigrowno")
            sheet = "<worksheet><sheetData><row r=\"2000000000\"><c><v>1</v></c></row>"
                    "</sheetData></worksheet>";
        if (kind == u"emptyzip") {
            zip_source_t *s = zip_source_buffer(z, other, sizeof other - 1, 0);
            QVERIFY(zip_file_add(z, "readme.txt", s, 0) >= 0);
        } else {
            zip_source_t *w = zip_source_buffer(z, workbook, sizeof workbook - 1, 0);
            QVERIFY(zip_file_add(z, "xl/workbook.xml", w, 0) >= 0);
            zip_source_t *s =
                zip_source_buffer(z, sheet.constData(), zip_uint64_t(sheet.size()), 0);
            QVERIFY(zip_file_add(z, "xl/worksheets/sheet1.xml", s, 0) >= 0);
        }
        QCOMPARE(zip_close(z), 0);
    }
    // Starts as a code that no case expects, so a read that throws nothing fails the comparison
    // below.
    Error::Code code = Error::Other;
    QString text;
    try {
        readSpreadsheet(path);
    } catch (const Error &e) {
        code = e.code();
        text = e.message();
    }
    QCOMPARE(code, Error::Malformed);
    QVERIFY2(text.startsWith(u"無法讀取試算表 "_s + path + u"："_s + message), qPrintable(text));

    try {
        readSpreadsheet(dir.filePath(u"nothing.xlsx"_s));
        QFAIL("no error for a missing file");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Missing);
        QCOMPARE(e.message(), u"找不到試算表 "_s + dir.filePath(u"nothing.xlsx"_s));
    }
}

QTEST_MAIN(TestSpreadsheetReader)
#include "tst_spreadsheetreader.moc"
