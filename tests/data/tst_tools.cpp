/*
 * Runs the command-line tools dbftool and gendemo as separate processes and checks them from
 * outside: exit code, console text and the files they leave, which are read back through Table and
 * Database. Most checks go through runTool, which feeds standard input and collects the result in
 * a Run; two tests drive QProcess themselves because they need an input file or a process to kill.
 * Each test works in a temporary folder of its own, so no state passes from one to the next.
 * Scoped blocks matter throughout: they close a table or database at a known point before a tool
 * works on the same folder. The messages are compared word for word, so rewording one in a tool
 * means changing it here too.
 */
#include "common/settings.h"
#include "data/database.h"
#include "data/error.h"
#include "data/files.h"
#include "data/table.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

// What one tool run gave back. Both texts are decoded as UTF-8, so a tool that writes its messages
// in another encoding fails the comparisons.
struct Run
{
    // Stays -1 when the process did not start, and is set to -1 when it crashed, so neither can
    // pass for the 0 or 1 that the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the tool from the build's binary folder, hands it the whole input at once and waits for
// its end. The call blocks, so it does not suit a test that has to act while the tool is running.
Run runTool(const QString &tool, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral(DORVANE_BIN_DIR) + u'/' + tool, args);
    // The default Run has exit code -1 and empty texts, so a tool that cannot be started shows up
    // as a failed exit code in the caller.
    if (!p.waitForStarted(30000))
        return {};
    p.write(input);
    // A tool that reads standard input to its end would wait for more without this. It is done
    // even when the input is empty.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// One field of each type the tests use: text, number, date and logical. The dump test expects its
// columns in this order, and widths count bytes in the table's code page, so name C(10) holds five
// Chinese characters.
TableDef smallDef()
{
    return {u"small"_s,
            {{u"name"_s, 'C', 10, 0},
             {u"score"_s, 'N', 5, 1},
             {u"born"_s, 'D', 8, 0},
             {u"ok"_s, 'L', 1, 0}},
            {}};
}

// Gives the bytes of a file for before-and-after comparisons. A file that cannot be opened gives
// the same empty array as an empty file, so two missing files compare equal; where that matters
// the caller checks for content first.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The national ID check as the candidate screen does it, written out here on its own.
bool idIsValid(const QString &id)
{
    static const QString letters = u"ABCDEFGHJKLMNPQRSTUVXYWZIO"_s;
    if (id.size() != 10)
        return false;
    const qsizetype pos = letters.indexOf(id.at(0));
    // A character outside the list gets 99, which adds 9 + 81 = 90 and so leaves the last digit of
    // the sum alone. The check does not refuse such an ID by itself; the caller tests the shape
    // with idShape as well.
    const int v = pos < 0 ? 99 : int(10 + pos);
    int sum = v / 10 + 9 * (v % 10);
    for (int i = 1; i < 10; ++i) {
        const int d = id.at(i).isDigit() ? id.at(i).digitValue() : 0;
        // The weights run 8, 7, ... 1 for the first eight digits and 1 again for the check digit.
        // For A123456789 the letter gives 1 + 9 * 0 = 1 and the digits give 129; the sum 130 ends
        // in 0, so the ID is valid.
        sum += (i < 9 ? 9 - i : 1) * d;
    }
    return sum % 10 == 0;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test but fills the table of rows for the test of the same name, which then runs
// once for each row.
class TestTools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dumpShowsHeaderAndVisibleRows();
    void createFromCsv_data();
    void createFromCsv();
    void createRefusesBadInput_data();
    void createRefusesBadInput();
    void createIntoAMissingFolderNamesTheFile();
    void createReadsAcrossPieces_data();
    void createReadsAcrossPieces();
    void createRefusesADataFolderInUse();
    void whatAKilledCreateLeftIsRemoved();
    void gendemoFillsTheDataFolder();
    void gendemoIsDeterministicAndGuardsExistingData();
};

void TestTools::dumpShowsHeaderAndVisibleRows()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(u"small.dbf"_s);
    {
        std::unique_ptr<Table> t = Table::create(path, smallDef());
        t->appendBlank();
        t->setStr(u"name", u"王小明"_s);
        t->setNum(u"score", 72.5);
        t->setDate(u"born", QDate(2008, 9, 1));
        t->setLogical(u"ok", true);
        t->appendBlank();
        // Has both a comma and quotes, so the dump must quote the cell and double the inner
        // quotes. In Big5 it takes exactly the 10 bytes of the field.
        t->setStr(u"name", u"陳, \"大文\""_s);
        t->setNum(u"score", -1);
        t->setLogical(u"ok", false);
        t->appendBlank();
        t->setStr(u"name", u"刪除了"_s);
        // The deleted row still counts in the record total, but its values must not appear in the
        // output.
        t->deleteRow();
        t->appendBlank();
        t->setStr(u"name", u"  林五"_s);
        t->setDate(u"born", QDate(2009, 12, 31));
    }
    const Run r = runTool(u"dbftool"_s, {u"dump"_s, path});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    // The whole output is compared line by line. Fields never set come out as empty cells, unlike
    // a false logical, which is F; -1 is shown with the field's one decimal as -1.0, and the
    // leading spaces of the last name are kept. The final empty string stands for the line end
    // after the last row.
    QCOMPARE(r.out.split(u'\n'),
             (QStringList{u"檔案: "_s + QDir::toNativeSeparators(path),
                          u"記錄數: 4（其中 1 筆已標記刪除，不列出）"_s, u"代碼頁: windows-950"_s,
                          u"欄位:"_s, u"  name C(10)"_s, u"  score N(5,1)"_s, u"  born D(8)"_s,
                          u"  ok L(1)"_s, QString(), u"name,score,born,ok"_s,
                          u"王小明,72.5,2008-09-01,T"_s, u"\"陳, \"\"大文\"\"\",-1.0,,F"_s,
                          u"  林五,,2009-12-31,"_s, QString()}));

