/*
 * Runs exportCandidateFile and the output dialog against a throwaway TestApp and reads back what
 * they wrote. A test first puts candidates into studata1 inside an inner block, so that the shared
 * handle is gone before the table is opened exclusively for the export. The result is then
 * reopened with Database::openFile or readSpreadsheet and compared cell by cell, while app.desktop
 * supplies the recorded messages, questions and browsed tables. The cases cover the wording of the
 * HOMEPAGE format, the plain table and spreadsheet formats, clearing the table afterwards, and
 * names that must not be written to.
 */
#include "common/context.h"
#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "common/snapshots.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/table.h"
#include "registration/output.h"
#include "tests/registration/candidatefiles.h"
#include "tests/support/testapp.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::registration;
using namespace dorvane::testing;

namespace {

// The menu line of the candidate screen, whose 匯出 opens the export.
constexpr int candidateScreen = 7;

// Puts one row into each code table, under the codes candidate() uses by default: school 01,
// department 301, trade 05. Rows with those codes export with real names; any other code, such as
// school 09, has to come out as 查無代碼.
void addCodes(Database &db)
{
    auto sch = db.open(u"schno"_s);
    sch->appendBlank();
    sch->setStr(u"no", u"01"_s);
    sch->setStr(u"name", u"市立大安高工"_s);
    auto dept = db.open(u"deptno"_s);
    dept->appendBlank();
    dept->setStr(u"dp_no", u"301"_s);
    dept->setStr(u"dp_name", u"資訊科"_s);
    auto kind = db.open(u"kind"_s);
    kind->appendBlank();
    kind->setStr(u"k_no", u"05"_s);
    kind->setStr(u"k_name", u"電腦軟體應用"_s);
}

// A complete candidate whose values have known exported forms: the birth year 2003 becomes 92
// (2003 - 1911), grade 3 becomes 三, and seat 7 is padded to " 7". Changing a value here changes
// what homepageColumns must expect.
QVariantMap candidate(const QString &regno, const QString &name)
{
    return {{u"regno"_s, regno},          {u"p_name"_s, name},
            {u"p_id"_s, u"A123456789"_s}, {u"p_bdate"_s, QDate(2003, 1, 5)},
            {u"p_schno"_s, u"01"_s},      {u"p_deptno"_s, u"301"_s},
            {u"p_grade"_s, 3.0},          {u"p_class"_s, u"A"_s},
            {u"p_kindno"_s, u"05"_s},     {u"p_012"_s, 1.0},
            {u"clano"_s, u"0101"_s},      {u"setno"_s, 7.0}};
}

// A file that cannot be opened gives an empty array, the same as an empty file. A caller comparing
// two reads must therefore check first that one of them is not empty, or two failed reads would
// pass as equal.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The map comes in by value, so the caller's defaults stay as they were; a key in changes replaces
// the default of the same name or is added when there is none.
QVariantMap with(QVariantMap m, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        m[it.key()] = it.value();
    return m;
}

// Exports studata1 in the HOMEPAGE format to web/HOME and returns the path of the written file.
// The table is opened exclusively here, so the caller must have let go of its own handle first;
// the exclusive handle is released again on return.
QString exportHomepage(TestApp &app)
{
    auto stu = app.db().openExclusive(u"studata1"_s);
    OutputOptions o;
    o.name = app.path(u"web/HOME"_s);
    o.format = OutputFormat::Homepage;
    // The folder has to exist before the export writes into it. It also starts out empty, which
    // lets homepageColumns list everything the export left there.
    QDir().mkpath(app.path(u"web"_s));
    return exportCandidateFile(app.db(), app.desktop, *stu, o);
}

} // namespace

// Qt Test runs each private slot as a test of its own; a slot ending in _data fills the table of
// rows for the slot of the same name and is not a test itself.
class tst_CandidateExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void homepageResults_data();
    void homepageResults();
    void homepageColumns();
    void homepageSameScoresOfOtherTestTypes();
    void wholeTableInAdmissionOrder();
    void spreadsheet();
    void emptyNameDoesNothing();
    void clearAfterExport_data();
    void clearAfterExport();
    void screen();
    void dataTableNameRefused_data();
    void dataTableNameRefused();
    void screenNameInAppFolder();
};

