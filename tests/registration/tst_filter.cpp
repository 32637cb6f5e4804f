/*
 * Checks which candidates the filter, the search and the print options select, and the words they
 * show for their criteria. The table-driven tests turn a criteria struct into a condition or a
 * search, run it on eight fixed candidates and compare admission numbers, names or messages. The
 * screen tests reach the same code through the buttons and access keys of the candidate screen. A
 * test that needs data builds its own TestApp and fills the tables before it opens a screen. Table
 * handle and screen share one record pointer, order and filter, so a test reads the screen's
 * effect straight from the table.
 */
#include "common/bulkchange.h"
#include "common/context.h"
#include "common/output/report.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/filter.h"
#include "registration/prn1.h"
#include "registration/research.h"
#include "registration/studata.h"
#include "tests/registration/candidatefiles.h"
#include "tests/support/testapp.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::registration;
using namespace dorvane::testing;

namespace {

// The menu line of the candidate screen, whose 篩選, 查詢 and 列印 open the filter, the search
// and the print options.
constexpr int candidateScreen = 7;

// Schools and trades are appended out of code order on purpose: the trades go in as 03, 01, 05,
// and the filter screen is expected to list them as 01, 03, 05.
void addCodes(Database &db)
{
    auto sch = db.open(u"schno"_s);
    for (const auto &[no, name] :
         {std::pair{u"02"_s, u"私立開南商工"_s}, std::pair{u"01"_s, u"市立大安高工"_s}}) {
        sch->appendBlank();
        sch->setStr(u"no", no);
        sch->setStr(u"name", name);
    }
    auto kind = db.open(u"kind"_s);
    for (const auto &[no, name] :
         {std::pair{u"03"_s, u"會計"_s}, std::pair{u"01"_s, u"電腦軟體應用"_s},
          std::pair{u"05"_s, u"美容"_s}}) {
        kind->appendBlank();
        kind->setStr(u"k_no", no);
        kind->setStr(u"k_name", name);
    }
    auto dept = db.open(u"deptno"_s);
    for (const auto &[no, name] :
         {std::pair{u"301"_s, u"資訊科"_s}, std::pair{u"302"_s, u"會計事務科"_s}}) {
        dept->appendBlank();
        dept->setStr(u"dp_no", no);
        dept->setStr(u"dp_name", name);
    }
}

// One candidate in short form, filled by position. The practical criterion reads sco2 and the
// judgement criterion sco, where 1 is a pass in both; sco1 is the written score. To set a late
// member such as dept, a row must also spell out the defaults before it, as 張三 does with "C", 0,
// "302".
struct Cand
{
    QString regno;
    QString name;
    QString school;
    int p012;
    int sco2;
    int sco;
    double sco1;
    int senior = 1;
    QString cor = u"A"_s;
    int spc = 0;
    QString dept = u"301"_s;
};

// Eight candidates that tell the criteria apart.
const QList<Cand> &candidates()
{
    // Expected lists depend on these exact values, so a changed row changes many tests. Scores 60
    // and 80 sit right on the bounds tested below, and 林六 passed the practical (sco2 1) without an
    // overall pass (sco 0).
    static const QList<Cand> all = {
        {u"0010001"_s, u"王小明"_s, u"01"_s, 1, 1, 1, 75, 1},
        {u"0030001"_s, u"王大同"_s, u"02"_s, 1, 2, 2, 59.5, 0, u"B"_s},
        {u"1010001"_s, u"李四"_s, u"02"_s, 2, 0, 0, 60, 1, u"A"_s, 1},
        {u"2030001"_s, u"張三"_s, u"02"_s, 3, 3, 2, 0, 2, u"C"_s, 0, u"302"_s},
        {u"3050001"_s, u"陳五"_s, u"01"_s, 4, 1, 1, 0, 1},
        {u"0050001"_s, u"林六"_s, u"02"_s, 1, 1, 0, -1, 1},
        {u"0010002"_s, u"王小華"_s, u"02"_s, 1, 1, 1, 80, 0},
        {u"2010001"_s, u"趙七"_s, u"01"_s, 3, 2, 2, 61, 1, u"L"_s, 5},
    };
    return all;
}

// Derives what Cand leaves out. Number 1010001 gives trade "01" from its second and third digits
// and the ID "A1" + "1010001" + "0" = A110100010, which the search tests look for.
void addCandidates(Table &stu)
{
    for (const Cand &c : candidates()) {
        addCandidate(stu, {{u"regno"_s, c.regno},
                           {u"p_name"_s, c.name},
                           {u"p_id"_s, QString(u"A1"_s + c.regno + u"0"_s)},
                           {u"p_bdate"_s, QDate(2008, 5, 17)},
                           {u"p_schno"_s, c.school},
                           {u"p_kindno"_s, c.regno.mid(1, 2)},
                           {u"p_012"_s, double(c.p012)},
                           {u"p_sco1"_s, c.sco1},
                           {u"p_sco2"_s, double(c.sco2)},
                           {u"p_sco"_s, double(c.sco)},
                           {u"senior"_s, double(c.senior)},
                           {u"p_cor"_s, c.cor},
                           {u"spc"_s, double(c.spc)},
                           {u"p_deptno"_s, c.dept},
                           {u"p_grade"_s, 3.0},
                           {u"p_class"_s, u"A"_s}});
    }
}

// The candidates the condition takes of all of them, whatever filter the candidate screen has on.
QStringList passing(Table &stu, const FilterCondition &c)
{
    // Has to live until the rows are read. Afterwards the screen's own filter counts again:
    // filterScreenButton calls this and then expects the table to show one row.
    const EveryRow all(stu);
    QStringList out;
    // Expected lists are therefore written in ascending admission number, not in the order of
    // candidates().
    stu.setOrder(u"regno"_s);
    for (int recno : stu.select(c.predicate()))
        out << stu.rowAt(recno).str(u"regno");
    return out;
}

// Selects by the code stored under Qt::UserRole, not by the text shown, and deselects the other
// items. A code the list lacks is passed over without an error.
void selectCodes(QListWidget *list, const QStringList &codes)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(codes.contains(list->item(i)->data(Qt::UserRole).toString()));
}

} // namespace

