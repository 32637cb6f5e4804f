/*
 * Checks the jobs that search the candidate table studata1 for duplicates and repair its
 * department and division codes. Candidates are made from one complete record by candidate(),
 * varied by with() and stored by addCandidate(). A job is run directly or through the utl and
 * minus screens, and its outcome is read from the returned count, the messages and workbooks kept
 * by app.desktop, and the table rows. The codes from addCodes must be stored before a duplicate
 * check, since the sheets show names looked up from them.
 */
#include "common/context.h"
#include "common/output/workbook.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/minus.h"
#include "registration/utl.h"
#include "tests/registration/candidatefiles.h"
#include "tests/support/testapp.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::registration;
using namespace dorvane::testing;

namespace {

// The menu line of the candidate screen, whose 維護 opens the data checks.
constexpr int candidateScreen = 7;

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
    for (const auto &[no, name] :
         {std::pair{u"01"_s, u"電腦軟體應用"_s}, std::pair{u"02"_s, u"美容"_s}}) {
        kind->appendBlank();
        kind->setStr(u"k_no", no);
        kind->setStr(u"k_name", name);
    }
}

// A record with its fields filled in, so that a test changes only what it is about. Two values are
// chosen to show in the sheets: the address has a blank at either end, which must be trimmed, and
// the typed department name differs from the name of code 301, which tells the two sources apart.
QVariantMap candidate(const QString &regno, const QString &id, const QString &kind,
                      const QString &name)
{
    return {{u"regno"_s, regno},
            {u"p_id"_s, id},
            {u"p_kindno"_s, kind},
            {u"p_name"_s, name},
            {u"p_bdate"_s, QDate(2003, 1, 5)},
            {u"p_add"_s, u" 臺北市中正區重慶南路一段122號 "_s},
            {u"p_tel"_s, u"0223456789"_s},
            {u"p_schno"_s, u"01"_s},
            {u"p_deptno"_s, u"301"_s},
            {u"p_deptname"_s, u"資料處理科"_s},
            {u"p_grade"_s, 3.0},
            {u"p_class"_s, u"A"_s},
            {u"p_cor"_s, u"A"_s},
            {u"p_012"_s, 1.0}};
}

// Works on its own copy, so the record passed in is unchanged. A key already there is replaced and
// a new one, such as mark, is added.
QVariantMap with(QVariantMap m, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        m[it.key()] = it.value();
    return m;
}

// The sheet rows from row 2 on, columns A to K, as the user sees them.
QList<QStringList> sheetRows(const QString &path)
{
    // The first row is the heading. An unreadable or empty sheet gives no rows, and removeFirst
    // must not be called on an empty list.
    QList<QStringList> rows = readSpreadsheet(path);
    if (!rows.isEmpty())
        rows.removeFirst();
    // Pads each row to the 11 columns A to K, so that whole rows can be compared and at(7) stays
    // in range when trailing cells are empty.
    for (QStringList &r : rows)
        while (r.size() < 11)
            r << QString();
    return rows;
}

// Goes by record number, so the marks come in the order the candidates were added. The order and
// filter set on the table do not matter: jobsSeeEveryCandidate gets three marks while its filter
// shows two rows.
QStringList marks(Table &t)
{
    QStringList out;
    for (int recno = 1; recno <= t.recordCount(); ++recno)
        out << t.rowAt(recno).str(u"mark");
    return out;
}

} // namespace

// The first four tests call the functions directly; the last three go through the screens and so
// also cover the way from a button to its job.
class tst_DataChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void duplicateRegistrations();
    void duplicateRegnos();
    void clearDepartments();
    void lowerDivision_data();
    void lowerDivision();
    void minusScreen();
    void utlScreen();
    void jobsSeeEveryCandidate_data();
    void jobsSeeEveryCandidate();
};

