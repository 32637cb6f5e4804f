/*
 * Runs SQL statements against the DBF tables of a data folder and checks the results, the stored
 * bytes and the effect on tables that screens have open. Each test builds a fresh Folder and,
 * unless it goes through the command-line tool, a SqlSession on its database; statements go in as
 * text, and rows come back joined by '|' for comparison. Record numbers matter throughout: the
 * folder's candidates are records 1 to 5, the fifth marked deleted, and SQL's rowid is that
 * number. Two tests start dbftool as a second process, which can work only while no Database here
 * holds the folder.
 */
#include "data/database.h"
#include "data/error.h"
#include "data/sqltables.h"
#include "data/table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

// One candidate to be written to studata1. It is an aggregate, so the list in Folder can name the
// values in order and leave out the last one.
struct Cand
{
    const char16_t *regno;
    const char16_t *name;
    // An invalid date stands for an empty date field, which SQL shows as NULL.
    QDate born;
    const char16_t *school;
    const char16_t *trade;
    int grade;
    QVariant sco1; // invalid: blank
    bool deleted = false;
};

// A data folder with a few candidates, two schools and two trades written through the table
// layer, and a free table with a logical field beside them.
struct Folder
{
    // The order of these members matters: dir is made from tmp and db from dir, and destruction
    // runs backwards, so the database closes its files before the temporary folder is removed.
    QTemporaryDir tmp;
    QString dir = tmp.filePath(u"app/data"_s);
    // Held by pointer so that a test can close the database early, to read the files afresh or to
    // let dbftool have the folder.
    std::unique_ptr<Database> db = std::make_unique<Database>(dir);

    // The table handles are local and gone when the constructor ends, so a test starts with no
    // table in use.
    Folder()
    {
        const std::shared_ptr<Table> stu = db->open(u"studata1"_s);
        // The order fixes the record numbers that the tests name: 王美麗 is record 3 and 林五 is record
        // 4. A deleted fifth row shares school and trade 01, so a query that failed to skip it
        // would count three there instead of two.
        const QList<Cand> rows = {
            {u"1010001", u"王小明", QDate(2008, 9, 1), u"01", u"01", 3, 72.5},
            {u"1010002", u"陳大文", QDate(2007, 12, 31), u"01", u"01", 3, QVariant()},
            {u"1020001", u"王美麗", QDate(), u"02", u"02", 2, -1.0},
            {u"3020001", u"林五", QDate(2009, 1, 15), u"02", u"02", 1, 60.0},
            {u"1010003", u"刪除者", QDate(2008, 1, 1), u"01", u"01", 3, 90.0, true},
        };
        for (const Cand &c : rows) {
            stu->appendBlank();
            stu->setStr(u"regno", QString::fromUtf16(c.regno));
            stu->setStr(u"p_name", QString::fromUtf16(c.name));
            stu->setDate(u"p_bdate", c.born);
            stu->setStr(u"p_schno", QString::fromUtf16(c.school));
            stu->setStr(u"p_kindno", QString::fromUtf16(c.trade));
            stu->setNum(u"p_grade", c.grade);
            // setValue is used here because the score may be blank, and a blank must stay distinct
            // from a real number such as -1.0.
            stu->setValue(u"p_sco1", c.sco1);
            if (c.deleted)
                stu->deleteRow();
        }
        // The database hands out one shared object per table, so its current row would otherwise
        // remain where the last append left it.
        stu->top();
        const std::shared_ptr<Table> sch = db->open(u"schno"_s);
        for (const auto &[no, name] :
             {std::pair{u"01"_s, u"台北高工"_s}, {u"02"_s, u"大安高工"_s}}) {
            sch->appendBlank();
            sch->setStr(u"no", no);
            sch->setStr(u"name", name);
        }
        const std::shared_ptr<Table> kind = db->open(u"kind"_s);
        for (const auto &[no, name] :
             {std::pair{u"01"_s, u"電腦軟體應用"_s}, {u"02"_s, u"網頁設計"_s}}) {
            kind->appendBlank();
            kind->setStr(u"k_no", no);
            kind->setStr(u"k_name", name);
        }
        TableDef extra{u"extra"_s,
                       {{u"code"_s, 'C', 4, 0}, {u"ok"_s, 'L', 1, 0}, {u"amount"_s, 'N', 6, 2}},
                       {}};
        // The table is marked as lying outside the database and its file is made directly, so the
        // tests also cover a table that the schema does not know.
        extra.inDatabase = false;
        std::unique_ptr<Table> e = Table::create(dir + u"/extra.dbf"_s, extra);
        e->appendBlank();
        e->setStr(u"code", u"A1"_s);
        e->setLogical(u"ok", true);
        e->setNum(u"amount", 12.25);
        // The amount of this second row is left unset, so it reads as NULL and shows that a blank
        // differs from 0.
        e->appendBlank();
        e->setStr(u"code", u"B2"_s);
        e->setLogical(u"ok", false);
    }

    QString path(const QString &table) const { return dir + u'/' + table + u".dbf"_s; }
};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each row as its values joined by '|', NULL written as NULL.
QStringList rowsOf(const SqlResult &r)
{
    QStringList lines;
    for (const QVariantList &row : r.rows) {
        QStringList cells;
        // An invalid QVariant is SQL's NULL. Writing it out keeps it apart from empty text, which
        // leaves an empty cell: "NULL|NULL||text" has two NULLs and then an empty string.
        for (const QVariant &v : row)
            cells << (v.isValid() ? sqlText(v) : u"NULL"_s);
        lines << cells.join(u'|');
    }
    return lines;
}

