/*
 * Checks importCandidates and the txtin1 dialog, which merge a DBF file from a school into
 * studata1. The tests build a source with makeSource or writeRawDbf, import it, and compare the
 * table with the counts in ImportResult and the closing message. A row is matched by national ID
 * and trade: a match is updated, anything else is appended. A refused file must leave the
 * candidate table byte for byte as it was. The dialog tests drive the same import through buttons
 * and recorded messages, including a file cut short and a disk that fills up.
 */
#include "common/context.h"
#include "common/forms/browsewindow.h"
#include "common/forms/tablemodel.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/output.h"
#include "registration/txtin1.h"
#include "registration/txtin1_job.h"
#include "tests/registration/candidatefiles.h"
#include "tests/support/testapp.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::registration;
using namespace dorvane::testing;

namespace {

// The menu line of the candidate screen, whose 匯入 opens the import.
constexpr int candidateScreen = 7;

// A candidate with the columns a normal import reads already filled in, leaving out scores, rooms
// and mark. The four arguments are the ones most tests vary; id and kind together are the key that
// decides between update and append.
QVariantMap person(const QString &id, const QString &kind, const QString &regno,
                   const QString &name)
{
    return {{u"p_id"_s, id},
            {u"p_kindno"_s, kind},
            {u"regno"_s, regno},
            {u"p_name"_s, name},
            {u"p_bdate"_s, QDate(2003, 1, 5)},
            {u"p_add"_s, u"臺北市中正區重慶南路一段122號"_s},
            {u"p_zip"_s, u"100"_s},
            {u"p_tel"_s, u"0223456789"_s},
            {u"p_schno"_s, u"01"_s},
            {u"p_deptno"_s, u"301"_s},
            {u"p_deptname"_s, u"資訊科"_s},
            {u"p_grade"_s, 3.0},
            {u"p_class"_s, u"A"_s},
            {u"p_cor"_s, u"A"_s},
            {u"senior"_s, 1.0},
            {u"spc"_s, 0.0},
            {u"p_012"_s, 1.0},
            {u"no"_s, u"0001"_s}};
}

// Works on its own copy of m, so one person() can serve as the base for several rows. An empty
// QString or QDate as the new value is how the tests blank a column.
QVariantMap with(QVariantMap m, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        m[it.key()] = it.value();
    return m;
}

// The candidate with this ID and trade, or -1.
int findCandidate(Table &t, const QString &id, const QString &kind)
{
    // Walks record by record and compares both parts of the key, since one person may sit for
    // several trades and the ID alone would not be enough.
    for (int recno : t.select())
        if (t.rowAt(recno).str(u"p_id") == id && t.rowAt(recno).str(u"p_kindno") == kind)
            return recno;
    // Record numbers start at 1, so -1 cannot be mistaken for a record. Check it before handing
    // the result to rowAt.
    return -1;
}

} // namespace

// Each slot builds its own TestApp, so the tests share no candidates and may run in any order or
// singly.
class tst_CandidateImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mergesByIdAndTrade();
    void sameIdAndTradeTwice();
    void rowsWithoutIdNeverMerged();
    void firstOfTwoEqualCandidatesUpdated();
    void division_data();
    void division();
    void chosenSchoolOverridesFile();
    void admissionNumberTakenOver();
    void missingColumnsRefused_data();
    void missingColumnsRefused();
    void badValueStopsEverything_data();
    void badValueStopsEverything();
    void unreadableValueRefused_data();
    void unreadableValueRefused();
    void lowerCaseIdFound();
    void readmeSchoolFileImports();
    void textColumnsConverted();
    void departmentNameFromCodeTable();
    void utf8SourceRead();
    void deletedSourceRowSkipped();
    void fileOfAnotherProgram();
    void filteredCandidateNotAddedTwice();
    void roundTripThroughExport();
    void screenFlow();
    void cutShortSourceTold();
    void failedImportLeavesGridRight();
    void screenSchoolPicker();
};

void tst_CandidateImport::mergesByIdAndTrade()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    // This becomes record 1, with scores, room, licence number and note that the import must leave
    // alone.
    addCandidate(*stu, with(person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"王小明"_s),
                            {{u"p_sco1"_s, 75.0},
                             {u"p_sco2"_s, 1.0},
                             {u"clano"_s, u"0101"_s},
                             {u"setno"_s, 7.0},
                             {u"p_licno"_s, u"123000001"_s},
                             {u"memo"_s, u"XY"_s}}));

    auto src = makeSource(app.path(u"src.dbf"_s), candidateColumns(),
                          {
                              // the same person and trade: updated, its scores and rooms kept
                              with(person(u"A123456789"_s, u"01"_s, u"0010009"_s, u"王大明"_s),
                                   {{u"p_sco1"_s, 10.0}, {u"clano"_s, u"9999"_s}}),
                              // the same person, another trade: a second candidate
                              person(u"A123456789"_s, u"02"_s, u"0020001"_s, u"王大明"_s),
                              person(u"B223456780"_s, u"01"_s, u"0010002"_s, u"陳美玲"_s),
                          });
    // The candidate screen redraws on every write it hears of; a bulk import tells it once.
    QSignalSpy rowSpy(stu.get(), &Table::rowChanged);
    QSignalSpy rowsSpy(stu.get(), &Table::rowsChanged);
    ImportOptions opts;
    // Starting at -1 lets the first progress call report 0 and still pass the check that the count
    // never goes down.
    int lastDone = -1, lastTotal = -1;
    const ImportResult r =
        importCandidates(app.db(), *src, opts, [&](int done, int total, const QString &) {
            QVERIFY(done >= lastDone);
            lastDone = done;
            lastTotal = total;
        });
    // rows counts what was read, added only what was new: of three rows one updates record 1, so
    // two are added.
    QCOMPARE(r.rows, 3);
    QCOMPARE(r.added, 2);
    QCOMPARE(lastDone, 3);
    QCOMPARE(lastTotal, 3);
    QCOMPARE(importDoneMessage(r), u"轉入    3筆，新增    2筆資料"_s);
    QCOMPARE(rowSpy.count(), 0);
    QVERIFY(rowsSpy.count() >= 1);

    QCOMPARE(stu->count(), 3);
    const int old = findCandidate(*stu, u"A123456789"_s, u"01"_s);
    // The updated candidate keeps its place; an import that deleted and re-added it would give
    // another record number.
    QCOMPARE(old, 1);
    const Row o = stu->rowAt(old);
    QCOMPARE(o.str(u"p_name"), u"王大明"_s);
    QCOMPARE(o.str(u"regno"), u"0010009"_s);
    // The file says 10 and room 9999, but the scores option is off, so the stored 75 and 0101
    // stay. Name and admission number do come from the file.
    QCOMPARE(o.num(u"p_sco1"), 75.0);
    QCOMPARE(o.integer(u"p_sco2"), 1);
    QCOMPARE(o.str(u"clano"), u"0101"_s);
    QCOMPARE(o.integer(u"setno"), 7);
    QCOMPARE(o.str(u"p_licno"), u"123000001"_s);
    QCOMPARE(o.str(u"memo"), u"XY"_s);
    QVERIFY(findCandidate(*stu, u"A123456789"_s, u"02"_s) > 1);
    QVERIFY(findCandidate(*stu, u"B223456780"_s, u"01"_s) > 1);
}

// Two rows of one file with the same key. The second must find the candidate the first has just
// added, so the lookup has to take in rows appended during the same run.
void tst_CandidateImport::sameIdAndTradeTwice()
{
    TestApp app;
    auto src = makeSource(app.path(u"src.dbf"_s), candidateColumns(),
                          {person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"王小明"_s),
                           with(person(u"A123456789"_s, u"01"_s, u"0010002"_s, u"王大明"_s),
                                {{u"p_class"_s, u"B"_s}})});
    const ImportResult r = importCandidates(app.db(), *src, {});
    QCOMPARE(importDoneMessage(r), u"轉入    2筆，新增    1筆資料"_s);
    auto stu = app.db().open(u"studata1"_s);
    QCOMPARE(stu->count(), 1);
    stu->top();
    // The later row wins in full: name, admission number and class are all those of the second
    // row.
    QCOMPARE(stu->str(u"p_name"), u"王大明"_s);
    QCOMPARE(stu->str(u"regno"), u"0010002"_s);
    QCOMPARE(stu->str(u"p_class"), u"B"_s);
}