    const Run missing = runTool(u"dbftool"_s, {u"dump"_s, tmp.filePath(u"none.dbf"_s)});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(!missing.err.isEmpty());
}

// Four spellings of one day. The two with slashes count years of the Republic of China, where 97 +
// 1911 = 2008, and the last one also leaves out the zeros of month and day.
void TestTools::createFromCsv_data()
{
    QTest::addColumn<QString>("born");
    QTest::newRow("iso") << u"2008-09-01"_s;
    QTest::newRow("compact") << u"20080901"_s;
    QTest::newRow("roc two-digit year") << u"97/09/01"_s;
    QTest::newRow("roc three-digit year") << u"097/9/1"_s;
}

// Writes a table from CSV, checks each value through Table and then dumps it again. Header names
// are matched without regard to case, since Name fills the field name, and a small n is accepted
// as false.
void TestTools::createFromCsv()
{
    QFETCH(QString, born);
    QTemporaryDir tmp;
    const QString out = tmp.filePath(u"data1.dbf"_s);
    // The sidecar of an older data1.dbf (GDAL writes one) must not outlive it.
    {
        QFile cpg(tmp.filePath(u"data1.cpg"_s));
        QVERIFY(cpg.open(QIODevice::WriteOnly));
        cpg.write("UTF-8\n");
    }
    // As a spreadsheet saves "CSV UTF-8": a byte-order mark, CRLF, its own column order and
    // a column the table does not take.
    const QString csv = u"\uFEFFok,Name,備註,score,born\r\n"_s + u"T,王小明,x,72.5,"_s + born +
                        u"\r\n"_s + u"n,\"陳, \"\"大文\"\"\",,-1,\r\n"_s + u",林五,,,\r\n"_s;
    const Run r =
        runTool(u"dbftool"_s, {u"create"_s, out, u"name C(10), score N(5,1), born D, ok L"_s},
                csv.toUtf8());
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, u"已寫入 3 筆資料到 "_s + QDir::toNativeSeparators(out) + u"。\n"_s);

    // The code page is asked of the table only after the sidecar is gone. A leftover one saying
    // UTF-8 would contradict the Big5 text just written.
    QVERIFY(!QFile::exists(tmp.filePath(u"data1.cpg"_s)));
    std::unique_ptr<Table> t = Table::open(out);
    QCOMPARE(t->codePage(), QByteArray("windows-950"));
    QCOMPARE(t->fields().size(), 4);
    QCOMPARE(t->field(u"score").decimals, 1);
    QCOMPARE(t->recordCount(), 3);
    QVERIFY(t->go(1));
    QCOMPARE(t->str(u"name"), u"王小明"_s);
    QCOMPARE(t->num(u"score"), 72.5);
    QCOMPARE(t->date(u"born"), QDate(2008, 9, 1));
    QCOMPARE(t->logical(u"ok"), true);
    QVERIFY(t->go(2));
    QCOMPARE(t->str(u"name"), u"陳, \"大文\""_s);
    QCOMPARE(t->num(u"score"), -1.0);
    QVERIFY(t->isBlank(u"born"));
    QCOMPARE(t->logical(u"ok"), false);
    QVERIFY(t->go(3));
    // Empty cells have to become blank fields, not 0 or false. Only isBlank tells these apart.
    QVERIFY(t->isBlank(u"score"));
    QVERIFY(t->isBlank(u"ok"));

    // And back: the dump's rows are the CSV again, in the table's order.
    const Run dump = runTool(u"dbftool"_s, {u"dump"_s, out});
    QCOMPARE(dump.exitCode, 0);
    // Only the end of the output is compared here, because the header part is covered by the dump
    // test. The column that the table does not take is gone, and the date is in ISO form whichever
    // spelling came in.
    QVERIFY(dump.out.endsWith(u"\nname,score,born,ok\n"
                              u"王小明,72.5,2008-09-01,T\n"
                              u"\"陳, \"\"大文\"\"\",-1.0,,F\n"
                              u"林五,,,\n"_s));
}

