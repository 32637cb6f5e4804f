// Room plans from text files and spreadsheets, the room list, the allocation sheet and the seat
// check.

#include "common/output/spreadsheetreader.h"
#include "common/output/workbook.h"
#include "common/snapshots.h"
#include "data/database.h"
#include "data/table.h"
#include "rooms/claord_jobs.h"
#include "rooms/roomlist.h"
#include "rooms/roomplan.h"
#include "rooms/sitcheck.h"
#include "tests/rooms/roomfixture.h"
#include "tests/support/testapp.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <zip.h>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::rooms;
using namespace dorvane::testing;

namespace {

QString fixture(const QString &name)
{
    // DORVANE_TEST_DATA has to be a string literal, as QStringLiteral takes nothing else.
    return QStringLiteral(DORVANE_TEST_DATA) + u"/rooms/"_s + name;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes go out without text-mode translation, so the CR LF, lone LF and end-of-file marks of
// the test plans reach the reader unchanged. QFile closes on leaving the function, so the file is
// complete before a caller reads it back.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A whole import as the screens run it: the file read and checked, then taken in.
void importText(Table &claord, const QString &path, bool clear)
{
    // The argument is evaluated first: readRoomText has read and checked the whole file before
    // importRooms is entered. If reading throws, the table is never touched, even with clear set.
    importRooms(claord, readRoomText(path), clear);
}

// The first sheet's XML as written into the .xlsx.
QByteArray sheetXml(const QString &path)
{
    int err = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        return {};
    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, "xl/worksheets/sheet1.xml", 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0)) {
            // st.size is the uncompressed length, so the buffer holds the entire sheet after the
            // read.
            out.resize(qsizetype(st.size));
            zip_fread(f, out.data(), st.size);
            zip_fclose(f);
        }
    }
    // The archive was opened for reading, so it is dropped without writing anything back.
    zip_discard(zip);
    return out;
}

int logLines(TestApp &app)
{
    // A JobLog is built anew for every count, so a number taken before a step and one taken after
    // it can be compared.
    return int(JobLog(app.db().dataDir()).entries().size());
}

// The cells of rows first..last (from 1), columns A to E, each row joined with '|'.
QStringList sheetRows(const XlsxSheet &sheet, int first, int last)
{
    // Empty cells still give their separators: a blank row reads "||||". Columns past E do not
    // show up in the result and need checks of their own, as the border test does for column 6.
    QStringList out;
    for (int r = first; r <= last; ++r) {
        QStringList cells;
        for (int c = 1; c <= 5; ++c)
            cells << sheet.text(r, c);
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

// QTest calls a test once for each row of the _data slot with the same name. Every test builds its
// own TestApp, so no tables, messages or log entries pass from one test to the next.
class tst_RoomFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textPlan_data();
    void textPlan();
    void textRefused_data();
    void textRefused();
    void sheetPlan_data();
    void sheetPlan();
    void sheetRefused();
    void roomList();
    void allocationPlaces();
    void allocationPages();
    void allocationLookups();
    void seatCheck();
};

// A plan line has fixed columns: 1, 2-3 for the host, 4-7 for the room code, 8-15 and 16-23 for
// the first and last number. "A1212010020001 0020002 " thus splits into A, 12, 1201, 0020001 and
// 0020002, which is also the order of the fields in the expected rows.
void tst_RoomFiles::textPlan_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("clear");
    QTest::addColumn<QStringList>("rows");

    // The continuing line takes host 12 and code 1201 from the room above, but not the A of column
    // 1: its expected row starts with an empty field.
    QTest::newRow("blanks in columns 4-7 continue the room above")
        << QByteArray("A1212010020001 0020002 \r\n"
                      "       0020005 0020006 \r\n"
                      " 1212020020007 0020008\r\n")
        << true
        << QStringList{u"A|12|1201|0020001|0020002"_s, u"|12|1201|0020005|0020006"_s,
                       u"|12|1202|0020007|0020008"_s};
    QTest::newRow("blank lines, LF alone, no trailing blank and an end-of-file mark")
        << QByteArray("\n 1212010020001 0020002\n   \r\n\n 1212020020003 0020004\n\x1a") << true
        << QStringList{u"|12|1201|0020001|0020002"_s, u"|12|1202|0020003|0020004"_s};
    // Without clearing, the new room is added behind the three stored ones. The stored host 99
    // becomes 20, from code 2001, and the row without a code takes over both 2001 and 20 from the
    // row above it.
    QTest::newRow("kept rows get their host again from the code")
        << QByteArray(" 1211010020001 0020002 \r\n") << false
        << QStringList{u"|10|1001|0010001|0010003"_s, u"|20|2001|0030001|0030002"_s,
                       u"|20|2001|0030003|0030004"_s, u"|11|1101|0020001|0020002"_s};
    // A01 does not begin with a host number, so the 12 of columns 2-3 stays. The lower-case a02 is
    // stored as A02.
    QTest::newRow("three-character codes keep the file's area")
        << QByteArray(" 12A01 0020001 0020002 \r\n 12a02 0020003 0020004 \r\n") << true
        << QStringList{u"|12|A01|0020001|0020002"_s, u"|12|A02|0020003|0020004"_s};
}

