/*
 * Exercises the score printing end to end: small candidate and code tables are filled in, a set of
 * options is printed, and the recorded pages, workbooks and messages are read back. Tests of the
 * output hand ScoOptions straight to printScores(), while tests of the screen open it from the
 * menu and click its controls. The candidate table is shared state, since a print filters and
 * orders it, so many tests end by checking that it is whole again. Paper output is checked by
 * turning the recorded pages into a PDF and extracting its text, and such a test is skipped when
 * no text comes back.
 */
#include "common/controls/areaoption.h"
#include "common/controls/codechoice.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/yearspinbox.h"
#include "common/output/calibrationdialog.h"
#include "common/output/report.h"
#include "common/output/spreadsheetreader.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "scores/sco.h"
#include "tests/support/testapp.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::scores;

namespace {

// Needed just by the tests that open the screen from the menu; the others call printScores()
// without it.
constexpr int scoLine = 36;

// One row of studata1. The tests fill it by position, so the order of the fields matters; the name
// comes last so that rows which do not care about it can leave it out.
struct Candidate
{
    QString regno, school, kind;
    // Stored as p_012: 1 sits both parts, 2 is exempt from the practical part (printed 免術科), 3 is
    // exempt from the written part (printed 免學科).
    int type;
    QString mark;
    QString senior; // empty: blank
    // The written score, where -1 prints as 缺考.
    double sco1;
    // In sco2, 1 prints as 及格, 2 as 不及格 and 3 as 缺考; the type 2 candidates carry 0. In sco, 1 is
    // 合格 and 2 is 不合格.
    int sco2, sco;
    QString name = u"王小明"_s;
};

// Fills the code tables with schools 01 and 02, trades 01 and 02 and department 301. Codes outside
// these, such as school 09, trade 07 or department 999, serve the tests as unknown ones.
void addCodes(Database &db)
{
    auto schno = db.open(u"schno"_s);
    for (const auto &[no, name] :
         {std::pair{u"01"_s, u"市立松山高工"_s}, std::pair{u"02"_s, u"私立開南商工"_s}}) {
        schno->appendBlank();
        schno->setStr(u"no"_s, no);
        schno->setStr(u"name"_s, name);
    }
    auto kind = db.open(u"kind"_s);
    for (const auto &[no, name] :
         {std::pair{u"01"_s, u"機械加工"_s}, std::pair{u"02"_s, u"電腦修護"_s}}) {
        kind->appendBlank();
        kind->setStr(u"k_no"_s, no);
        kind->setStr(u"k_name"_s, name);
    }
    auto dept = db.open(u"deptno"_s);
    dept->appendBlank();
    dept->setStr(u"dp_no"_s, u"301"_s);
    // Nine characters on purpose: the class text prints the first six, so grade 3 and class 忠 give
    // 機械工程實用三忠.
    dept->setStr(u"dp_name"_s, u"機械工程實用技能科"_s);
}

// Appends the candidates in list order, so the n-th entry of a list is record n; tests that call
// go() rely on this. Fields that no selection test varies, such as birth date and department, are
// the same for everyone.
void addCandidates(Database &db, const QList<Candidate> &candidates)
{
    auto stu = db.open(u"studata1"_s);
    for (const Candidate &c : candidates) {
        stu->appendBlank();
        stu->setStr(u"regno"_s, c.regno);
        stu->setStr(u"p_name"_s, c.name);
        stu->setStr(u"p_id"_s, u"A123456789"_s);
        stu->setDate(u"p_bdate"_s, QDate(2009, 3, 7));
        stu->setStr(u"p_schno"_s, c.school);
        stu->setStr(u"p_kindno"_s, c.kind);
        stu->setNum(u"p_012"_s, c.type);
        stu->setStr(u"mark"_s, c.mark);
        // An empty string has to skip the write: toInt() would turn it into 0, and a blank senior
        // field could no longer be told from a stored 0.
        if (!c.senior.isEmpty())
            stu->setNum(u"senior"_s, c.senior.toInt());
        stu->setStr(u"p_cor"_s, u"D"_s);
        stu->setStr(u"p_deptno"_s, u"301"_s);
        stu->setNum(u"p_grade"_s, 3);
        stu->setStr(u"p_class"_s, u"忠"_s);
        stu->setNum(u"p_sco1"_s, c.sco1);
        stu->setNum(u"p_sco2"_s, c.sco2);
        stu->setNum(u"p_sco"_s, c.sco);
    }
}

// The fixture of the selection: two schools, two trades, every test type, marks and seniors.
const QList<Candidate> &sample()
{
    // 0010003 is stored last but comes third by number, so stored order cannot pass for number
    // order. The scores 59.5 and 60 lie on either side of the pass mark, and 2010001 has a blank
    // senior field.
    static const QList<Candidate> c = {
        {u"0010001"_s, u"01"_s, u"01"_s, 1, u"A"_s, u"1"_s, 75, 1, 1},
        {u"0010002"_s, u"01"_s, u"01"_s, 1, u"B"_s, u"0"_s, 59.5, 2, 2},
        {u"0020001"_s, u"01"_s, u"02"_s, 1, u"A"_s, u"0"_s, 60, 1, 1},
        {u"1010001"_s, u"01"_s, u"01"_s, 2, u"A"_s, u"0"_s, -1, 0, 2},
        {u"2010001"_s, u"02"_s, u"01"_s, 3, u"B"_s, u""_s, 0, 1, 1},
        {u"0010003"_s, u"02"_s, u"01"_s, 1, u""_s, u"1"_s, 80, 3, 2},
    };
    return c;
}

// The admission numbers on the pages, in the order printed.
QStringList numbersPrinted(const PageModel &pages)
{
    // The whole text must be seven digits, so a nine-digit licence number or an identity number
    // starting with a letter is not mistaken for an admission number.
    static const QRegularExpression number(u"^[0-9]{7}$"_s);
    QStringList out;
    for (int p = 0; p < pages.pages.size(); ++p) {
        for (const QString &t : pages.texts(p)) {
            if (number.match(t).hasMatch())
                out << t;
        }
    }
    return out;
}

// Returns the text of the PDF with its layout kept, or an empty string when pdftotext cannot be
// started or does not finish within 30 seconds. Callers treat empty as a reason to skip, so they
// must ask for it after the checks that do not need the tool.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The common starting point; a test changes just the options it is about. Area 3 is printed as
// 花東區, and the date is fixed so that the printed one can be compared: 2026 less 1911 gives year
// 115.
ScoOptions baseOptions()
{
    ScoOptions o;
    o.year = 115;
    o.area = 3;
    o.today = QDate(2026, 12, 22);
    return o;
}

void print(TestApp &app, const ScoOptions &o)
{
    printScores(app.db(), app.desktop, app.appDir, app.settings(), o);
}

void clickOption(QAbstractButton *option)
{
    // Clicks near the left edge, at mid height. Qt radio buttons and check boxes react on their
    // indicator and text, and the centre of a wide one, where a click lands by default, may lie
    // beyond both.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

// No selection, number order, the row of the lowest number current.
void verifyCandidatesLeftWhole(TestApp &app)
{
    // Opens the table again instead of taking it from the caller, and sees the filter, order and
    // row that the print or the screen left. A check that fails here is recorded as a failure of
    // the running test but returns from this helper alone.
    auto stu = app.db().open(u"studata1"_s);
    QVERIFY(!stu->hasFilter());
    QCOMPARE(stu->order(), u"regno"_s);
    QString lowest;
    // The lowest number is found by walking the records themselves, so the expected row does not
    // depend on the order under test. All numbers have seven digits, so comparing them as text is
    // comparing them as numbers.
    for (int r = 1; r <= stu->recordCount(); ++r) {
        const QString regno = stu->rowAt(r).str(u"regno");
        if (lowest.isEmpty() || regno < lowest)
            lowest = regno;
    }
    QCOMPARE(stu->str(u"regno"_s), lowest);
}

} // namespace

// Lets a data row carry a whole ScoOptions through addColumn and QFETCH. It specializes a Qt
// template, so it has to stand outside the unnamed namespace, with the full name of the type.
Q_DECLARE_METATYPE(dorvane::scores::ScoOptions)

class TestSco : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenAsItOpens()
    {
        TestApp app;
        // Set before the screen is opened, because the year and area boxes are expected to start
        // with these values.
        app.settings().gvaryear = 115;
        app.settings().gvararea = 2;
        auto *s = app.open<sco>(scoLine);
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), u"成績單輸出列印選項"_s);
        QVERIFY(!s->isWindow());
        QCOMPARE(s->firstBox()->text(), QString());
        QCOMPARE(s->lastBox()->text(), QString());
        // A QButtonGroup answers -1 when no button is checked: the screen opens without a test
        // type.
        QCOMPARE(s->testTypeGroup()->checkedId(), -1);
        QStringList types;
        for (QAbstractButton *b : s->testTypeGroup()->buttons())
            types << b->text();
        QCOMPARE(types, (QStringList{u"0.全測"_s, u"1.免術"_s, u"2.免學"_s, u"3.免學術"_s}));
        QCOMPARE(s->schoolChoice()->toolTip(), u"按我來選擇"_s);
        QCOMPARE(s->tradeChoice()->toolTip(), u"按我來選擇"_s);
        QCOMPARE(s->yearBox()->value(), 115);
        QCOMPARE(s->areaOption()->area(), 2);
        QCOMPARE(s->areaOption()->group()->button(1)->toolTip(), u"千萬別選錯哦!"_s);
        QCOMPARE(s->areaOption()->group()->button(2)->toolTip(), u"千萬別選錯哦!"_s);
        QCOMPARE(s->scoreGroup()->checkedId(), 1);
        QCOMPARE(s->formatGroup()->checkedId(), 1);
        const QString careful = u"到底是那一項可別弄錯!"_s;
        QStringList scoreTips, formatTips, formats;
        for (QAbstractButton *b : s->scoreGroup()->buttons())
            scoreTips << b->toolTip();
        for (QAbstractButton *b : s->formatGroup()->buttons()) {
            formatTips << b->toolTip();
            formats << b->text();
        }
        QCOMPARE(scoreTips, (QStringList{careful, careful, QString()}));
        QCOMPARE(formatTips, (QStringList{careful, careful, QString(), QString(), QString()}));
        QCOMPARE(formats, (QStringList{u"成績單"_s, u"成績總表"_s, u"成績單(連續)"_s,
                                       u"合格名冊列表"_s, u"成績總表(EXCEL)"_s}));
        QVERIFY(!s->passedOnlyBox()->isChecked());
        QVERIFY(!s->byRegnoBox()->isChecked());
        QCOMPARE(s->seniorFilter()->choice(), 3);
        QCOMPARE(s->printButton()->text(), u"開始列印"_s);
        QCOMPARE(s->closeButton()->text(), u"結束"_s);

        // The roster sets the judgement and passes only; another format leaves both.
        clickOption(s->scoreGroup()->button(2));
        // Score 2 was clicked just before, so the change to 3 can come from nothing but this
        // choice of the roster.
        clickOption(s->formatGroup()->button(4));
        QCOMPARE(s->scoreGroup()->checkedId(), 3);
        QVERIFY(s->passedOnlyBox()->isChecked());
        // After the roster the score can still be changed by hand. The list format chosen next
        // must neither put the judgement back nor untick the passes box.
        clickOption(s->scoreGroup()->button(1));
        clickOption(s->formatGroup()->button(2));
        QCOMPARE(s->scoreGroup()->checkedId(), 1);
        QVERIFY(s->passedOnlyBox()->isChecked());
        VERIFY_DESKTOP(app.desktop);
    }

    // Who a print covers, read off the printed list.
    void selection_data()
    {
        QTest::addColumn<ScoOptions>("options");
        QTest::addColumn<QStringList>("printed");
        // Builds a row's options: the base ones, then the list format in number order, then the
        // row's own change. The change comes last so that it can override the others, as the print
        // order row does with byRegno.
        const auto with = [](const std::function<void(ScoOptions &)> &set) {
            ScoOptions o = baseOptions();
            o.format = ScoreList;
            o.byRegno = true;
            set(o);
            return o;
        };
        const QStringList all = {u"0010001"_s, u"0010002"_s, u"0010003"_s,
                                 u"0020001"_s, u"1010001"_s, u"2010001"_s};
        QTest::newRow("nothing chosen") << with([](ScoOptions &) {}) << all;
        // Print order goes by school, then trade, then number: 1010001 of school 01, trade 01
        // comes before 0020001 of trade 02, and both before 0010003 of school 02.
        QTest::newRow("print order") << with([](ScoOptions &o) { o.byRegno = false; })
                                     << QStringList{u"0010001"_s, u"0010002"_s, u"1010001"_s,
                                                    u"0020001"_s, u"0010003"_s, u"2010001"_s};
        // A range needs both ends. With one of them empty nobody is left out, as this row and the
        // next show.
        QTest::newRow("first number only")
            << with([](ScoOptions &o) { o.first = u"0010002"_s; }) << all;
        QTest::newRow("last number only")
            << with([](ScoOptions &o) { o.last = u"0010002"_s; }) << all;
        QTest::newRow("range, both ends included") << with([](ScoOptions &o) {
            o.first = u"0010002"_s;
            o.last = u"0020001"_s;
        }) << QStringList{u"0010002"_s, u"0010003"_s, u"0020001"_s};
        // The mark and the range both apply, and the case of the mark does not matter: "a" finds
        // the three candidates marked A, and the range then drops 1010001.
        QTest::newRow("mark with a range") << with([](ScoOptions &o) {
            o.first = u"0010001"_s;
            o.last = u"0020001"_s;
            o.mark = u"a"_s;
        }) << QStringList{u"0010001"_s, u"0020001"_s};
        // The pass mark is 60 inclusive: 60, 75 and 80 are printed and 59.5 is not. 2010001 is
        // exempt from the written part and holds 0, so it does not count as a written pass.
        QTest::newRow("written passes") << with([](ScoOptions &o) {
            o.passedOnly = true;
            o.score = WrittenScore;
        }) << QStringList{u"0010001"_s, u"0010003"_s, u"0020001"_s};
        // Goes by sco2 being 1. 0010003 has a written score of 80 but sco2 is 3, so it is not
        // here.
        QTest::newRow("practical passes") << with([](ScoOptions &o) {
            o.passedOnly = true;
            o.score = PracticalScore;
        }) << QStringList{u"0010001"_s, u"0020001"_s, u"2010001"_s};
        QTest::newRow("qualified") << with([](ScoOptions &o) {
            o.passedOnly = true;
            o.score = Judgement;
        }) << QStringList{u"0010001"_s, u"0020001"_s, u"2010001"_s};
        QTest::newRow("a typed school")
            << with([](ScoOptions &o) { o.school = u"01"_s; })
            << QStringList{u"0010001"_s, u"0010002"_s, u"0020001"_s, u"1010001"_s};
        // The first two characters are the code and the name after them plays no part; the trade
        // row below works the same way.
        QTest::newRow("school and name")
            << with([](ScoOptions &o) { o.school = u"02私立開南商工"_s; })
            << QStringList{u"0010003"_s, u"2010001"_s};
        // Two blanks where the code belongs mean no school was chosen, even with a name behind
        // them, so the list covers everyone. The roster and the workbook refuse to print in that
        // case.
        QTest::newRow("a blank school code")
            << with([](ScoOptions &o) { o.school = u"  私立開南商工"_s; }) << all;
        QTest::newRow("trade") << with([](ScoOptions &o) { o.trade = u"02 電腦修護"_s; })
                               << QStringList{u"0020001"_s};
        QTest::newRow("test type 2.免學")
            << with([](ScoOptions &o) { o.testType = 3; }) << QStringList{u"2010001"_s};
        QTest::newRow("1.僅高年級") << with([](ScoOptions &o) { o.senior = SeniorOnly; })
                                    << QStringList{u"0010001"_s, u"0010003"_s};
        // A blank senior field counts as not senior, which is why 2010001 is printed.
        QTest::newRow("2.非高年級")
            << with([](ScoOptions &o) { o.senior = NotSenior; })
            << QStringList{u"0010002"_s, u"0020001"_s, u"1010001"_s, u"2010001"_s};
    }
    void selection()
    {
        QFETCH(ScoOptions, options);
        QFETCH(QStringList, printed);
        TestApp app;
        addCodes(app.db());
        addCandidates(app.db(), sample());
        print(app, options);
        QCOMPARE(app.desktop.reports.size(), 1);
        QCOMPARE(numbersPrinted(*app.desktop.reports.first().pages), printed);
        // The selection is applied to the shared table itself, so each row also checks that the
        // print has undone it.
        verifyCandidatesLeftWhole(app);
        VERIFY_DESKTOP(app.desktop);
    }

    void layoutOfEachFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("layout");
        // Only the single sheets depend on the area, where area 1 has a layout of its own. The
        // lists take theirs from the score chosen.
        QTest::newRow("sheets, area 1") << 1 << 1 << 1 << u"sco2"_s;
        QTest::newRow("sheets, area 2") << 1 << 2 << 1 << u"sco1"_s;
        QTest::newRow("sheets, area 3") << 1 << 3 << 3 << u"sco1"_s;
        QTest::newRow("list of written") << 2 << 1 << 1 << u"scolst1"_s;
        QTest::newRow("list of practical") << 2 << 1 << 2 << u"scolst2"_s;
        QTest::newRow("list of judgement") << 2 << 1 << 3 << u"scolst"_s;
        QTest::newRow("continuous") << 3 << 1 << 1 << u"lpsco"_s;
    }
    void layoutOfEachFormat()
    {
        QFETCH(int, format);
        QFETCH(int, area);
        QFETCH(int, score);
        QFETCH(QString, layout);
        TestApp app;
        addCodes(app.db());
        addCandidates(app.db(), sample());
        ScoOptions o = baseOptions();
        o.format = format;
        o.area = area;
        o.score = score;
        print(app, o);
        QCOMPARE(app.desktop.reports.size(), 1);
        QCOMPARE(app.desktop.reports.first().layoutName, layout);
        QCOMPARE(app.desktop.reports.first().dest, ReportDest::Preview);
        // No selection is set, so every layout must show all six sample candidates.
        QCOMPARE(numbersPrinted(*app.desktop.reports.first().pages).size(), 6);
        VERIFY_DESKTOP(app.desktop);
    }

    // What a school receives on a score sheet, as the printed page reads.
    void scoreSheetOnPaper()
    {
        TestApp app;
        addCodes(app.db());
        addCandidates(app.db(),
                      {{u"2010001"_s, u"01"_s, u"01"_s, 3, u""_s, u"1"_s, 0, 1, 1, u"林美麗"_s},
                       {u"1010002"_s, u"09"_s, u"07"_s, 2, u""_s, u"1"_s, -1, 0, 2, u"陳大文"_s}});
        // The first candidate gets a licence number to be printed, the second a department that
        // deptno lacks. The second also has an unknown school and trade, which print as 查無代碼.
        auto stu = app.db().open(u"studata1"_s);
        stu->go(1);
        stu->setStr(u"p_licno"_s, u"123000001"_s);
        stu->go(2);
        stu->setStr(u"p_deptno"_s, u"999"_s);
        ScoOptions o = baseOptions();
        o.byRegno = true;
        print(app, o);
        QCOMPARE(app.desktop.reports.size(), 1);
        const PageModel &pages = *app.desktop.reports.first().pages;
        QCOMPARE(pages.pages.size(), 1); // three to a sheet
        const QString pdf = app.path(u"output/sco1.pdf"_s);
        // The pages recorded by the print are written out as they are, so the PDF shows the same
        // print that was counted above.
        presentReport(nullptr, u"sco1"_s, pages, ReportDest::Pdf, pdf);
        const QString text = pdfText(pdf);
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        // The first candidate is of type 3 with sco2 and sco at 1, giving 免學科, 及格 and 合格. The
        // second is of type 2 with -1 and sco at 2, giving 缺考, 免術科 and 不合格.
        for (const QString &t :
             {u"115學年度花東區在校生丙級技術士檢定學科成績"_s, u"林美麗"_s, u"2010001"_s,
              u"A123456789"_s, u"98/03/07"_s, u"市立松山高工"_s, u"機械工程實用三忠"_s,
              u"機械加工"_s, u"免學科"_s, u"及格"_s, u"合格"_s, u"123000001"_s,
              u"中華民國 115 年 12 月 22 日"_s, u"陳大文"_s, u"查無代碼"_s, u"三忠"_s, u"缺考"_s,
              u"免術科"_s, u"不合格"_s})
            QVERIFY2(text.contains(t), qPrintable(t + u"\n"_s + text));
        // A department code deptno lacks leaves the class text without a department.
        QVERIFY(!text.contains(u"查無代碼三忠"_s));
        VERIFY_DESKTOP(app.desktop);
    }

    // Ten to a line: 23 qualified candidates fill 10, 10 and 3 slots.
    void rosterOfTen()
    {
        TestApp app;
        addCodes(app.db());
        QList<Candidate> many;
        for (int i = 1; i <= 23; ++i)
            many.append({u"00100%1"_s.arg(i, 2, 10, QChar(u'0')), u"01"_s, u"01"_s, 1, u""_s,
                         u"0"_s, 80, 1, 1, u"考生%1"_s.arg(i)});
        // The one candidate who did not qualify: it must be missing from the numbers, from the
        // slots and from the printed total of 23.
        many.append({u"0010099"_s, u"01"_s, u"01"_s, 1, u""_s, u"0"_s, 80, 2, 2, u"落榜者"_s});
        addCandidates(app.db(), many);
        ScoOptions o = baseOptions();
        o.format = PassRoster;
        o.score = Judgement;
        o.passedOnly = true;
        o.school = u"01市立松山高工"_s;
        print(app, o);
        QCOMPARE(app.desktop.reports.size(), 1);
        const auto &report = app.desktop.reports.first();
        QCOMPARE(report.layoutName, u"passlst"_s);
        QCOMPARE(numbersPrinted(*report.pages).size(), 23);

        auto stu = app.db().open(u"studata1"_s);
        // The print has lifted its own selection by now, so the same condition is applied again to
        // look at the lines behind the roster.
        scoCondition(*stu, o).applyTo(*stu);
        const CursorRows lines = rosterLines(*stu);
        stu->clearFilter();
        QCOMPARE(lines.count(), 3);
        QCOMPARE(lines.value(0, u"p_name1"_s).toString(), u"考生1"_s);
        // In a roster line the p_id slots hold admission numbers, not the identity numbers that
        // studata1 keeps under p_id.
        QCOMPARE(lines.value(0, u"p_id1"_s).toString(), u"0010001"_s);
        QCOMPARE(lines.value(0, u"p_schno1"_s).toString(), u"01"_s);
        QCOMPARE(lines.value(0, u"p_kindno10"_s).toString(), u"01"_s);
        QCOMPARE(lines.value(0, u"p_id10"_s).toString(), u"0010010"_s);
        QCOMPARE(lines.value(1, u"p_id10"_s).toString(), u"0010020"_s);
        QCOMPARE(lines.value(2, u"p_id3"_s).toString(), u"0010023"_s);
        // The last line has three candidates, and its slots 4 to 10 must be empty rather than
        // repeat those of the line before.
        QCOMPARE(lines.value(2, u"p_id4"_s).toString(), QString());
        QCOMPARE(lines.value(2, u"p_name10"_s).toString(), QString());

        const QString pdf = app.path(u"output/passlst.pdf"_s);
        presentReport(nullptr, u"passlst"_s, *report.pages, ReportDest::Pdf, pdf);
        const QString text = pdfText(pdf);
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        for (const QString &t :
             {u"115學年度花東區在校生丙級技術士檢定合格名冊"_s, u"校名：<01>市立松山高工"_s,
              u"考生1"_s, u"0010023"_s, u"考生23"_s, u"合格人數共 23 人"_s})
            QVERIFY2(text.contains(t), qPrintable(t + u"\n"_s + text));
        QVERIFY(!text.contains(u"落榜者"_s));
        VERIFY_DESKTOP(app.desktop);
    }

    // "成績總表(EXCEL)": one school, a sheet per trade, read back from the file handed over.
    void schoolWorkbook_data()
    {
        QTest::addColumn<bool>("byRegno");
        // By number, 0020001 of trade 02 falls between two candidates of trade 01. Each trade must
        // still get one sheet, and the same rows as in print order.
        QTest::newRow("number order: the trades interleave") << true;
        QTest::newRow("print order") << false;
    }
    void schoolWorkbook()
    {
        QFETCH(bool, byRegno);
        TestApp app;
        addCodes(app.db());
        addCandidates(app.db(),
                      {{u"2010001"_s, u"01"_s, u"01"_s, 3, u""_s, u"0"_s, 77, 1, 1, u"林美麗"_s},
                       {u"0020001"_s, u"01"_s, u"02"_s, 1, u""_s, u"0"_s, 61, 2, 2, u"張三"_s},
                       {u"0010001"_s, u"01"_s, u"01"_s, 1, u""_s, u"0"_s, 75.5, 1, 1},
                       {u"1010001"_s, u"01"_s, u"01"_s, 2, u""_s, u"0"_s, 58, 0, 2, u"陳大文"_s},
                       {u"0010002"_s, u"01"_s, u"01"_s, 1, u""_s, u"0"_s, -1, 3, 2, u"歐陽娜娜"_s},
                       {u"0010003"_s, u"02"_s, u"01"_s, 1, u""_s, u"0"_s, 90, 1, 1, u"他校生"_s}});
        auto stu = app.db().open(u"studata1"_s);
        // Record 3 is 0010001, the third entry above; it is the one row that expects something in
        // the licence column.
        stu->go(3);
        stu->setStr(u"p_licno"_s, u"123000001"_s);
        ScoOptions o = baseOptions();
        o.format = ScoreWorkbook;
        o.school = u"01市立松山高工"_s;
        o.byRegno = byRegno;
        print(app, o);
        QCOMPARE(app.desktop.messages.size(), 0);
        QCOMPARE(app.desktop.workbooks.size(), 1);
        const QString path = app.desktop.workbooks.first();
        QVERIFY(path.startsWith(app.path(u"output/sco_r"_s)));
        QCOMPARE(xlsxSheetNames(path), (QStringList{u"01"_s, u"02"_s}));

        const XlsxSheet first = readXlsxSheet(path, u"01"_s);
        QCOMPARE(first.text(1, 1), u"115年度<花東區>在校生丙級技術士檢定成績表"_s);
        QCOMPARE(first.text(2, 1), u"校名：<01>市立松山高工"_s);
        QCOMPARE(first.text(2, 5), u"職類：<01>機械加工"_s);
        QCOMPARE(first.text(3, 1), u"准考證號碼"_s);
        // An exemption outranks a stored score: 2010001 has 77 on record and shows 免學科. A whole
        // score is written without decimals, 58 beside 75.5.
        const QList<QStringList> rows = {
            {u"0010001"_s, u"王小明"_s, u"A123456789"_s, u"98/03/07"_s, u"實技"_s,
             u"機械工程實用三忠"_s, u"75.5"_s, u"及格"_s, u"合格"_s, u"123000001"_s},
            {u"0010002"_s, u"歐陽娜娜"_s, u"A123456789"_s, u"98/03/07"_s, u"實技"_s,
             u"機械工程實用三忠"_s, u"缺考"_s, u"缺考"_s, u"不合格"_s, u""_s},
            {u"1010001"_s, u"陳大文"_s, u"A123456789"_s, u"98/03/07"_s, u"實技"_s,
             u"機械工程實用三忠"_s, u"58"_s, u"免術科"_s, u"不合格"_s, u""_s},
            {u"2010001"_s, u"林美麗"_s, u"A123456789"_s, u"98/03/07"_s, u"實技"_s,
             u"機械工程實用三忠"_s, u"免學科"_s, u"及格"_s, u"合格"_s, u""_s},
        };
        // Rows and columns count from 1. Title, school with trade, and headings take rows 1 to 3,
        // so the first candidate is in row 4.
        for (int i = 0; i < rows.size(); ++i) {
            for (int c = 0; c < rows.at(i).size(); ++c)
                QCOMPARE(first.text(4 + i, c + 1), rows.at(i).at(c));
        }
        // Four candidates fill rows 4 to 7. Anything in row 8 would be a candidate of another
        // trade or school.
        QCOMPARE(first.text(8, 1), QString());

        const XlsxSheet second = readXlsxSheet(path, u"02"_s);
        QCOMPARE(second.text(1, 1), u"115年度<花東區>在校生丙級技術士檢定成績表"_s);
        QCOMPARE(second.text(2, 5), u"職類：<02>電腦修護"_s);
        QCOMPARE(second.text(3, 10), u"技術士證號"_s);
        QCOMPARE(second.text(4, 1), u"0020001"_s);
        QCOMPARE(second.text(4, 8), u"不及格"_s);
        QCOMPARE(second.text(5, 1), QString());
        verifyCandidatesLeftWhole(app);
        VERIFY_DESKTOP(app.desktop);
    }

    // An installation's template may offer more sheets than the school has trades: none of
    // them is left in the workbook handed over.
    void schoolWorkbookWithoutSpareSheets()
    {
        TestApp app;
        addCodes(app.db());
        addCandidates(app.db(), sample());
        QFile book(app.path(u"sco_r.xlt.json"_s));
        // Replaces the template in the application folder, so it has to be written and closed
        // before the print reads it.
        QVERIFY(book.open(QIODevice::WriteOnly | QIODevice::Truncate));
        book.write(R"({"sheets": [
            {"name": "Sheet1", "cells": [{"row": 3, "col": 1, "text": "准考證號碼"}]},
            {"name": "Sheet2", "cells": [{"row": 3, "col": 1, "text": "准考證號碼"}]},
            {"name": "Sheet3", "cells": [{"row": 3, "col": 1, "text": "准考證號碼"}]}]})");
        book.close();
        ScoOptions o = baseOptions();
        o.format = ScoreWorkbook;
        // School 02 has candidates in trade 01 alone, so one of the three sheets is used, renamed
        // to 01. The code is given without a name, and the name in the heading comes from schno.
        o.school = u"02"_s;
        print(app, o);
        QCOMPARE(app.desktop.workbooks.size(), 1);
        const QString path = app.desktop.workbooks.first();
        QCOMPARE(xlsxSheetNames(path), QStringList{u"01"_s});
        const XlsxSheet sheet = readXlsxSheet(path, u"01"_s);
        QCOMPARE(sheet.text(2, 1), u"校名：<02>私立開南商工"_s);
        QCOMPARE(sheet.text(4, 1), u"0010003"_s);
        QCOMPARE(sheet.text(5, 1), u"2010001"_s);
        VERIFY_DESKTOP(app.desktop);
    }

    void schoolWorkbookOfNobody()
    {
        TestApp app;
        addCodes(app.db());
        addCandidates(app.db(), sample());
        ScoOptions o = baseOptions();
        o.format = ScoreWorkbook;
        o.school = u"09"_s;
        print(app, o);
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"沒有符合條件的考生資料"_s});
        QVERIFY(app.desktop.workbooks.isEmpty());
        // The output folder must stay empty too: a workbook that is not handed over must not be
        // left behind as a file.
        QVERIFY(QDir(app.path(u"output"_s)).entryList(QDir::Files).isEmpty());
        verifyCandidatesLeftWhole(app);
        VERIFY_DESKTOP(app.desktop);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("message");
        QTest::newRow("roster, no school") << 4 << u""_s << u"校名不可為空白"_s;
        QTest::newRow("roster, blanks") << 4 << u"   "_s << u"校名不可為空白"_s;
        QTest::newRow("workbook, no school") << 5 << u""_s << u"請先選擇校名"_s;
        // A name without a code is refused just like an empty box, because the code is what
        // identifies the school.
        QTest::newRow("workbook, no code") << 5 << u"  開南"_s << u"請先選擇校名"_s;
    }
    void refusals()
    {
        QFETCH(int, format);
        QFETCH(QString, school);
        QFETCH(QString, message);
        TestApp app;
        addCodes(app.db());
        addCandidates(app.db(), sample());
        ScoOptions o = baseOptions();
        o.format = format;
        o.school = school;
        print(app, o);
        QCOMPARE(app.desktop.messageTexts(), QStringList{message});
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        QCOMPARE(app.desktop.lastMessage().title, u"訊息視窗"_s);
        QVERIFY(app.desktop.reports.isEmpty());
        QVERIFY(app.desktop.workbooks.isEmpty());
        // A refusal must leave the candidates in the same state as a finished print does.
        verifyCandidatesLeftWhole(app);
        VERIFY_DESKTOP(app.desktop);
    }

    // "校正" places the layout of the format chosen, on the area chosen.
    void calibrationOfTheChosenLayout_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("area");
        QTest::addColumn<QString>("layout");
        QTest::newRow("sheets, area 1") << 1 << 1 << u"sco2"_s;
        QTest::newRow("sheets, area 4") << 1 << 4 << u"sco1"_s;
        QTest::newRow("continuous") << 3 << 2 << u"lpsco"_s;
        QTest::newRow("roster") << 4 << 2 << u"passlst"_s;
    }
    void calibrationOfTheChosenLayout()
    {
        QFETCH(int, format);
        QFETCH(int, area);
        QFETCH(QString, layout);
        TestApp app;
        // No candidates or codes are added: calibration works from the layout and does not need
        // them.
        auto *s = app.open<sco>(scoLine);
        QVERIFY(s);
        clickOption(s->formatGroup()->button(format));
        clickOption(s->areaOption()->group()->button(area));
        QString title;
        QVERIFY(TestApp::whileModal<CalibrationDialog>(
            [&] { QTest::mouseClick(s->calibrateButton(), Qt::LeftButton); },
            [&](CalibrationDialog &d) {
                // The title is kept here and compared once the dialog is gone, because a failing
                // QCOMPARE inside this function would return from it before the page is printed.
                title = d.windowTitle();
                d.printCalibrationPage();
            }));
        QCOMPARE(title, u"印表機校正 - "_s + layout);
        QCOMPARE(app.desktop.reports.size(), 1);
        QCOMPARE(app.desktop.reports.first().layoutName, layout);
        VERIFY_DESKTOP(app.desktop);
    }

    // Through the screen as a user works it: a school from the drop-down, the roster, print;
    // "結束" or the close box leaves the candidates whole.
    void printFromTheScreen_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("結束") << false;
        QTest::newRow("close box") << true;
    }
    void printFromTheScreen()
    {
        QFETCH(bool, closeBox);
        TestApp app;
        app.settings().gvaryear = 115;
        app.settings().gvararea = 3;
        addCodes(app.db());
        addCandidates(app.db(), sample());
        auto *s = app.open<sco>(scoLine);
        QVERIFY(s);
        s->schoolChoice()->setFocus();
        QTRY_VERIFY(s->schoolChoice()->hasFocus());
        // The first Down reaches school 01 and the second 02, in the order addCodes() stored them.
        QTest::keyClick(s->schoolChoice(), Qt::Key_Down);
        QTest::keyClick(s->schoolChoice(), Qt::Key_Down);
        QCOMPARE(s->schoolBox()->text().left(2), u"02"_s);
        QVERIFY(s->schoolBox()->text().contains(u"私立開南商工"_s));
        // Choosing the roster also sets the judgement and passes only. Of the two candidates of
        // school 02, 0010003 has sco 2, so 2010001 alone is printed.
        clickOption(s->formatGroup()->button(4));
        QTest::mouseClick(s->printButton(), Qt::LeftButton);
        QCOMPARE(app.desktop.reports.size(), 1);
        QCOMPARE(app.desktop.reports.first().layoutName, u"passlst"_s);
        QCOMPARE(numbersPrinted(*app.desktop.reports.first().pages), QStringList{u"2010001"_s});
        verifyCandidatesLeftWhole(app);

        auto stu = app.db().open(u"studata1"_s);
        // The print has already left the table whole, so a filter and another order are set by
        // hand; otherwise the check after closing would pass even if closing did nothing.
        stu->setFilter([](const Row &r) { return r.str(u"p_schno") == u"02"_s; });
        stu->setOrder(u"excelprn"_s);
        if (closeBox)
            app.clickCloseBox(s);
        else
            QTest::mouseClick(s->closeButton(), Qt::LeftButton);
        // Waits for the screen to go, since closing may need the event loop to run before the
        // table is restored.
        QTRY_VERIFY(app.modeless().isEmpty());
        verifyCandidatesLeftWhole(app);
        // The filter had hidden school 01, so standing on 0010001 shows that it was lifted before
        // the move to the first row.
        QCOMPARE(stu->str(u"regno"_s), u"0010001"_s);
        VERIFY_DESKTOP(app.desktop);
    }
};

QTEST_MAIN(TestSco)
#include "tst_sco.moc"