QStringList query(SqlSession &s, const QString &statement)
{
    return rowsOf(s.run(statement));
}

// "recno field stored-bytes" of a record as the file holds it, blanks trimmed.
QString stored(Table &t, int recno, const QString &field)
{
    // A blank field leaves nothing after the last space, so the expected text for it ends in a
    // space, as in "1 p_sco1 ".
    return QString::number(recno) + u' ' + field + u' ' +
           QString::fromLatin1(t.rawField(recno, t.fieldIndex(field)).trimmed());
}

// The last column of EXPLAIN QUERY PLAN holds the readable detail; the steps are joined one to a
// line, in the planner's order.
QString planOf(SqlSession &s, const QString &statement)
{
    const SqlResult r = s.run(u"EXPLAIN QUERY PLAN "_s + statement);
    QStringList details;
    for (const QVariantList &row : r.rows)
        details << row.last().toString();
    return details.join(u'\n');
}

// The outcome of a child process. The exit code stays -1 when the process could not be started or
// crashed, which keeps both apart from the tool's own codes.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run dbftool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(DORVANE_BIN_DIR) + u"/dbftool"_s, args);
    if (!p.waitForStarted(30000))
        return {};
    // Closing the input gives the tool an end of file, so it cannot sit waiting for input from the
    // test.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// Qt Test runs the private slots in order and calls a slot once per row of its "_data" partner. No
// test relies on another, since each has its own folder.
class TestSqlTables : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statements_data();
    void statements();
    void refusals_data();
    void refusals();
    void updateFailingAtItsFiveHundredthRowChangesNothing();
    void deleteHidesRowsUntilPacked();
    void aCopyCanBeTakenBeforeAnyWrite();
    void statementsRunInOrderAndEarlierOnesStand();
    void tagsAreSoughtAndFindWhatAScanFinds_data();
    void tagsAreSoughtAndFindWhatAScanFinds();
    void screensKeepTheirRowOrderAndFilter();
    void tablesAreHandedBackBetweenStatements();
    void describeTellsWhatAStatementWrites_data();
    void describeTellsWhatAStatementWrites();
    void dbftoolRunsStatements();
    void dbftoolIsRefusedBesideTheProgram();
};

