/*
 * Runs the pass screen and checks the roster files it writes, as a DBF for one trade, a DBF for
 * each trade, or one text file for all trades. Each test builds a Fixture around a list of
 * candidates, opens the screen, and has run() fill the boxes and press a button. The results are
 * then read back from disk and compared with values worked out in the test. The candidates' table
 * is checked as well, because the DBF exports write running numbers into it, while refused exports
 * and the text export must leave it alone.
 */
#include "certificates/pass.h"
#include "common/context.h"
#include "common/controls/codechoice.h"
#include "common/controls/seniorfilter.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "tests/certificates/certificatedata.h"
#include "tests/support/testapp.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::certificates;
using namespace dorvane::testing;

namespace {

constexpr int passMenu = 31;

// Builds an admission number from 0, the trade and a serial of four digits: trade 08 and serial 1
// give 0080001. The padding does not shorten, so serial 10000 makes the result one character
// longer.
QString regnoOf(const QString &kind, int serial)
{
    return u"0"_s + kind + QString::number(serial).rightJustified(4, u'0');
}

// n qualified candidates of trade 08, written in reverse admission-number order (the roster
// follows admission numbers), with one not qualified and one of trade 05 among them.
QList<Candidate> trade08(int n)
{
    QList<Candidate> out;
    // Counting down puts the highest serial first, so out[0] is candidate n. Tests that alter
    // cands[0] rely on this.
    for (int i = n; i >= 1; --i) {
        Candidate c{regnoOf(u"08"_s, i), u"08"_s};
        // For serial 1 the ID is A1, 0080001 and 0, that is A100800010; the two numbers are
        // 120000001 and 12000001.
        c.id = u"A1"_s + c.regno + u"0"_s;
        c.licno = u"120"_s + QString::number(i).rightJustified(6, u'0');
        c.areano = u"12"_s + QString::number(i).rightJustified(6, u'0');
        out.append(c);
    }
    // The last value, 2, makes this candidate not qualified. Serial 9000 stays apart from the
    // qualified ones as long as n is below 9000.
    out.append(Candidate{regnoOf(u"08"_s, 9000), u"08"_s, 1, 2});
    Candidate other{regnoOf(u"05"_s, 1), u"05"_s};
    other.id = u"A100500010"_s;
    out.append(other);
    return out;
}

// Holds the application, its tables and the steps the tests share. Unlike a stored setup it is
// rebuilt for each data row, so numbers written by one export are not seen by the next.
struct Fixture
{
    TestApp app;
    std::shared_ptr<Table> stu;
    explicit Fixture(const QList<Candidate> &cands)
    {
        addCertificateCodes(app.db());
        auto sch = app.db().open(u"schno"_s);
        for (int recno : sch->select()) {
            sch->go(recno);
            // School 01 gets level 31 and every other school 42, the two levels whose wording
            // fields() checks.
            sch->setStr(u"level", sch->str(u"no") == u"01" ? u"31"_s : u"42"_s);
        }
        stu = app.db().open(u"studata1"_s);
        {
            // The inner block ends the batch before the loop below goes through the same table and
            // edits its rows.
            WriteBatch batch(*stu);
            addCandidates(*stu, cands);
        }
        // Every candidate gets the same postcode, address and telephone number, so the tests can
        // compare these fields with fixed texts.
        for (int recno : stu->select()) {
            stu->go(recno);
            stu->setStr(u"p_zip", u"106"_s);
            stu->setStr(u"p_add", u"臺北市大安區復興南路一段390號"_s);
            stu->setStr(u"p_tel", u"02-27091630"_s);
        }
    }
    // Null when the application does not give a pass screen, so callers check before use.
    // Activating the window lets its widgets receive keyboard focus.
    pass *open()
    {
        pass *screen = app.open<pass>(passMenu);
        if (screen)
            screen->activateWindow();
        return screen;
    }
    // Fills the screen's boxes and presses the button.
    void run(pass *screen, const PassOptions &o, QPushButton *button = nullptr)
    {
        // The braces in the tests list output, single trade, trade and senior choice in that
        // order. Without a button given, the print button is pressed. The values are set directly;
        // throughTheWidgets() covers the keyboard.
        screen->outputBox->setText(o.output);
        screen->singleBox->setChecked(o.singleTrade);
        screen->tradeBox->setText(o.trade);
        screen->senior->setChoice(o.senior);
        QTest::mouseClick(button ? button : screen->printButton, Qt::LeftButton);
    }
    // Gives the running number with its blanks, so four blanks mean that none was assigned. If the
    // admission number matches no row or several, the result is ?, which equals neither a number
    // nor blanks and makes the comparison fail.
    QString stuNo(const QString &regno) const
    {
        const QList<int> rows = stu->keyRange(u"regno"_s, regno.toLatin1(), regno.toLatin1());
        return rows.size() == 1 ? stu->rowAt(rows.first()).padded(u"no") : u"?"_s;
    }
};

// Reads one field from every selected row through rowAt(), which works on a const table.
QStringList column(const Table &t, const QString &field)
{
    QStringList out;
    for (int recno : t.select())
        out << t.rowAt(recno).str(field);
    return out;
}

// Every file of the data folder with its checksum.
QStringList folderState(const QString &dir)
{
    // Sorted by name, so two states can be compared line by line. The blank after the name lets a
    // caller pick out the line of one exact file.
    QStringList out;
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile f(QDir(dir).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        out << name + u' ' +
                   QString::fromLatin1(
                       QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
    }
    return out;
}

// The page number a single-trade file writes on row i (from 0).
QString pageNo(int row)
{
    // A page has six rows and only its first carries the number: rows 0, 6 and 12 give 1, 2 and 3,
    // padded to five places, and the rows between stay empty.
    return row % 6 == 0 ? QString::number(row / 6 + 1).rightJustified(5, u' ') : QString();
}

} // namespace

class TestPass : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenAsOpened();
    void pages_data();
    void pages();
    void fields_data();
    void fields();
    void refused_data();
    void refused();
    void unwritableFolder();
    void everyTradeAsText();
    void everyTradeAsFiles();
    void readByAnotherProgram();
    void throughTheWidgets();
};