void tst_RoomFiles::textPlan()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, clear);
    QFETCH(QStringList, rows);
    TestApp app;
    auto claord = app.db().open(u"claord"_s);
    addRoom(*claord, u"10"_s, u"1001"_s, u"0010001"_s, u"0010003"_s);
    // A row with a host that is not its code's, and a row after it without a code.
    addRoom(*claord, u"99"_s, u"2001"_s, u"0030001"_s, u"0030002"_s);
    addRoom(*claord, u"77"_s, QString(), u"0030003"_s, u"0030004"_s);
    const QString path = app.path(u"plan.txt"_s);
    writeFile(path, file);
    // Counted after the rooms are set up, so the difference below belongs to the import alone.
    const int lines = logLines(app);

    importText(*claord, path, clear);
    QCOMPARE(roomRows(*claord), rows);
    // One step, with its copy of the rooms as they were.
    QCOMPARE(logLines(app), lines + 1);
    QCOMPARE(JobLog(app.db().dataDir()).entries().last().job, u"轉入考場資料"_s);
}

void tst_RoomFiles::textRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    const QString ok = u" 1212010020001 0020002 \r\n"_s;
    QTest::newRow("no code in the first row")
        << QByteArray("\r\n       0020001 0020002 \r\n")
        << u"第 2 行第 4~7 欄沒有試場代碼：第一筆資料必須有試場代碼，之後空白的才接續上一個試場"_s;
    QTest::newRow("a code that is no code")
        << (ok.toLatin1() + " 1212-40020003 0020004 \r\n")
        << u"第 2 行第 4~7 欄的試場代碼「12-4」不正確：必須是 3 或 4 個英文字母或數字"_s;
    // Columns 4-7 hold " 120" here. The blank is reported as part of the code, not trimmed away to
    // leave a three-character one.
    QTest::newRow("a code after a blank")
        << QByteArray(" 12 1200020001 0020002 \r\n")
        << u"第 1 行第 4~7 欄的試場代碼「 120」不正確：必須是 3 或 4 個英文字母或數字"_s;
    // The last number still starts in column 16, because two blanks follow the six digits. That
    // keeps the fault to the first number.
    QTest::newRow("six digits")
        << QByteArray(" 121201002001  0020002 \r\n")
        << u"第 1 行第 8~15 欄的起始准號「002001」不正確：必須是 7 位數字"_s;
    QTest::newRow("the last number missing")
        << QByteArray(" 1212010020001 \r\n")
        << u"第 1 行第 16~23 欄的終止准號「」不正確：必須是 7 位數字"_s;
    QTest::newRow("first above last") << (ok.toLatin1() + " 1212020020009 0020003 \r\n")
                                      << u"第 2 行的起始准號 0020009 大於終止准號 0020003"_s;
    // 0x30 cannot be the second byte of a Big5 character. The literal is split after it because a
    // hex escape would otherwise swallow the digits that follow.
    QTest::newRow("not Big5") << (ok.toLatin1() + "\x81\x30"
                                                  "12010020001 0020002 \r\n")
                              << u"第 2 行不是 Big5 中文碼的文字"_s;
    // Columns are counted in bytes. After the A in column 4, the two-byte characters fill columns
    // 5-6 and 7-8, so the second one is cut by the end of the code field.
    QTest::newRow("a Chinese character across two columns")
        << QByteArray(" 12A\xa4\xa4\xa4\xa4"
                      "020001 0020002 \r\n")
        << u"第 1 行第 4~7 欄切到半個中文字，欄位位置不對"_s;
}