void TestTools::createRefusesBadInput_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("message");
    QTest::newRow("emoji")
        << u"name C(10)"_s << u"name\n王小明\n李😀\n"_s
        << u"CSV 第 3 行第 1 欄（name）：「😀」無法以 Big5 字碼儲存，請換成 Big5 有的字。"_s;
    // Only the first character that cannot be stored is named, not the whole cell.
    QTest::newRow("simplified, second column")
        << u"id C(2), name C(10)"_s << u"id,name\n01,王小明\n02,刘德华\n"_s
        << u"CSV 第 3 行第 2 欄（name）：「刘」無法以 Big5 字碼儲存，請換成 Big5 有的字。"_s;
    QTest::newRow("line of a quoted line break")
        << u"name C(10), memo C(20)"_s << u"memo,name\n\"兩\n行\",王小明\n好,😀\n"_s
        << u"CSV 第 4 行第 2 欄（name）：「😀」無法以 Big5 字碼儲存，請換成 Big5 有的字。"_s;
    // Four characters of two bytes each make 8 bytes, more than the 6 of the field. Counting
    // characters would let the name through.
    QTest::newRow("too wide")
        << u"name C(6)"_s << u"name\n歐陽小明\n"_s
        << u"CSV 第 2 行第 1 欄（name）：內容「歐陽小明」有 8 位元組，超過欄寬 6。"_s;
    // The form is right but the day does not exist, so the calendar has to be checked as well as
    // the pattern.
    QTest::newRow("no date")
        << u"born D"_s << u"born\n2008-02-30\n"_s
        << u"CSV 第 2 行第 1 欄（born）：「2008-02-30」不是日期，請寫成 YYYY-MM-DD、YYYYMMDD 或民國 yyy/mm/dd。"_s;
    QTest::newRow("no number") << u"score N(5,1)"_s << u"score\n七十\n"_s
                               << u"CSV 第 2 行第 1 欄（score）：「七十」不是數字。"_s;
    // The width of a number includes its decimal point: 1234.5 needs 6 places and the field has 5.
    QTest::newRow("number too wide")
        << u"score N(5,1)"_s << u"score\n1234.5\n"_s
        << u"CSV 第 2 行第 1 欄（score）：數字 1234.5 放不進 N(5,1)。"_s;
    // A field without a column is an error, while a column without a field is skipped, as
    // createFromCsv shows.
    QTest::newRow("missing column") << u"name C(10), p_id C(10)"_s << u"name\n王小明\n"_s
                                    << u"CSV 第 1 行的欄位名稱中沒有「p_id」。"_s;
    QTest::newRow("extra cells") << u"name C(10)"_s << u"name\n王小明,多的\n"_s
                                 << u"CSV 第 2 行有 2 欄，比第 1 行的 1 欄多。"_s;
    // The line reported is the one where the quote opens, not the end of the text where the lack
    // is noticed.
    QTest::newRow("open quote") << u"name C(10)"_s << u"name\n\"王小明\n"_s
                                << u"CSV 第 2 行的引號沒有結束。"_s;
    // Here the field list itself is wrong, so the message has no CSV position.
    QTest::newRow("field list") << u"name C"_s << u"name\n王小明\n"_s
                                << u"文字欄位「name」要有 1 到 254 的寬度，例如 C(10)。"_s;
}

void TestTools::createRefusesBadInput()
{
    QFETCH(QString, fields);
    QFETCH(QString, csv);
    QFETCH(QString, message);
    QTemporaryDir tmp;
    const QString out = tmp.filePath(u"data1.dbf"_s);

    // Refused without a file left behind...
    Run r = runTool(u"dbftool"_s, {u"create"_s, out, fields}, csv.toUtf8());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, message + u'\n');
    // Hidden files are listed too, because the tool's temporary has a name that begins with a dot
    // and would otherwise be missed.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // ...and without touching a file already there.
    {
        // This table has other fields than the ones asked for, so even a rewritten header would
        // show in the byte comparison.
        std::unique_ptr<Table> t = Table::create(out, smallDef());
        t->appendBlank();
        t->setStr(u"name", u"舊資料"_s);
    }
    const QByteArray before = readAll(out);
    r = runTool(u"dbftool"_s, {u"create"_s, out, fields}, csv.toUtf8());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(readAll(out), before);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"data1.dbf"_s});
}

// The tool does not make the folder itself. Its message has to name the file the user asked for,
// with the reason after it.
void TestTools::createIntoAMissingFolderNamesTheFile()
{
    QTemporaryDir tmp;
    const QString out = tmp.filePath(u"none/data1.dbf"_s);
    const Run r = runTool(u"dbftool"_s, {u"create"_s, out, u"name C(10)"_s}, "name\nA\n");
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, u"無法寫入檔案 "_s + QDir::toNativeSeparators(out) + u"：資料夾不存在\n"_s);
}