void TestSqlTables::statements_data()
{
    QTest::addColumn<QStringList>("before"); // statements run first
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("written"); // "recno field bytes" of studata1 afterwards

    // The length 3 counts characters, not the six Big5 bytes or the ten of the field. A numeric
    // field without decimals comes as an integer, one with decimals as a real.
    QTest::newRow("text without its padding, numbers by their decimals")
        << QStringList()
        << u"SELECT regno, p_name, length(p_name), typeof(p_grade), p_grade, "
           u"typeof(p_sco1), p_sco1 FROM studata1 WHERE rowid = 1"_s
        << QStringList{u"1010001|王小明|3|integer|3|real|72.5"_s} << QStringList();
    // Blank numbers and dates are NULL, but a blank character field is empty text, hence memo = ''
    // gives 1. The score -1.0 is a value and must not be taken for a blank.
    QTest::newRow("blank number and empty date are NULL")
        << QStringList()
        << u"SELECT regno, p_sco1, p_bdate, typeof(setno), memo = '' FROM studata1 "
           u"WHERE p_sco1 IS NULL OR p_bdate IS NULL ORDER BY regno"_s
        << QStringList{u"1010002|NULL|2007-12-31|null|1"_s, u"1020001|-1.0|NULL|null|1"_s}
        << QStringList();
    // A character field cannot hold NULL: it is stored as blanks and read back as empty text,
    // while the number and the date do come back as NULL.
    QTest::newRow("NULL written leaves blank fields")
        << QStringList{u"UPDATE studata1 SET p_sco1 = NULL, p_bdate = NULL, p_name = NULL "
                       u"WHERE regno = '1010001'"_s}
        << u"SELECT p_sco1, p_bdate, p_name, typeof(p_name) FROM studata1 WHERE rowid = 1"_s
        << QStringList{u"NULL|NULL||text"_s}
        << QStringList{u"1 p_sco1 "_s, u"1 p_bdate "_s, u"1 p_name "_s};
    // Five records are in the file; the fifth is marked deleted, so both the count and the highest
    // rowid are 4.
    QTest::newRow("deleted rows are not there")
        << QStringList() << u"SELECT count(*), max(rowid) FROM studata1"_s << QStringList{u"4|4"_s}
        << QStringList();
    // Dates reach SQL as YYYY-MM-DD text, whose alphabetical order is also that of time.
    // 2007-12-31 falls below the bound, and the empty date, being NULL, satisfies no comparison.
    QTest::newRow("dates compare as dates")
        << QStringList()
        << u"SELECT regno, p_bdate FROM studata1 WHERE p_bdate >= '2008-01-01' ORDER BY p_bdate"_s
        << QStringList{u"1010001|2008-09-01"_s, u"3020001|2009-01-15"_s} << QStringList();
    // 115 + 1911 = 2026. The field stores eight digits without separators, while SQL reads the ISO
    // form.
    QTest::newRow("three-digit ROC year stored and read back")
        << QStringList{u"UPDATE studata1 SET p_bdate = '115/06/01' WHERE regno = '1020001'"_s}
        << u"SELECT p_bdate, p_bdate > '2026-05-31' FROM studata1 WHERE rowid = 3"_s
        << QStringList{u"2026-06-01|1"_s} << QStringList{u"3 p_bdate 20260601"_s};
    QTest::newRow("two-digit ROC year and ISO date")
        << QStringList{u"UPDATE studata1 SET p_bdate = '97/09/02' WHERE rowid = 1"_s,
                       u"UPDATE studata1 SET p_bdate = '2007-01-05' WHERE rowid = 2"_s}
        << u"SELECT p_bdate FROM studata1 WHERE rowid <= 2"_s
        << QStringList{u"2008-09-02"_s, u"2007-01-05"_s}
        << QStringList{u"1 p_bdate 20080902"_s, u"2 p_bdate 20070105"_s};
    // The search by regno can go through the index tag, so a tag not updated with the row would
    // miss the new key. The record number stays 1.
    QTest::newRow("tags follow a changed key")
        << QStringList{u"UPDATE studata1 SET regno = '1010009' WHERE regno = '1010001'"_s}
        << u"SELECT rowid, p_name FROM studata1 WHERE regno = '1010009'"_s
        << QStringList{u"1|王小明"_s} << QStringList{u"1 regno 1010009"_s};
    QTest::newRow("LIKE on Chinese text")
        << QStringList() << u"SELECT regno FROM studata1 WHERE p_name LIKE '王%' ORDER BY regno"_s
        << QStringList{u"1010001"_s, u"1020001"_s} << QStringList();
    // Three records carry school 01, but one is deleted, so the group counts 2.
    QTest::newRow("join of candidates, schools and trades")
        << QStringList()
        << u"SELECT s.name, k.k_name, count(*) FROM studata1 p JOIN schno s ON s.no = p.p_schno "
           u"JOIN kind k ON k.k_no = p.p_kindno GROUP BY p.p_schno, p.p_kindno ORDER BY p.p_schno"_s
        << QStringList{u"台北高工|電腦軟體應用|2"_s, u"大安高工|網頁設計|2"_s} << QStringList();
    // Text is turned into a number with its blanks ignored, and a number into text for a character
    // field, so typeof(no) stays text.
    QTest::newRow("numbers and text given the other way round")
        << QStringList{u"UPDATE studata1 SET p_sco1 = ' 59.5 ', no = 12 WHERE rowid = 2"_s}
        << u"SELECT p_sco1, no, typeof(no) FROM studata1 WHERE rowid = 2"_s
        << QStringList{u"59.5|12|text"_s} << QStringList{u"2 p_sco1 59.5"_s, u"2 no 12"_s};
    // The new row becomes record 6, since the deleted fifth still occupies its place. Fields that
    // the statement does not name stay blank, and regno > '3' compares text, so 3020001 matches
    // too.
    QTest::newRow("insert appends a row")
        << QStringList{u"INSERT INTO studata1 (regno, p_name, p_sco1, p_bdate) "
                       u"VALUES ('3020002', '新同學', 88.5, '2009-03-04')"_s}
        << u"SELECT rowid, regno, p_name, p_sco1, p_grade FROM studata1 WHERE regno > '3'"_s
        << QStringList{u"4|3020001|林五|60.0|1"_s, u"6|3020002|新同學|88.5|NULL"_s}
        << QStringList{u"6 regno 3020002"_s, u"6 p_sco1 88.5"_s, u"6 p_bdate 20090304"_s,
                       u"6 p_grade "_s};
    // NOT turns 1 and 0 round, and the letter 'T' is accepted as true on the way in.
    QTest::newRow("logicals as 0 and 1 both ways")
        << QStringList{u"UPDATE extra SET ok = NOT ok"_s,
                       u"INSERT INTO extra (code, ok, amount) VALUES ('C3', 'T', '7.5')"_s}
        << u"SELECT code, ok, amount FROM extra"_s
        << QStringList{u"A1|0|12.25"_s, u"B2|1|NULL"_s, u"C3|1|7.5"_s} << QStringList();
}

void TestSqlTables::statements()
{
    QFETCH(QStringList, before);
    QFETCH(QString, query);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, written);

    Folder f;
    SqlSession s(*f.db);
    for (const QString &statement : before)
        s.run(statement);
    // The leading colons are needed because the fetched column named query hides the helper
    // function.
    QCOMPARE(::query(s, query), rows);
    std::shared_ptr<Table> stu = f.db->open(u"studata1"_s);
    for (const QString &w : written) {
        const QStringList parts = w.split(u' ');
        // First the shared table object is asked for the stored bytes, which shows that the
        // statement went through the same object the screens use.
        QCOMPARE(stored(*stu, parts.at(0).toInt(), parts.at(1)), w);
    }
    // What was written is in the file, as another reader finds it.
    stu.reset();
    // The table handle is released and the database closed before the file is opened again, so the
    // bytes below come from the file and not from the shared object.
    f.db.reset();
    std::unique_ptr<Table> again = Table::open(f.path(u"studata1"_s));
    for (const QString &w : written) {
        const QStringList parts = w.split(u' ');
        QCOMPARE(stored(*again, parts.at(0).toInt(), parts.at(1)), w);
    }
}