void tst_RoomFiles::textRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    TestApp app;
    auto claord = app.db().open(u"claord"_s);
    addRoom(*claord, u"10"_s, u"1001"_s, u"0010001"_s, u"0010003"_s);
    const QString path = app.path(u"plan.txt"_s);
    writeFile(path, file);
    // The raw file is kept as well as the rows, so a table rewritten with the same contents would
    // also be noticed.
    const QByteArray before = fileBytes(claord->path());
    const int lines = logLines(app);

    // With clearing ticked: a refused file must not even empty the rooms.
    QVERIFY(!guarded(app.desktop, [&] { importText(*claord, path, true); }));
    // The whole list is compared, so the refusal must be the sole message, with the path in native
    // form and the assurance that nothing changed.
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"檔案 "_s + QDir::toNativeSeparators(path) + u" "_s + message +
                         u"\n考場資料沒有任何變更。"_s});
    QCOMPARE(fileBytes(claord->path()), before);
    QCOMPARE(roomRows(*claord), QStringList{u"|10|1001|0010001|0010003"_s});
    QCOMPARE(logLines(app), lines);
}

void tst_RoomFiles::sheetPlan_data()
{
    // Both formats run through the same expected rows, so the two readers must agree.
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx with numbers as numbers") << u"plan.xlsx"_s;
    QTest::newRow("xls") << u"plan.xls"_s;
}

void tst_RoomFiles::sheetPlan()
{
    QFETCH(QString, file);
    TestApp app;
    auto claord = app.db().open(u"claord"_s);
    // This room must be gone afterwards, as the import below clears first.
    addRoom(*claord, u"10"_s, u"1001"_s, u"0010001"_s, u"0010003"_s);
    importRooms(*claord, readRoomSheet(fixture(file)), true);
    // Down to the row whose column B is blank; numbers get their leading zeros back.
    QCOMPARE(roomRows(*claord),
             (QStringList{u"|01|0101|0010001|0010045"_s, u"|01|0101|0010046|0010050"_s,
                          u"||A01|0020001|0020010"_s, u"|12|1202|0030001|0030002"_s}));
}

void tst_RoomFiles::sheetRefused()
{
    TestApp app;
    auto claord = app.db().open(u"claord"_s);
    addRoom(*claord, u"10"_s, u"1001"_s, u"0010001"_s, u"0010003"_s);
    Workbook wb;
    // Row 1 is the heading. Data starts in row 2, which has both numbers but no code in column A.
    wb.setText(1, 1, u"試場代碼"_s);
    wb.setText(2, 2, u"0010001"_s);
    wb.setText(2, 3, u"0010002"_s);
    const QString path = app.path(u"plan.xlsx"_s);
    wb.save(path);
    QVERIFY(!guarded(app.desktop, [&] { readRoomSheet(path); }));
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{
                 u"檔案 "_s + QDir::toNativeSeparators(path) +
                 u" 第 2 列 A 欄沒有試場代碼：第一筆資料必須有試場代碼，之後空白的才接續上一個試場"
                 u"\n考場資料沒有任何變更。"_s});

    // With the code filled in, row 2 passes and the check moves on to row 3. There the numeric
    // 1202 and 20003 are accepted, the latter as a seven-digit number once padded, so the
    // complaint falls on the text in column C.
    wb.setText(2, 1, u"1201"_s);
    wb.setNumber(3, 1, 1202);
    wb.setNumber(3, 2, 20003);
    wb.setText(3, 3, u"20001x"_s);
    wb.save(path);
    // Drops the first refusal, so the comparison below sees the second message alone.
    app.desktop.clearRecords();
    QVERIFY(!guarded(app.desktop, [&] { readRoomSheet(path); }));
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"檔案 "_s + QDir::toNativeSeparators(path) +
                         u" 第 3 列 C 欄的終止准號「20001x」不正確：必須是 7 位數字"
                         u"\n考場資料沒有任何變更。"_s});
    QCOMPARE(roomRows(*claord), QStringList{u"|10|1001|0010001|0010003"_s});
}