// Runs the check on shared ID numbers. Candidates are sorted by ID and trade, and each one is
// paired with its neighbour if the IDs agree, blank ones included.
void tst_DataChecks::duplicateRegistrations()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    // one person in three trades (a group of three gives two pairs), two without ID, one alone
    addCandidate(*stu, candidate(u"0010001"_s, u"A123456789"_s, u"01"_s, u"王小明"_s));
    addCandidate(*stu, with(candidate(u"0030001"_s, u"A123456789"_s, u"03"_s, u"王小明"_s),
                            {{u"p_012"_s, 4.0}, {u"p_schno"_s, u"09"_s}}));
    addCandidate(*stu, with(candidate(u"2020001"_s, u"A123456789"_s, u"02"_s, u"王小明"_s),
                            {{u"p_012"_s, 3.0},
                             {u"p_deptno"_s, QString()},
                             {u"p_cor"_s, u"B"_s},
                             {u"p_bdate"_s, QDate()}}));
    addCandidate(*stu, candidate(u"0010002"_s, u"B223456780"_s, u"01"_s, u"陳美玲"_s));
    addCandidate(*stu, candidate(u"0010003"_s, QString(), u"01"_s, u"林一"_s));
    addCandidate(*stu, candidate(u"0010004"_s, QString(), u"02"_s, u"林二"_s));

    // Counts pairs, not people: A123456789 in trades 01, 02 and 03 gives two, the two blank IDs
    // give one, and B223456780 stands alone.
    QCOMPARE(checkDuplicateRegistrations(app.db(), app.desktop, app.appDir), 3);
    QCOMPARE(app.desktop.workbooks.size(), 1);
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"全部檢查完畢，有3位重覆報名"_s});
    const QString path = app.desktop.workbooks.at(0);
    QVERIFY(path.startsWith(app.path(u"output/"_s)));

    const QList<QStringList> rows = sheetRows(path);
    // Two lines per pair. The later candidate comes first, with birth date, division and class;
    // the earlier one follows with those three cells empty. Address and telephone are empty on
    // both.
    QCOMPARE(rows.size(), 6);
    const QStringList heading = readSpreadsheet(path).at(0);
    QCOMPARE(heading.mid(0, 11),
             (QStringList{u"准考證號碼"_s, u"姓名"_s, u"身份證字號"_s, u"出生日期"_s, u"通訊地址"_s,
                          u"電話"_s, u"學校"_s, u"部別"_s, u"班級"_s, u"職種"_s, u"類別"_s}));
    // Blank IDs sort first; then A123456789 in trade order 01, 02, 03.
    QCOMPARE(rows.at(0),
             (QStringList{u"0010004"_s, u"林二"_s, QString(), u"92/01/05"_s, QString(), QString(),
                          u"市立大安高工"_s, u"日校"_s, u"資訊科三A"_s, u"美容"_s, u"全測"_s}));
    QCOMPARE(rows.at(1),
             (QStringList{u"0010003"_s, u"林一"_s, QString(), QString(), QString(), QString(),
                          u"市立大安高工"_s, QString(), QString(), u"電腦軟體應用"_s, u"全測"_s}));
    // the second of the pair: no birth date, department name typed, as no code is given
    QCOMPARE(rows.at(2), (QStringList{u"2020001"_s, u"王小明"_s, u"A123456789"_s, QString(),
                                      QString(), QString(), u"市立大安高工"_s, u"夜校"_s,
                                      u"資料處理科三A"_s, u"美容"_s, u"免學"_s}));
    // Second line of the pair of trades 01 and 02.
    QCOMPARE(rows.at(3).at(0), u"0010001"_s);
    // the middle of the three is listed twice
    QCOMPARE(rows.at(4),
             (QStringList{u"0030001"_s, u"王小明"_s, u"A123456789"_s, u"92/01/05"_s, QString(),
                          QString(), QString(), u"日校"_s, u"資訊科三A"_s, u"??"_s, u"????"_s}));
    // The same candidate as in row 2, now as the earlier one of its pair, so the division and
    // class shown there are missing here.
    QCOMPARE(rows.at(5).at(0), u"2020001"_s);
    QCOMPARE(rows.at(5).at(3), QString());
    QCOMPARE(rows.at(5).at(7), QString());
    // nothing was marked
    QCOMPARE(marks(*stu), QStringList(6, QString()));
}