void TestPass::screenAsOpened()
{
    // No candidates are needed, as only the opening state is examined.
    Fixture f({});
    pass *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->windowTitle(), u"職訓技術士合格名冊電腦檔案格式"_s);
    QCOMPARE(screen->outputLabel->text(), u"[輸出檔名(*.dbf)]"_s);
    QCOMPARE(screen->outputBox->text(), QDir::toNativeSeparators(f.app.path(u"DATA1"_s)));
    QCOMPARE(screen->outputBox->toolTip(), u"來源檔案路徑名稱"_s);
    QVERIFY(screen->singleBox->isChecked());
    QVERIFY(screen->tradeBox->isEnabled());
    // The dates are disabled while the single-trade box is ticked. The exempt box still shows a
    // date although the Fixture stores none.
    QVERIFY(!screen->dateBox->isEnabled());
    QVERIFY(!screen->exemptDateBox->isEnabled());
    QCOMPARE(screen->exemptDateBox->text(), u"88/12/12"_s);
    QCOMPARE(screen->senior->choice(), int(Everybody));
    QCOMPARE(screen->printButton->text(), u"列印(&P)"_s);
    QCOMPARE(screen->everyTradeButton->text(), u"各職種分檔(&A)"_s);
    QCOMPARE(screen->exitButton->text(), u"離開(&X)"_s);
    QStringList texts;
    // The notice is looked for among the texts of all labels, so the test does not depend on which
    // label holds it.
    for (const QLabel *l : screen->findChildren<QLabel *>())
        texts << l->text();
    QVERIFY(texts.contains(
        u"根據九十二年度最新職訓局技術士合格名冊電腦檔格式，本功能會先行篩選出指定職種的評定合格資"
        u"料，然後依照指定的輸出檔名的資料檔(例：01.DBF..22.DBF)名做輸出後再PASSLST92.DOC在MS-WORD"
        u"中逐一作【合併列印】的動作。"_s));
    VERIFY_DESKTOP(f.app.desktop);
}