// Lets these structs be columns of a test table, for addColumn and QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(dorvane::registration::FilterCriteria)
Q_DECLARE_METATYPE(dorvane::registration::ResearchInput)
Q_DECLARE_METATYPE(dorvane::registration::Prn1Options)

class TestFilter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void criteriaInOrder();
    void criteria_data();
    void criteria();
    void filterScreenClosedByCloseBox();
    void filterScreenButton();
    void search_data();
    void search();
    void searchScreen();
    void printCondition_data();
    void printCondition();
    void printList();
};

// Sets every kind of criterion at once to pin the order of the parts, from test type down to the
// written score, whatever order they are assigned in.
void TestFilter::criteriaInOrder()
{
    FilterCriteria c;
    c.above = u"50"_s;
    c.below = u"90"_s;
    c.judgement = 2;
    c.practical = 1;
    // The department choice carries code and name in one string; the condition keeps the code
    // alone, here 301.
    c.dept = u"301資訊科"_s;
    c.schools = {u"02"_s};
    c.kinds = {u"01"_s, u"03"_s};
    c.spc = 5;
    // Divisions count from 1 through the letters, so 12 becomes L, as 2 becomes B further down.
    c.division = 12;
    c.testType = 3;
    c.notType = true;
    const FilterCondition cond = filterCondition(c);
    QCOMPARE(cond.parts(), (QStringList{u"類別非免學"_s, u"部別=L"_s, u"身份別=原住民"_s,
                                        u"職種=01或03"_s, u"校名=02"_s, u"科別=301"_s,
                                        u"術科=及格"_s, u"評定=不合格"_s, u"學科>50且<90"_s}));
    QCOMPARE(cond.text(), cond.parts().join(u" 且 "_s));
    // Default criteria must give an empty condition: that is how an opening with nothing chosen
    // ends up without a filter.
    QVERIFY(filterCondition({}).isEmpty());
    QCOMPARE(filterCondition({}).text(), QString());
}