void tst_CandidateImport::rowsWithoutIdNeverMerged()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    // A candidate already stored without an ID. If an empty ID counted as a key, both rows of the
    // file would overwrite this one.
    addCandidate(*stu, person(u""_s, u"01"_s, u"0010001"_s, u"林一"_s));
    auto src = makeSource(app.path(u"src.dbf"_s), candidateColumns(),
                          {person(u""_s, u"01"_s, u"0010002"_s, u"陳二"_s),
                           person(u""_s, u"01"_s, u"0010003"_s, u"張三"_s)});
    // The user is told, since the same file taken in again adds them again.
    const QString told = u"轉入    2筆，新增    2筆資料\n"
                         u"其中    2筆沒有身份證字號，再次轉入會重複新增"_s;
    QCOMPARE(importDoneMessage(importCandidates(app.db(), *src, {})), told);
    QStringList names;
    stu->setOrder(u"regno"_s);
    for (int recno : stu->select())
        names << stu->rowAt(recno).str(u"p_name");
    QCOMPARE(names, (QStringList{u"林一"_s, u"陳二"_s, u"張三"_s}));
    // The same file again gives the same counts, because nothing can be matched: 1 + 2 + 2 makes
    // five candidates.
    QCOMPARE(importDoneMessage(importCandidates(app.db(), *src, {})), told);
    QCOMPARE(stu->count(), 5);

    // Rows with an ID, whether new or found, are not counted in that line.
    auto mixed = makeSource(app.path(u"mixed.dbf"_s), candidateColumns(),
                            {person(u""_s, u"01"_s, u"0010004"_s, u"李四"_s),
                             person(u"A123456789"_s, u"01"_s, u"0010005"_s, u"王五"_s)});
    // First run: both rows are new, but only the one without an ID is counted in the second line
    // of the message.
    QCOMPARE(importDoneMessage(importCandidates(app.db(), *mixed, {})),
             u"轉入    2筆，新增    2筆資料\n"
             u"其中    1筆沒有身份證字號，再次轉入會重複新增"_s);
    // Second run: the row with an ID now finds its candidate, so added drops to 1, while the row
    // without an ID is appended once more.
    QCOMPARE(importDoneMessage(importCandidates(app.db(), *mixed, {})),
             u"轉入    2筆，新增    1筆資料\n"
             u"其中    1筆沒有身份證字號，再次轉入會重複新增"_s);
}

void tst_CandidateImport::firstOfTwoEqualCandidatesUpdated()
{
    // Two candidates that already share ID and trade: the lower record is the one a seek on
    // the key would find, so it is the one the file's row updates.
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"第一筆"_s));
    addCandidate(*stu, person(u"A123456789"_s, u"01"_s, u"0010002"_s, u"第二筆"_s));
    auto src = makeSource(app.path(u"src.dbf"_s), candidateColumns(),
                          {person(u"A123456789"_s, u"01"_s, u"0010009"_s, u"更新"_s)});
    const ImportResult r = importCandidates(app.db(), *src, {});
    // No candidate is added although two match; the second of them keeps its old name.
    QCOMPARE(importDoneMessage(r), u"轉入    1筆，新增    0筆資料"_s);
    QCOMPARE(stu->rowAt(1).str(u"p_name"), u"更新"_s);
    QCOMPARE(stu->rowAt(2).str(u"p_name"), u"第二筆"_s);
}

// A division is stored as a letter, but files may give its number: 1 becomes A, 3 becomes C, 12
// becomes L. Letters pass through as they are and a blank stays blank. type is the DBF column type
// the source is given.
void tst_CandidateImport::division_data()
{
    QTest::addColumn<char>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");
    QTest::newRow("number 3") << 'N' << QVariant(3.0) << u"C"_s;
    QTest::newRow("number 1") << 'N' << QVariant(1.0) << u"A"_s;
    QTest::newRow("number 12") << 'N' << QVariant(12.0) << u"L"_s;
    QTest::newRow("digit text 3") << 'C' << QVariant(u"3"_s) << u"C"_s;
    QTest::newRow("letter C") << 'C' << QVariant(u"C"_s) << u"C"_s;
    QTest::newRow("letter L") << 'C' << QVariant(u"L"_s) << u"L"_s;
    QTest::newRow("blank") << 'C' << QVariant(QString()) << QString();
}

void tst_CandidateImport::division()
{
    QFETCH(char, type);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    TestApp app;
    QList<FieldDef> cols = candidateColumns();
    // Taken by reference so that the assignment changes the list itself. Width 2 leaves room for a
    // number such as 12.
    for (FieldDef &f : cols)
        if (f.name == u"p_cor")
            f = FieldDef{u"p_cor"_s, type, 2, 0};
    auto src = makeSource(
        app.path(u"src.dbf"_s), cols,
        {with(person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"王小明"_s), {{u"p_cor"_s, value}})});
    importCandidates(app.db(), *src, {});
    auto stu = app.db().open(u"studata1"_s);
    stu->top();
    QCOMPARE(stu->str(u"p_cor"), stored);
}

void tst_CandidateImport::chosenSchoolOverridesFile()
{
    TestApp app;
    // One row names another school and one names none; the chosen code has to replace the first
    // and fill the second.
    auto src = makeSource(app.path(u"src.dbf"_s), candidateColumns(),
                          {with(person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"王小明"_s),
                                {{u"p_schno"_s, u"03"_s}}),
                           with(person(u"B223456780"_s, u"01"_s, u"0010002"_s, u"陳美玲"_s),
                                {{u"p_schno"_s, QString()}})});
    ImportOptions opts;
    opts.chosenSchool = true;
    opts.schoolCode = u"07"_s;
    importCandidates(app.db(), *src, opts);
    auto stu = app.db().open(u"studata1"_s);
    QCOMPARE(stu->count(), 2);
    for (int recno : stu->select())
        QCOMPARE(stu->rowAt(recno).str(u"p_schno"), u"07"_s);

    // The file's own school column is not needed then.
    TestApp app2;
    QVariantMap noSchool = person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"王小明"_s);
    // The value goes together with its column, so this source knows nothing of schools. The import
    // would refuse it without the chosen school, as p_schno is otherwise a required column.
    noSchool.remove(u"p_schno"_s);
    auto src2 = makeSource(app2.path(u"src.dbf"_s), columnsWithout({u"p_schno"_s}), {noSchool});
    importCandidates(app2.db(), *src2, opts);
    auto stu2 = app2.db().open(u"studata1"_s);
    stu2->top();
    QCOMPARE(stu2->str(u"p_schno"), u"07"_s);
}

void tst_CandidateImport::admissionNumberTakenOver()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    // A is record 1 and B is record 2; the file below updates B only.
    addCandidate(*stu, person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"王小明"_s));
    addCandidate(*stu, person(u"B223456780"_s, u"01"_s, u"0010002"_s, u"陳美玲"_s));
    // B's file row carries A's number: it is taken over as it is, duplicates are for the checks.
    auto src = makeSource(app.path(u"src.dbf"_s), candidateColumns(),
                          {person(u"B223456780"_s, u"01"_s, u"0010001"_s, u"陳美玲"_s)});
    importCandidates(app.db(), *src, {});
    QCOMPARE(stu->rowAt(1).str(u"regno"), u"0010001"_s);
    QCOMPARE(stu->rowAt(2).str(u"regno"), u"0010001"_s);
    // seek works on the current order, so the table is put in admission-number order first. The
    // index must have followed the change: the old number 0010002 may no longer be found.
    stu->setOrder(u"regno"_s);
    QVERIFY(stu->seek(u"0010001"_s));
    QVERIFY(!stu->seek(u"0010002"_s));
}