// The rows pin the words for each mark. A written mark of -1 means absent; the practical mark
// reads 0 not yet tested, 1 passed, 2 failed, 3 absent; the final mark uses the same numbers with
// its own words. Whole written scores are padded to three characters and halves to four, so 72
// gives " 72" and 5.5 gives " 5.5".
void tst_CandidateExport::homepageResults_data()
{
    QTest::addColumn<QString>("regno");
    QTest::addColumn<double>("sco1");
    QTest::addColumn<int>("sco2");
    QTest::addColumn<int>("sco");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("practical");
    QTest::addColumn<QString>("judged");
    QTest::newRow("half point") << u"0050001"_s << 72.5 << 1 << 1 << u"72.5"_s << u"及格"_s
                                << u"合格"_s;
    QTest::newRow("whole score") << u"0050002"_s << 72.0 << 2 << 2 << u" 72"_s << u"不及格"_s
                                 << u"不合格"_s;
    QTest::newRow("single digit half")
        << u"0050003"_s << 5.5 << 0 << 0 << u" 5.5"_s << u"尚未測驗"_s << u"尚未評定"_s;
    QTest::newRow("absent") << u"0050004"_s << -1.0 << 3 << 3 << u"缺考"_s << u"缺考"_s
                            << u"缺考"_s;
    // A score of zero is a real result and prints as "  0"; it must not be mistaken for a missing
    // or absent mark.
    QTest::newRow("zero") << u"0050005"_s << 0.0 << 0 << 0 << u"  0"_s << u"尚未測驗"_s
                          << u"尚未評定"_s;
    QTest::newRow("hundred") << u"0050006"_s << 100.0 << 1 << 1 << u"100"_s << u"及格"_s
                             << u"合格"_s;
    // Admission numbers starting with 2 here exempt the written part, and the exemption wins over
    // the stored score: the 80 does not appear in the file.
    QTest::newRow("written exempt")
        << u"2050001"_s << 80.0 << 1 << 1 << u"免學科"_s << u"及格"_s << u"合格"_s;
    // With a number starting with 1 the practical part is exempt, so the stored 2 is not reported
    // as a failure. The final mark is still read by itself, and 0 gives 尚未評定.
    QTest::newRow("practical exempt")
        << u"1050001"_s << 61.0 << 2 << 0 << u" 61"_s << u"免術科"_s << u"尚未評定"_s;
    // The exemption also wins over -1: the written column says 免學科, not 缺考.
    QTest::newRow("both marks absent")
        << u"2050002"_s << -1.0 << 0 << 0 << u"免學科"_s << u"尚未測驗"_s << u"尚未評定"_s;
}

void tst_CandidateExport::homepageResults()
{
    QFETCH(QString, regno);
    QFETCH(double, sco1);
    QFETCH(int, sco2);
    QFETCH(int, sco);
    QFETCH(QString, written);
    QFETCH(QString, practical);
    QFETCH(QString, judged);
    TestApp app;
    {
        auto stu = app.db().open(u"studata1"_s);
        // The marks are handed over as doubles, the form in which candidate() also gives its
        // numeric columns.
        addCandidate(*stu, with(candidate(regno, u"王小明"_s), {{u"p_sco1"_s, sco1},
                                                                {u"p_sco2"_s, double(sco2)},
                                                                {u"p_sco"_s, double(sco)}}));
    }
    const QString path = exportHomepage(app);
    QCOMPARE(path, app.path(u"web/HOME.dbf"_s));
    auto out = Database::openFile(path);
    QCOMPARE(out->count(), 1);
    out->top();
    QCOMPARE(out->str(u"p_sco1"), written);
    QCOMPARE(out->str(u"p_sco2"), practical);
    QCOMPARE(out->str(u"p_sco"), judged);
}

// The same scores mean other words where the admission number exempts a part: every row of
// one file in its own words.
void tst_CandidateExport::homepageSameScoresOfOtherTestTypes()
{
    TestApp app;
    struct Case
    {
        QString regno;
        double sco1;
        int sco2, sco;
        QStringList words; // written, practical, judged
    };
    // The cases are listed by rising admission number because the export sorts by it; the loop
    // below walks the list and the file in step and would compare the wrong rows otherwise.
    const QList<Case> cases = {
        {u"0050002"_s, 72, 2, 2, {u" 72"_s, u"不及格"_s, u"不合格"_s}},
        {u"0050004"_s, -1, 3, 3, {u"缺考"_s, u"缺考"_s, u"缺考"_s}},
        {u"1050001"_s, 72, 2, 2, {u" 72"_s, u"免術科"_s, u"不合格"_s}},
        {u"2050002"_s, -1, 3, 0, {u"免學科"_s, u"缺考"_s, u"尚未評定"_s}},
    };
    {
        auto stu = app.db().open(u"studata1"_s);
        for (const Case &c : cases)
            addCandidate(*stu,
                         with(candidate(c.regno, u"王小明"_s), {{u"p_sco1"_s, c.sco1},
                                                                {u"p_sco2"_s, double(c.sco2)},
                                                                {u"p_sco"_s, double(c.sco)}}));
    }
    auto out = Database::openFile(exportHomepage(app));
    // Checked before the walk, so a missing or extra row is reported as such and not as a wrong
    // word further down.
    QCOMPARE(out->count(), int(cases.size()));
    out->top();
    for (const Case &c : cases) {
        QCOMPARE(out->str(u"regno"), c.regno);
        QCOMPARE((QStringList{out->str(u"p_sco1"), out->str(u"p_sco2"), out->str(u"p_sco")}),
                 c.words);
        out->next();
    }
}