void TestFilter::criteria_data()
{
    QTest::addColumn<FilterCriteria>("criteria");
    QTest::addColumn<QStringList>("regnos");

    // Values within one list are alternatives, while different criteria must hold together. 林六 is
    // of school 02 but in trade 05, and 王小明 is in trade 01 but of school 01, so both are out.
    FilterCriteria c;
    c.kinds = {u"01"_s, u"03"_s};
    c.schools = {u"02"_s};
    QTest::newRow("trades 01 or 03 of school 02")
        << c << QStringList{u"0010002"_s, u"0030001"_s, u"1010001"_s, u"2030001"_s};

    c = {};
    c.practical = 2;
    // Failed, absent and not yet tested alike.
    QTest::newRow("不及格") << c
                            << QStringList{u"0030001"_s, u"1010001"_s, u"2010001"_s, u"2030001"_s};
    c = {};
    // As with the practical, 2 takes whatever is not a pass: 林六 and 李四 have no result yet (sco 0)
    // and are listed with the failed ones.
    c.judgement = 2;
    QTest::newRow("不合格") << c
                            << QStringList{u"0030001"_s, u"0050001"_s, u"1010001"_s, u"2010001"_s,
                                           u"2030001"_s};
    c = {};
    c.judgement = 1;
    QTest::newRow("合格") << c << QStringList{u"0010001"_s, u"0010002"_s, u"3050001"_s};

    c = {};
    c.testType = 3;
    c.notType = true;
    QTest::newRow("非 免學") << c << QStringList{u"0010001"_s, u"0010002"_s, u"0030001"_s,
                                                 u"0050001"_s, u"1010001"_s, u"3050001"_s};
    // Keeps testType 3 from the row above and only drops the negation, so the two lists together
    // make up the eight candidates.
    c.notType = false;
    QTest::newRow("免學") << c << QStringList{u"2010001"_s, u"2030001"_s};

    c = {};
    // 李四 scored exactly 60 and is left out; 趙七 with 61 is in.
    c.above = u"60"_s;
    // Without "低於" there is no upper limit; the bound itself is left out.
    QTest::newRow("above only") << c << QStringList{u"0010001"_s, u"0010002"_s, u"2010001"_s};
    // Adds an upper limit to the criteria above. 王小華 scored exactly 80 and drops out, which leaves
    // 75 and 61.
    c.below = u"80"_s;
    QTest::newRow("between") << c << QStringList{u"0010001"_s, u"2010001"_s};
    c = {};
    // Three candidates score 0 or less, three others 60 or more, yet the eight come back: the
    // upper limit counts only together with a lower one.
    c.below = u"10"_s;
    QTest::newRow("below alone is no criterion")
        << c << QStringList{u"0010001"_s, u"0010002"_s, u"0030001"_s, u"0050001"_s,
                            u"1010001"_s, u"2010001"_s, u"2030001"_s, u"3050001"_s};

    c = {};
    c.division = 2;
    QTest::newRow("division B") << c << QStringList{u"0030001"_s};
    c = {};
    c.spc = 5;
    QTest::newRow("status 5") << c << QStringList{u"2010001"_s};
    c = {};
    c.dept = u"302會計事務科"_s;
    QTest::newRow("department") << c << QStringList{u"2030001"_s};
}

// Runs the condition directly on the table; no screen is opened.
void TestFilter::criteria()
{
    QFETCH(FilterCriteria, criteria);
    QFETCH(QStringList, regnos);
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidates(*stu);
    QCOMPARE(passing(*stu, filterCondition(criteria)), regnos);
}