// Runs the check on shared admission numbers, which also writes to the field mark. Three
// candidates have 0010001, two have none, and 0010002 occurs once.
void tst_DataChecks::duplicateRegnos()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"A000000001"_s, u"01"_s, u"甲"_s));
    addCandidate(*stu, candidate(u"0010001"_s, u"A000000002"_s, u"01"_s, u"乙"_s));
    addCandidate(*stu, with(candidate(u"0010001"_s, u"A000000003"_s, u"01"_s, u"丙"_s),
                            {{u"p_deptname"_s, QString()}}));
    addCandidate(*stu, with(candidate(u"0010002"_s, u"A000000004"_s, u"01"_s, u"丁"_s),
                            {{u"mark"_s, u"Z"_s}}));
    addCandidate(*stu, candidate(QString(), u"A000000005"_s, u"01"_s, u"戊"_s));
    addCandidate(*stu, candidate(QString(), u"A000000006"_s, u"01"_s, u"己"_s));

    // The second run starts with the marks of the first in place and must end with the same count
    // and marks.
    for (int run = 0; run < 2; ++run) {
        // Drops the messages and workbooks of the previous run, so that the checks for exactly one
        // of each hold both times.
        app.desktop.clearRecords();
        QCOMPARE(checkDuplicateRegnos(app.db(), app.desktop, app.appDir), 3);
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"全部檢查完畢，有3位准考證號碼重覆"_s});
        QCOMPARE(app.desktop.workbooks.size(), 1);
        // the first of a pair "B", the second "A"; the middle of three ends "B"
        QCOMPARE(marks(*stu), (QStringList{u"B"_s, u"B"_s, u"A"_s, u"Z"_s, u"B"_s, u"A"_s}));
    }
    const QList<QStringList> rows = sheetRows(app.desktop.workbooks.at(0));
    // Three pairs, again with the later candidate first: 己 and 戊, 乙 and 甲, 丙 and 乙.
    QCOMPARE(rows.size(), 6);
    // blank numbers first
    QCOMPARE(rows.at(0).at(1), u"己"_s);
    QCOMPARE(rows.at(1).at(1), u"戊"_s);
    // Unlike the registration sheet, this one fills in address and telephone and takes the
    // department from the typed name, even though code 301 is given.
    QCOMPARE(rows.at(2),
             (QStringList{u"0010001"_s, u"乙"_s, u"A000000002"_s, u"92/01/05"_s,
                          u"臺北市中正區重慶南路一段122號"_s, u"0223456789"_s, u"市立大安高工"_s,
                          u"日校"_s, u"資料處理科三A"_s, u"電腦軟體應用"_s, u"全測"_s}));
    QCOMPARE(rows.at(3).at(1), u"甲"_s);
    QCOMPARE(rows.at(3).at(4), u"臺北市中正區重慶南路一段122號"_s);
    QCOMPARE(rows.at(4).at(1), u"丙"_s);
    // 丙 has no typed department name. The code 301 does not take its place, so only grade and
    // class remain.
    QCOMPARE(rows.at(4).at(8), u"三A"_s);
    QCOMPARE(rows.at(5).at(1), u"乙"_s);
}

// Clears the department codes and counts the candidates that had one.
void tst_DataChecks::clearDepartments()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"A000000001"_s, u"01"_s, u"甲"_s));
    addCandidate(*stu, with(candidate(u"0010002"_s, u"A000000002"_s, u"01"_s, u"乙"_s),
                            {{u"p_deptno"_s, QString()}}));
    addCandidate(*stu, candidate(u"0010003"_s, u"A000000003"_s, u"01"_s, u"丙"_s));
    // opened afresh: a filter of the candidate screen does not narrow it
    stu->setFilter([](const Row &r) { return r.str(u"p_name") == u"甲"; });
    // 甲 and 丙 are counted; 乙 had no code to clear. The filter set above leaves only 甲 in sight, so
    // a job bound by it would answer 1.
    QCOMPARE(clearDepartmentCodes(app.db(), app.desktop), 2);
    // The number is right-aligned in six places, hence the five blanks before the 2.
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"共清除     2筆資料"_s});
    // Only the code goes: the typed department name stays on all three. rowAt reaches them by
    // record number in spite of the filter.
    for (int recno = 1; recno <= 3; ++recno) {
        QVERIFY(stu->rowAt(recno).isBlank(u"p_deptno"));
        QCOMPARE(stu->rowAt(recno).str(u"p_deptname"), u"資料處理科"_s);
    }
    app.desktop.clearRecords();
    // Nothing is left to clear, and the job still reports, with a zero.
    QCOMPARE(clearDepartmentCodes(app.db(), app.desktop), 0);
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"共清除     0筆資料"_s});
}

// Capital letters go down by one from C on, so C becomes B and L becomes K, while A and B stay.
// Digits do the same from 3 on: 3 becomes 2, and 2 stays. Blank and lower case are returned
// unchanged.
void tst_DataChecks::lowerDivision_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("lowered");
    QTest::newRow("A stays") << u"A"_s << u"A"_s;
    QTest::newRow("B stays") << u"B"_s << u"B"_s;
    QTest::newRow("C") << u"C"_s << u"B"_s;
    QTest::newRow("D") << u"D"_s << u"C"_s;
    QTest::newRow("F") << u"F"_s << u"E"_s;
    QTest::newRow("L") << u"L"_s << u"K"_s;
    QTest::newRow("digit 3") << u"3"_s << u"2"_s;
    QTest::newRow("digit 6") << u"6"_s << u"5"_s;
    QTest::newRow("digit 2 stays") << u"2"_s << u"2"_s;
    QTest::newRow("blank") << QString() << QString();
    QTest::newRow("lower case not a code") << u"c"_s << u"c"_s;
}