void TestSqlTables::refusals_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");

    const QString outside = u"SQL 指令只能使用資料夾中的資料表，不能連接或寫出其他資料庫檔案"
                            u"（ATTACH、DETACH、VACUUM INTO）。"_s;
    // This character lies outside the basic plane and takes two UTF-16 units, so the message must
    // quote the pair and not half of it.
    QTest::newRow("a character Big5 lacks")
        << u"UPDATE studata1 SET p_name = '𠮷' WHERE rowid = 2"_s
        << u"資料表 studata1 第 2 筆的欄位 p_name：「𠮷」這個字無法以 Big5 儲存"_s;
    // Width is counted in Big5 bytes: six characters of two bytes make 12, and the field holds 10.
    QTest::newRow("text wider than its field")
        << u"UPDATE studata1 SET p_name = '王小明王小明' WHERE rowid = 1"_s
        << u"資料表 studata1 第 1 筆的欄位 p_name：「王小明王小明」有 12 位元組，超過欄寬 10"_s;
    // With its one decimal the value is written "1000.0", six characters for a field of five;
    // 999.9 would be the largest to fit.
    QTest::newRow("number too wide")
        << u"UPDATE studata1 SET p_sco1 = 1000 WHERE regno = '3020001'"_s
        << u"資料表 studata1 第 4 筆的欄位 p_sco1：數值 1000.0 超出欄寬 5"_s;
    QTest::newRow("text that is no number")
        << u"UPDATE studata1 SET p_grade = '三' WHERE rowid = 4"_s
        << u"資料表 studata1 第 4 筆的欄位 p_grade：「三」不是數字"_s;
    QTest::newRow("a date that is none")
        << u"UPDATE studata1 SET p_bdate = '115/02/30' WHERE rowid = 3"_s
        << u"資料表 studata1 第 3 筆的欄位 p_bdate：「115/02/30」不是日期，請寫成 YYYY-MM-DD "
           u"或民國 "
           u"yyy/mm/dd"_s;
    // The first of the two rows is good and must not stay behind. As the rows have no record
    // numbers yet, the message counts within the statement: the second one is at fault.
    QTest::newRow("insert with a value too wide")
        << u"INSERT INTO studata1 (regno, p_schno) VALUES ('3020002', '01'), ('3020003', '123')"_s
        << u"資料表 studata1 新增的第 2 筆的欄位 p_schno：「123」有 3 位元組，超過欄寬 2"_s;
    QTest::newRow("a logical that is none")
        << u"UPDATE extra SET ok = 'maybe'"_s
        << u"資料表 extra 第 1 筆的欄位 ok：「maybe」不是是非值，請寫 1 或 0"_s;
    // The rowid is the row's place in the file, so assigning it would mean moving the record.
    QTest::newRow("rowid is the record number")
        << u"UPDATE studata1 SET rowid = 9 WHERE rowid = 1"_s
        << u"資料表 studata1：rowid 是記錄號，不能更改"_s;
    QTest::newRow("ATTACH") << u"ATTACH DATABASE 'other.db' AS other"_s << outside;
    QTest::newRow("DETACH") << u"DETACH DATABASE other"_s << outside;
    QTest::newRow("VACUUM INTO") << u"VACUUM INTO 'copy.db'"_s << outside;
    // Here the message is SQLite's own and is passed on untranslated, as with the unknown column
    // in the last row.
    QTest::newRow("loading an extension")
        << u"SELECT load_extension('libnosuch')"_s << u"not authorized"_s;
    QTest::newRow("writable schema") << u"PRAGMA writable_schema = ON"_s
                                     << u"不能修改資料庫的結構表（PRAGMA writable_schema）。"_s;
    QTest::newRow("transaction")
        << u"BEGIN"_s
        << u"每個 SQL "
           u"指令執行完就寫入資料表，不能使用交易指令（BEGIN、COMMIT、ROLLBACK、SAVEPOINT、"
           u"RELEASE）。"_s;
    // The text after the semicolon is quoted back, and the first DELETE must not have run either;
    // the comparison of the files would show it.
    QTest::newRow("two statements at once")
        << u"DELETE FROM kind; DELETE FROM schno"_s
        << u"一次只能執行一個 SQL 指令；這個指令之後還有：DELETE FROM schno"_s;
    QTest::newRow("SQLite's own words")
        << u"UPDATE studata1 SET nosuch = 1"_s << u"no such column: nosuch"_s;
}

void TestSqlTables::refusals()
{
    QFETCH(QString, statement);
    QFETCH(QString, message);

    Folder f;
    // Sorted by name, so the lists taken before and after can be compared directly. The snapshot
    // covers whatever files the folder holds, not just the tables named in the statement.
    const QStringList files = QDir(f.dir).entryList(QDir::Files, QDir::Name);
    QHash<QString, QByteArray> before;
    for (const QString &file : files)
        before.insert(file, fileBytes(f.dir + u'/' + file));
    SqlSession s(*f.db);
    try {
        s.run(statement);
        QFAIL("the statement ran");
    } catch (const Error &e) {
        QCOMPARE(e.message(), message);
    }
    // Nothing changed and nothing was written anywhere.
    QCOMPARE(QDir(f.dir).entryList(QDir::Files, QDir::Name), files);
    for (const QString &file : files)
        QVERIFY2(fileBytes(f.dir + u'/' + file) == before.value(file), qPrintable(file));
    // A relative name in a statement would resolve against the working directory, so the copy is
    // looked for there as well as in the temporary folder.
    QVERIFY(!QFile::exists(f.tmp.filePath(u"copy.db"_s)));
    QVERIFY(!QFile::exists(u"copy.db"_s));
    QVERIFY(!QFile::exists(u"other.db"_s));
    // The session must remain usable after a refusal.
    QCOMPARE(query(s, u"SELECT count(*) FROM schno"_s), QStringList{u"2"_s});
}