// Which columns are required depends on the options. The message lists the missing ones in the
// import's own order, not the order in which they were dropped: spc and p_cor are reported as
// p_cor、spc.
void tst_CandidateImport::missingColumnsRefused_data()
{
    QTest::addColumn<QStringList>("drop");
    QTest::addColumn<bool>("scores");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QString>("message");
    QTest::newRow("division and status") << QStringList{u"spc"_s, u"p_cor"_s} << false << true
                                         << u"來源檔缺少欄位：p_cor、spc，未轉入任何資料。"_s;
    QTest::newRow("mark when ticked")
        << QStringList{u"mark"_s} << false << true << u"來源檔缺少欄位：mark，未轉入任何資料。"_s;
    // The score and room columns are only asked for when scores is on.
    QTest::newRow("score columns when ticked")
        << QStringList{u"p_sco1"_s, u"setno1"_s} << true << false
        << u"來源檔缺少欄位：p_sco1、setno1，未轉入任何資料。"_s;
}

void tst_CandidateImport::missingColumnsRefused()
{
    QFETCH(QStringList, drop);
    QFETCH(bool, scores);
    QFETCH(bool, mark);
    QFETCH(QString, message);
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"王小明"_s));
    // The raw bytes are kept because the file as a whole must stay untouched, header included,
    // which a look at the rows alone would not show.
    const QByteArray before = fileBytes(stu->path());
    // One row that would update the stored candidate and one that would add another, so either
    // kind of early write would be noticed.
    auto src = makeSource(app.path(u"src.dbf"_s), columnsWithout(drop),
                          {person(u"A123456789"_s, u"01"_s, u"0010009"_s, u"王大明"_s),
                           person(u"C123456780"_s, u"01"_s, u"0010003"_s, u"林一"_s)});
    ImportOptions opts;
    opts.scores = scores;
    opts.mark = mark;
    try {
        importCandidates(app.db(), *src, opts);
        // QFAIL leaves the test function, so an import that does not throw cannot slip through to
        // the checks below.
        QFAIL("the import went through");
    } catch (const Error &e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(stu->count(), 1);
    QCOMPARE(stu->rowAt(1).str(u"p_name"), u"王小明"_s);
    QCOMPARE(fileBytes(stu->path()), before);

    // Without the options that read them, the same file goes in.
    if (drop.contains(u"mark"_s) || drop.contains(u"p_sco1"_s)) {
        opts.scores = false;
        opts.mark = false;
        // The first case is left out of this: p_cor and spc are needed whatever the options say.
        // For the other two, both rows go in once the option is off.
        QCOMPARE(importCandidates(app.db(), *src, opts).rows, 2);
    }
}

// The bad value sits in the third row each time, behind two good ones, so these cases also show
// that earlier rows are not kept.
void tst_CandidateImport::badValueStopsEverything_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("date") << u"p_bdate"_s << u"abc"_s
                          << u"第 3 筆的 p_bdate 欄位「abc」無法轉換為日期，未轉入任何資料。"_s;
    // Has the shape of a date but names month 13, so checking the pattern alone would let it
    // through.
    QTest::newRow("impossible date")
        << u"p_bdate"_s << u"92/13/01"_s
        << u"第 3 筆的 p_bdate 欄位「92/13/01」無法轉換為日期，未轉入任何資料。"_s;
    QTest::newRow("number") << u"p_grade"_s << u"三"_s
                            << u"第 3 筆的 p_grade 欄位「三」無法轉換為數字，未轉入任何資料。"_s;
    // A proper number, yet two digits do not fit the one-digit grade column; storing it would cut
    // or spoil the value.
    QTest::newRow("too wide") << u"p_grade"_s << u"12"_s
                              << u"第 3 筆的 p_grade 欄位「12」超出欄位寬度，未轉入任何資料。"_s;
    // Division numbers begin at 1 for A, so 0 has no letter.
    QTest::newRow("division") << u"p_cor"_s << u"0"_s
                              << u"第 3 筆的 p_cor 欄位「0」無法轉換為部別代碼，未轉入任何資料。"_s;
    // The stored table is in Big5, which has no code for the emoji. The message names the single
    // character as well as the whole value, so the user can find it.
    QTest::newRow("not in Big5")
        << u"p_name"_s << u"王😀"_s
        << u"第 3 筆的 p_name 欄位「王😀」有 Big5 無法表示的字「😀」，未轉入任何資料。"_s;
}

void tst_CandidateImport::badValueStopsEverything()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, message);
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"王小明"_s));
    const QByteArray before = fileBytes(stu->path());

    // A school's file with every column as text, in UTF-8, so any character can be in it.
    const QStringList names = {u"p_id"_s,     u"p_kindno"_s, u"regno"_s,     u"p_name"_s,
                               u"p_bdate"_s,  u"p_add"_s,    u"p_zip"_s,     u"p_tel"_s,
                               u"p_deptno"_s, u"p_grade"_s,  u"p_class"_s,   u"p_cor"_s,
                               u"p_012"_s,    u"no"_s,       u"p_schno"_s,   u"senior"_s,
                               u"spc"_s,      u"mark"_s,     u"p_deptname"_s};
    QList<RawField> fields;
    for (const QString &n : names)
        fields << RawField{n.toLatin1(), 'C', 20};
    // Builds a row in the order of names. bad replaces the value of the column under test; the
    // default {} is a null string and means a good row, which is why isNull is asked and not
    // isEmpty.
    auto row = [&](const QString &id, const QString &name, const QString &bad) {
        QStringList v = {id,          u"01"_s,  u"0010005"_s, name,       u"92/01/05"_s,
                         u"台北市"_s, u"100"_s, u"02"_s,      u"301"_s,   u"3"_s,
                         u"A"_s,      u"1"_s,   u"1"_s,       u"0001"_s,  u"01"_s,
                         u"1"_s,      u"0"_s,   QString(),    u"資訊科"_s};
        if (!bad.isNull())
            v[names.indexOf(column)] = bad;
        QList<QByteArray> bytes;
        for (const QString &s : v)
            bytes << s.toUtf8();
        return bytes;
    };
    const QString path = app.path(u"bad.dbf"_s);
    writeRawDbf(path, fields,
                {row(u"A123456789"_s, u"王大明"_s, {}), row(u"B223456780"_s, u"陳美玲"_s, {}),
                 row(u"C123456780"_s, u"林一"_s, text)});
    // The .cpg file beside the table, with the same base name, tells the reader which encoding the
    // text is in. It has to be written and closed before the table is opened, or the bytes would
    // be read as something else.
    QFile cpg(app.path(u"bad.cpg"_s));
    QVERIFY(cpg.open(QIODevice::WriteOnly));
    cpg.write("UTF-8");
    cpg.close();

    auto src = Database::openFile(path);
    try {
        importCandidates(app.db(), *src, {});
        QFAIL("the import went through");
    } catch (const Error &e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(stu->count(), 1);
    QCOMPARE(stu->rowAt(1).str(u"p_name"), u"王小明"_s);
    QCOMPARE(stu->rowAt(1).str(u"regno"), u"0010001"_s);
    QCOMPARE(fileBytes(stu->path()), before);
}