void tst_DataChecks::lowerDivision()
{
    QFETCH(QString, code);
    QFETCH(QString, lowered);
    // The qualified name is needed because inside this method the plain one means the test method
    // itself.
    QCOMPARE(registration::lowerDivision(code), lowered);
}

// Runs the division job through both screens and then reads the codes back from the table.
void tst_DataChecks::minusScreen()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    const QStringList codes = {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"L"_s, QString()};
    for (int i = 0; i < codes.size(); ++i)
        addCandidate(*stu, with(candidate(u"001000"_s + QString::number(i),
                                          u"A00000000"_s + QString::number(i), u"01"_s, u"甲"_s),
                                {{u"p_cor"_s, codes.at(i)}}));
    // The division screen is the job 部別代碼轉碼 of the candidate screen's 維護.
    QVERIFY(app.runModalFrom<utl>(candidateScreen, u"維護"_s, [&](utl &checks) {
        // The job has to be chosen before 執行 is pressed, as that button runs whichever job is
        // selected.
        TestApp::click(findButton(&checks, u"部別代碼轉碼"_s));
        // The first lambda presses the button that opens the division screen, and that press does
        // not return until the screen closes; the second lambda works on the screen meanwhile.
        QVERIFY(TestApp::whileModal<minus>(
            [&checks] { TestApp::click(findButton(&checks, u"執行(&G)"_s)); },
            [&](minus &screen) {
                QCOMPARE(screen.windowTitle(), u"修正部別特別處理視窗"_s);
                QVERIFY(findButton(&screen, u"結束作業(&X)"_s));
                findButton(&screen, u"開始修正(&F)"_s)->click();
                QCOMPARE(app.desktop.messageTexts(), QStringList{u"修正完畢"_s});
            }));
    }));
    QStringList now;
    for (int recno = 1; recno <= stu->recordCount(); ++recno)
        now << stu->rowAt(recno).str(u"p_cor");
    // Each code goes down once at most: C becomes B and D becomes C, and the new C is not lowered
    // again.
    QCOMPARE(now, (QStringList{u"A"_s, u"B"_s, u"B"_s, u"C"_s, u"K"_s, QString()}));
}

// Works through the utl screen in one session: captions and hints first, then three jobs in a row
// without closing it.
void tst_DataChecks::utlScreen()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"A123456789"_s, u"01"_s, u"王小明"_s));
    addCandidate(*stu, candidate(u"0020001"_s, u"A123456789"_s, u"02"_s, u"王小明"_s));

    QVERIFY(app.runModalFrom<utl>(candidateScreen, u"維護"_s, [&](utl &screen) {
        QCOMPARE(screen.windowTitle(), u"公用程式視窗"_s);
        // The duplicate registration check is preselected, so the first press on 執行 below runs it
        // without a choice being made.
        QCOMPARE(screen.job(), utl::DuplicateRegistrations);
        QCOMPARE(findButton(&screen, u"部別代碼轉碼"_s)->toolTip(),
                 u"將代碼<3456>轉為<2345>，少用為妙"_s);
        QCOMPARE(findButton(&screen, u"清查重覆報名"_s)->toolTip(), u"找出重覆報名的考生"_s);
        auto *run = findButton(&screen, u"執行(&G)"_s);
        QVERIFY(run && findButton(&screen, u"離開(&X)"_s));

        run->click();
        // The two candidates share one ID, which makes one pair.
        QCOMPARE(app.desktop.lastMessage().text, u"全部檢查完畢，有1位重覆報名"_s);

        findButton(&screen, u"清除科別代碼"_s)->click();
        run->click();
        // Both candidates came with department 301, so two codes are cleared.
        QCOMPARE(app.desktop.lastMessage().text, u"共清除     2筆資料"_s);

        // job 1 opens the division screen over this one
        findButton(&screen, u"部別代碼轉碼"_s)->click();
        bool seen = false;
        // Queued before the press on 執行, which blocks while the division screen is open. Capturing
        // by reference works because the timer fires during that press, while the locals still
        // exist.
        QTimer::singleShot(0, [&] {
            // The cast gives null for another dialog or none, so seen is true only if the minus
            // screen was the one in front.
            auto *m = qobject_cast<minus *>(QApplication::activeModalWidget());
            seen = m != nullptr;
            if (m)
                findButton(m, u"結束作業(&X)"_s)->click();
        });
        run->click();
        QVERIFY(seen);
    }));
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// One row per job, with the message expected when the filter is disregarded. The three candidates
// give one pair by ID, one pair by admission number, and two department codes, as the third has
// none.
void tst_DataChecks::jobsSeeEveryCandidate_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<QString>("message");
    QTest::newRow("duplicate registrations")
        << int(utl::DuplicateRegistrations) << u"全部檢查完畢，有1位重覆報名"_s;
    QTest::newRow("duplicate admission numbers")
        << int(utl::DuplicateRegnos) << u"全部檢查完畢，有1位准考證號碼重覆"_s;
    QTest::newRow("department codes") << int(utl::ClearDepartments) << u"共清除     2筆資料"_s;
    QTest::newRow("division codes") << int(utl::RenumberDivisions) << u"修正完畢"_s;
}