void TestSqlTables::updateFailingAtItsFiveHundredthRowChangesNothing()
{
    Folder f;
    std::shared_ptr<Table> stu = f.db->open(u"studata1"_s);
    {
        // The inner scope ends the batch before the file's bytes are read for the comparison.
        WriteBatch batch(*stu);
        // The count is read once, before the first append, so i runs from 6 to 600 and equals the
        // number of the record being added; record 499 gets regno 2000499 and the name 考生499.
        for (int i = stu->recordCount() + 1; i <= 600; ++i) {
            stu->appendBlank();
            stu->setStr(u"regno", u"2%1"_s.arg(i, 6, 10, QChar(u'0')));
            stu->setStr(u"p_name", u"考生"_s + QString::number(i));
        }
    }
    const QByteArray before = fileBytes(f.path(u"studata1"_s));
    // The spy is attached after the rows are added, so the appends are not counted.
    QSignalSpy changed(stu.get(), &Table::rowChanged);
    SqlSession s(*f.db);
    try {
        // Only record 500 gets a value that cannot be stored. Writing row by row would leave the
        // 499 before it changed, so the whole statement has to be checked before its first write.
        s.run(u"UPDATE studata1 SET p_name = CASE WHEN rowid = 500 THEN '王𠮷' ELSE '改過' END"_s);
        QFAIL("the statement ran");
    } catch (const Error &e) {
        QCOMPARE(e.message(),
                 u"資料表 studata1 第 500 筆的欄位 p_name：「𠮷」這個字無法以 Big5 儲存"_s);
    }
    // No signal may go out for a statement that failed, or a screen would redraw for a change that
    // did not happen.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(stu->rowAt(1).str(u"p_name"), u"王小明"_s);
    // The record just ahead of the failing one is the likeliest to show a partial write.
    QCOMPARE(stu->rowAt(499).str(u"p_name"), u"考生499"_s);
    QCOMPARE(fileBytes(f.path(u"studata1"_s)), before);
    QCOMPARE(query(s, u"SELECT count(*) FROM studata1 WHERE p_name = '改過'"_s),
             QStringList{u"0"_s});
}

void TestSqlTables::deleteHidesRowsUntilPacked()
{
    Folder f;
    std::shared_ptr<Table> stu = f.db->open(u"studata1"_s);
    SqlSession s(*f.db);
    const SqlResult r = s.run(u"DELETE FROM studata1 WHERE p_schno = '02'"_s);
    QCOMPARE(r.kind, SqlKind::Delete);
    // Records 3 and 4, the two of school 02.
    QCOMPARE(r.changed, 2);
    QCOMPARE(query(s, u"SELECT regno FROM studata1"_s), (QStringList{u"1010001"_s, u"1010002"_s}));
    // Marked, still in the file, seen by no screen.
    QCOMPARE(stu->recordCount(), 5);
    QVERIFY(stu->isDeleted(3));
    QVERIFY(stu->isDeleted(4));
    // Five records less the two marked now and the one already marked when the folder was made.
    QCOMPARE(stu->count(), 2);
    // seek looks up its text in the current order, so the regno order is chosen first.
    stu->setOrder(u"regno"_s);
    QVERIFY(!stu->seek(u"1020001"_s));
    const QByteArray bytes = fileBytes(f.path(u"studata1"_s));
    // A DBF header keeps its own length in bytes 8 and 9 and the record length in bytes 10 and 11,
    // low byte first. The casts stop a byte above 127 from being taken as negative where char is
    // signed.
    const int headerLength = quint8(bytes.at(8)) | (quint8(bytes.at(9)) << 8);
    const int recordLength = quint8(bytes.at(10)) | (quint8(bytes.at(11)) << 8);
    // A record begins with its deletion flag, and record n starts n - 1 record lengths after the
    // header; a factor of 2 is therefore record 3.
    QCOMPARE(bytes.at(headerLength + 2 * recordLength), '*');
    QCOMPARE(bytes.at(headerLength + 3 * recordLength), '*');
    QCOMPARE(bytes.at(headerLength + 1 * recordLength), ' ');

    stu->pack();
    // Packing drops records 3, 4 and 5 for good. Later rows would move up and take new numbers, so
    // a rowid kept from before a pack may no longer fit.
    QCOMPARE(stu->recordCount(), 2);
    QCOMPARE(query(s, u"SELECT rowid, regno FROM studata1"_s),
             (QStringList{u"1|1010001"_s, u"2|1010002"_s}));
}

void TestSqlTables::aCopyCanBeTakenBeforeAnyWrite()
{
    Folder f;
    SqlSession s(*f.db);
    QStringList told;
    QByteArray atThatTime;
    // The handler reads the file at the moment it is called, so a copy made there would hold the
    // state before the statement. By throwing for kind it stands in for a backup that fails.
    s.setBeforeWrite([&](const QString &table) {
        told << table;
        atThatTime = fileBytes(f.path(table));
        if (table == u"kind"_s)
            throw Error(Error::WriteFailed, u"無法備份資料表 kind"_s);
    });
    const QByteArray before = fileBytes(f.path(u"studata1"_s));
    s.run(u"SELECT count(*) FROM studata1"_s);
    // Only record 3, with -1.0, matches: the blank score is NULL and is not less than 0. This is
    // the one write among the three statements, and one call is expected.
    s.run(u"UPDATE studata1 SET p_sco = 9 WHERE p_sco1 < 0"_s);
    s.run(u"UPDATE studata1 SET p_sco = 9 WHERE regno = 'none'"_s);
    QCOMPARE(told, QStringList{u"studata1"_s});
    QCOMPARE(atThatTime, before);
    QVERIFY(fileBytes(f.path(u"studata1"_s)) != before);

    const QByteArray kind = fileBytes(f.path(u"kind"_s));
    try {
        s.run(u"DELETE FROM kind"_s);
        QFAIL("the statement ran");
    } catch (const Error &e) {
        QCOMPARE(e.message(), u"無法備份資料表 kind"_s);
    }
    // An error from the handler stops the statement before it touches the table, and its own
    // message reaches the caller.
    QCOMPARE(fileBytes(f.path(u"kind"_s)), kind);
    QCOMPARE(query(s, u"SELECT count(*) FROM kind"_s), QStringList{u"2"_s});
}

