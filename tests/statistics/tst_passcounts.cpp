/*
 * Prints the reports that count registered, passed and qualified candidates by trade and school,
 * and compares the cells with expected rows. prepare() gives a test's own TestApp the shared
 * candidates, so no test sees what another changed. The data functions hold the expected rows as
 * comma-separated text; the test functions set the options, click the print button and read back
 * the newest workbook. The row below the last expected one is compared too, to show that nothing
 * follows it. The last test prints nothing and checks how a small menu screen opens three reports
 * and closes without them.
 */
#include "common/controls/codechoice.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/yearspinbox.h"
#include "common/settings.h"
#include "statistics/passat012.h"
#include "statistics/passat012s.h"
#include "statistics/passstat1.h"
#include "statistics/passstatt.h"
#include "tests/statistics/statfixture.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::statistics;
using namespace dorvane::statfixture;

namespace {

// A fresh folder with the candidates of the fixture, titles in year 115 and area 1.
void prepare(TestApp &app)
{
    app.settings().gvaryear = 115;
    app.settings().gvararea = 1;
    addCandidates(app.db());
}

// The ids are 1 for the highest grade only, 2 for the others and 3 for everybody.
void chooseSenior(StatScreen *s, int senior)
{
    clickOption(s->seniorFilter()->group()->button(senior));
}

} // namespace