void TestTools::createReadsAcrossPieces_data()
{
    // The tool reads its input in pieces of 64 KiB; each row puts one piece's end inside
    // something that must not be split.
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("at"); // bytes of the row in the first piece
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("note");
    // One byte of the three that make up the first character falls in the first piece.
    QTest::newRow("inside a character") << u"中文,甲\r\n"_s << 1 << u"中文"_s << u"甲"_s;
    // Three bytes, the comma, three bytes and the CR make 8, so the LF opens the second piece.
    // Taken as a line end of its own it would add an empty row.
    QTest::newRow("between CR and LF") << u"乙,丙\r\n"_s << 8 << u"乙"_s << u"丙"_s;
    // The opening quote, one character and the CR make 5 bytes. Both CR and LF must come through
    // into the stored text.
    QTest::newRow("inside a quoted line break")
        << u"\"兩\r\n行\",丁\r\n"_s << 5 << u"兩\r\n行"_s << u"丁"_s;
    // The first piece ends after the first quote of the pair. Whether that quote closes the cell
    // is known only from the first byte of the next piece.
    QTest::newRow("inside a doubled quote")
        << u"\"引\"\"號\",戊\r\n"_s << 5 << u"引\"號"_s << u"戊"_s;
    QTest::newRow("last row without a line end") << u"己,庚"_s << 4 << u"己"_s << u"庚"_s;
}

// Builds a CSV in which the row under test starts exactly at bytes before the 64 KiB mark, then
// checks that row, its neighbours and the number of records. An error at the border could damage
// any of these.
void TestTools::createReadsAcrossPieces()
{
    QFETCH(QString, row);
    QFETCH(int, at);
    QFETCH(QString, name);
    QFETCH(QString, note);
    const int piece = 1 << 16;
    // The byte-order mark counts towards the first piece, so it has to be in the array before the
    // sizes are worked out.
    QByteArray csv = "\xEF\xBB\xBFname,note\r\n";
    int rows = 0;
    // Rows are at most 22 bytes here, so the loop ends between 65496 and 65517 bytes. That leaves
    // room for the filler row and for the start of the row under test.
    while (csv.size() < piece - 40)
        csv += u"王小明,第%1列\r\n"_s.arg(++rows).toUtf8();
    // A filler row so that the row under test begins at piece - at.
    const qsizetype filler = piece - at - csv.size() - 4; // "f,", the filler, CRLF
    // The note field is 40 wide, so a longer filler would be refused by the tool; one of zero or
    // less would mean the row no longer fits before the mark.
    QVERIFY(filler > 0 && filler <= 40);
    csv += "f," + QByteArray(filler, 'y') + "\r\n";
    ++rows;
    QCOMPARE(csv.size() + at, piece);
    csv += row.toUtf8();
    ++rows;
    if (row.endsWith(u'\n')) { // else the row under test is the last
        csv += u"辛,壬\r\n"_s.toUtf8();
        ++rows;
    }

    QTemporaryDir tmp;
    const QString input = tmp.filePath(u"in.csv"_s);
    {
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(csv);
    }
    const QString out = tmp.filePath(u"data1.dbf"_s);
    QProcess p;
    p.setStandardInputFile(input); // a file: the pieces are whole 64 KiB
    p.start(QStringLiteral(DORVANE_BIN_DIR) + u"/dbftool"_s,
            {u"create"_s, out, u"name C(20), note C(40)"_s});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    QCOMPARE(p.exitCode(), 0);
    auto t = Table::open(out);
    QCOMPARE(t->recordCount(), rows);
    // With a line end there is one more row after the tested one, so it is the last but one;
    // without it, it is the last. Record numbers start at 1, which makes the row count itself a
    // valid number.
    const int special = row.endsWith(u'\n') ? rows - 1 : rows;
    QCOMPARE(t->rowAt(special).str(u"name"), name);
    QCOMPARE(t->rowAt(special).str(u"note"), note);
    QCOMPARE(t->rowAt(1).str(u"note"), u"第1列"_s);
    QCOMPARE(t->rowAt(special - 1).str(u"name"), u"f"_s);
    if (special < rows)
        QCOMPARE(t->rowAt(rows).str(u"name"), u"辛"_s);
}

void TestTools::createRefusesADataFolderInUse()
{
    QTemporaryDir tmp;
    const QString dataDir = tmp.filePath(u"data"_s);
    const QString out = dataDir + u"/schno.dbf"_s;
    const QByteArray csv = "no,name\n01,臺北市立松山高中\n";
    {
        // The Database has to live until the end of this block, since holding it is what makes the
        // folder count as in use. It also provides the empty schno table that is compared below.
        Database db(dataDir); // the program runs on the folder
        const QByteArray before = readAll(out);
        const Run r = runTool(u"dbftool"_s, {u"create"_s, out, u"no C(2), name C(60)"_s}, csv);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, u"資料夾 "_s + QDir::toNativeSeparators(dataDir) +
                            u" 已由另一個程式使用中，請先關閉另一個程式。\n"_s);
        QCOMPARE(readAll(out), before);
        QCOMPARE(db.open(u"schno"_s)->count(), 0);
    }
    // Once the program has ended the folder is the tool's.
    const Run r = runTool(u"dbftool"_s, {u"create"_s, out, u"no C(2), name C(60)"_s}, csv);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    // Read without go(), so this relies on a table standing on its first record when opened.
    QCOMPARE(Table::open(out)->str(u"name"), u"臺北市立松山高中"_s);
}