void TestSqlTables::statementsRunInOrderAndEarlierOnesStand()
{
    Folder f;
    SqlSession s(*f.db);
    // substr(regno, 3) drops the first two digits, so 1010001 becomes 4010001. The new rows are of
    // school 01 too, so the statement must not read its own additions; it copies the two live rows
    // and skips the deleted one.
    const SqlResult added = s.run(u"INSERT INTO studata1 (regno, p_name, p_schno) "
                                  u"SELECT '40' || substr(regno, 3), p_name, p_schno FROM studata1 "
                                  u"WHERE p_schno = '01'"_s);
    QCOMPARE(added.kind, SqlKind::Insert);
    QCOMPARE(added.changed, 2);
    const SqlResult set =
        s.run(u"UPDATE studata1 SET p_sco1 = 60 WHERE regno IN (SELECT regno FROM studata1 "
              u"WHERE regno LIKE '40%')"_s);
    QCOMPARE(set.kind, SqlKind::Update);
    QCOMPARE(set.changed, 2);
    // 'x' is no number, so this statement fails as a whole, while the two before it are already
    // written and stay: the scores below are still 60.0.
    QVERIFY_THROWS_EXCEPTION(Error, s.run(u"UPDATE studata1 SET p_sco1 = 'x'"_s));
    QCOMPARE(query(s, u"SELECT rowid, regno, p_name, p_sco1 FROM studata1 WHERE regno >= '4'"_s),
             (QStringList{u"6|4010001|王小明|60.0"_s, u"7|4010002|陳大文|60.0"_s}));
}

// Each row pairs a condition with the index tag expected in the plan and the rows expected back,
// so a tag that is used but gives a wrong answer fails as surely as one that is ignored.
void TestSqlTables::tagsAreSoughtAndFindWhatAScanFinds_data()
{
    QTest::addColumn<QString>("where"); // over studata1
    QTest::addColumn<QString>("plan");  // the tag the planner seeks in, empty for a scan
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("admission number")
        << u"regno = '1010001'"_s << u"tag regno: regno ="_s << QStringList{u"1010001"_s};
    // The column is text, so the bare number is compared as text and the tag can still serve.
    QTest::newRow("admission number given as a number")
        << u"regno = 1020001"_s << u"tag regno: regno ="_s << QStringList{u"1020001"_s};
    // The plan shows the bounds without their equals sign. The first bound is inclusive, so
    // 1010002 is found, while 1010003 lies in the range but is deleted.
    QTest::newRow("range of admission numbers")
        << u"regno >= '1010002' AND regno < '3'"_s << u"tag regno: regno >, regno <"_s
        << QStringList{u"1010002"_s, u"1020001"_s};
    // The tag orders by school and then by trade, so the two equalities together form the
    // beginning of its key.
    QTest::newRow("school and trade")
        << u"p_schno = '02' AND p_kindno = '02'"_s << u"tag excelprn: p_schno =, p_kindno ="_s
        << QStringList{u"1020001"_s, u"3020001"_s};
    QTest::newRow("a list of numbers")
        << u"regno IN ('3020001', '1010002', '9')"_s << u"tag regno: regno ="_s
        << QStringList{u"1010002"_s, u"3020001"_s};
    QTest::newRow("Chinese name") << u"p_name = '王美麗'"_s << u"tag p_name: p_name ="_s
                                  << QStringList{u"1020001"_s};
    // 林五 sorts below 王, and 陳大文 is longer than the bound 陳 and so sorts after it; the two names
    // beginning with 王 remain.
    QTest::newRow("Chinese bound left to SQLite")
        << u"p_name > '王' AND p_name < '陳'"_s << u"tag p_name: p_name >, p_name <"_s
        << QStringList{u"1010001"_s, u"1020001"_s};
    // Stored padding is not part of the value, so the blank in the search text makes it a
    // different text. Trimming it before the search would wrongly find the row.
    QTest::newRow("trailing blank finds nothing")
        << u"regno = '1010001 '"_s << u"tag regno: regno ="_s << QStringList();
    QTest::newRow("deleted row not sought")
        << u"regno = '1010003'"_s << u"tag regno: regno ="_s << QStringList();
    // Cut to the field's two bytes the key would be "01" and would match school 01; too long a
    // text must find nothing.
    QTest::newRow("wider than the field")
        << u"p_schno = '010'"_s << u"tag excelprn: p_schno ="_s << QStringList();
    // The tag's order is no guide under another collation, so the planner has to fall back on a
    // scan, which still finds both rows.
    QTest::newRow("other collation scans") << u"p_schno = '02' COLLATE NOCASE"_s << QString()
                                           << QStringList{u"1020001"_s, u"3020001"_s};
    QTest::newRow("record number") << u"rowid = 4"_s << QString() << QStringList{u"3020001"_s};
    // The bound is inclusive, so 60.0 counts; the negative and the blank score drop out, and so
    // does the deleted row's 90.0.
    QTest::newRow("no tag scans") << u"p_sco1 >= 60"_s << QString()
                                  << QStringList{u"1010001"_s, u"3020001"_s};
}