void tst_RoomFiles::roomList()
{
    TestApp app;
    addCodes(app.db());
    // The practical rooms' list names the host by its school code, on a sheet of its own name.
    auto claord1 = app.db().open(u"claord1"_s);
    // Host first, then code: B01 of host 01 is listed before A01 of host 02, though it was added
    // later.
    claord1->setOrder(u"schnoclano"_s);
    addRoom(*claord1, u"02"_s, u"A01"_s, u"0010001"_s, u"0010030"_s);
    addRoom(*claord1, u"01"_s, u"B01"_s, u"0020001"_s, u"0020003"_s);
    RoomListOptions options;
    options.sheetName = u"術科考場配置表"_s;
    options.hostByExamNo = false;
    const QString path = exportRoomList(app.db(), app.desktop, app.appDir, *claord1, options);
    QCOMPARE(app.desktop.workbooks, QStringList{path});
    const XlsxSheet sheet = readXlsxSheet(path, u"術科考場配置表"_s);
    // The fifth column is the size of the range with both ends counted: 0010001 to 0010030 gives
    // 30, 0020001 to 0020003 gives 3.
    QCOMPARE(sheetRows(sheet, 2, 3), (QStringList{u"01 市立大安高工|B01|0020001|0020003|3"_s,
                                                  u"02 市立松山工農|A01|0010001|0010030|30"_s}));
}

void tst_RoomFiles::allocationPlaces()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addStudents(*stu, u"0010001"_s, 2);
    addStudent(*stu, u"0020001"_s, u"02"_s);
    addStudent(*stu, u"0010003"_s, u"03"_s);
    addStudent(*stu, u"0010004"_s);
    auto claord = app.db().open(u"claord"_s);
    // Stored out of order: the sheet goes by room code. 1001 has three ranges.
    addRoom(*claord, u"10"_s, u"1002"_s, u"0010004"_s, u"0010004"_s);
    addRoom(*claord, u"10"_s, u"1001"_s, u"0010001"_s, u"0010002"_s);
    addRoom(*claord, u"10"_s, u"1001"_s, u"0020001"_s, u"0020001"_s);
    // Within a room the ranges keep their stored order. This one is listed after 0020001 although
    // its number is lower.
    addRoom(*claord, u"10"_s, u"1001"_s, u"0010003"_s, u"0010003"_s);

    const QString path = allocationSheet(app.db(), app.desktop, app.appDir, *claord, 115, 1);
    const XlsxSheet sheet = readXlsxSheet(path);
    QCOMPARE(sheet.text(1, 1),
             u"一佰十五學年度台北市在校生丙級技術士檢定學科試場配當表<10 市立大安高工>"_s);
    QCOMPARE(sheet.text(3, 1), u"試場"_s);
    // The third range takes a place of its own: the next room starts below it.
    QCOMPARE(sheetRows(sheet, 4, 8),
             (QStringList{u"1001|電腦軟體應用|市立大安高工|0010001|0010002"_s,
                          u"|會計事務|市立松山工農|0020001|0020001"_s,
                          u"|電腦軟體應用|私立開南商工|0010003|0010003"_s, u"||||"_s,
                          u"1002|電腦軟體應用|市立大安高工|0010004|0010004"_s}));
    // A rule above each room, where the invigilators' names are written; none between its ranges.
    QVERIFY(sheet.topBorder(4, 1) && sheet.topBorder(4, 6) && sheet.topBorder(8, 1));
    QVERIFY(!sheet.topBorder(5, 1) && !sheet.topBorder(6, 1));
    // The sheet leaves the table in room code order, which a caller using it afterwards has to
    // expect.
    QCOMPARE(claord->order(), u"clano"_s);
    QCOMPARE(app.desktop.messageTexts(), QStringList{});
}