void tst_CandidateExport::homepageColumns()
{
    TestApp app;
    addCodes(app.db());
    {
        auto stu = app.db().open(u"studata1"_s);
        addCandidate(*stu, candidate(u"0050002"_s, u"王小明"_s));
        // Added after 0050002 although its number is lower, so the file's order can only come from
        // sorting. Its school 09, department 999 and trade 77 are in no code table.
        addCandidate(*stu,
                     with(candidate(u"0050001"_s, u"陳美玲"_s), {{u"p_bdate"_s, QDate(2011, 3, 1)},
                                                                 {u"p_schno"_s, u"09"_s},
                                                                 {u"p_deptno"_s, u"999"_s},
                                                                 {u"p_kindno"_s, u"77"_s},
                                                                 {u"setno"_s, 12.0}}));
        addCandidate(*stu, with(candidate(u"0050003"_s, u"林一"_s), {{u"p_bdate"_s, QDate()},
                                                                     {u"p_deptno"_s, QString()},
                                                                     {u"p_deptname"_s, u"電子科"_s},
                                                                     {u"p_grade"_s, 0.0},
                                                                     {u"clano"_s, QString()},
                                                                     {u"setno"_s, 0.0}}));
        // go takes a record number counted from 1. The candidate added third, 0050003, is record
        // 3, so the export should hold the other three of the four.
        stu->go(3);
        stu->deleteRow(); // a deleted candidate is not exported
        // No department code but a typed department name: the export has to fall back on the typed
        // name, giving 市立大安高工電子科三A.
        addCandidate(*stu, with(candidate(u"0050004"_s, u"張三"_s),
                                {{u"p_deptno"_s, QString()}, {u"p_deptname"_s, u"電子科"_s}}));
    }
    const QString path = exportHomepage(app);
    QCOMPARE(app.desktop.lastMessage().text, u"共轉出    3筆資料"_s);
    // Written under its own name only: no temporary file stays beside it.
    QCOMPARE(QDir(app.path(u"web"_s)).entryList(QDir::Files), QStringList{u"HOME.dbf"_s});

    auto out = Database::openFile(path);
    const TableDef *def = findTableDef(u"homepage"_s);
    // The sizes are compared first, which keeps the at(i) calls below inside both lists. The loop
    // then demands the same columns in the same order, with the same type and width as the
    // homepage definition.
    QCOMPARE(out->fields().size(), def->fields.size());
    for (int i = 0; i < def->fields.size(); ++i) {
        QCOMPARE(out->fields().at(i).name, def->fields.at(i).name);
        QCOMPARE(out->fields().at(i).type, def->fields.at(i).type);
        QCOMPARE(out->fields().at(i).width, def->fields.at(i).width);
    }
    QCOMPARE(out->count(), 3);
    out->top();
    // admission-number order
    QCOMPARE(out->str(u"regno"), u"0050001"_s);
    QCOMPARE(out->str(u"p_name"), u"陳美玲"_s);
    QCOMPARE(out->str(u"p_id"), u"A123456789"_s);
    // Year, month and day are separate text columns. 2011-03-01 splits into 100, 03 and 01: the
    // year counts from 1911 and the other two keep a leading zero.
    QCOMPARE(out->str(u"p_yy"), u"100"_s);
    QCOMPARE(out->str(u"p_mm"), u"03"_s);
    QCOMPARE(out->str(u"p_dd"), u"01"_s);
    // School and department are looked up separately and joined with grade and class, so two
    // unknown codes show 查無代碼 twice before 三A.
    QCOMPARE(out->str(u"p_schname"), u"查無代碼查無代碼三A"_s);
    QCOMPARE(out->str(u"p_kindname"), u"查無代碼"_s);
    QCOMPARE(out->str(u"setno"), u"12"_s);
    out->next();
    QCOMPARE(out->str(u"regno"), u"0050002"_s);
    QCOMPARE(out->str(u"p_yy"), u"92"_s);
    QCOMPARE(out->str(u"p_mm"), u"01"_s);
    QCOMPARE(out->str(u"p_dd"), u"05"_s);
    QCOMPARE(out->str(u"p_schname"), u"市立大安高工資訊科三A"_s);
    QCOMPARE(out->str(u"p_kindname"), u"電腦軟體應用"_s);
    QCOMPARE(out->str(u"clano"), u"0101"_s);
    QCOMPARE(out->str(u"setno"), u" 7"_s);
    out->next();
    QCOMPARE(out->str(u"regno"), u"0050004"_s);
    QCOMPARE(out->str(u"p_schname"), u"市立大安高工電子科三A"_s);
    // next returns false behind the last row, which confirms that the deleted 0050003 has not
    // slipped in at the end.
    QVERIFY(!out->next());
}