// Closing the window must apply the choices just as the 篩選 button does, so the callback never
// presses that button.
void TestFilter::filterScreenClosedByCloseBox()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addCandidates(*stu);
    auto *form = app.open<studata>(candidateScreen);
    QVERIFY(form);

    QStringList seen;
    QVERIFY(app.runModalFrom<filter>(candidateScreen, u"篩選"_s, [&seen](filter &screen) {
        for (int i = 0; i < screen.kindList->count(); ++i)
            seen << screen.kindList->item(i)->text();
        // Button 1 of this group stands for 合格, as the filter words checked below show.
        screen.scoGroup->button(1)->click();
        screen.close(); // the window's close box
    }));
    QCOMPARE(seen, (QStringList{u"01 電腦軟體應用"_s, u"03 會計"_s, u"05 美容"_s}));
    QVERIFY(stu->hasFilter());
    // The three with sco 1. The screen then moves to the first of them in admission-number order,
    // so its "first" button is disabled.
    QCOMPARE(stu->count(), 3);
    QCOMPARE(stu->order(), u"regno"_s);
    QCOMPARE(stu->str(u"regno"), u"0010001"_s);
    QCOMPARE(form->nameEdit->text(), u"王小明"_s);
    QCOMPARE(form->filterText->text(), u"篩選條件：評定=合格"_s);
    QVERIFY(!form->Recordbtn1->fstcmd->isEnabled());

    // An opening with nothing chosen removes the filter.
    QVERIFY(app.runModalFrom<filter>(candidateScreen, u"篩選"_s,
                                     [](filter &screen) { screen.close(); }));
    QVERIFY(!stu->hasFilter());
    QCOMPARE(form->filterText->text(), QString());
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

void TestFilter::filterScreenButton()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addCandidates(*stu);
    // Filled inside the callback, while the filter screen still exists, and compared after it has
    // closed.
    FilterCondition c;
    FilterCriteria without;
    QVERIFY(app.runModalFrom<filter>(candidateScreen, u"篩選"_s, [&](filter &screen) {
        QCOMPARE(screen.windowTitle(), u"篩選視窗"_s);
        selectCodes(screen.kindList, {u"01"_s, u"03"_s});
        selectCodes(screen.schoolList, {u"02"_s});
        // Button 1 is 全測; the box below it turns the criterion round to "not a full test".
        screen.typeGroup->button(1)->click();
        screen.notBox->setChecked(true);
        screen.aboveBox->setText(u"59"_s);
        TestApp::click(findButton(&screen, u"篩選"_s));
        c = screen.condition();
        without = screen.criteria();
    }));
    QCOMPARE(c.text(), u"類別非全測 且 職種=01或03 且 校名=02 且 學科>59"_s);
    // Of school 02 in trades 01 or 03, 李四 and 張三 are no full tests; 張三 scored 0.
    QCOMPARE(passing(*stu, c), QStringList{u"1010001"_s});
    // Counts through the filter the button has set, so it also shows that passing() left that
    // filter in place.
    QCOMPARE(stu->count(), 1); // what the candidate screen now shows
    // Without the score limit 張三, who scored 0, comes back. That proves the limit alone kept him
    // out.
    without.above.clear();
    QCOMPARE(passing(*stu, filterCondition(without)), (QStringList{u"1010001"_s, u"2030001"_s}));
}

// The members of ResearchInput are given in the order admission number, ID, name. An empty found
// means no row, and an empty message means that nothing may be shown.
void TestFilter::search_data()
{
    QTest::addColumn<ResearchInput>("input");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("message");
    QTest::newRow("admission number")
        << ResearchInput{u"2030001"_s, {}, {}} << u"張三"_s << QString();
    // Four candidates begin with 00; the first in admission-number order, 0010001, is taken.
    QTest::newRow("admission number prefix")
        << ResearchInput{u"00"_s, {}, {}} << u"王小明"_s << QString();
    QTest::newRow("ID") << ResearchInput{{}, u"A110100010"_s, {}} << u"李四"_s << QString();
    // The first in name order of those whose name begins with 王小.
    QTest::newRow("name prefix") << ResearchInput{{}, {}, u"王小"_s} << u"王小明"_s << QString();
    // The name box is ignored once the number box is filled, so the result is 陳五 and not 李四.
    QTest::newRow("only the first filled box")
        << ResearchInput{u"3050001"_s, {}, u"李四"_s} << u"陳五"_s << QString();
    QTest::newRow("not found") << ResearchInput{{}, {}, u"歐陽"_s} << QString()
                               << u"找不到<歐陽>"_s;
    // The search does not fall back to the next box: 李四 exists, but the number 9 has already
    // failed.
    QTest::newRow("first box not found")
        << ResearchInput{u"9"_s, {}, u"李四"_s} << QString() << u"找不到<9>"_s;
    QTest::newRow("all empty") << ResearchInput{} << QString() << QString();
}