// The page count is the number of candidates divided by six and rounded up: 13 gives 3 and 6 gives
// 1. With nobody qualified the file is still written, only without rows.
void TestPass::pages_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("pages"); // as written in n6
    QTest::newRow("13 candidates: three pages") << 13 << u"     3"_s;
    QTest::newRow("6 candidates: one page") << 6 << u"     1"_s;
    QTest::newRow("none: an empty file") << 0 << QString();
}

// The candidates enter the table in descending order, so ascending numbers in the file show that
// the export sorts them, even though the table itself stands in the order p_name.
void TestPass::pages()
{
    QFETCH(int, count);
    QFETCH(QString, pages);
    Fixture f(trade08(count));
    f.stu->setOrder(u"p_name"_s);
    pass *screen = f.open();
    QVERIFY(screen);
    // The output is named without an extension, and .dbf is added to it.
    f.run(screen, {f.app.path(u"08"_s), true, u"08烘焙食品(麵包)"_s});
    QCOMPARE(f.app.desktop.messageTexts(), QStringList{u"作業完畢"_s});
    QCOMPARE(f.app.desktop.lastMessage().icon, MsgIcon::Information);

    auto file = Database::openFile(f.app.path(u"08.dbf"_s));
    QCOMPARE(file->count(), count);
    QStringList no, n2, n6, kind, regno;
    // Builds the expected columns. The running number is on every row, while page number, page
    // count and trade name are only on the first row of each page.
    for (int i = 0; i < count; ++i) {
        no << QString::number(i + 1).rightJustified(4, u' ');
        n2 << pageNo(i);
        n6 << (i % 6 == 0 ? pages : QString());
        kind << (i % 6 == 0 ? u"烘焙食品(麵包)"_s : QString());
        regno << regnoOf(u"08"_s, i + 1);
    }
    QCOMPARE(column(*file, u"regno"_s), regno);
    QCOMPARE(column(*file, u"no"_s), no);
    QCOMPARE(column(*file, u"n2"_s), n2);
    QCOMPARE(column(*file, u"n6"_s), n6);
    QCOMPARE(column(*file, u"kind"_s), kind);
    // The candidates keep their running numbers; the one not qualified and the other trade's
    // get none.
    for (int i = 0; i < count; ++i)
        QCOMPARE(f.stuNo(regnoOf(u"08"_s, i + 1)), no.at(i));
    // Four blanks, not ?, so the row was found and simply has no number.
    QCOMPARE(f.stuNo(regnoOf(u"08"_s, 9000)), u"    "_s);
    QCOMPARE(f.stuNo(regnoOf(u"05"_s, 1)), u"    "_s);
    // The table is left unfiltered, in its order, on its first row.
    QVERIFY(!f.stu->hasFilter());
    QCOMPARE(f.stu->order(), u"p_name"_s);
    QCOMPARE(f.stu->recno(), f.stu->select().first());
    VERIFY_DESKTOP(f.app.desktop);
}

// Birth years are counted from 1911: 2003 gives 92, written as 920101 and as 92/01/01. From year
// 100 on the compact form has seven digits, as in 1000101.
void TestPass::fields_data()
{
    QTest::addColumn<int>("p012");
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QString>("school");
    // n8, bdate, n9, gra, schna, p_012
    QTest::addColumn<QStringList>("written");
    QTest::newRow("full test, born in ROC 92, a vocational high school")
        << 1 << QDate(2003, 1, 1) << u"01"_s
        << QStringList{
               u"920101"_s, u"92/01/01"_s, u"31"_s, u"高職"_s, u"市立大安高級工業職業學校"_s,
               u"全測"_s};
    QTest::newRow("practical exempt, born in ROC 100, a junior college")
        << 2 << QDate(2011, 1, 1) << u"02"_s
        << QStringList{u"1000101"_s, u"100/01/01"_s,    u"42"_s,
                       u"專科"_s,    u"私立開南商工"_s, u"免術"_s};
    QTest::newRow("written exempt")
        << 3 << QDate(2008, 12, 31) << u"01"_s
        << QStringList{
               u"971231"_s, u"97/12/31"_s, u"31"_s, u"高職"_s, u"市立大安高級工業職業學校"_s,
               u"免學"_s};
    // Type 4 has no wording, so its field stays empty. For an unknown school the name field
    // carries the not-found text, while level and its wording are blank.
    QTest::newRow("both exempt: no words; a school the table lacks")
        << 4 << QDate(2008, 5, 17) << u"77"_s
        << QStringList{u"970517"_s, u"97/05/17"_s, QString(), QString(), u"查無代碼"_s, QString()};
}