void TestTools::whatAKilledCreateLeftIsRemoved()
{
    QTemporaryDir tmp;
    const QString out = tmp.filePath(u"data1.dbf"_s);
    // Lists the folder afresh at each call. The names begin with a dot, so the hidden filter is
    // needed.
    const auto temporaries = [&] {
        return QDir(tmp.path()).entryList({u".data1.dbf.*.tmp"_s}, QDir::Files | QDir::Hidden);
    };
    // A run killed while it reads its input leaves its temporary beside the target.
    const auto killedRun = [&] {
        QProcess p;
        p.start(QStringLiteral(DORVANE_BIN_DIR) + u"/dbftool"_s,
                {u"create"_s, out, u"name C(10)"_s});
        QVERIFY(p.waitForStarted());
        p.write("name\n王小明\n");
        // The temporary appears some time after the start, so this polls instead of looking once.
        QTRY_COMPARE(temporaries().size(), 1);
        p.kill();
        QVERIFY(p.waitForFinished());
    };

    killedRun();
    const QStringList left = temporaries();
    QCOMPARE(left.size(), 1);
    // The next run that writes the table takes it away.
    Run r = runTool(u"dbftool"_s, {u"create"_s, out, u"name C(10)"_s}, "name\n李四\n");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(temporaries(), QStringList());
    // So does the first write of the table in the program.
    killedRun();
    QCOMPARE(temporaries().size(), 1);
    {
        auto t = Table::open(out);
        QCOMPARE(temporaries().size(), 1); // reading leaves it
        t->appendBlank();
        t->setStr(u"name", u"王五"_s);
    }
    QCOMPARE(temporaries(), QStringList());
    // A temporary of a process that still runs stays: this one is the test's own.
    const QString mine = Files::temporaryFor(out);
    {
        QFile f(mine);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    r = runTool(u"dbftool"_s, {u"create"_s, out, u"name C(10)"_s}, "name\n李四\n");
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QFile::exists(mine));
}