// The raw bytes of one cell and the text the message must show for it. Here the columns are typed
// as date or number, so the fault lies in bytes that do not suit the column's type.
void tst_CandidateImport::unreadableValueRefused_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("date of month 13")
        << u"p_bdate"_s << QByteArray("20091345")
        << u"第 3 筆的 p_bdate 欄位「20091345」無法轉換為日期，未轉入任何資料。"_s;
    QTest::newRow("date of letters")
        << u"p_bdate"_s << QByteArray("ABCDEFGH")
        << u"第 3 筆的 p_bdate 欄位「ABCDEFGH」無法轉換為日期，未轉入任何資料。"_s;
    QTest::newRow("number of a letter")
        << u"p_grade"_s << QByteArray("X")
        << u"第 3 筆的 p_grade 欄位「X」無法轉換為數字，未轉入任何資料。"_s;
    // As text, X would be an accepted division letter. In a numeric column it is no number at all,
    // and the message says so instead of taking the letter.
    QTest::newRow("numeric division of a letter")
        << u"p_cor"_s << QByteArray("X")
        << u"第 3 筆的 p_cor 欄位「X」無法轉換為數字，未轉入任何資料。"_s;
    // A readable number, but the letters end with Z at 26, so 27 fails at the conversion to a
    // division and not at reading.
    QTest::newRow("numeric division past Z")
        << u"p_cor"_s << QByteArray("27")
        << u"第 3 筆的 p_cor 欄位「27」無法轉換為部別代碼，未轉入任何資料。"_s;
    QTest::newRow("number of a Chinese digit")
        << u"p_cor"_s << Big5::encode(u"一"_s)
        << u"第 3 筆的 p_cor 欄位「一」無法轉換為數字，未轉入任何資料。"_s;
    // Only the first byte of the two-byte character fits this one-byte column. Half a character
    // cannot be shown as text, so it is written as its hex code, <A4>.
    QTest::newRow("number of half a Chinese digit")
        << u"senior"_s << Big5::encode(u"一"_s).left(1)
        << u"第 3 筆的 senior 欄位「<A4>」無法轉換為數字，未轉入任何資料。"_s;
}

// A school's file whose date and number columns are typed as such, as other programs write
// them: a cell holding no date or number reads as empty, and taken in as empty it would wipe
// the candidate's own value. The browse shows the bytes, the import refuses the file.
void tst_CandidateImport::unreadableValueRefused()
{
    QFETCH(QString, column);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    // Has the ID and trade of the third row below, so taking in the faulty row would overwrite
    // this very candidate.
    addCandidate(*stu, person(u"C123456780"_s, u"05"_s, u"0050003"_s, u"林一"_s));
    const QByteArray before = fileBytes(stu->path());

    const QList<RawField> fields = {
        {"P_ID", 'C', 10},    {"P_KINDNO", 'C', 2}, {"REGNO", 'C', 8},      {"P_NAME", 'C', 10},
        {"P_BDATE", 'D', 8},  {"P_ADD", 'C', 60},   {"P_ZIP", 'C', 5},      {"P_TEL", 'C', 12},
        {"P_DEPTNO", 'C', 3}, {"P_GRADE", 'N', 1},  {"P_CLASS", 'C', 2},    {"P_COR", 'N', 2},
        {"P_012", 'N', 1},    {"NO", 'C', 4},       {"P_SCHNO", 'C', 2},    {"SENIOR", 'N', 1},
        {"SPC", 'N', 1},      {"MARK", 'C', 1},     {"P_DEPTNAME", 'C', 16}};
    // Gives the raw cells in the order of fields; the Chinese texts are encoded by hand because
    // writeRawDbf takes bytes as they are.
    auto row = [](const QByteArray &id, const QString &name) {
        return QList<QByteArray>{id,
                                 "05",
                                 "0050001",
                                 Big5::encode(name),
                                 "20030105",
                                 Big5::encode(u"臺北市中正區重慶南路一段122號"_s),
                                 "100",
                                 "0223456789",
                                 "301",
                                 "3",
                                 "A",
                                 "3",
                                 "1",
                                 "0001",
                                 "07",
                                 "1",
                                 "0",
                                 "",
                                 Big5::encode(u"資訊科"_s)};
    };
    QList<QList<QByteArray>> rows = {row("A123456789", u"王小明"_s), row("B223456780", u"陳美玲"_s),
                                     row("C123456780", u"林一"_s)};
    int at = -1;
    for (int i = 0; i < fields.size(); ++i)
        if (QString::fromLatin1(fields.at(i).name).toLower() == column)
            at = i;
    // Column names are in capitals in the file and lower case in the test data, hence the toLower
    // above. Without this check a misspelt name would index with -1 in the next line.
    QVERIFY(at >= 0);
    rows[2][at] = bytes;
    const QString path = app.path(u"school.dbf"_s);
    writeRawDbf(path, fields, rows, 0x78);

    QString third, first;
    // Runs when the dialog shows the file. The model belongs to the window, which lives only
    // inside this function, so the two cells are copied out as strings here.
    app.desktop.setBrowseAction([&](Table &t) {
        BrowseWindow window(t, QString(), [](const QString &) {});
        const QAbstractItemModel *m = window.view()->model();
        third = m->index(2, at).data().toString();
        first = m->index(0, at).data().toString();
    });
    QVERIFY(app.runModalFrom<txtin1>(candidateScreen, u"匯入"_s, [&](txtin1 &screen) {
        app.desktop.answerFile(path);
        findButton(&screen, u"開啟來源檔案"_s)->click();
        QCOMPARE(app.desktop.browsed, QStringList{u"school"_s});
        // Takes the text between the first 「 and the 」 after it: from 欄位「20091345」無法 it cuts
        // 20091345. The grid must show the same characters as the refusal.
        QCOMPARE(third, message.section(u'「', 1).section(u'」', 0, 0)); // the bytes, as told
        // The first row is sound and has to look normal, with the date 2003-01-05 shown as
        // 92/01/05; only the faulty cell falls back to its bytes.
        QCOMPARE(first, (QMap<QString, QString>{{u"p_bdate"_s, u"92/01/05"_s},
                                                {u"p_grade"_s, u"3"_s},
                                                {u"p_cor"_s, u"3"_s},
                                                {u"senior"_s, u"1"_s}})
                            .value(column));

        findButton(&screen, u"開始轉入(&T)"_s)->click();
        QCOMPARE(app.desktop.lastMessage().text, message);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        // Two good rows came before the faulty one, and neither of them may have been added.
        QCOMPARE(stu->count(), 1);
        QCOMPARE(fileBytes(stu->path()), before);
    }));
    VERIFY_DESKTOP(app.desktop);
}

// The candidate screen keeps national IDs in capitals; a school's lower-case ID is the same
// person, and a new candidate gets the ID in capitals.
void tst_CandidateImport::lowerCaseIdFound()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"王小明"_s));
    // The first row matches record 1 in spite of its small letter, so only the second row is new.
    auto src = makeSource(app.path(u"src.dbf"_s), candidateColumns(),
                          {person(u"a123456789"_s, u"01"_s, u"0010001"_s, u"王大明"_s),
                           person(u"b223456780"_s, u"01"_s, u"0010002"_s, u"陳美玲"_s)});
    QCOMPARE(importDoneMessage(importCandidates(app.db(), *src, {})),
             u"轉入    2筆，新增    1筆資料"_s);
    QCOMPARE(stu->count(), 2);
    QCOMPARE(stu->rowAt(1).str(u"p_name"), u"王大明"_s);
    QCOMPARE(stu->rowAt(2).str(u"p_id"), u"B223456780"_s);
    QCOMPARE(stu->rowAt(2).str(u"p_name"), u"陳美玲"_s);
}