void tst_CandidateExport::wholeTableInAdmissionOrder()
{
    TestApp app;
    {
        auto stu = app.db().open(u"studata1"_s);
        addCandidate(*stu, candidate(u"0050003"_s, u"丙"_s));
        addCandidate(*stu, candidate(u"0050001"_s, u"甲"_s));
        addCandidate(*stu, candidate(u"0050002"_s, u"乙"_s));
        // a filter left by the candidate screen does not narrow the export
        stu->setFilter([](const Row &r) { return r.str(u"p_name") == u"甲"; });
        stu->setOrder(u"p_name"_s);
    }
    auto stu = app.db().openExclusive(u"studata1"_s);
    OutputOptions o;
    o.name = app.path(u"DATA1"_s);
    QCOMPARE(exportCandidateFile(app.db(), app.desktop, *stu, o), app.path(u"DATA1.dbf"_s));
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"共轉出    3筆資料"_s});
    auto out = Database::openFile(app.path(u"DATA1.dbf"_s));
    // stu is still open here, so its own column list can be compared: this format keeps the full
    // set of columns, unlike HOMEPAGE.
    QCOMPARE(out->fields().size(), stu->fields().size());
    QStringList order;
    for (int recno : out->select())
        order << out->rowAt(recno).str(u"p_name");
    // No order is set on the reopened file, so this is the order in which the rows were written.
    // They went in as 3, 1, 2 and have to come out as 1, 2, 3.
    QCOMPARE(order, (QStringList{u"甲"_s, u"乙"_s, u"丙"_s}));
}

void tst_CandidateExport::spreadsheet()
{
    TestApp app;
    {
        auto stu = app.db().open(u"studata1"_s);
        addCandidate(*stu, candidate(u"0050002"_s, u"乙"_s));
        addCandidate(*stu, candidate(u"0050001"_s, u"甲"_s));
    }
    auto stu = app.db().openExclusive(u"studata1"_s);
    OutputOptions o;
    o.name = app.path(u"DATA1"_s);
    o.format = OutputFormat::Excel;
    const QString path = exportCandidateFile(app.db(), app.desktop, *stu, o);
    QCOMPARE(path, app.path(u"DATA1.xlsx"_s));
    // The desktop records the workbooks it is asked to show, so this checks that the finished
    // spreadsheet is opened for the user, once.
    QCOMPARE(app.desktop.workbooks, QStringList{path});
    QCOMPARE(app.desktop.lastMessage().text, u"共轉出    2筆資料"_s);
    const QList<QStringList> cells = readSpreadsheet(path);
    // One heading row plus two candidates. The admission numbers must stay text, since as numbers
    // they would lose their leading zeros.
    QCOMPARE(cells.size(), 3);
    QCOMPARE(cells.at(0).at(0).toLower(), u"regno"_s);
    QCOMPARE(cells.at(1).at(0), u"0050001"_s);
    QCOMPARE(cells.at(1).at(1), u"甲"_s);
    QCOMPARE(cells.at(2).at(0), u"0050002"_s);
}