void tst_RoomFiles::allocationPages()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    // One candidate for each of the 22 rooms, 0010001 to 0010022, so every range finds its first
    // candidate and no message is needed.
    addStudents(*stu, u"0010001"_s, 22);
    auto claord = app.db().open(u"claord"_s);
    // 21 rooms of one host, then a room of another host.
    for (int i = 1; i <= 21; ++i) {
        const QString number = QString::number(10000 + i).rightJustified(7, u'0');
        addRoom(*claord, u"10"_s, u"10"_s + QString::number(i).rightJustified(2, u'0'), number,
                number);
    }
    addRoom(*claord, u"11"_s, u"1101"_s, u"0010022"_s, u"0010022"_s);

    const QString path = allocationSheet(app.db(), app.desktop, app.appDir, *claord, 115, 4);
    const XlsxSheet sheet = readXlsxSheet(path);
    const QString title = u"一佰十五學年度宜蘭區在校生丙級技術士檢定學科試場配當表<"_s;
    QCOMPARE(sheet.text(1, 1), title + u"10 市立大安高工>"_s);
    // A room with a single range takes two rows, starting at row 4: the 20th stands at 4 + 19 × 2
    // = 42. A page is 44 rows long, so the next begin at 45 and 89, each with its first room three
    // rows down.
    QCOMPARE(sheet.text(42, 1), u"1020"_s);
    // The 21st room opens page 2 (row 45) with the title and headings again; the next host,
    // page 3.
    QCOMPARE(sheet.text(45, 1), title + u"10 市立大安高工>"_s);
    QCOMPARE(sheet.text(47, 1), u"試場"_s);
    QCOMPARE(sheet.text(48, 1), u"1021"_s);
    QCOMPARE(sheet.text(89, 1), title + u"11 市立松山工農>"_s);
    QCOMPARE(sheet.text(92, 1), u"1101"_s);
    QCOMPARE(sheet.text(92, 4), u"0010022"_s);
    // The printed pages break where the sheet's pages begin: above rows 45 and 89.
    const QByteArray xml = sheetXml(path);
    // The id of a break is the last row before it, hence 44 for a page starting at row 45 and 88
    // for one at row 89.
    QVERIFY2(
        xml.contains(R"(<brk id="44" max="16383" man="1"/><brk id="88" max="16383" man="1"/>)"),
        xml.mid(xml.indexOf("<rowBreaks"), 200).constData());
}

void tst_RoomFiles::allocationLookups()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addStudent(*stu, u"0010001"_s, u"02"_s);
    // Neither the school 77 nor the trade behind 099 is in the code tables. The candidate exists,
    // so this gives "查無代碼" without a message.
    addStudent(*stu, u"0990001"_s, u"77"_s);
    auto claord = app.db().open(u"claord"_s);
    addRoom(*claord, u"10"_s, u"1001"_s, u"0010001"_s, u"0010001"_s);
    addRoom(*claord, u"10"_s, u"1001"_s, u"0019999"_s, u"0020000"_s);
    addRoom(*claord, u"10"_s, u"1002"_s, u"0990001"_s, u"0990001"_s);
    // No candidate has this number either, but it opens a new room. The school is still repeated
    // from the row above, here the "查無代碼" of room 1002, while the trade comes from the number
    // itself and is found.
    addRoom(*claord, u"10"_s, u"1003"_s, u"0020005"_s, u"0020005"_s);

    const QString path = allocationSheet(app.db(), app.desktop, app.appDir, *claord, 99, 2);
    const XlsxSheet sheet = readXlsxSheet(path);
    // A range without its first candidate repeats the school above; codes no table has are
    // "查無代碼".
    QCOMPARE(sheetRows(sheet, 4, 8),
             (QStringList{u"1001|電腦軟體應用|市立松山工農|0010001|0010001"_s,
                          u"|電腦軟體應用|市立松山工農|0019999|0020000"_s,
                          u"1002|查無代碼|查無代碼|0990001|0990001"_s, u"||||"_s,
                          u"1003|會計事務|查無代碼|0020005|0020005"_s}));
    QCOMPARE(sheet.text(1, 1).left(9), u"九十九學年度基北區"_s);
    // Told once, together, after the workbook.
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"找不到試場代碼：1001-第一位考生：0019999\n"
                         u"找不到試場代碼：1003-第一位考生：0020005"_s});
    // Missing candidates do not stop the sheet: the workbook is still produced and opened.
    QCOMPARE(app.desktop.workbooks, QStringList{path});
}