// The candidate screen filtered to school 01 leaves a person registered at 01 and at 02 with
// one candidate in sight; the checks and repairs still see both, and the screen gets its filter,
// order and row back.
void tst_DataChecks::jobsSeeEveryCandidate()
{
    QFETCH(int, job);
    QFETCH(QString, message);
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, with(candidate(u"0010001"_s, u"A123456789"_s, u"01"_s, u"王小明"_s),
                            {{u"p_cor"_s, u"C"_s}}));
    addCandidate(*stu, with(candidate(u"0010001"_s, u"A123456789"_s, u"02"_s, u"王小明"_s),
                            {{u"p_schno"_s, u"02"_s}, {u"p_cor"_s, u"C"_s}}));
    addCandidate(*stu, with(candidate(u"0010002"_s, u"B223456780"_s, u"01"_s, u"陳美玲"_s),
                            {{u"p_deptno"_s, QString()}}));
    // The candidate screen is opened first and the order, filter and row are set on the table
    // after that, so they are what the jobs find and have to restore.
    QVERIFY(app.open(candidateScreen));
    stu->setOrder(u"regno"_s);
    stu->setFilter([](const Row &r) { return r.str(u"p_schno") == u"01"; }, u"p_schno = 01"_s);
    // Record 3 belongs to school 01 and passes the filter. It is not the first row, so a table
    // merely sent back to its top would be noticed.
    QVERIFY(stu->go(3));

    QVERIFY(app.runModalFrom<utl>(candidateScreen, u"維護"_s, [&](utl &screen) {
        const QString captions[] = {u"部別代碼轉碼"_s, u"清查重覆報名"_s, u"准考證重號"_s,
                                    u"清除科別代碼"_s};
        // The captions stand in the order of the Job values, which begin at 1; the next line
        // confirms that the button chose the job meant.
        TestApp::click(findButton(&screen, captions[job - 1]));
        QCOMPARE(screen.job(), utl::Job(job));
        // This is the one job that opens a second dialog. Its handling is queued first, because
        // the press on 執行 does not return until that dialog is closed.
        if (job == utl::RenumberDivisions) {
            QTimer::singleShot(0, [] {
                QWidget *m = QApplication::activeModalWidget();
                QVERIFY(qobject_cast<minus *>(m));
                findButton(m, u"開始修正(&F)"_s)->click();
                findButton(m, u"結束作業(&X)"_s)->click();
            });
        }
        findButton(&screen, u"執行(&G)"_s)->click();
        QCOMPARE(app.desktop.lastMessage().text, message);
    }));
    VERIFY_DESKTOP(app.desktop);

    // Filter, description, order and row must be as set before the job. The count of 2 shows the
    // filter is working again: candidates 1 and 3 pass, candidate 2 does not.
    QVERIFY(stu->hasFilter());
    QCOMPARE(stu->filterDescription(), u"p_schno = 01"_s);
    QCOMPARE(stu->count(), 2);
    QCOMPARE(stu->order(), u"regno"_s);
    QCOMPARE(stu->recno(), 3);
    // The candidate of school 02 took part.
    const Row hidden = stu->rowAt(2);
    // The registration check has no branch here because it marks nothing; its message already
    // proves the point, since the one pair includes the candidate the filter hides.
    if (job == utl::DuplicateRegnos)
        QCOMPARE(marks(*stu), (QStringList{u"B"_s, u"A"_s, QString()}));
    if (job == utl::ClearDepartments)
        QVERIFY(hidden.isBlank(u"p_deptno"));
    if (job == utl::RenumberDivisions)
        QCOMPARE(hidden.str(u"p_cor"), u"B"_s);
}

QTEST_MAIN(tst_DataChecks)
#include "tst_datachecks.moc"