void TestFilter::search()
{
    QFETCH(ResearchInput, input);
    QFETCH(QString, found);
    QFETCH(QString, message);
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidates(*stu);
    // Returns the record number of the row found, or 0 when nothing matches or nothing was
    // entered. Its message goes to the test desktop.
    const int recno = researchSeek(*stu, app.desktop, input);
    QCOMPARE(recno == 0 ? QString() : stu->rowAt(recno).str(u"p_name"), found);
    // Compares the whole list of messages, so an unexpected one fails the test as well as a
    // missing one.
    QCOMPARE(app.desktop.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
}

void TestFilter::searchScreen()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addCandidates(*stu);
    auto *form = app.open<studata>(candidateScreen);
    QVERIFY(form);
    // The screen opens on the last row in admission-number order, 3050001.
    QCOMPARE(form->nameEdit->text(), u"陳五"_s);
    // 查詢>(Q), by its access key.
    const auto query = [form] { QTest::keyClick(form, Qt::Key_Q, Qt::AltModifier); };

    QVERIFY(TestApp::whileModal<research>(query, [](research &screen) {
        // Typed with a small a, yet it must find A110100010. The name 王 is ignored because the ID
        // box comes first.
        QTest::keyClicks(screen.idBox, u"a110100010"_s);
        screen.nameBox->setText(u"王"_s);
        screen.startButton->click();
    }));
    QCOMPARE(form->nameEdit->text(), u"李四"_s);
    QCOMPARE(stu->order(), u"regno"_s);

    // Not found: the screen stays on the candidate it showed.
    QVERIFY(TestApp::whileModal<research>(query, [](research &screen) {
        screen.nameBox->setText(u"歐陽"_s);
        screen.startButton->click();
    }));
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"找不到<歐陽>"_s});
    QCOMPARE(form->nameEdit->text(), u"李四"_s);
    QCOMPARE(stu->order(), u"regno"_s);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// Rows build on the options of the row before unless o is reset, so the range row still has its
// first number from above.
void TestFilter::printCondition_data()
{
    QTest::addColumn<Prn1Options>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("regnos");

    Prn1Options o;
    QTest::newRow("nothing chosen")
        << o << QString() << QStringList{u"0010001"_s, u"0010002"_s, u"0030001"_s, u"0050001"_s,
                                         u"1010001"_s, u"2010001"_s, u"2030001"_s, u"3050001"_s};
    o.first = u"0010002"_s;
    QTest::newRow("first number only: no range")
        << o << QString() << QStringList{u"0010001"_s, u"0010002"_s, u"0030001"_s, u"0050001"_s,
                                         u"1010001"_s, u"2010001"_s, u"2030001"_s, u"3050001"_s};
    o.last = u"2010001"_s;
    QTest::newRow("range, both ends included")
        << o << u"准考證號碼=0010002~2010001"_s
        << QStringList{u"0010002"_s, u"0030001"_s, u"0050001"_s, u"1010001"_s, u"2010001"_s};
    o = {};
    o.last = u"0010002"_s;
    QTest::newRow("last number only: no range")
        << o << QString() << QStringList{u"0010001"_s, u"0010002"_s, u"0030001"_s, u"0050001"_s,
                                         u"1010001"_s, u"2010001"_s, u"2030001"_s, u"3050001"_s};
    o = {};
    // Grade 2 takes the candidates with senior 0. The words follow the print order, school, trade,
    // type, grade, and keep the trades in the order given, 03 before 01.
    o.grade = 2;
    o.schools = {u"02"_s};
    o.kinds = {u"03"_s, u"01"_s};
    o.testType = 1;
    QTest::newRow("in order") << o << u"校名=02 且 職種=03或01 且 類別=全測 且 非高年級"_s
                              << QStringList{u"0010002"_s, u"0030001"_s};
    o = {};
    // Only senior 1 counts here: 張三 has senior 2 and is missing, although he is no full test
    // either.
    o.grade = 1;
    o.testType = 1;
    o.notType = true;
    QTest::newRow("senior, not full test") << o << u"類別非全測 且 僅高年級"_s
                                           << QStringList{u"1010001"_s, u"2010001"_s, u"3050001"_s};
}