// The README tells a school how to make its file with dbftool; a file made by that very command
// goes in with the import's options as they start.
void tst_CandidateImport::readmeSchoolFileImports()
{
    QFile readme(QStringLiteral(DORVANE_TEST_DATA) + u"/../../README.md"_s);
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // Captures the column list between the single quotes of the example command. If the README's
    // wording changes, the match fails and the next line says which example is meant.
    const auto m =
        QRegularExpression(u"dbftool create data1\\.dbf '([^']+)' < school\\.csv"_s).match(text);
    QVERIFY2(m.hasMatch(), "the README's example command");
    const QString columnList = m.captured(1);
    QStringList names;
    for (const QString &column : columnList.split(u',')) {
        // Keeps the leading word of each column definition, which is the column name, and drops
        // whatever type or width follows it.
        static const QRegularExpression nameOf(u"^\\s*(\\w+)"_s);
        names << nameOf.match(column).captured(1);
    }
    const QMap<QString, QString> sample = {
        {u"p_id"_s, u"A123456789"_s},  {u"p_kindno"_s, u"05"_s},
        {u"regno"_s, u"0050001"_s},    {u"p_name"_s, u"王小明"_s},
        {u"p_bdate"_s, u"92/01/05"_s}, {u"p_add"_s, u"臺北市中正區重慶南路一段122號"_s},
        {u"p_zip"_s, u"100"_s},        {u"p_grade"_s, u"3"_s},
        {u"p_cor"_s, u"C"_s},          {u"p_012"_s, u"1"_s},
        {u"p_schno"_s, u"07"_s},       {u"p_deptname"_s, u"資訊科"_s}};
    QStringList values;
    // A column of the README without a sample gives an empty string, so the number of values
    // matches the number of headings whatever the list contains.
    for (const QString &n : names)
        values << sample.value(n); // the rest left empty, as a school may
    // A heading line and one data line. Plain joining is enough because no sample value contains a
    // comma or a quote.
    const QByteArray csv = (names.join(u',') + u"\n"_s + values.join(u',') + u"\n"_s).toUtf8();

    TestApp app;
    const QString out = app.path(u"data1.dbf"_s);
    QProcess tool;
    // The list is passed as a single argument without a shell, so it needs no quotes of its own.
    // Standard input and output are pipes here, and the CSV takes the place of the redirected
    // file.
    tool.start(QStringLiteral(DORVANE_BIN_DIR) + u"/dbftool"_s, {u"create"_s, out, columnList});
    QVERIFY(tool.waitForStarted(30000));
    tool.write(csv);
    // Closing the channel is what tells the tool that its input has ended; while it stays open, a
    // reader waiting for the end of the file would not finish.
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished(60000));
    // On failure the tool's own error text becomes the test's message.
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());

    QVERIFY(app.runModalFrom<txtin1>(candidateScreen, u"匯入"_s, [&](txtin1 &screen) {
        app.desktop.answerFile(out);
        findButton(&screen, u"開啟來源檔案"_s)->click();
        findButton(&screen, u"開始轉入(&T)"_s)->click();
        QCOMPARE(app.desktop.lastMessage().text, u"轉入    1筆，新增    1筆資料"_s);
    }));
    auto stu = app.db().open(u"studata1"_s);
    QCOMPARE(stu->count(), 1);
    const Row r = stu->rowAt(1);
    QCOMPARE(r.str(u"p_id"), u"A123456789"_s);
    QCOMPARE(r.str(u"p_name"), u"王小明"_s);
    QCOMPARE(r.date(u"p_bdate"), QDate(2003, 1, 5));
    QCOMPARE(r.str(u"p_cor"), u"C"_s);
    QCOMPARE(r.str(u"p_schno"), u"07"_s);
    QCOMPARE(r.str(u"p_deptname"), u"資訊科"_s);
    VERIFY_DESKTOP(app.desktop);
}

void tst_CandidateImport::textColumnsConverted()
{
    TestApp app;
    QList<FieldDef> cols;
    // Takes each definition by value and turns every column that is not text into text ten
    // characters wide, which is enough for a date such as 100/03/01.
    for (FieldDef f : candidateColumns()) {
        if (f.type != 'C')
            f = FieldDef{f.name, 'C', 10, 0};
        cols << f;
    }
    // Five ways of writing a birth date: 92/01/05 and 100/03/01 with slashes, 1150601 as seven
    // digits, 20040229 as eight digits, and an unfilled mask of slashes and blanks.
    auto src = makeSource(
        app.path(u"src.dbf"_s), cols,
        {with(person(u"A000000001"_s, u"01"_s, u"0010001"_s, u"甲"_s),
              {{u"p_bdate"_s, u"92/01/05"_s}, {u"p_grade"_s, u"3"_s}, {u"p_sco1"_s, u"72.5"_s}}),
         with(person(u"A000000002"_s, u"01"_s, u"0010002"_s, u"乙"_s),
              {{u"p_bdate"_s, u"100/03/01"_s}, {u"p_grade"_s, u" 2"_s}, {u"p_sco1"_s, u"-1"_s}}),
         with(person(u"A000000003"_s, u"01"_s, u"0010003"_s, u"丙"_s),
              {{u"p_bdate"_s, u"1150601"_s}, {u"p_grade"_s, QString()}, {u"p_sco1"_s, u"60"_s}}),
         with(person(u"A000000004"_s, u"01"_s, u"0010004"_s, u"丁"_s),
              {{u"p_bdate"_s, u"20040229"_s}, {u"p_sco1"_s, QString()}}),
         with(person(u"A000000005"_s, u"01"_s, u"0010005"_s, u"戊"_s),
              {{u"p_bdate"_s, u"  /  /  "_s}})});
    ImportOptions opts;
    // Without this option p_sco1 would not be read, and the score conversions below would have
    // nothing to check.
    opts.scores = true;
    importCandidates(app.db(), *src, opts);
    auto stu = app.db().open(u"studata1"_s);
    QCOMPARE(stu->count(), 5);
    const int a = findCandidate(*stu, u"A000000001"_s, u"01"_s);
    const int b = findCandidate(*stu, u"A000000002"_s, u"01"_s);
    const int c = findCandidate(*stu, u"A000000003"_s, u"01"_s);
    const int d = findCandidate(*stu, u"A000000004"_s, u"01"_s);
    const int e = findCandidate(*stu, u"A000000005"_s, u"01"_s);
    QCOMPARE(stu->rowAt(a).date(u"p_bdate"), QDate(2003, 1, 5));
    QCOMPARE(stu->rowAt(b).date(u"p_bdate"), QDate(2011, 3, 1));
    // Seven digits are read as a three-digit year counted from 1911: 115 + 1911 gives 2026, then
    // month 06 and day 01.
    QCOMPARE(stu->rowAt(c).date(u"p_bdate"), QDate(2026, 6, 1));
    // Eight digits carry a four-digit western year. The leap day shows that the date is really
    // checked against the calendar of 2004.
    QCOMPARE(stu->rowAt(d).date(u"p_bdate"), QDate(2004, 2, 29));
    // Slashes with nothing between them count as no date; the field stays blank and the file is
    // not refused for it.
    QVERIFY(stu->rowAt(e).isBlank(u"p_bdate"));
    QCOMPARE(stu->rowAt(a).integer(u"p_grade"), 3);
    // The blank in front of " 2" is ignored.
    QCOMPARE(stu->rowAt(b).integer(u"p_grade"), 2);
    // An empty text leaves the number blank, which is not the same as storing a zero.
    QVERIFY(stu->rowAt(c).isBlank(u"p_grade"));
    QCOMPARE(stu->rowAt(a).num(u"p_sco1"), 72.5);
    QCOMPARE(stu->rowAt(b).num(u"p_sco1"), -1.0);
    QCOMPARE(stu->rowAt(c).num(u"p_sco1"), 60.0);
}