void tst_CandidateExport::emptyNameDoesNothing()
{
    TestApp app;
    {
        auto stu = app.db().open(u"studata1"_s);
        addCandidate(*stu, candidate(u"0050001"_s, u"甲"_s));
    }
    auto stu = app.db().openExclusive(u"studata1"_s);
    // Taken just before the call, so a stray or half-written file in the application folder would
    // show up in the second listing.
    const QStringList before = QDir(app.appDir).entryList(QDir::Files);
    OutputOptions o;
    // A name of blanks alone counts as empty. clearAfter is set as well, to show that the call
    // ends before it could ask about clearing or touch the table.
    o.name = u"  "_s;
    o.clearAfter = true;
    QCOMPARE(exportCandidateFile(app.db(), app.desktop, *stu, o), QString());
    QVERIFY(app.desktop.messages.isEmpty());
    QVERIFY(app.desktop.questions.isEmpty());
    QCOMPARE(QDir(app.appDir).entryList(QDir::Files), before);
    QCOMPARE(stu->count(), 1);
}

// Both answers to the clearing question, with the number of candidates that must be left out of
// two.
void tst_CandidateExport::clearAfterExport_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("No keeps the candidates") << false << 2;
    QTest::newRow("Yes empties the table") << true << 0;
}

void tst_CandidateExport::clearAfterExport()
{
    QFETCH(bool, answer);
    QFETCH(int, left);
    TestApp app;
    {
        auto stu = app.db().open(u"studata1"_s);
        addCandidate(*stu, candidate(u"0050001"_s, u"甲"_s));
        addCandidate(*stu, candidate(u"0050002"_s, u"乙"_s));
    }
    {
        auto stu = app.db().openExclusive(u"studata1"_s);
        OutputOptions o;
        o.name = app.path(u"DATA1"_s);
        o.clearAfter = true;
        // The answer has to be queued before the export runs, because the question comes up in the
        // middle of that call.
        app.desktop.expectQuestion(u"確定要清除主檔"_s, answer);
        exportCandidateFile(app.db(), app.desktop, *stu, o);
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"共轉出    2筆資料"_s});
        QCOMPARE(app.desktop.questions.at(0).title, u"訊息視窗"_s);
        QCOMPARE(stu->count(), left);
    }
    // the file is written either way, and the emptied table stays empty after a restart
    QCOMPARE(Database::openFile(app.path(u"DATA1.dbf"_s))->count(), 2);
    // Both handles went out of scope above. Restarting shows that the clearing reached the disk
    // and did not just change the open table.
    app.restart();
    QCOMPARE(app.db().open(u"studata1"_s)->count(), left);
    // Emptying keeps a copy of the candidates that the restore screen brings back.
    const QList<Snapshot> kept = Snapshots(app.db().dataDir()).list();
    // A copy is kept only when something was really emptied; answering No must leave no snapshot
    // behind.
    QCOMPARE(kept.size(), answer ? 1 : 0);
    if (answer) {
        QCOMPARE(kept.first().job, u"清除主檔"_s);
        QCOMPARE(kept.first().tables.first().rows, 2);
        QCOMPARE(JobLog(app.db().dataDir()).entries().last().result, u"完成，變更 2 筆"_s);
    }
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// Walks through the dialog as a user would: refused while the table is in use, then opened,
// exported from, browsed and left.
void tst_CandidateExport::screen()
{
    TestApp app;
    {
        auto stu = app.db().open(u"studata1"_s);
        addCandidate(*stu, candidate(u"0050001"_s, u"甲"_s));
    }
    {
        // While some screen still holds the candidates, the export cannot start.
        auto held = app.db().open(u"studata1"_s);
        QVERIFY(!app.runModalFrom<output>(candidateScreen, u"匯出"_s));
        QCOMPARE(app.desktop.messages.size(), 1);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        // Forgets the refusal, so the second run starts with empty records.
        app.desktop.clearRecords();
    }

    QVERIFY(app.runModalFrom<output>(candidateScreen, u"匯出"_s, [&](output &screen) {
        QCOMPARE(screen.windowTitle(), u"輸出報名資料檔視窗"_s);
        auto *name = screen.findChild<QLineEdit *>();
        QVERIFY(name);
        // The suggested name is DATA1 in the application folder, without an extension; the export
        // adds the one belonging to the format.
        QCOMPARE(name->text(), QDir(app.appDir).filePath(u"DATA1"_s));
        QCOMPARE(name->toolTip(), u"來源檔案路徑名稱"_s);
        auto *start = findButton(&screen, u"開始轉出(&T)"_s);
        auto *view = findButton(&screen, u"檢視內容(&L)"_s);
        auto *exit = findButton(&screen, u"結束作業(&X)"_s);
        QVERIFY(start && view && exit);
        QCOMPARE(start->toolTip(), u"開始執行合併檔案"_s);
        QCOMPARE(view->toolTip(), u"流覽來源檔案內容"_s);
        QCOMPARE(exit->toolTip(), u"結束目前工作回到建檔工作"_s);
        QVERIFY(findButton<QRadioButton>(&screen, u"資料庫格式"_s)->isChecked());
        QVERIFY(!findButton<QCheckBox>(&screen, u"轉出後清除"_s)->isChecked());

        // held exclusively while open
        QVERIFY_THROWS_EXCEPTION(Error, app.db().open(u"studata1"_s));

        findButton<QRadioButton>(&screen, u"HOMEPAGE"_s)->setChecked(true);
        start->click();
        QCOMPARE(app.desktop.lastMessage().text, u"共轉出    1筆資料"_s);
        view->click();
        // The browse button shows the file just exported, recorded under its lower-case base name.
        QCOMPARE(app.desktop.browsed, QStringList{u"data1"_s});

        exit->click();
    }));
    // An ordinary open succeeds again, so the dialog gave up its exclusive hold when it closed.
    auto stu = app.db().open(u"studata1"_s);
    QCOMPARE(stu->count(), 1);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

void tst_CandidateExport::dataTableNameRefused_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("table");
    // The format travels as an int because that needs no metatype declaration; the test turns it
    // back into OutputFormat.
    QTest::newRow("DBF over the trades") << int(OutputFormat::Dbf) << u"kind"_s;
    QTest::newRow("DBF over the candidates") << int(OutputFormat::Dbf) << u"studata1"_s;
    QTest::newRow("HOMEPAGE over the trades") << int(OutputFormat::Homepage) << u"kind"_s;
}