// Generates 800 candidates up to the last stage and checks the tables against each other: codes
// exist where they are referred to, seats agree with the room ranges, and results, certificates
// and fee counts follow from the registrations. The seed is fixed, so a failure can be repeated.
void TestTools::gendemoFillsTheDataFolder()
{
    QTemporaryDir tmp;
    const Run r = runTool(u"gendemo"_s, {u"--app-dir"_s, tmp.path(), u"--candidates"_s, u"800"_s,
                                         u"--stage"_s, u"certified"_s, u"--seed"_s, u"7"_s});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(u"已在 "_s + QDir::toNativeSeparators(tmp.filePath(u"data"_s)) +
                              u" 產生示範資料：學校 30 所、職種 40 種、科別 30 個、考生 800 筆"_s),
             qPrintable(r.out));

    Database db(tmp.filePath(u"data"_s));
    auto kinds = db.open(u"kind"_s);
    auto schools = db.open(u"schno"_s);
    auto depts = db.open(u"deptno"_s);
    auto zips = db.open(u"zip"_s);
    auto stu = db.open(u"studata1"_s);
    auto rooms = db.open(u"claord"_s);
    auto practical = db.open(u"claord1"_s);

    QCOMPARE(zips->count(), 371);
    QCOMPARE(kinds->count(), 40);
    QCOMPARE(schools->count(), 30);
    kinds->setOrder(u"no"_s);
    QHash<QString, QString> k5;
    int expectCode = 1;
    // With the order set, the codes must run 01, 02, ... without a gap, whatever the order of the
    // records in the file.
    for (bool ok = kinds->top(); ok; ok = kinds->next(), ++expectCode) {
        QCOMPARE(kinds->str(u"k_no"), QString::number(expectCode).rightJustified(2, u'0'));
        QVERIFY(QRegularExpression(u"^\\d{5}$"_s).match(kinds->str(u"k_5")).hasMatch());
        k5.insert(kinds->str(u"k_no"), kinds->str(u"k_5"));
    }
    QSet<QString> schoolCodes, examCodes;
    for (int rec : schools->select()) {
        const Row s = schools->rowAt(rec);
        schoolCodes.insert(s.str(u"no"));
        examCodes.insert(s.str(u"exam_no"));
        QVERIFY(s.str(u"name").startsWith(u"臺北市立"_s) || s.str(u"name").startsWith(u"私立"_s));
        QVERIFY(QStringList({u"31"_s, u"32"_s, u"41"_s}).contains(s.str(u"level")));
    }
    // As many different exam codes as schools, so no two schools share one.
    QCOMPARE(examCodes.size(), 30);
    // Written-test rooms name their host by its exam-site code, practical ones by its code.
    for (int rec : rooms->select()) {
        const Row room = rooms->rowAt(rec);
        QVERIFY2(examCodes.contains(room.str(u"schno")), qPrintable(room.str(u"clano")));
        QCOMPARE(room.str(u"clano").left(2), room.str(u"schno"));
    }
    for (int rec : practical->select())
        QVERIFY(schoolCodes.contains(practical->rowAt(rec).str(u"schno")));
    // The settings file has the year and area of the data, so the program starts on them.
    QCOMPARE(readAll(tmp.filePath(u"dorvane"_s)), QByteArray("s_area=N:1\ns_year=N:115\n"));
    QHash<QString, QString> deptName;
    for (int rec : depts->select())
        deptName.insert(depts->rowAt(rec).str(u"dp_no"), depts->rowAt(rec).str(u"dp_name"));
    QHash<QString, QString> zipName;
    for (int rec : zips->select())
        zipName.insert(zips->rowAt(rec).str(u"zip_no"), zips->rowAt(rec).str(u"zip_name"));

    struct Range
    {
        QString st, ed;
    };
    // Groups the ranges by room, because a room may hold several stretches of numbers.
    auto rangesOf = [](Table &t) {
        QHash<QString, QList<Range>> out;
        for (int rec : t.select()) {
            const Row r = t.rowAt(rec);
            out[r.str(u"clano")].append({r.str(u"st_no"), r.str(u"ed_no")});
        }
        return out;
    };
    const auto writtenRanges = rangesOf(*rooms);
    const auto practicalRanges = rangesOf(*practical);
    auto inRoom = [](const QHash<QString, QList<Range>> &ranges, const QString &room,
                     const QString &regno) {
        for (const Range &r : ranges.value(room)) {
            // Both ends belong to the range. Comparing as text equals comparing as numbers only
            // because the numbers have the same length; the caller has checked the candidate's for
            // seven digits before.
            if (r.st <= regno && regno <= r.ed)
                return true;
        }
        return false;
    };

    QCOMPARE(stu->count(), 800);
    QHash<QString, QList<int>> serials; // test-type digit + trade -> serials
    QSet<QString> regnos, seats, practicalSeats, licnos;
    const QRegularExpression idShape(u"^[A-Z][12]\\d{8}$"_s);
    int qualified = 0, secondTrades = 0;
    QHash<QString, int> perId;
    for (int rec : stu->select()) {
        const Row c = stu->rowAt(rec);
        const QString regno = c.str(u"regno");
        const QString what = regno + u' ' + c.str(u"p_name");
        QVERIFY2(idShape.match(c.str(u"p_id")).hasMatch() && idIsValid(c.str(u"p_id")),
                 qPrintable(what + u' ' + c.str(u"p_id")));
        ++perId[c.str(u"p_id")];
        QVERIFY2(QRegularExpression(u"^\\d{7}$"_s).match(regno).hasMatch(), qPrintable(what));
        // The admission number is the test type less one, two digits of trade and a four-digit
        // serial. 0120007 is type 1, trade 12, serial 7.
        QCOMPARE(regno.at(0).digitValue(), c.integer(u"p_012") - 1);
        QCOMPARE(regno.mid(1, 2), c.str(u"p_kindno"));
        QVERIFY(k5.contains(c.str(u"p_kindno")));
        QVERIFY(schoolCodes.contains(c.str(u"p_schno")));
        QCOMPARE(deptName.value(c.str(u"p_deptno")), c.str(u"p_deptname"));
        // An unknown code gives ? instead of an empty string, because every address starts with an
        // empty string and the check would then pass.
        QVERIFY2(c.str(u"p_add").startsWith(zipName.value(c.str(u"p_zip"), u"?"_s)),
                 qPrintable(what + u' ' + c.str(u"p_add")));
        QVERIFY(!regnos.contains(regno));
        regnos.insert(regno);
        serials[regno.left(3)].append(regno.mid(3).toInt());
        // Counts by year alone against a fixed year, so the result does not change with the day
        // the test is run. Birth years 2004 to 2011 pass.
        const int age = QDate(2026, 8, 1).year() - c.date(u"p_bdate").year();
        QVERIFY2(age >= 15 && age <= 22, qPrintable(what));
        QVERIFY(c.integer(u"senior") == 0 || c.integer(u"p_grade") == 3 ||
                c.integer(u"p_grade") == 5);

        const int type = c.integer(u"p_012");
        // Type 1 takes both tests, 2 only the written and 3 only the practical one. Type 4 takes
        // neither, so it must have no seat and no score.
        const bool writes = type == 1 || type == 2;
        const bool practises = type == 1 || type == 3;
        // Seated where the room table says, each seat once.
        QCOMPARE(!c.str(u"clano").isEmpty(), writes);
        if (writes) {
            QVERIFY2(inRoom(writtenRanges, c.str(u"clano"), regno), qPrintable(what));
            QVERIFY(c.integer(u"setno") >= 1 && c.integer(u"setno") <= 45);
            // Seat numbers start again in each room, so only room and seat together are unique.
            const QString seat = c.str(u"clano") + u'/' + QString::number(c.integer(u"setno"));
            QVERIFY2(!seats.contains(seat), qPrintable(seat));
            seats.insert(seat);
        }
        QCOMPARE(!c.str(u"clano1").isEmpty(), practises);
        if (practises) {
            QVERIFY2(inRoom(practicalRanges, c.str(u"clano1"), regno), qPrintable(what));
            const QString seat = c.str(u"clano1") + u'/' + QString::number(c.integer(u"setno1"));
            QVERIFY2(!practicalSeats.contains(seat), qPrintable(seat));
            practicalSeats.insert(seat);
        }
        // Scores where there was a test.
        const double sco1 = c.num(u"p_sco1");
        const int sco2 = c.integer(u"p_sco2");
        if (writes)
            QVERIFY(sco1 == -1 || (sco1 >= 0 && sco1 <= 100 && std::fmod(sco1 * 2, 1.0) == 0));
        else
            QCOMPARE(sco1, 0.0);
        if (practises)
            QVERIFY(sco2 >= 1 && sco2 <= 3);
        else
            QCOMPARE(sco2, 0);
        // The judgement by the first digit of the admission number.
        int expected = 0;
        // Works out the result apart from the tool: 1 is qualified, 2 is not, 0 is no result. With
        // both tests, 60 and a practical 1 give 1, while 59.5 and 1 give 2. A written score of -1
        // leads to 2, not 0. The digit 3 has no case and keeps 0.
        switch (regno.at(0).toLatin1()) {
        case '0':
            expected = sco1 >= 60 && sco2 == 1 ? 1 : (sco2 == 0 ? 0 : 2);
            break;
        case '1':
            expected = sco1 >= 60 ? 1 : (sco1 == 0 ? 0 : 2);
            break;
        case '2':
            expected = sco2 == 1 ? 1 : (sco2 == 0 ? 0 : 2);
            break;
        }
        QCOMPARE(c.integer(u"p_sco"), expected);
        // Certificate numbers for the qualified who take one.
        const bool numbered = expected == 1 && c.str(u"mark") != u"X"_s;
        qualified += expected == 1;
        QCOMPARE(!c.str(u"p_licno").isEmpty(), numbered);
        QCOMPARE(!c.str(u"p_areano").isEmpty(), numbered);
        if (numbered) {
            const QString lic = c.str(u"p_licno");
            // The first three digits come from the five-digit code of the trade, so certificates
            // of different trades may begin alike; the whole number must still be unique.
            QCOMPARE(lic.left(3), k5.value(c.str(u"p_kindno")).left(3));
            QVERIFY(QRegularExpression(u"^\\d{9}$"_s).match(lic).hasMatch());
            QVERIFY(QRegularExpression(u"^01\\d{6}$"_s).match(c.str(u"p_areano")).hasMatch());
            QVERIFY(!licnos.contains(lic));
            licnos.insert(lic);
        }
    }
    for (int n : perId)
        secondTrades += n - 1;
    QVERIFY(secondTrades > 0); // some students register for two trades
    QVERIFY(qualified > 400);
    // Each test type and trade numbered 0001, 0002, ... without gaps.
    for (auto it = serials.cbegin(); it != serials.cend(); ++it) {
        QList<int> s = it.value();
        std::sort(s.begin(), s.end());
        // After sorting, a gap and a duplicate both show: 1, 2, 2 fails at the third place, where
        // 3 is expected.
        for (int i = 0; i < s.size(); ++i)
            QCOMPARE(s.at(i), i + 1);
    }
    // The fee file counts the same registrations: per school and trade, per test type, the
    // highest grade in the first group and the others in the second.
    QHash<QString, int> registered; // school + trade + type digit + senior
    for (int rec : stu->select()) {
        const Row c = stu->rowAt(rec);
        // School 05, trade 12, type 1 in the highest grade is counted under 051211. The fee rows
        // below build the same key, so the order of the parts must agree.
        ++registered[c.str(u"p_schno") + c.str(u"p_kindno") + QString::number(c.integer(u"p_012")) +
                     QString::number(c.integer(u"senior") == 1 ? 1 : 0)];
    }
    auto paid = db.open(u"paid"_s);
    QCOMPARE(paid->count(), 30);
    int counted = 0;
    for (int rec : paid->select()) {
        const Row row = paid->rowAt(rec);
        QCOMPARE(row.str(u"schno"), QString::number(rec).rightJustified(2, u'0'));
        for (int k = 1; k <= 40; ++k) {
            const QString kk = QString::number(k).rightJustified(2, u'0');
            const QString counts = row.str(QString(u"n"_s + kk));
            QCOMPARE(counts.size(), 32);
            int total = 0;
            for (int type = 1; type <= 4; ++type) {
                // Eight counts of four characters: types 1 to 4 of the highest grade, then the
                // same types for the others. For type 3 they start at 8 and 24. A count that is
                // not a number reads as 0.
                const int senior = counts.mid((type - 1) * 4, 4).toInt();
                const int others = counts.mid(16 + (type - 1) * 4, 4).toInt();
                const QString key = row.str(u"schno") + kk + QString::number(type);
                QCOMPARE(senior, registered.value(key + u'1'));
                QCOMPARE(others, registered.value(key + u'0'));
                total += senior + others;
            }
            QCOMPARE(row.integer(QString(u"c"_s + kk)), total > 0 ? 1 : 0);
            counted += total;
        }
    }
    // Catches registrations that the loops above would pass over, such as one under a school or
    // trade that has no place in the fee file.
    QCOMPARE(counted, 800);

    // Every range row holds only candidates seated in its room.
    for (auto it = writtenRanges.cbegin(); it != writtenRanges.cend(); ++it) {
        for (const Range &r : it.value()) {
            // The check per candidate showed that each sits within a range of the room; this is
            // the other direction. Everyone whose number lies in the range must be in that room,
            // so the two counts have to be equal.
            const int n = stu->count(
                [&](const Row &c) { return c.str(u"regno") >= r.st && c.str(u"regno") <= r.ed; });
            const int seated = stu->count([&](const Row &c) {
                return c.str(u"regno") >= r.st && c.str(u"regno") <= r.ed &&
                       c.str(u"clano") == it.key();
            });
            QCOMPARE(seated, n);
        }
    }
}