void TestPass::fields()
{
    QFETCH(int, p012);
    QFETCH(QDate, birth);
    QFETCH(QString, school);
    QFETCH(QStringList, written);
    Candidate c{u"0080001"_s, u"08"_s, p012};
    c.birth = birth;
    c.school = school;
    c.name = u"歐陽娜娜"_s;
    c.id = u"F223456789"_s;
    c.licno = u"120000104"_s;
    c.areano = u"12000104"_s;
    Fixture f({c});
    pass *screen = f.open();
    QVERIFY(screen);
    f.run(screen, {u"roster"_s, true, u"08烘焙食品(麵包)"_s});
    QCOMPARE(f.app.desktop.messageTexts(), QStringList{u"作業完畢"_s});
    // A relative name is the application folder's.
    auto file = Database::openFile(f.app.path(u"roster.dbf"_s));
    QCOMPARE(file->count(), 1);
    const Row r = file->rowAt(file->select().first());
    // Leading blanks belong to the values: the page number is five wide, the page count six and
    // the running number four. With a single candidate all three are 1.
    const QStringList merge{r.str(u"n1"),  r.str(u"n2"),  r.str(u"n3"), r.str(u"n4"),
                            r.str(u"n5"),  r.str(u"n6"),  r.str(u"n7"), r.str(u"n10"),
                            r.str(u"n11"), r.str(u"n12"), r.str(u"no"), r.str(u"regno")};
    QCOMPARE(merge,
             (QStringList{u"F223456789"_s, u"    1"_s, u"3"_s, u"120000104"_s, u"12000104"_s,
                          u"     1"_s, u"歐陽娜娜"_s, u"106"_s, u"臺北市大安區復興南路一段390號"_s,
                          u"02-27091630"_s, u"   1"_s, u"0080001"_s}));
    // In the same order as the written column of the data rows.
    const QStringList rest{r.str(u"n8"),  r.str(u"bdate"), r.str(u"n9"),
                           r.str(u"gra"), r.str(u"schna"), r.str(u"p_012")};
    QCOMPARE(rest, written);
    VERIFY_DESKTOP(f.app.desktop);
}

// Where a message names a path it holds %1, because the application folder is known only at run
// time. The candidates' table is refused with or without its extension, since .dbf would be added
// anyway.
void TestPass::refused_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("trade");
    QTest::addColumn<QString>("message");
    QTest::newRow("no trade") << 3 << u"DATA1"_s << QString() << u"職種選項不可為空白!"_s;
    QTest::newRow("blanks for a trade") << 3 << u"DATA1"_s << u"  "_s << u"職種選項不可為空白!"_s;
    QTest::newRow("the candidates' table as the output")
        << 3 << u"data/studata1.dbf"_s << u"08"_s
        << u"無法寫入檔案 %1：這是資料庫中資料表 studata1 的檔案"_s;
    QTest::newRow("the same without its extension")
        << 3 << u"data/studata1"_s << u"08"_s
        << u"無法寫入檔案 %1：這是資料庫中資料表 studata1 的檔案"_s;
    QTest::newRow("a folder for a file")
        << 3 << u"data/"_s << u"08"_s << u"輸出檔名 %1 是資料夾，請指定檔名"_s;
    // A running number has four places, so 9999 is the highest and 10000 candidates are one too
    // many.
    QTest::newRow("more than 9999 of one trade")
        << 10000 << u"DATA1"_s << u"08"_s << u"合格人數超過9999人，無法編列序號，此次作業無效"_s;
}