void TestSqlTables::tagsAreSoughtAndFindWhatAScanFinds()
{
    QFETCH(QString, where);
    QFETCH(QString, plan);
    QFETCH(QStringList, rows);

    Folder f;
    SqlSession s(*f.db);
    // Sorting makes the result the same whether the rows came by tag or by scan.
    const QString statement = u"SELECT regno FROM studata1 WHERE "_s + where + u" ORDER BY regno"_s;
    const QString shown = planOf(s, statement);
    if (plan.isEmpty()) {
        QVERIFY2(!shown.contains(u"tag "_s), qPrintable(shown));
    } else {
        QVERIFY2(shown.startsWith(u"SCAN studata1 VIRTUAL TABLE INDEX "_s), qPrintable(shown));
        // Only the first line of the plan is compared, because sorting may add a step of its own
        // after it.
        QVERIFY2(shown.section(u'\n', 0, 0).endsWith(u':' + plan), qPrintable(shown));
    }
    QCOMPARE(query(s, statement), rows);
}

void TestSqlTables::screensKeepTheirRowOrderAndFilter()
{
    Folder f;
    std::shared_ptr<Table> stu = f.db->open(u"studata1"_s);
    stu->setOrder(u"p_name"_s);
    stu->setFilter([](const Row &r) { return r.str(u"p_schno") == u"01"_s; }, u"第 01 校"_s);
    QVERIFY(stu->go(2));
    // Both spies are attached after the order, filter and row are set, so they count only what the
    // statements cause.
    QSignalSpy rowChanged(stu.get(), &Table::rowChanged);
    QSignalSpy rowsChanged(stu.get(), &Table::rowsChanged);

    SqlSession s(*f.db);
    // The filter hides nothing from SQL.
    QCOMPARE(query(s, u"SELECT count(*) FROM studata1"_s), QStringList{u"4"_s});
    // Both rows are of school 02 and hidden by the filter, yet they are changed, each announced
    // with its record number, 3 first.
    QCOMPARE(s.run(u"UPDATE studata1 SET memo = 'AB' WHERE p_schno = '02'"_s).changed, 2);
    QCOMPARE(rowChanged.count(), 2);
    QCOMPARE(rowChanged.at(0).at(0).toInt(), 3);
    s.run(u"INSERT INTO studata1 (regno, p_schno) VALUES ('3020009', '02')"_s);
    QCOMPARE(s.run(u"DELETE FROM studata1 WHERE regno = '3020001'"_s).changed, 1);
    // One signal for the insert and one for the delete: these alter the set of rows, not just the
    // contents of one.
    QCOMPARE(rowsChanged.count(), 2);

    QCOMPARE(stu->recno(), 2);
    QCOMPARE(stu->order(), u"p_name"_s);
    QVERIFY(stu->hasFilter());
    QCOMPARE(stu->filterDescription(), u"第 01 校"_s);
    // Records 1 and 2. The inserted row is of school 02, so the filter hides it, though rowAt
    // below reaches it by its number 6.
    QCOMPARE(stu->count(), 2);
    QCOMPARE(stu->rowAt(3).str(u"memo"), u"AB"_s);
    QVERIFY(stu->isDeleted(4));
    QCOMPARE(stu->rowAt(6).str(u"regno"), u"3020009"_s);

    // A table at its end stays there.
    stu->clearFilter();
    // Stepping on from the last row puts the table past its end, where no row is current and the
    // record number is 0. An insert must not make the new row current.
    stu->bottom();
    stu->next();
    QVERIFY(stu->eof());
    s.run(u"INSERT INTO studata1 (regno) VALUES ('3020010')"_s);
    QVERIFY(stu->eof());
    QCOMPARE(stu->recno(), 0);
}

void TestSqlTables::tablesAreHandedBackBetweenStatements()
{
    Folder f;
    SqlSession s(*f.db);
    // Touching sit first makes the next step a test: opening it exclusively succeeds only if the
    // session has let go of it.
    QCOMPARE(query(s, u"SELECT count(*) FROM sit"_s), QStringList{u"0"_s});
    {
        // A screen holds its work table exclusively: statements are told.
        std::shared_ptr<Table> sit = f.db->openExclusive(u"sit"_s);
        try {
            s.run(u"SELECT count(*) FROM sit"_s);
            QFAIL("the statement ran");
        } catch (const Error &e) {
            QCOMPARE(e.message(), u"資料表 sit 正由其他畫面獨占使用中，請先關閉該畫面。"_s);
        }
        // The refusal concerns the one table; statements on others still run.
        QCOMPARE(query(s, u"SELECT count(*) FROM studata1"_s), QStringList{u"4"_s});
    }
    // Between statements the session holds no table, so a screen can take one exclusively.
    QVERIFY(!f.db->isInUse(u"studata1"_s));
    // The handle is dropped at once, so the table is free again for the lines below.
    QVERIFY(f.db->openExclusive(u"studata1"_s));
    // The names come sorted, and the free table extra is listed along with those of the schema.
    QCOMPARE(s.tableNames().mid(0, 3), (QStringList{u"anslab"_s, u"claord"_s, u"claord1"_s}));
    QVERIFY(s.tableNames().contains(u"extra"_s));
}