// Folders a and b share a seed and must match byte for byte, while c has another seed. Folder a is
// then used for the refusal and the replacement, so the order of the steps matters.
void TestTools::gendemoIsDeterministicAndGuardsExistingData()
{
    QTemporaryDir tmp;
    const QString a = tmp.filePath(u"a"_s), b = tmp.filePath(u"b"_s), c = tmp.filePath(u"c"_s);
    auto gen = [](const QString &dir, const QString &seed, const QString &stage,
                  const QStringList &more = {}) {
        return runTool(u"gendemo"_s, QStringList{u"--app-dir"_s, dir, u"--candidates"_s, u"300"_s,
                                                 u"--seed"_s, seed, u"--stage"_s, stage} +
                                         more);
    };
    QCOMPARE(gen(a, u"3"_s, u"seated"_s).exitCode, 0);
    QCOMPARE(gen(b, u"3"_s, u"seated"_s).exitCode, 0);
    QCOMPARE(gen(c, u"4"_s, u"seated"_s).exitCode, 0);
    for (const QString &table :
         {u"studata1.dbf"_s, u"claord.dbf"_s, u"claord1.dbf"_s, u"schno.dbf"_s, u"card115.dbf"_s,
          u"answer.dbf"_s, u"sco2.dbf"_s}) {
        const QByteArray first = readAll(a + u"/data/"_s + table);
        // Without this, a table missing from both folders would count as equal.
        QVERIFY(!first.isEmpty());
        QCOMPARE(readAll(b + u"/data/"_s + table), first);
    }
    // Shows that the seed takes effect; a generator that ignored it would pass the comparison
    // above.
    QVERIFY(readAll(c + u"/data/studata1.dbf"_s) != readAll(a + u"/data/studata1.dbf"_s));

    // A folder with candidates is not overwritten by accident.
    const QByteArray before = readAll(a + u"/data/studata1.dbf"_s);
    Run r = gen(a, u"5"_s, u"registered"_s);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.trimmed(), u"資料夾 "_s + QDir::toNativeSeparators(a + u"/data"_s) +
                                  u" 已有 300 筆考生資料；要以示範資料取代，請加上 --replace。"_s);
    QCOMPARE(readAll(a + u"/data/studata1.dbf"_s), before);

    // Replaced on request, up to the stage asked for only.
    r = gen(a, u"5"_s, u"registered"_s, {u"--replace"_s});
    QCOMPARE(r.exitCode, 0);
    Database db(a + u"/data"_s);
    auto stu = db.open(u"studata1"_s);
    QCOMPARE(stu->count(), 300);
    // Counts the candidates with a trace of a later stage, be it a room, a score, a result or a
    // certificate number. There must be none.
    QCOMPARE(stu->count([](const Row &row) {
        return !row.str(u"clano").isEmpty() || !row.str(u"clano1").isEmpty() ||
               row.num(u"p_sco1") != 0 || row.integer(u"p_sco") != 0 ||
               !row.str(u"p_licno").isEmpty();
    }),
             0);
    QCOMPARE(stu->count([](const Row &row) { return row.str(u"regno").isEmpty(); }), 0);
    QCOMPARE(db.open(u"claord"_s)->count(), 0);
    // Nothing was delivered for tests not yet held.
    for (const QString &file : {u"card115.dbf"_s, u"answer.dbf"_s, u"sco2.dbf"_s})
        QVERIFY2(!QFile::exists(a + u"/data/"_s + file), qPrintable(file));

    // A wrong stage is refused before anything is written.
    r = gen(tmp.filePath(u"d"_s), u"1"_s, u"graded"_s);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.trimmed(),
             u"--stage 只能是 registered、seated、scored、judged 或 certified。"_s);
    QVERIFY(!QFile::exists(tmp.filePath(u"d"_s)));
}

// Gives a main() without a GUI application, so the tests run without a display. The moc file has
// to be included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestTools)

#include "tst_tools.moc"