void tst_CandidateImport::departmentNameFromCodeTable()
{
    TestApp app;
    // Gives code 301 a name that differs from the one in person(), so a name taken from the table
    // can be told from one taken from the file.
    auto dept = app.db().open(u"deptno"_s);
    dept->appendBlank();
    dept->setStr(u"dp_no", u"301"_s);
    dept->setStr(u"dp_name", u"資料處理科"_s);
    auto stu = app.db().open(u"studata1"_s);
    // an existing candidate whose typed department name must survive an import without names
    addCandidate(*stu, with(person(u"A000000009"_s, u"01"_s, u"0010009"_s, u"己"_s),
                            {{u"p_deptname"_s, u"舊科名"_s}}));
    // Four cases in turn: no name with a known code, no name with the unknown code 999, a name
    // given for a new candidate, and a name given for an existing one.
    auto src = makeSource(app.path(u"src.dbf"_s), candidateColumns(),
                          {with(person(u"A000000001"_s, u"01"_s, u"0010001"_s, u"甲"_s),
                                {{u"p_deptname"_s, QString()}}),
                           with(person(u"A000000002"_s, u"01"_s, u"0010002"_s, u"乙"_s),
                                {{u"p_deptname"_s, QString()}, {u"p_deptno"_s, u"999"_s}}),
                           with(person(u"A000000003"_s, u"01"_s, u"0010003"_s, u"丙"_s),
                                {{u"p_deptname"_s, u"電子科"_s}}),
                           with(person(u"A000000009"_s, u"01"_s, u"0010009"_s, u"己"_s),
                                {{u"p_deptname"_s, u"新科名"_s}})});
    importCandidates(app.db(), *src, {});
    // Looks a candidate up afresh on each call, so it shows the current state after each import.
    // It expects the candidate to exist, as findCandidate's -1 is not checked here.
    auto name = [&](const QString &id) {
        return stu->rowAt(findCandidate(*stu, id, u"01"_s)).str(u"p_deptname");
    };
    // An empty name is filled from the code table, an unknown code leaves it empty, and a name in
    // the file is preferred to the table's.
    QCOMPARE(name(u"A000000001"_s), u"資料處理科"_s);
    QCOMPARE(name(u"A000000002"_s), QString());
    QCOMPARE(name(u"A000000003"_s), u"電子科"_s);
    QCOMPARE(name(u"A000000009"_s), u"新科名"_s);

    // Without the department-name option the file's names are not read; the typed one stays.
    ImportOptions opts;
    opts.deptName = false;
    auto src2 = makeSource(app.path(u"src2.dbf"_s), columnsWithout({u"p_deptname"_s}),
                           {person(u"A000000009"_s, u"01"_s, u"0010009"_s, u"己"_s)});
    importCandidates(app.db(), *src2, opts);
    // The row still carries code 301, for which the table has 資料處理科. The typed name must not be
    // replaced by that either.
    QCOMPARE(name(u"A000000009"_s), u"新科名"_s);
}

void tst_CandidateImport::utf8SourceRead()
{
    TestApp app;
    // Widths are in bytes, and a Chinese character takes three of them in UTF-8: 王小明 needs 9 of
    // the 12, the address 42 of the 60.
    const QList<RawField> fields = {
        {"P_ID", 'C', 10},    {"P_KINDNO", 'C', 2}, {"REGNO", 'C', 8},      {"P_NAME", 'C', 12},
        {"P_BDATE", 'D', 8},  {"P_ADD", 'C', 60},   {"P_ZIP", 'C', 5},      {"P_TEL", 'C', 12},
        {"P_DEPTNO", 'C', 3}, {"P_GRADE", 'N', 1},  {"P_CLASS", 'C', 2},    {"P_COR", 'N', 2},
        {"P_012", 'N', 1},    {"NO", 'C', 4},       {"P_SCHNO", 'C', 2},    {"SENIOR", 'N', 1},
        {"SPC", 'N', 1},      {"MARK", 'C', 1},     {"P_DEPTNAME", 'C', 30}};
    auto bytes = [](const QString &s) { return s.toUtf8(); };
    writeRawDbf(app.path(u"utf8.dbf"_s), fields,
                {{"A123456789", "05", "0050001", bytes(u"王小明"_s), "20030105",
                  bytes(u"臺北市中正區重慶南路一段122號"_s), "100", "0223456789", "301", "3", "A",
                  "3", "1", "0001", "07", "1", "2", "K", bytes(u"資訊科"_s)}});
    QFile cpg(app.path(u"utf8.cpg"_s));
    QVERIFY(cpg.open(QIODevice::WriteOnly));
    // Ends with a line break, as text editors leave it; the encoding name has to be recognised all
    // the same.
    cpg.write("UTF-8\r\n");
    cpg.close();

    auto src = Database::openFile(app.path(u"utf8.dbf"_s));
    QCOMPARE(importCandidates(app.db(), *src, {}).added, 1);
    auto stu = app.db().open(u"studata1"_s);
    stu->top();
    QCOMPARE(stu->str(u"p_name"), u"王小明"_s);
    QCOMPARE(stu->str(u"p_add"), u"臺北市中正區重慶南路一段122號"_s);
    QCOMPARE(stu->str(u"p_deptname"), u"資訊科"_s);
    // The file holds the number 3 in a numeric column, so the conversion to a letter works on a
    // UTF-8 source too.
    QCOMPARE(stu->str(u"p_cor"), u"C"_s);
    QCOMPARE(stu->integer(u"spc"), 2);
    QCOMPARE(stu->str(u"mark"), u"K"_s);
    QCOMPARE(stu->date(u"p_bdate"), QDate(2003, 1, 5));
}

void tst_CandidateImport::deletedSourceRowSkipped()
{
    TestApp app;
    auto src = makeSource(app.path(u"src.dbf"_s), candidateColumns(),
                          {person(u"A000000001"_s, u"01"_s, u"0010001"_s, u"甲"_s),
                           person(u"A000000002"_s, u"01"_s, u"0010002"_s, u"乙"_s),
                           person(u"A000000003"_s, u"01"_s, u"0010003"_s, u"丙"_s)});
    QVERIFY(src->go(2));
    src->deleteRow();
    // Lets go of the table so that the file can be opened afresh and the deletion mark is read
    // from the disk, as it would be with a file handed in from outside.
    src.reset();
    auto reopened = Database::openFile(app.path(u"src.dbf"_s));
    const ImportResult r = importCandidates(app.db(), *reopened, {});
    // The deleted row is left out of the read count as well, not just out of the added one.
    QCOMPARE(importDoneMessage(r), u"轉入    2筆，新增    2筆資料"_s);
    auto stu = app.db().open(u"studata1"_s);
    QCOMPARE(findCandidate(*stu, u"A000000002"_s, u"01"_s), -1);
    QVERIFY(findCandidate(*stu, u"A000000003"_s, u"01"_s) > 0);
}

void tst_CandidateImport::fileOfAnotherProgram()
{
    TestApp app;
    // A ready-made file from the test data folder, not one written by makeSource, so the reader
    // cannot simply be agreeing with its own writer.
    const QString fixture = QStringLiteral(DORVANE_TEST_DATA) + u"/import/school.dbf"_s;
    auto src = Database::openFile(fixture);
    const ImportResult r = importCandidates(app.db(), *src, {});
    QCOMPARE(importDoneMessage(r), u"轉入    3筆，新增    3筆資料"_s);
    auto stu = app.db().open(u"studata1"_s);
    // The same ID appears under trades 05 and 12 and must give two candidates; the third lookup
    // below finds the other one.
    const Row a = stu->rowAt(findCandidate(*stu, u"A123456789"_s, u"05"_s));
    QCOMPARE(a.str(u"regno"), u"0050001"_s);
    QCOMPARE(a.str(u"p_name"), u"王小明"_s);
    QCOMPARE(a.date(u"p_bdate"), QDate(2003, 1, 5));
    QCOMPARE(a.str(u"p_add"), u"臺北市中正區重慶南路一段122號"_s);
    QCOMPARE(a.str(u"p_cor"), u"C"_s);
    QCOMPARE(a.integer(u"p_grade"), 3);
    QCOMPARE(a.integer(u"senior"), 1);
    QCOMPARE(a.str(u"p_deptname"), u"資訊科"_s);
    const Row b = stu->rowAt(findCandidate(*stu, u"B223456780"_s, u"05"_s));
    QCOMPARE(b.date(u"p_bdate"), QDate(2011, 3, 1));
    QCOMPARE(b.str(u"p_cor"), u"A"_s);
    QCOMPARE(b.integer(u"spc"), 2);
    QCOMPARE(b.str(u"mark"), u"K"_s);
    const Row c = stu->rowAt(findCandidate(*stu, u"A123456789"_s, u"12"_s));
    QCOMPARE(c.date(u"p_bdate"), QDate(2003, 1, 5));
    QCOMPARE(c.integer(u"p_012"), 2);
}