// Exporting onto a file that belongs to the database must be refused before anything is written.
// The user gets the path and the table name, and both the target file and the candidates stay as
// they were.
void tst_CandidateExport::dataTableNameRefused()
{
    QFETCH(int, format);
    QFETCH(QString, table);
    TestApp app;
    addCodes(app.db());
    {
        auto stu = app.db().open(u"studata1"_s);
        addCandidate(*stu, candidate(u"0050001"_s, u"甲"_s));
    }
    const QString file = app.path(u"data/"_s + table + u".dbf"_s);
    const QByteArray before = readFile(file);
    // Guards the later comparison: if the path were wrong, both reads would be empty and equal.
    QVERIFY(!before.isEmpty());
    {
        auto stu = app.db().openExclusive(u"studata1"_s);
        OutputOptions o;
        // Given without .dbf, so the refusal has to judge the final file name after the extension
        // is added. The second case aims the export at the very table it reads from.
        o.name = app.path(u"data/"_s + table);
        o.format = OutputFormat(format);
        // With clearing requested, a refused export must not reach the question either; otherwise
        // the candidates could be emptied without a file to show for it.
        o.clearAfter = true;
        guarded(app.desktop, [&] { exportCandidateFile(app.db(), app.desktop, *stu, o); });
        QCOMPARE(app.desktop.messageTexts(),
                 QStringList{u"無法寫入檔案 "_s + QDir::toNativeSeparators(file) +
                             u"：這是資料庫中資料表 "_s + table + u" 的檔案"_s});
        QVERIFY(app.desktop.questions.isEmpty());
        QCOMPARE(stu->count(), 1);
    }
    QCOMPARE(readFile(file), before);
    auto kind = app.db().open(u"kind"_s);
    QCOMPARE(kind->count(), 1);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

void tst_CandidateExport::screenNameInAppFolder()
{
    TestApp app;
    {
        auto stu = app.db().open(u"studata1"_s);
        addCandidate(*stu, candidate(u"0050001"_s, u"甲"_s));
    }
    QVERIFY(app.runModalFrom<output>(candidateScreen, u"匯出"_s, [&](output &screen) {
        auto *name = screen.findChild<QLineEdit *>();
        QVERIFY(name);
        // A bare name without a folder has to land in the application folder, whatever the
        // process's current directory is. The browse title then shows the full path.
        name->setText(u"DATA2"_s);
        findButton(&screen, u"開始轉出(&T)"_s)->click();
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"共轉出    1筆資料"_s});
        QVERIFY(QFileInfo::exists(app.path(u"DATA2.dbf"_s)));
        findButton(&screen, u"檢視內容(&L)"_s)->click();
        QCOMPARE(app.desktop.browseTitles, QStringList{app.path(u"DATA2.dbf"_s)});
    }));
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// Supplies main with the application object the widgets need. The moc file has to be included
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_CandidateExport)
#include "tst_candidateexport.moc"