void TestSqlTables::describeTellsWhatAStatementWrites_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<SqlKind>("kind");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QStringList>("reads");

    QTest::newRow("select") << u"SELECT p.regno FROM studata1 p JOIN schno s ON s.no = p.p_schno"_s
                            << SqlKind::Select << QStringList()
                            << QStringList{u"schno"_s, u"studata1"_s};
    // The changed table is also among those read, because its own p_schno is tested; the insert
    // below reads only its source, and a DELETE without a condition reads nothing.
    QTest::newRow("update from another table")
        << u"UPDATE studata1 SET p_kindno = '05' WHERE p_schno IN (SELECT no FROM schno)"_s
        << SqlKind::Update << QStringList{u"studata1"_s} << QStringList{u"schno"_s, u"studata1"_s};
    QTest::newRow("insert") << u"INSERT INTO claord (clano) SELECT 'A' || no FROM schno"_s
                            << SqlKind::Insert << QStringList{u"claord"_s}
                            << QStringList{u"schno"_s};
    QTest::newRow("delete") << u"DELETE FROM extra"_s << SqlKind::Delete << QStringList{u"extra"_s}
                            << QStringList();
    // A temporary table belongs to the SQLite connection and not to the folder, so nothing counts
    // as written although kind is read.
    QTest::newRow("table of the connection's own")
        << u"CREATE TEMP TABLE t AS SELECT * FROM kind"_s << SqlKind::Other << QStringList()
        << QStringList{u"kind"_s};
}

void TestSqlTables::describeTellsWhatAStatementWrites()
{
    QFETCH(QString, statement);
    QFETCH(SqlKind, kind);
    QFETCH(QStringList, writes);
    QFETCH(QStringList, reads);

    Folder f;
    const QByteArray before = fileBytes(f.path(u"studata1"_s));
    SqlSession s(*f.db);
    const SqlPlan plan = s.describe(statement);
    QCOMPARE(plan.kind, kind);
    QCOMPARE(plan.writes, writes);
    QCOMPARE(plan.reads, reads);
    // Describing must not run the statement: the file is unaltered, and extra keeps its two rows
    // even after its DELETE was described.
    QCOMPARE(fileBytes(f.path(u"studata1"_s)), before);
    QCOMPARE(query(s, u"SELECT count(*) FROM extra"_s), QStringList{u"2"_s});
}

void TestSqlTables::dbftoolRunsStatements()
{
    Folder f;
    // dbftool takes the application folder, the parent of data.
    const QString app = QFileInfo(f.dir).path();
    f.db.reset(); // the program is not running
    // The blank third argument prints nothing but keeps its number, which is why the first DELETE
    // is reported as the fourth. The sixth statement fails, and the seventh, which would empty
    // studata1, must not run.
    const Run r = dbftool(
        {u"sql"_s, app, u"UPDATE studata1 SET p_sco1 = 61 WHERE p_sco1 IS NULL"_s,
         u"SELECT regno, p_name, p_sco1, p_bdate FROM studata1 WHERE p_schno = '01'"_s, u"  "_s,
         u"DELETE FROM extra WHERE ok"_s, u"SELECT code AS \"代碼, 名稱\" FROM extra"_s,
         u"UPDATE studata1 SET p_name = '𠮷'"_s, u"DELETE FROM studata1"_s});
    QCOMPARE(r.exitCode, 1);
    // Query results go to standard output as CSV with a blank line between them, and a heading
    // containing a comma is quoted. The final empty string comes from splitting after the last
    // line break.
    QCOMPARE(r.out.split(u'\n'),
             (QStringList{u"regno,p_name,p_sco1,p_bdate"_s, u"1010001,王小明,72.5,2008-09-01"_s,
                          u"1010002,陳大文,61.0,2007-12-31"_s, QString(), u"\"代碼, 名稱\""_s,
                          u"B2"_s, QString()}));
    // Counts and errors go to the error channel, so the CSV can be redirected without them.
    QCOMPARE(r.err.split(u'\n'),
             (QStringList{u"第 1 個指令：已更新 1 筆"_s, u"第 4 個指令：已刪除 1 筆"_s,
                          u"第 6 個指令：UPDATE studata1 SET p_name = '𠮷'"_s,
                          u"資料表 studata1 第 1 筆的欄位 p_name：「𠮷」這個字無法以 Big5 儲存"_s,
                          QString()}));
    // What ran before the failure stands, the failing statement and those after it changed
    // nothing.
    Database db(f.dir);
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    // Four live rows show that the DELETE after the failure did not run.
    QCOMPARE(stu->count(), 4);
    QCOMPARE(stu->rowAt(2).num(u"p_sco1"), 61.0);
    QCOMPARE(stu->rowAt(1).str(u"p_name"), u"王小明"_s);
    QCOMPARE(db.open(u"extra"_s)->count(), 1);
}

void TestSqlTables::dbftoolIsRefusedBesideTheProgram()
{
    Folder f;
    const QString app = QFileInfo(f.dir).path();
    const QByteArray before = fileBytes(f.path(u"studata1"_s));
    // Here f.db is still open and holds the folder's lock, so the tool must give up before it
    // reads or writes a table.
    const Run r = dbftool({u"sql"_s, app, u"DELETE FROM studata1"_s});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, u"資料夾 "_s + QDir::toNativeSeparators(f.dir) +
                        u" 已由另一個程式使用中，請先關閉另一個程式。\n"_s);
    QCOMPARE(fileBytes(f.path(u"studata1"_s)), before);

    // Opening a Database creates a missing folder, so the tool has to look for data first;
    // otherwise a mistyped path would leave a new, empty folder behind instead of a message.
    const Run none = dbftool({u"sql"_s, f.tmp.filePath(u"nothing"_s), u"SELECT 1"_s});
    QCOMPARE(none.exitCode, 1);
    QCOMPARE(none.err, u"找不到資料夾 "_s +
                           QDir::toNativeSeparators(f.tmp.filePath(u"nothing/data"_s)) +
                           u"：請給應用程式資料夾（其中有 data 資料夾）。\n"_s);
    QVERIFY(!QFile::exists(f.tmp.filePath(u"nothing"_s)));
}

QTEST_GUILESS_MAIN(TestSqlTables)
#include "tst_sqltables.moc"