void tst_RoomFiles::seatCheck()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    auto claord = app.db().open(u"claord"_s);
    addRoom(*claord, u"10"_s, u"1001"_s, u"0010001"_s, u"0010050"_s);
    // The range covers 46 numbers, one more than the 45 a room may hold.
    addRoom(*claord, u"10"_s, u"1002"_s, u"0020001"_s, u"0020046"_s);
    addStudent(*stu, u"0010001"_s);               // no room
    addStudent(*stu, u"2010001"_s);               // written-exempt: needs none
    addStudent(*stu, u"0010002"_s);               // a room nobody has
    addStudent(*stu, u"0010003"_s);               // two on seat 3 of 1001
    addStudent(*stu, u"0010004"_s, u"02"_s);      //
    addStudents(*stu, u"0020001"_s, 46, u"03"_s); // 46 in 1002
    stu->setOrder(u"regno"_s);
    // Seeking goes by the current order, so regno must be set before this is called. The two
    // setters then write to the row the seek stopped on.
    auto seat = [&](const QString &regno, const QString &room, int number) {
        QVERIFY(stu->seek(regno));
        stu->setStr(u"clano", room);
        stu->setNum(u"setno", number);
    };
    seat(u"0010002"_s, u"8888"_s, 1);
    seat(u"0010003"_s, u"1001"_s, 3);
    seat(u"0010004"_s, u"1001"_s, 3);
    for (int i = 1; i <= 46; ++i)
        seat(QString::number(20000 + i).rightJustified(7, u'0'), u"1002"_s, i);

    const SeatCheck check = checkSeats(app.db(), app.desktop, app.appDir, *claord);
    // Two candidates have no room, but the exempt 2010001 is not counted.
    QCOMPARE(check.withoutRoom, 1);
    QCOMPARE(check.unknownRoom, 1);
    // Counts candidates, not seats: the one seat shared by 0010003 and 0010004 gives 2.
    QCOMPARE(check.sharedSeat, 2);
    QCOMPARE(check.overfullRooms, 1);
    QCOMPARE(
        app.desktop.messageTexts(),
        QStringList{u"排座檢查完畢\n應考學科但沒有考場的考生：     1 位\n"
                    u"考場不在考場資料中的考生：     1 位\n同一座位有兩人以上的考生：     2 位\n"
                    u"超過 45 人的考場：     1 間"_s});
    QCOMPARE(app.desktop.workbooks, QStringList{check.workbook});
    const XlsxSheet sheet = readXlsxSheet(check.workbook, u"排座檢查"_s);
    // The heading, one row without a room, one with an unknown room, two for the shared seat and
    // one for the overfull room. Index 0 is the heading, so findings start at 1.
    QCOMPARE(sheet.cells.size(), 6);
    QCOMPARE(
        sheet.cells.at(1).mid(0, 5),
        (QStringList{u"沒有學科考場"_s, u"0010001"_s, u"考生001"_s, u"市立大安高工"_s, QString()}));
    QCOMPARE(sheet.cells.at(2).mid(0, 6),
             (QStringList{u"考場不在考場資料中"_s, u"0010002"_s, u"考生002"_s, u"市立大安高工"_s,
                          u"8888"_s, u"1"_s}));
    QCOMPARE(sheet.cells.at(3).at(1), u"0010003"_s);
    QCOMPARE(sheet.cells.at(4).at(1), u"0010004"_s);
    QCOMPARE(sheet.cells.at(4).at(3), u"市立松山工農"_s);
    // This finding concerns a room, so the candidate's cells stay empty and the head count stands
    // in the last column.
    QCOMPARE(sheet.cells.at(5), (QStringList{u"超過 45 人"_s, QString(), QString(), QString(),
                                             u"1002"_s, QString(), u"46"_s}));

    // All in order: the counts only, no workbook.
    stu->setOrder(u"regno"_s);
    // The last digit serves as the seat: 0010001 gets seat 1 and 0010002 seat 2.
    for (const QString &regno : {u"0010001"_s, u"0010002"_s})
        seat(regno, u"1001"_s, regno.right(1).toInt());
    // 0010003 keeps seat 3, so moving this candidate alone ends the sharing.
    seat(u"0010004"_s, u"1001"_s, 4);
    // Taking one candidate out leaves 1002 with exactly 45, which is still allowed. The number
    // lies outside the range of 1001, yet the check has nothing to report: it does not compare
    // seats with a room's ranges.
    QVERIFY(stu->seek(u"0020046"_s));
    stu->setStr(u"clano", u"1001"_s);
    stu->setNum(u"setno", 5);
    app.desktop.clearRecords();
    const SeatCheck clean = checkSeats(app.db(), app.desktop, app.appDir, *claord);
    QVERIFY(clean.workbook.isEmpty());
    QCOMPARE(app.desktop.workbooks, QStringList{});
    // The summary is shown even when there is nothing to report.
    QCOMPARE(app.desktop.messageTexts().size(), 1);
    QVERIFY(app.desktop.messageTexts().first().endsWith(u"超過 45 人的考場：     0 間"_s));
}

// The moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
QTEST_MAIN(tst_RoomFiles)
#include "tst_roomfiles.moc"