void TestPass::refused()
{
    QFETCH(int, count);
    QFETCH(QString, output);
    QFETCH(QString, trade);
    QFETCH(QString, message);
    Fixture f(trade08(count));
    // Taken after the Fixture has filled the tables, so that any later difference comes from the
    // screen.
    const QStringList before = folderState(f.app.path(u"data"_s));
    pass *screen = f.open();
    QVERIFY(screen);
    f.run(screen, {output, true, trade});
    if (message.contains(u"%1"))
        message = message.arg(QDir::toNativeSeparators(
            f.app.path(output.endsWith(u'/') ? u"data"_s : u"data/studata1.dbf"_s)));
    QCOMPARE(f.app.desktop.messageTexts(), QStringList{message});
    QCOMPARE(f.app.desktop.lastMessage().icon, MsgIcon::Critical);
    // Equal checksums mean that a refusal changes no table in the data folder, not even the work
    // table.
    QCOMPARE(folderState(f.app.path(u"data"_s)), before);
    QVERIFY(!QFile::exists(f.app.path(u"DATA1.dbf"_s)));
    VERIFY_DESKTOP(f.app.desktop);
}

// A folder that is not there: the user is told, nothing is written, no "作業完畢".
void TestPass::unwritableFolder()
{
    Fixture f(trade08(3));
    const QStringList before = folderState(f.app.path(u"data"_s));
    pass *screen = f.open();
    QVERIFY(screen);
    // The folder nowhere is never created, so the failure comes only when the output file is to be
    // written, after the work table has been filled.
    f.run(screen, {u"nowhere/08"_s, true, u"08"_s});
    QCOMPARE(f.app.desktop.messages.size(), 1);
    QCOMPARE(f.app.desktop.lastMessage().icon, MsgIcon::Critical);
    QVERIFY2(f.app.desktop.lastMessage().text.contains(
                 QDir::toNativeSeparators(f.app.path(u"nowhere/08.dbf"_s))),
             qPrintable(f.app.desktop.lastMessage().text));
    QCOMPARE(f.stuNo(regnoOf(u"08"_s, 1)), u"    "_s);
    // Only the work table was refilled.
    QStringList after = folderState(f.app.path(u"data"_s));
    // The work table's line is taken out of both lists, as its checksum may differ. The rest must
    // match, which includes the candidates' table, so no running numbers may remain there.
    after.removeIf([](const QString &s) { return s.startsWith(u"pass.dbf "); });
    QStringList was = before;
    was.removeIf([](const QString &s) { return s.startsWith(u"pass.dbf "); });
    QCOMPARE(after, was);
    VERIFY_DESKTOP(f.app.desktop);
}