void tst_CandidateImport::filteredCandidateNotAddedTwice()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"王小明"_s));
    addCandidate(*stu, person(u"B223456780"_s, u"01"_s, u"0010002"_s, u"陳美玲"_s));
    // The candidate screen's filter shows only the second one.
    stu->setFilter([](const Row &r) { return r.str(u"p_id") == u"B223456780"; });
    auto src = makeSource(app.path(u"src.dbf"_s), candidateColumns(),
                          {person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"王大明"_s)});
    // The filter hides A123456789 from the screen, but the lookup must still find it. A search
    // that respected the filter would add the person a second time.
    QCOMPARE(importCandidates(app.db(), *src, {}).added, 0);
    // Cleared before counting, so that the count and the record numbers stand for the whole table.
    stu->clearFilter();
    QCOMPARE(stu->count(), 2);
    QCOMPARE(stu->rowAt(1).str(u"p_name"), u"王大明"_s);
}

// Exports from one application and imports into an empty second one. What the two sides hold is
// then compared column by column, so a column written one way and read another would show here.
void tst_CandidateImport::roundTripThroughExport()
{
    TestApp from;
    auto stu = from.db().open(u"studata1"_s);
    // Fills the columns that person() leaves out, above all scores, rooms and licence, with values
    // that differ from blank and zero.
    addCandidate(*stu, with(person(u"A123456789"_s, u"01"_s, u"0010001"_s, u"王小明"_s),
                            {{u"mark"_s, u"A"_s},
                             {u"p_cor"_s, u"D"_s},
                             {u"spc"_s, 5.0},
                             {u"clano"_s, u"0101"_s},
                             {u"setno"_s, 12.0},
                             {u"clano1"_s, u"A01"_s},
                             {u"setno1"_s, 3.0},
                             {u"p_sco1"_s, 72.5},
                             {u"p_sco2"_s, 1.0},
                             {u"p_sco"_s, 1.0},
                             {u"p_licno"_s, u"123000001"_s},
                             {u"p_areano"_s, u"01000001"_s},
                             {u"p_end"_s, u"7"_s}}));
    // The awkward values: -1 for an absent score, a three-digit year, and an empty department
    // code.
    addCandidate(*stu, with(person(u"B223456780"_s, u"02"_s, u"2020001"_s, u"陳美玲"_s),
                            {{u"p_bdate"_s, QDate(2011, 3, 1)},
                             {u"p_deptno"_s, QString()},
                             {u"p_sco1"_s, -1.0},
                             {u"p_012"_s, 3.0},
                             {u"senior"_s, 0.0}}));
    addCandidate(*stu, with(person(u"C123456780"_s, u"01"_s, u"0010002"_s, u"林一"_s),
                            {{u"p_bdate"_s, QDate()}, {u"p_grade"_s, 0.0}}));
    // The export below needs the table exclusively, which fails while this handle is open.
    stu.reset();

    const QString file = from.path(u"out/DATA1"_s);
    QDir().mkpath(from.path(u"out"_s));
    {
        auto excl = from.db().openExclusive(u"studata1"_s);
        OutputOptions o;
        o.name = file;
        exportCandidateFile(from.db(), from.desktop, *excl, o);
    }
    QCOMPARE(from.desktop.lastMessage().text, u"共轉出    3筆資料"_s);

    TestApp to;
    auto src = Database::openFile(file + u".dbf"_s);
    ImportOptions opts;
    // Needed to carry scores and rooms; with the default options those columns would stay empty in
    // the second application.
    opts.scores = true;
    QCOMPARE(importCandidates(to.db(), *src, opts).added, 3);

    auto a = from.db().open(u"studata1"_s);
    auto b = to.db().open(u"studata1"_s);
    // Every column the import carries arrives as it left; the trade note and the legacy number
    // are not among them.
    const QStringList carried = importColumns(opts);
    for (const FieldDef &f : candidateColumns())
        QCOMPARE(carried.contains(f.name), f.name != u"memo" && f.name != u"p_no");
    for (int recno : a->select()) {
        const Row ra = a->rowAt(recno);
        // Candidates are matched by key and not by record number, because the export sorts by
        // admission number: 2020001 is record 2 here but comes last in the file.
        const int other = findCandidate(*b, ra.str(u"p_id"), ra.str(u"p_kindno"));
        QVERIFY(other > 0);
        const Row rb = b->rowAt(other);
        for (const QString &f : carried)
            QVERIFY2(ra.padded(f) == rb.padded(f) && ra.value(f) == rb.value(f),
                     qPrintable(f + u" of "_s + ra.str(u"p_id")));
    }
}

// A whole visit to the dialog: buttons pressed without a file, a file that is no table, a good
// file, the import, and the state in which the candidate screen is left.
void tst_CandidateImport::screenFlow()
{
    TestApp app;
    auto src = makeSource(app.path(u"src.dbf"_s), candidateColumns(),
                          {person(u"A000000001"_s, u"01"_s, u"0010001"_s, u"甲"_s),
                           person(u"A000000002"_s, u"01"_s, u"0010002"_s, u"乙"_s)});
    src.reset();
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, person(u"A000000003"_s, u"01"_s, u"0010003"_s, u"丙"_s));
    QVERIFY(app.open(candidateScreen));
    // Lets every row through, so it changes nothing on view; it is there, with the name order, to
    // see both put back after the import.
    stu->setFilter([](const Row &) { return true; });
    stu->setOrder(u"p_name"_s);

    QVERIFY(app.runModalFrom<txtin1>(candidateScreen, u"匯入"_s, [&](txtin1 &screen) {
        QCOMPARE(screen.windowTitle(), u"匯入資料作業視窗"_s);
        auto *start = findButton(&screen, u"開始轉入(&T)"_s);
        auto *browse = findButton(&screen, u"流覽來源檔(&W)"_s);
        auto *open = findButton(&screen, u"開啟來源檔案"_s);
        auto *exit = findButton(&screen, u"結束作業(&X)"_s);
        QVERIFY(start && browse && open && exit);
        const ImportOptions defaults = screen.options();
        // The starting options: department names and marks are taken over, scores and a chosen
        // school are not.
        QVERIFY(defaults.deptName && !defaults.scores && defaults.mark && !defaults.chosenSchool);

        start->click();
        QCOMPARE(app.desktop.lastMessage().text, u"請先選擇檔案開啟"_s);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        browse->click();
        QCOMPARE(app.desktop.messages.size(), 2);
        QCOMPARE(app.desktop.lastMessage().text, u"請先選擇檔案開啟"_s);

        // A file that is no table is refused with the table layer's message; nothing is opened.
        QFile junk(app.path(u"junk.dbf"_s));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a table");
        junk.close();
        app.desktop.answerFile(junk.fileName());
        open->click();
        QCOMPARE(app.desktop.messages.size(), 3);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        QVERIFY(!screen.hasSource());
        QVERIFY(app.desktop.browsed.isEmpty());
        // Drops the record of the first file dialog, so the count of 1 below is that of the
        // second.
        app.desktop.fileDialogs.clear();

        app.desktop.answerFile(app.path(u"src.dbf"_s));
        open->click();
        QCOMPARE(app.desktop.fileDialogs.size(), 1);
        QCOMPARE(app.desktop.fileDialogs.at(0).title, u"資料檔"_s);
        QCOMPARE(app.desktop.fileDialogs.at(0).acceptLabel, u"開啟"_s);
        QVERIFY(app.desktop.fileDialogs.at(0).filter.contains(u"*.dbf"_s));
        QCOMPARE(app.desktop.browsed, QStringList{u"src"_s}); // shown at once
        browse->click();
        // Once when the file was opened and once for this button.
        QCOMPARE(app.desktop.browsed.size(), 2);

        start->click();
        QCOMPARE(app.desktop.lastMessage().text, u"轉入    2筆，新增    2筆資料"_s);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Information);
        // The dialog lets go of the source after a successful import, so a second click cannot
        // take in the same file by accident.
        QVERIFY(!screen.hasSource());
        start->click(); // the file must be chosen again
        QCOMPARE(app.desktop.lastMessage().text, u"請先選擇檔案開啟"_s);

        exit->click();
    }));
    // The candidate screen comes back in admission-number order, unfiltered and on the first
    // candidate: 0010001 is a new one, standing before the old 0010003.
    QCOMPARE(stu->order(), u"regno"_s);
    QVERIFY(!stu->hasFilter());
    QCOMPARE(stu->str(u"regno"), u"0010001"_s);
    QCOMPARE(stu->count(), 3);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