void TestFilter::printCondition()
{
    QFETCH(Prn1Options, options);
    QFETCH(QString, text);
    QFETCH(QStringList, regnos);
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidates(*stu);
    const FilterCondition c = prn1Condition(options);
    QCOMPARE(c.text(), text);
    QCOMPARE(passing(*stu, c), regnos);
}

void TestFilter::printList()
{
    TestApp app;
    addCodes(app.db());
    // Supplies the school year in the report title.
    app.settings().gvaryear = 115;
    auto stu = app.db().open(u"studata1"_s);
    addCandidates(*stu);
    auto *candidates = app.open<studata>(candidateScreen);
    QVERIFY(candidates);
    // A leftover filter that lets no row through. The list must still show five candidates, so
    // printing may not build on the filter it finds.
    stu->setFilter([](const Row &) { return false; }, u"殘留"_s);

    // 列印>(P), by its access key; the list, not the spreadsheet.
    app.desktop.expectQuestion(u"轉出至 MS-EXCEL"_s, false);
    QTest::keyClick(candidates, Qt::Key_P, Qt::AltModifier);
    prn1 *screen = nullptr;
    // The options open as a modeless window, so the test polls for it. The inner parentheses keep
    // the assignment one expression for the macro.
    QTRY_VERIFY((screen = app.modelessOf<prn1>()));
    QCOMPARE(screen->windowTitle(), u"輸出列印選項"_s);
    // Choice 3 sets no limit on the grade: the list printed below holds candidates with senior 0,
    // 1 and 2.
    QCOMPARE(screen->gradeGroup->checkedId(), 3);
    selectCodes(screen->schoolList, {u"02"_s});
    screen->firstBox->setText(u"0010002"_s);
    screen->printButton->click();

    QCOMPARE(app.desktop.reports.size(), 1);
    const auto &report = app.desktop.reports.first();
    QCOMPARE(report.layoutName, u"reg1"_s);
    QCOMPARE(report.dest, ReportDest::Preview);
    QCOMPARE(report.pages->pages.size(), 1);
    const QStringList texts = report.pages->texts(0);
    QVERIFY2(texts.contains(u"115學年度在校生丙級技術士檢定考生名冊"_s),
             qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(u"第 1 頁／共 1 頁"_s));
    QVERIFY(texts.contains(u"共 5 人"_s));
    // One line per candidate of school 02 (no range: the last number is empty), in trade and
    // admission-number order.
    QStringList regnos;
    // Picks the admission numbers out of the page texts by their shape, seven characters starting
    // with a digit. A birth date such as 97/05/17 has eight and is passed over.
    for (const QString &t : texts) {
        if (t.size() == 7 && t.at(0).isDigit())
            regnos << t;
    }
    // Trade 01 gives 0010002 and 1010001, trade 03 gives 0030001 and 2030001, and trade 05 gives
    // 0050001.
    QCOMPARE(regnos,
             (QStringList{u"0010002"_s, u"1010001"_s, u"0030001"_s, u"2030001"_s, u"0050001"_s}));
    const qsizetype at = texts.indexOf(u"2030001"_s);
    // The eight texts of one line stand together on the page. The year is 2008 - 1911 = 97, and
    // the class joins department name, grade 3 as 三 and class A.
    QCOMPARE(texts.mid(at, 8),
             (QStringList{u"2030001"_s, u"張三"_s, u"A120300010"_s, u"97/05/17"_s,
                          u"私立開南商工"_s, u"會計事務科三A"_s, u"會計"_s, u"免學"_s}));
    // Afterwards no filter, admission-number order, first row.
    QVERIFY(!stu->hasFilter());
    QCOMPARE(stu->order(), u"regno"_s);
    QCOMPARE(stu->str(u"regno"), u"0010001"_s);
    app.closeModeless();
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

QTEST_MAIN(TestFilter)
#include "tst_filter.moc"