class TestPassCounts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The grid of trades by schools: every trade a row (06 has no candidates), every school a
    // column; a candidate of a trade or school the code tables lack, and a deleted one, nowhere.
    void passstat1Grid_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("senior");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("grid"); // rows 3-9, columns B-D
        // Trade 01 at school 01 has scores of 75 and 50, of which one passes; at school 02 both 60
        // and 80 pass, so 60 is enough. The two scores of 90 that are missing here belong to the
        // deleted candidate and to the one of school 99.
        QTest::newRow("學科, everybody")
            << 1 << 3 << u"學科及格人數表"_s
            << QStringList{u"1,2,"_s, u",,"_s, u",,"_s, u",,"_s, u",,"_s, u",,"_s, u"1,,"_s};
        // A practical result counts as passed only when p_sco2 is 1. At school 02 trade 01 has a 2
        // and a 0, so its cell is blank.
        QTest::newRow("術科, everybody")
            << 2 << 3 << u"術科及格人數表"_s
            << QStringList{u"2,,"_s, u"1,1,"_s, u",,"_s, u",,"_s, u",,"_s, u",,"_s, u",,"_s};
        // Qualified goes by p_sco alone: the candidate of trade 04, exempt from both tests, has no
        // passing score in either and still counts.
        QTest::newRow("合格, everybody")
            << 3 << 3 << u"檢定合格人數表"_s
            << QStringList{u"1,1,"_s, u"1,,"_s, u",,"_s, u"1,,"_s, u",,"_s, u",,"_s, u"1,,"_s};
        QTest::newRow("報名, everybody")
            << 4 << 3 << u"檢定報名人數表"_s
            << QStringList{u"2,2,"_s, u"2,1,"_s, u",,1"_s, u"1,,"_s, u",1,"_s, u",,"_s, u"1,,"_s};
        // Together the two grade filters give everybody: trade 02 has 2 and 1 candidates by
        // school, of which 1 and 1 are in the highest grade and 1 and none are not.
        QTest::newRow("報名, 1.僅高年級")
            << 4 << 1 << u"檢定報名人數表"_s
            << QStringList{u"1,1,"_s, u"1,1,"_s, u",,"_s, u"1,,"_s, u",,"_s, u",,"_s, u"1,,"_s};
        // A blank senior is not the highest grade.
        QTest::newRow("報名, 2.非高年級")
            << 4 << 2 << u"檢定報名人數表"_s
            << QStringList{u"1,1,"_s, u"1,,"_s, u",,1"_s, u",,"_s, u",1,"_s, u",,"_s, u",,"_s};
    }
    void passstat1Grid()
    {
        QFETCH(int, count);
        QFETCH(int, senior);
        QFETCH(QString, sheet);
        QFETCH(QStringList, grid);
        TestApp app;
        prepare(app);
        auto *s = app.open<passstat1>(19);
        QVERIFY(s);
        QCOMPARE(s->countChoice()->checkedButton()->text(), u"學科"_s);
        clickOption(s->countChoice()->button(count));
        chooseSenior(s, senior);
        const XlsxSheet x = print(app, s, sheet);
        QCOMPARE(xlsxSheetNames(app.desktop.workbooks.last()), QStringList{sheet});
        QCOMPARE(x.text(1, 1), u"一佰十五學年度台北市在校生丙級技術士檢定  <"_s + sheet + u">"_s);
        QCOMPARE(line(x, 2, 5), cells(u"職種＼學校,市立甲高中,私立乙高職,國立丙高工,"_s));
        const QStringList trades = {u"01門市服務"_s,     u"02美容"_s,     u"03烘焙食品"_s,
                                    u"04電腦軟體應用"_s, u"05中餐烹調"_s, u"06美髮"_s,
                                    u"07汽車修護"_s};
        // A count of 0 is left blank. The comma added at the end stands for column E, which must
        // be empty because there are three schools.
        for (int i = 0; i < trades.size(); ++i)
            QCOMPARE(line(x, 3 + i, 5), cells(trades.at(i) + u',' + grid.at(i) + u','));
        QCOMPARE(line(x, 10, 5), cells(u",,,,"_s));
        // The columns are fitted to what they hold.
        QVERIFY(x.columnWidths.value(1) > x.columnWidths.value(2));
        // 8.43 is a spreadsheet's usual default column width, so a larger value shows that the
        // column was fitted.
        QVERIFY(x.columnWidths.value(2) > 8.43);
        VERIFY_DESKTOP(app.desktop);
    }

    // A filter another screen left on the candidates narrows no count, and is gone afterwards.
    void anotherScreensFilterNarrowsNothing()
    {
        TestApp app;
        prepare(app);
        auto stu = app.db().open(u"studata1"_s);
        // The filter is set on the table of the application's own database, which the screen
        // counts from as well. Were it still in force, the column of school 01 would be blank
        // below instead of 2 and 2.
        stu->setFilter([](const Row &r) { return r.str(u"p_schno") == u"02"; });
        auto *s = app.open<passstat1>(19);
        QVERIFY(s);
        clickOption(s->countChoice()->button(Registered));
        const XlsxSheet x = print(app, s, u"檢定報名人數表"_s);
        QCOMPARE(line(x, 3, 4), cells(u"01門市服務,2,2,"_s));
        QCOMPARE(line(x, 4, 4), cells(u"02美容,2,1,"_s));
        QVERIFY(!stu->hasFilter());
        VERIFY_DESKTOP(app.desktop);
    }

    // The year enters the title only.
    void passstat1YearChangesTheTitleOnly()
    {
        TestApp app;
        prepare(app);
        auto *s = app.open<passstat1>(19);
        QVERIFY(s);
        const XlsxSheet before = print(app, s, u"學科及格人數表"_s);
        s->year()->setFocus();
        QTRY_VERIFY(s->year()->hasFocus());
        // Selects the old year so that the typed digits replace it instead of being added to it.
        // Tab then leaves the field, which makes the spin box take the new value.
        s->year()->selectAll();
        QTest::keyClicks(s->year(), u"96"_s);
        QTest::keyClick(s->year(), Qt::Key_Tab);
        const XlsxSheet after = print(app, s, u"學科及格人數表"_s);
        QCOMPARE(after.text(1, 1), u"九十六學年度台北市在校生丙級技術士檢定  <學科及格人數表>"_s);
        QCOMPARE(withoutTitle(after), withoutTitle(before));
        QVERIFY(before.text(1, 1) != after.text(1, 1));
        VERIFY_DESKTOP(app.desktop);
    }

    // Test types per trade by p_012: a trade of only both-exempt candidates (04) and one without
    // candidates (06) get no row; zeros are written; the qualified of every test type count.
    void passat012Rows_data()
    {
        QTest::addColumn<int>("senior");
        QTest::addColumn<QStringList>("rows"); // from row 4, columns A-G
        // Columns B to D are the full test, the practical exempt and the written exempt. Trade 01
        // has 4 + 1 + 0 = 5 registered and 3 qualified, a rate of 60. The candidate of the unknown
        // school 99 is among them, because this report doesn't look at schools; the grid above
        // leaves that candidate out.
        QTest::newRow("everybody")
            << 3
            << QStringList{u"01門市服務,4,1,0,5,3,60"_s, u"02美容,2,0,1,3,1,33.3"_s,
                           u"03烘焙食品,1,0,0,1,0,0"_s, u"05中餐烹調,1,0,0,1,0,0"_s,
                           u"07汽車修護,0,1,0,1,1,100"_s};
        // A trade whose candidates are all filtered out loses its row, as 03 and 05 do here and 07
        // does under the other filter.
        QTest::newRow("1.僅高年級")
            << 1
            << QStringList{u"01門市服務,2,1,0,3,3,100"_s, u"02美容,1,0,1,2,1,50"_s,
                           u"07汽車修護,0,1,0,1,1,100"_s};
        QTest::newRow("2.非高年級")
            << 2
            << QStringList{u"01門市服務,2,0,0,2,0,0"_s, u"02美容,1,0,0,1,0,0"_s,
                           u"03烘焙食品,1,0,0,1,0,0"_s, u"05中餐烹調,1,0,0,1,0,0"_s};
    }
    void passat012Rows()
    {
        QFETCH(int, senior);
        QFETCH(QStringList, rows);
        TestApp app;
        prepare(app);
        auto *s = app.open<passat012>(20);
        QVERIFY(s);
        chooseSenior(s, senior);
        const XlsxSheet x = print(app, s, u"Sheet1"_s);
        QCOMPARE(x.text(1, 1), u"一佰十五學年度台北市在校生丙級技術士檢定 <合格人數統計表>"_s);
        QCOMPARE(line(x, 3, 7), cells(u"職種／學校,全測,免術,免學,報檢人數,合格人數,合格率(%)"_s));
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(line(x, 4 + i, 7), cells(rows.at(i)));
        QCOMPARE(line(x, 4 + int(rows.size()), 7), cells(u",,,,,,"_s));
        // The registered of the three test types, and the qualified of them.
        QCOMPARE(x.formula(4, 5), u"=B4+C4+D4"_s);
        // The rate is a formula rounded to one decimal, so 1 of 3 shows as 33.3. With nobody
        // registered it gives an empty text instead of a division error.
        QCOMPARE(x.formula(4, 7), u"=IF(E4=0,\"\",ROUND(F4/E4*100,1))"_s);
        // The rate shows one decimal (60.0); the registered, a sum of counts, is a count.
        QCOMPARE(x.numberFormat(4, 7), u"0.0"_s);
        QCOMPARE(x.numberFormat(4, 5), QString());
        QCOMPARE(x.formula(4 + int(rows.size()), 5), QString());
        VERIFY_DESKTOP(app.desktop);
    }

    // One trade per school, chosen from the drop-down beside the box "職種".
    void passat012sRows_data()
    {
        QTest::addColumn<int>("line"); // of the drop-down, from 0
        QTest::addColumn<QString>("trade");
        QTest::addColumn<QStringList>("rows");
        // The candidate of trade 01 at school 99 has no row here, so the two schools add up to 4
        // registered against 5 in the report by trade. School 03 has nobody in either trade and
        // gets no row.
        QTest::newRow("01") << 0 << u"01門市服務"_s
                            << QStringList{u"01市立甲高中,2,0,0,2,1,50"_s,
                                           u"02私立乙高職,1,1,0,2,1,50"_s};
        QTest::newRow("02") << 1 << u"02美容"_s
                            << QStringList{u"01市立甲高中,1,0,1,2,1,50"_s,
                                           u"02私立乙高職,1,0,0,1,0,0"_s};
    }
    void passat012sRows()
    {
        QFETCH(int, line);
        QFETCH(QString, trade);
        QFETCH(QStringList, rows);
        TestApp app;
        prepare(app);
        auto *s = app.open<passat012s>(21);
        QVERIFY(s);
        QCOMPARE(s->tradeChoice()->toolTip(), u"按我來選擇"_s);
        s->tradeChoice()->setFocus();
        QTRY_VERIFY(s->tradeChoice()->hasFocus());
        for (int i = 0; i <= line; ++i)
            QTest::keyClick(s->tradeChoice(), Qt::Key_Down);
        QCOMPARE(s->tradeBox()->text(), trade);
        const XlsxSheet x = print(app, s, u"Sheet1"_s);
        QCOMPARE(x.text(1, 1),
                 u"一佰十五學年度台北市在校生丙級技術士檢定 <"_s + trade + u"合格人數統計表>"_s);
        // The fetched variable named line hides the function of that name, so the calls have to
        // spell out the namespace.
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(statfixture::line(x, 4 + i, 7), cells(rows.at(i)));
        QCOMPARE(statfixture::line(x, 4 + int(rows.size()), 7), cells(u",,,,,,"_s));
        VERIFY_DESKTOP(app.desktop);
    }

    // The print button stays usable without a trade; the click then ends in an error message, and
    // no workbook is made.
    void passat012sWithoutATradeRefuses()
    {
        TestApp app;
        prepare(app);
        auto *s = app.open<passat012s>(21);
        QVERIFY(s);
        QTest::mouseClick(s->printButton(), Qt::LeftButton);
        QVERIFY(app.desktop.workbooks.isEmpty());
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"請選擇職類"_s});
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        QCOMPARE(app.desktop.lastMessage().title, u"訊息視窗"_s);
        VERIFY_DESKTOP(app.desktop);
    }

    // The small screen of three reports, opened as no menu line opens it.
    void passstattOpensItsThreeReports()
    {
        TestApp app;
        prepare(app);
        openpassstatt(app.ctx());
        QCOMPARE(app.modeless().size(), 1);
        auto *t = qobject_cast<passstatt *>(app.modeless().first());
        QVERIFY(t);
        QCOMPARE(t->windowTitle(), u"合格人數統計表系列"_s);
        QTest::mouseClick(t->rateButton(), Qt::LeftButton);
        QTest::mouseClick(t->byTradeButton(), Qt::LeftButton);
        QTest::mouseClick(t->bySchoolButton(), Qt::LeftButton);
        QStringList titles;
        for (QWidget *w : app.modeless())
            titles << w->windowTitle();
        QCOMPARE(titles, (QStringList{u"合格人數統計表系列"_s, u"檢定結果統計表"_s,
                                      u"各科人數統計表列印(二)"_s, u"各科人數統計表列印(三)"_s}));
        QCOMPARE(t->exitButton()->text(), u"離開(&X)"_s);
        // QPointer turns null when the screen is destroyed. That may happen only once the event
        // loop runs, so the check below waits for it. The three reports don't belong to the small
        // screen and stay open.
        QPointer<passstatt> alive(t);
        QTest::mouseClick(t->exitButton(), Qt::LeftButton);
        QTRY_VERIFY(!alive);
        QCOMPARE(app.modeless().size(), 3);
        VERIFY_DESKTOP(app.desktop);
    }
};

QTEST_MAIN(TestPassCounts)
#include "tst_passcounts.moc"