void tst_CandidateImport::cutShortSourceTold()
{
    TestApp app;
    const QString path = app.path(u"cut.dbf"_s);
    // The returned table is not kept, so it is closed at the end of this statement and the file
    // can be shortened below.
    makeSource(path, candidateColumns(),
               {person(u"A000000001"_s, u"01"_s, u"0010001"_s, u"甲"_s),
                person(u"A000000002"_s, u"01"_s, u"0010002"_s, u"乙"_s)});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Bytes 10 and 11 of a DBF header hold the record length, low byte first. They are read from
    // the file so that the test does not depend on the column widths.
    const int recordLength = (uchar(fileBytes(path).at(10)) | uchar(fileBytes(path).at(11)) << 8);
    // Takes off the end mark of one byte and half a record: with records of 200 bytes, 101 bytes
    // go. The header still claims two records while only one is whole.
    QVERIFY(f.resize(f.size() - 1 - recordLength / 2)); // the second record cut in half
    f.close();

    QVERIFY(app.runModalFrom<txtin1>(candidateScreen, u"匯入"_s, [&](txtin1 &screen) {
        app.desktop.answerFile(path);
        findButton(&screen, u"開啟來源檔案"_s)->click();
        QCOMPARE(app.desktop.messages.size(), 1);
        // A warning and not a refusal: the complete record can still be browsed and imported.
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Warning);
        QVERIFY2(app.desktop.lastMessage().text.contains(
                     u"不完整：檔頭記載 2 筆記錄，只讀到完整的 1 筆"_s),
                 qPrintable(app.desktop.lastMessage().text));
        QCOMPARE(app.desktop.browsed.size(), 1);
        // Told again in the closing message, where the user reads what was taken in.
        findButton(&screen, u"開始轉入(&T)"_s)->click();
        QCOMPARE(app.desktop.lastMessage().text,
                 u"轉入    1筆，新增    1筆資料\n資料檔 "_s + QDir::toNativeSeparators(path) +
                     u" 不完整：檔頭記載 2 筆記錄，只讀到完整的 1 筆，缺少的記錄沒有轉入"_s);
    }));
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// The disk fills up during an import: the error is shown, and a grid over the candidates shows
// the rows the table holds, not the ones it held before the import began.
void tst_CandidateImport::failedImportLeavesGridRight()
{
#ifdef Q_OS_UNIX
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, person(u"A000000009"_s, u"01"_s, u"0010009"_s, u"己"_s));
    // The grid refers to the table and is declared after it, so it is destroyed first.
    TableModel grid(*stu);
    // Watches the grid's signals for the whole test and fails it when rows appear or vanish
    // without being announced, which comparing names at the end could miss.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    makeSource(app.path(u"src.dbf"_s), candidateColumns(),
               {person(u"A000000001"_s, u"01"_s, u"0010001"_s, u"甲"_s),
                person(u"A000000002"_s, u"01"_s, u"0010002"_s, u"乙"_s),
                person(u"A000000003"_s, u"01"_s, u"0010003"_s, u"丙"_s)});
    QVERIFY(app.runModalFrom<txtin1>(candidateScreen, u"匯入"_s, [&](txtin1 &screen) {
        app.desktop.answerFile(app.path(u"src.dbf"_s));
        findButton(&screen, u"開啟來源檔案"_s)->click();

        // No file of this process may grow past the candidate table's size now.
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        // Exceeding the limit sends SIGXFSZ, which ends the process by default. When it is
        // ignored, the write fails with an error instead, much as it does on a full disk.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = before;
        // Only the soft limit is lowered. The hard one stays, so the process is allowed to raise
        // the soft limit again afterwards.
        full.rlim_cur = rlim_t(QFileInfo(stu->path()).size());
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        findButton(&screen, u"開始轉入(&T)"_s)->click();
        // Put back right after the click and before any check, because a failing check leaves this
        // function at once and the limit would then hold for later writes.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        QVERIFY2(app.desktop.lastMessage().text.startsWith(u"無法寫入資料檔"_s),
                 qPrintable(app.desktop.lastMessage().text));
        QStringList inGrid, inTable;
        for (int row = 0; row < grid.rowCount(); ++row)
            inGrid << grid.index(row, stu->fieldIndex(u"p_name")).data().toString();
        for (int recno : stu->select())
            inTable << stu->rowAt(recno).str(u"p_name");
        // More than the one candidate from before: some rows did get in before the write failed.
        // Without that, grid and table would agree even if the grid had heard nothing.
        QVERIFY(inTable.size() > 1);
        QCOMPARE(inGrid, inTable);
    }));
#else
    // Other platforms have no such limit to set, so the test is reported as skipped and not as
    // passed.
    QSKIP("the disk is filled with a file size limit");
#endif
}

void tst_CandidateImport::screenSchoolPicker()
{
    TestApp app;
    auto schno = app.db().open(u"schno"_s);
    // Entered in the order 02, 01, so the list can only show 01 first if the dialog sorts by code.
    for (const auto &[code, name] :
         {std::pair{u"02"_s, u"市立松山高中"_s}, std::pair{u"01"_s, u"市立大安高工"_s}}) {
        schno->appendBlank();
        schno->setStr(u"no", code);
        schno->setStr(u"name", name);
    }
    makeSource(app.path(u"src.dbf"_s), candidateColumns(),
               {person(u"A000000001"_s, u"01"_s, u"0010001"_s, u"甲"_s)});

    QVERIFY(app.runModalFrom<txtin1>(candidateScreen, u"匯入"_s, [&](txtin1 &screen) {
        auto *chosen = findButton<QCheckBox>(&screen, u"指定學校轉入"_s);
        auto *list = screen.findChild<QComboBox *>();
        QVERIFY(chosen && list);
        QVERIFY(!list->isEnabled());
        chosen->setChecked(true);
        QVERIFY(list->isEnabled());
        // Two schools and a first entry that stands for no choice; index 1 is therefore school 01.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(1), u"01 市立大安高工"_s);
        QCOMPARE(list->itemText(2), u"02 市立松山高中"_s);

        app.desktop.answerFile(app.path(u"src.dbf"_s));
        findButton(&screen, u"開啟來源檔案"_s)->click();
        // The box is ticked but no school is picked, so the import must not start; otherwise the
        // rows would be stored with an empty school code.
        findButton(&screen, u"開始轉入(&T)"_s)->click();
        QCOMPARE(app.desktop.lastMessage().text, u"別忘了指定學校代碼"_s);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Information);
        // The refusal keeps the file open. The user can pick a school and press the button again
        // without choosing the file a second time.
        QVERIFY(screen.hasSource());

        list->setCurrentIndex(2);
        QCOMPARE(screen.options().schoolCode, u"02"_s);
        findButton(&screen, u"開始轉入(&T)"_s)->click();
        QCOMPARE(app.desktop.lastMessage().text, u"轉入    1筆，新增    1筆資料"_s);
        auto stu = app.db().open(u"studata1"_s);
        stu->top();
        // The file's row says school 01, so 02 can only come from the list.
        QCOMPARE(stu->str(u"p_schno"), u"02"_s);
        chosen->setChecked(false);
        QVERIFY(!list->isEnabled());
    }));
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// Generates main for this test program, with the application object the dialogs need; the moc file
// below belongs to the Q_OBJECT class declared in this source.
QTEST_MAIN(tst_CandidateImport)
#include "tst_candidateimport.moc"