// Unticked: every trade's qualified candidates in one text file, the merge fields only, read
// back by byte position.
void TestPass::everyTradeAsText()
{
    QList<Candidate> cands = trade08(2);
    // The first element is serial 2, because trade08() counts down. It is the one candidate that
    // SeniorOnly leaves out.
    cands[0].senior = 0; // 0080002
    Fixture f(cands);
    pass *screen = f.open();
    QVERIFY(screen);
    // The trade is filled in on purpose: with the box unticked it has no effect, and the candidate
    // of trade 05 is written too.
    f.run(screen, {u"out"_s, false, u"08烘焙食品(麵包)"_s, SeniorOnly});
    QCOMPARE(f.app.desktop.messageTexts(), QStringList{u"作業完畢"_s});
    QFile file(f.app.path(u"out.txt"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // 0050001 and 0080001, in admission-number order; each line 246 bytes and CRLF.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.last(), QByteArray());
    QStringList ids;
    for (int i = 0; i < 2; ++i) {
        const QByteArray &line = lines.at(i);
        // Splitting at the line feed leaves the carriage return, hence 246 + 1.
        QCOMPARE(line.size(), 247);
        QVERIFY(line.endsWith('\r'));
        // Takes positions counted from 1, in bytes. The bytes are cut before decoding because a
        // Chinese character takes two in Big5: a name of three characters fills six of the ten
        // bytes and leaves four blanks.
        auto at = [&line](int from, int width) { return Big5::decode(line.mid(from - 1, width)); };
        ids << at(1, 10).trimmed();
        QCOMPARE(at(11, 5), u"     "_s);  // n2
        QCOMPARE(at(16, 1), u"3"_s);      // n3
        QCOMPARE(at(34, 6), u"      "_s); // n6
        QCOMPARE(at(40, 10), u"王小明    "_s);
        QCOMPARE(at(50, 7), u"970517 "_s);
        QCOMPARE(at(57, 2), u"31"_s);
        QCOMPARE(at(59, 5), u"106  "_s);
        QCOMPARE(at(64, 80).trimmed(), u"臺北市大安區復興南路一段390號"_s);
        QCOMPARE(at(144, 12), u"02-27091630 "_s);
        // kind, no, bdate, gra, schna, p_012 and regno stay blank.
        QCOMPARE(at(156, 91), QString(91, u' '));
    }
    QCOMPARE(ids, (QStringList{u"A100500010"_s, u"A100800010"_s}));
    // Bytes 17 to 33 of the second line, that is the nine digits of one number directly followed
    // by the eight of the other.
    QCOMPARE(Big5::decode(lines.at(1).mid(16, 17)), u"12000000112000001"_s);
    // Nobody's own number changes.
    QCOMPARE(f.stuNo(regnoOf(u"08"_s, 1)), u"    "_s);
    VERIFY_DESKTOP(f.app.desktop);
}

void TestPass::everyTradeAsFiles()
{
    QList<Candidate> cands = trade08(7);
    cands.append(Candidate{regnoOf(u"11"_s, 1), u"11"_s, 1, 2}); // 11 has nobody qualified
    Fixture f(cands);
    // The folder has to exist beforehand; the export is not expected to create it, as
    // unwritableFolder() shows.
    QDir(f.app.appDir).mkpath(u"roster"_s);
    pass *screen = f.open();
    QVERIFY(screen);
    // Of the output name only the folder counts here. Each file is named after its trade, and
    // DATA1 appears nowhere in the result.
    f.run(screen, {u"roster/DATA1"_s, true, QString()}, screen->everyTradeButton);
    QCOMPARE(f.app.desktop.messageTexts(), QStringList{u"作業完畢，共寫出    2個檔案"_s});
    // Trade 11 has a candidate but nobody qualified, so it gets no file and is not counted.
    QCOMPARE(QDir(f.app.path(u"roster"_s)).entryList(QDir::Files, QDir::Name),
             (QStringList{u"05.dbf"_s, u"08.dbf"_s}));
    auto t05 = Database::openFile(f.app.path(u"roster/05.dbf"_s));
    QCOMPARE(column(*t05, u"regno"_s), QStringList{u"0050001"_s});
    QCOMPARE(column(*t05, u"kind"_s), QStringList{u"美容"_s});
    QCOMPARE(column(*t05, u"n6"_s), QStringList{u"     1"_s});
    auto t08 = Database::openFile(f.app.path(u"roster/08.dbf"_s));
    QCOMPARE(column(*t08, u"no"_s), (QStringList{u"   1"_s, u"   2"_s, u"   3"_s, u"   4"_s,
                                                 u"   5"_s, u"   6"_s, u"   7"_s}));
    QCOMPARE(column(*t08, u"n2"_s), (QStringList{u"    1"_s, {}, {}, {}, {}, {}, u"    2"_s}));
    // Seven candidates make two pages, so the count 2 stands on rows 1 and 7, where the pages
    // begin.
    QCOMPARE(column(*t08, u"n6"_s), (QStringList{u"     2"_s, {}, {}, {}, {}, {}, u"     2"_s}));
    // Each trade numbers its own candidates from 1.
    QCOMPARE(f.stuNo(regnoOf(u"05"_s, 1)), u"   1"_s);
    QCOMPARE(f.stuNo(regnoOf(u"08"_s, 7)), u"   7"_s);
    VERIFY_DESKTOP(f.app.desktop);
}

// The DBF opens in GDAL's reader with its Chinese intact.
void TestPass::readByAnotherProgram()
{
    // The test needs an outside program and is skipped without it. Reading the file with
    // independent code shows more than reading it back through the same Database class that the
    // other tests use.
    const QString ogrinfo = QStandardPaths::findExecutable(u"ogrinfo"_s);
    if (ogrinfo.isEmpty())
        QSKIP("ogrinfo (gdal-bin) is not installed");
    QList<Candidate> cands = trade08(1);
    cands[0].name = u"歐陽娜娜"_s;
    Fixture f(cands);
    pass *screen = f.open();
    QVERIFY(screen);
    f.run(screen, {u"08"_s, true, u"08烘焙食品(麵包)"_s});
    QCOMPARE(f.app.desktop.messageTexts(), QStringList{u"作業完畢"_s});
    QProcess p;
    p.start(ogrinfo, {u"-al"_s, u"-q"_s, f.app.path(u"08.dbf"_s)});
    QVERIFY(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // ogrinfo prints each field as name, type and value, so a match confirms the field's name as
    // well as its decoded text.
    for (const QString &want : {u"n7 (String) = 歐陽娜娜"_s, u"kind (String) = 烘焙食品(麵包)"_s,
                                u"schna (String) = 市立大安高級工業職業學校"_s,
                                u"gra (String) = 高職"_s, u"p_012 (String) = 全測"_s})
        QVERIFY2(out.contains(want), qPrintable(want + u"\n"_s + out));
}

void TestPass::throughTheWidgets()
{
    Fixture f(trade08(2));
    pass *screen = f.open();
    QVERIFY(screen);
    screen->singleBox->setFocus();
    QTRY_VERIFY(screen->singleBox->hasFocus());
    // Space toggles the focused check box. Unticking changes the extension in the label, disables
    // the trade controls and the button for separate files, and enables the two dates.
    QTest::keyClick(screen->singleBox, Qt::Key_Space);
    QVERIFY(!screen->singleBox->isChecked());
    QCOMPARE(screen->outputLabel->text(), u"[輸出檔名(*.txt)]"_s);
    QVERIFY(!screen->tradeBox->isEnabled());
    QVERIFY(!screen->tradeChoice->isEnabled());
    QVERIFY(!screen->everyTradeButton->isEnabled());
    QVERIFY(screen->dateBox->isEnabled());
    QVERIFY(screen->exemptDateBox->isEnabled());
    screen->outputBox->setFocus();
    QTRY_VERIFY(screen->outputBox->hasFocus());
    screen->outputBox->selectAll();
    QTest::keyClick(screen->outputBox, Qt::Key_Delete);
    QTest::keyClicks(screen->outputBox, u"all"_s);
    // Alt+P is the shortcut given by the &P in the print button's text, so the export starts
    // without a click.
    QTest::keyClick(screen, Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(f.app.desktop.messageTexts(), QStringList{u"作業完畢"_s});
    QFile file(f.app.path(u"all.txt"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Both candidates of trade 08 and the one of trade 05 are written, each as 246 bytes with CR
    // and LF: 3 * 248 = 744. The unqualified candidate adds nothing.
    QCOMPARE(file.size(), 3 * 248);

    // Ticked again: one trade, as a DBF.
    QTest::keyClick(screen->singleBox, Qt::Key_Space);
    QCOMPARE(screen->outputLabel->text(), u"[輸出檔名(*.dbf)]"_s);
    QVERIFY(screen->tradeBox->isEnabled());
    QVERIFY(!screen->dateBox->isEnabled());
    VERIFY_DESKTOP(f.app.desktop);
}

// Provides main() with an application object for the widgets; the moc output is included below
// since the test class is defined here.
QTEST_MAIN(TestPass)
#include "tst_pass.moc"
