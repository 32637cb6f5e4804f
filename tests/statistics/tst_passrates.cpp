/*
 * Prints the reports that set absent, passed and qualified candidates against those due to sit a
 * test, and compares values, formulas and number formats. The reports sort the same candidates
 * differently: passstat2 goes by p_012, while passstat3, stat_a and stat_b go by the first digit
 * of the admission number. A written score of 0 is absent in passstat3 but present in passstat2
 * and stat_a, so the expected rows of one report can't be carried over to another. Most tests
 * start from the shared candidates; the one on the total row fills the trade table itself to
 * control the number of rows.
 */
#include "common/controls/codechoice.h"
#include "common/controls/seniorfilter.h"
#include "common/settings.h"
#include "data/rocdate.h"
#include "statistics/passstat2.h"
#include "statistics/passstat3.h"
#include "statistics/stat_a.h"
#include "statistics/stat_b.h"
#include "tests/statistics/statfixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::statistics;
using namespace dorvane::statfixture;

namespace {

// To be called once per TestApp: addCandidates appends its rows, so a second call would double the
// counts.
void prepare(TestApp &app)
{
    app.settings().gvaryear = 115;
    app.settings().gvararea = 1;
    addCandidates(app.db());
}

void chooseSenior(StatScreen *s, int senior)
{
    clickOption(s->seniorFilter()->group()->button(senior));
}

// The first school of the drop-down beside "[校名]", as a user picks it with the keys.
void chooseFirstSchool(passstat2 *s)
{
    s->schoolChoice()->setFocus();
    // A failed wait leaves this function only, not the test that called it; the caller's check of
    // the school box catches that.
    QTRY_VERIFY(s->schoolChoice()->hasFocus());
    QTest::keyClick(s->schoolChoice(), Qt::Key_Down);
}

// The sheet carries the day it is printed on, so the expected text is worked out when the test
// runs.
QString madeToday()
{
    return u"製表日期："_s + RocDate::format(QDate::currentDate());
}

// The comma puts code and name into columns A and B. All seven trades are listed, also 06 without
// candidates, as these reports give every trade a row.
const QStringList trades = {u"01,門市服務"_s, u"02,美容"_s, u"03,烘焙食品"_s, u"04,電腦軟體應用"_s,
                            u"05,中餐烹調"_s, u"06,美髮"_s, u"07,汽車修護"_s};

} // namespace

class TestPassRates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Takers by p_012 (05's candidate has digit 2 but p_012 1); a written score of -1 is
    // absent, 0 is not; "區分學校" restricts every count to the school chosen, and is ignored when
    // not ticked even with a school in the box; the senior filter applies.
    void passstat2Rows_data()
    {
        QTest::addColumn<int>("senior");
        QTest::addColumn<int>("school"); // 0 no school; 1 chosen and ticked; 2 chosen, unticked
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("rows"); // rows 4-10 from column C to N
        QTest::addColumn<QString>("total");    // row 11 from column C to N
        // Columns C to F are written takers, absent, passed and rate, G to J the same for the
        // practical test, K to N for the candidate as a whole. In trade 01 five take the written
        // test and 4 pass, a rate of 80. In trade 02 both written takers are absent, so that rate
        // is blank; overall 2 of 3 are absent and the third is qualified, 1 / (3 - 2) = 100. A
        // candidate who misses both tests counts once in column L.
        const QStringList everybody = {u"5,,4,80,4,,3,75,5,,3,60"_s, u"2,2,,,3,1,2,100,3,2,1,100"_s,
                                       u"1,,,0,1,,,0,1,,,0"_s,       u",,,,,,,,1,,1,100"_s,
                                       u"1,,,0,1,1,,,1,1,,"_s,       u",,,,,,,,,,,"_s,
                                       u"1,,1,100,,,,,1,,1,100"_s};
        // The rates of the total come from the summed counts, not from the rates above them: 5
        // passed of 10 - 2 written takers is 62.5.
        const QString everybodyTotal = u"10,2,5,62.5,9,2,5,71.4,12,3,6,66.7"_s;
        QTest::newRow("everybody") << 3 << 0 << QString() << everybody << everybodyTotal;
        QTest::newRow("1.僅高年級") << 1 << 0 << QString()
                                    << QStringList{u"3,,3,100,2,,2,100,3,,3,100"_s,
                                                   u"1,1,,,2,,2,100,2,1,1,100"_s,
                                                   u",,,,,,,,,,,"_s,
                                                   u",,,,,,,,1,,1,100"_s,
                                                   u",,,,,,,,,,,"_s,
                                                   u",,,,,,,,,,,"_s,
                                                   u"1,,1,100,,,,,1,,1,100"_s}
                                    << u"5,1,4,100,4,0,4,100,7,1,6,100"_s;
        // Trade 01 drops from five written takers to the two of school 01, one of whom passes.
        // Trades without candidates at the school keep their rows, with blank cells, and the
        // school is added to the title.
        QTest::newRow("區分學校 01") << 3 << 1 << u"(01市立甲高中)"_s
                                     << QStringList{u"2,,1,50,2,,2,100,2,,1,50"_s,
                                                    u"1,1,,,2,1,1,100,2,1,1,100"_s,
                                                    u",,,,,,,,,,,"_s,
                                                    u",,,,,,,,1,,1,100"_s,
                                                    u",,,,,,,,,,,"_s,
                                                    u",,,,,,,,,,,"_s,
                                                    u"1,,1,100,,,,,1,,1,100"_s}
                                     << u"4,1,2,66.7,4,1,3,100,6,1,4,80"_s;
        QTest::newRow("school in the box, 區分學校 off")
            << 3 << 2 << QString() << everybody << everybodyTotal;
    }
    void passstat2Rows()
    {
        QFETCH(int, senior);
        QFETCH(int, school);
        QFETCH(QString, suffix);
        QFETCH(QStringList, rows);
        QFETCH(QString, total);
        TestApp app;
        prepare(app);
        auto *s = app.open<passstat2>(22);
        QVERIFY(s);
        QVERIFY(!s->bySchoolBox()->isChecked());
        QVERIFY(!s->schoolBox()->isEnabled());
        QVERIFY(!s->schoolChoice()->isEnabled());
        QCOMPARE(s->schoolChoice()->toolTip(), u"按我來選擇"_s);
        chooseSenior(s, senior);
        if (school) {
            // The tick has to come first, because the school box and its drop-down are disabled
            // without it. In case 2 a second click takes the tick away again while the chosen
            // school stays in the box.
            clickOption(s->bySchoolBox());
            QVERIFY(s->schoolBox()->isEnabled());
            QVERIFY(s->schoolChoice()->isEnabled());
            chooseFirstSchool(s);
            QCOMPARE(s->schoolBox()->text(), u"01市立甲高中"_s);
            if (school == 2)
                clickOption(s->bySchoolBox());
        }
        const XlsxSheet x = print(app, s, u"各職類總合格率表"_s);
        QCOMPARE(x.text(1, 1),
                 u"一佰十五學年度台北市在校生丙級技術士檢定  <各職類總合格率>"_s + suffix);
        for (int i = 0; i < trades.size(); ++i)
            QCOMPARE(line(x, 4 + i, 14), cells(trades.at(i) + u',' + rows.at(i)));
        QCOMPARE(line(x, 11, 14), cells(u",合計,"_s + total));
        // F, J and N are left out because they hold rates, which can't be added up; the total row
        // has rate formulas of its own there. The arithmetic turns a letter into a column number,
        // C into 3.
        for (const QChar col : u"CDEGHIKLM"_s)
            QCOMPARE(x.formula(11, col.unicode() - u'A' + 1),
                     u"=SUM("_s + col + u"4:"_s + col + u"10)"_s);
        // Passed of those who sat, and qualified of those not absent, in one row and the total.
        QCOMPARE(x.formula(4, 6), u"=IF(C4-D4=0,\"\",ROUND(E4/(C4-D4)*100,1))"_s);
        QCOMPARE(x.formula(4, 10), u"=IF(G4-H4=0,\"\",ROUND(I4/(G4-H4)*100,1))"_s);
        QCOMPARE(x.formula(11, 14), u"=IF(K11-L11=0,\"\",ROUND(M11/(K11-L11)*100,1))"_s);
        // The rates show one decimal (100.0), the counts as they are.
        for (const auto &[row, col] : {std::pair(4, 6), std::pair(4, 10), std::pair(11, 14)})
            QCOMPARE(x.numberFormat(row, col), u"0.0"_s);
        QCOMPARE(x.numberFormat(4, 5), QString());
        QCOMPARE(x.numberFormat(11, 13), QString());
        QCOMPARE(x.formula(12, 6), QString());
        QCOMPARE(line(x, 12, 14), cells(u",,,,,,,,,,,,,"_s));
        VERIFY_DESKTOP(app.desktop);
    }

    void passstat2TickedWithoutASchoolRefuses()
    {
        TestApp app;
        prepare(app);
        auto *s = app.open<passstat2>(22);
        QVERIFY(s);
        // An empty school box matters only with the tick; the rows for everybody above print with
        // the same box empty.
        clickOption(s->bySchoolBox());
        QTest::mouseClick(s->printButton(), Qt::LeftButton);
        QVERIFY(app.desktop.workbooks.isEmpty());
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"請選擇學校"_s});
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        VERIFY_DESKTOP(app.desktop);
    }

    // Takers by the admission number's digit: 04's both exempt and 05's written exempt take no
    // written test, 07's practical exempt no practical one; a written score of 0 is absent.
    void passstat3Rows_data()
    {
        QTest::addColumn<int>("senior");
        QTest::addColumn<QStringList>("rows"); // rows 3-9 from column C to I
        QTest::addColumn<QString>("total");    // row 10
        QTest::newRow("everybody")
            << 3 << QStringList{u"5,5,,0,4,,0"_s, u"3,2,2,100,3,1,33.3"_s, u"1,1,1,100,1,,0"_s,
                                u"1,,,,,,"_s,     u"1,,,,1,1,100"_s,       u",,,,,,"_s,
                                u"1,1,,0,,,"_s}
            << u"12,9,3,33.3,9,2,22.2"_s;
        // Absences of 0 are blank in the trade rows, but the total is a SUM over them and so shows
        // 0, as for the practical test here.
        QTest::newRow("1.僅高年級")
            << 1 << QStringList{u"3,3,,0,2,,0"_s, u"2,1,1,100,2,,0"_s, u",,,,,,"_s,   u"1,,,,,,"_s,
                                u",,,,,,"_s,      u",,,,,,"_s,         u"1,1,,0,,,"_s}
            << u"7,5,1,20,4,0,0"_s;
    }
    void passstat3Rows()
    {
        QFETCH(int, senior);
        QFETCH(QStringList, rows);
        QFETCH(QString, total);
        TestApp app;
        prepare(app);
        auto *s = app.open<passstat3>(25);
        QVERIFY(s);
        chooseSenior(s, senior);
        const XlsxSheet x = print(app, s, u"學術科缺考統計表"_s);
        QCOMPARE(x.text(1, 1), u"一佰十五學年度台北市在校生丙級技術士檢定  <學術科缺考統計表>"_s);
        for (int i = 0; i < trades.size(); ++i)
            QCOMPARE(line(x, 3 + i, 9), cells(trades.at(i) + u',' + rows.at(i)));
        QCOMPARE(line(x, 10, 9), cells(u",合計,"_s + total));
        for (const QChar col : u"CDEGH"_s)
            QCOMPARE(x.formula(10, col.unicode() - u'A' + 1),
                     u"=SUM("_s + col + u"3:"_s + col + u"9)"_s);
        // Absent of the takers, in one row and the total.
        QCOMPARE(x.formula(3, 6), u"=IF(D3=0,\"\",ROUND(E3/D3*100,1))"_s);
        // The rate here is the share of absentees among the takers, so nothing is subtracted from
        // the divisor as in passstat2. Over all trades 2 of 9 practical takers are absent, 22.2.
        QCOMPARE(x.formula(10, 9), u"=IF(G10=0,\"\",ROUND(H10/G10*100,1))"_s);
        QCOMPARE(x.numberFormat(3, 6), u"0.0"_s);
        QCOMPARE(x.numberFormat(10, 9), u"0.0"_s);
        QCOMPARE(x.numberFormat(3, 5), QString());
        VERIFY_DESKTOP(app.desktop);
    }

    // The total row sums the n trade rows above it; with no trades it has no sum at all.
    void totalRowSumsTheTrades_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<int>("trades");
        QTest::addColumn<int>("totalRow");
        QTest::addColumn<QString>("sum"); // of column C; empty: none
        // passstat2 has its first trade in row 4, so 20 trades fill rows 4 to 23 and the total is
        // in row 24; passstat3 starts one row higher. Without trades the total moves up to the
        // first trade row, where a range ending above its start would take in the total's own
        // cell.
        QTest::newRow("passstat2, 20 trades") << 22 << 20 << 24 << u"=SUM(C4:C23)"_s;
        QTest::newRow("passstat3, 20 trades") << 25 << 20 << 23 << u"=SUM(C3:C22)"_s;
        QTest::newRow("passstat2, no trade") << 22 << 0 << 4 << QString();
        QTest::newRow("passstat3, no trade") << 25 << 0 << 3 << QString();
    }
    void totalRowSumsTheTrades()
    {
        QFETCH(int, menu);
        QFETCH(int, trades);
        QFETCH(int, totalRow);
        QFETCH(QString, sum);
        TestApp app;
        // The trade table is filled by hand and there are no candidates, since only the number of
        // rows matters here.
        auto kind = app.db().open(u"kind"_s);
        for (int i = 1; i <= trades; ++i) {
            kind->appendBlank();
            // Pads the code to two digits, so 7 becomes "07".
            kind->setStr(u"k_no"_s, u"%1"_s.arg(i, 2, 10, QChar(u'0')));
            kind->setStr(u"k_name"_s, u"職類%1"_s.arg(i));
        }
        // Both reports are opened through their common base class, which has the print button that
        // print() needs.
        auto *s = app.open<StatScreen>(menu);
        QVERIFY(s);
        const XlsxSheet x =
            print(app, s, menu == 22 ? u"各職類總合格率表"_s : u"學術科缺考統計表"_s);
        if (trades)
            QCOMPARE(x.text(totalRow - 1, 1), u"20"_s);
        QCOMPARE(x.text(totalRow, 2), u"合計"_s);
        QCOMPARE(x.formula(totalRow, 3), sum);
        // Column H holds counts in both reports, so its sum is that of column C with the letter
        // changed at both ends, =SUM(H4:H23) for 20 trades. An expected empty text stays empty.
        QCOMPARE(x.formula(totalRow, 8), QString(sum).replace(u'C', u'H'));
        VERIFY_DESKTOP(app.desktop);
    }

    // "附名單": one line per candidate counted absent, in trade and admission-number order.
    void absenteeList_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("lines");
        // The three lines match the 3 absent in the total of passstat2. 0020000 comes before
        // 0020001 although it is added later, so the list is sorted and not in table order.
        QTest::newRow("passstat2")
            << 22 << u"各職類總合格率表"_s
            << QStringList{u"02美容,0020000,洪淑惠,私立乙高職,全測,學科"_s,
                           u"02美容,0020001,黃建國,市立甲高中,全測,學科、術科"_s,
                           u"05中餐烹調,2050001,謝佩君,私立乙高職,全測,術科"_s};
        // Four lines stand for the 3 written and 2 practical absences of passstat3, because one
        // candidate misses both tests. 0030001 is listed here for a written score of 0, and
        // 2050001 is shown as written exempt by its digit, where passstat2 goes by p_012 and calls
        // it a full test.
        QTest::newRow("passstat3")
            << 25 << u"學術科缺考統計表"_s
            << QStringList{u"02美容,0020000,洪淑惠,私立乙高職,全測,學科"_s,
                           u"02美容,0020001,黃建國,市立甲高中,全測,學科、術科"_s,
                           u"03烘焙食品,0030001,許文彬,國立丙高工,全測,學科"_s,
                           u"05中餐烹調,2050001,謝佩君,私立乙高職,免學,術科"_s};
    }
    void absenteeList()
    {
        QFETCH(int, menu);
        QFETCH(QString, sheet);
        QFETCH(QStringList, lines);
        TestApp app;
        prepare(app);
        auto *s = app.open<StatScreen>(menu);
        QVERIFY(s);
        QCheckBox *list = menu == 22 ? static_cast<passstat2 *>(s)->listBox()
                                     : static_cast<passstat3 *>(s)->listBox();
        QCOMPARE(list->text(), u"附名單"_s);
        QVERIFY(!list->isChecked());
        // Printed once without the tick and once with it on the same screen, to show that the list
        // is an extra sheet behind the report and comes only when asked for.
        print(app, s, sheet);
        QCOMPARE(xlsxSheetNames(app.desktop.workbooks.last()), QStringList{sheet});

        clickOption(list);
        print(app, s, sheet);
        QCOMPARE(xlsxSheetNames(app.desktop.workbooks.last()), (QStringList{sheet, u"名單"_s}));
        const XlsxSheet x = readXlsxSheet(app.desktop.workbooks.last(), u"名單"_s);
        QCOMPARE(line(x, 1, 6), cells(u"職類,准考證號碼,姓名,學校,類別,缺考科目"_s));
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(line(x, 2 + i, 6), cells(lines.at(i)));
        QCOMPARE(line(x, 2 + int(lines.size()), 6), cells(u",,,,,"_s));
        VERIFY_DESKTOP(app.desktop);
    }

    // By the admission number's digit: full test (0) and the exempt from the other test; a
    // trade without full-test candidates only with "所有職類"; written absent is below 0.
    void stat_aRows_data()
    {
        QTest::addColumn<int>("test");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("rows"); // from row 4, columns A-J
        // C to F are the full-test candidates: takers, absent, passed and rate; G to J are the
        // same for those exempt from the other test. Trade 01 has 3 of 4 passed, 75, and its one
        // practical exempt passed, 100. In trade 02 both are absent, so the rate is blank, while
        // the score of 0 in trade 03 counts as sat and failed and gives a rate of 0.
        QTest::newRow("1.學科") << 1 << false
                                << QStringList{u"01,門市服務,4,,3,75,1,,1,100"_s,
                                               u"02,美容,2,2,,,,,,"_s, u"03,烘焙食品,1,,,0,,,,"_s};
        // Trade 07 has a practical exempt but no full-test candidate, so its numbers come into the
        // sheet only with this tick.
        QTest::newRow("1.學科, 所有職類")
            << 1 << true
            << QStringList{u"01,門市服務,4,,3,75,1,,1,100"_s, u"02,美容,2,2,,,,,,"_s,
                           u"03,烘焙食品,1,,,0,,,,"_s,        u"04,電腦軟體應用,,,,,,,,"_s,
                           u"05,中餐烹調,,,,,,,,"_s,          u"06,美髮,,,,,,,,"_s,
                           u"07,汽車修護,,,,,1,,1,100"_s};
        // The exempt columns now hold the written exempt: trade 02 has one, who passed. Trade 05
        // also has one, but no full-test candidate, and gets no row.
        QTest::newRow("2.術科") << 2 << false
                                << QStringList{u"01,門市服務,4,,3,75,,,,"_s,
                                               u"02,美容,2,1,1,100,1,,1,100"_s,
                                               u"03,烘焙食品,1,,,0,,,,"_s};
    }
    void stat_aRows()
    {
        QFETCH(int, test);
        QFETCH(bool, all);
        QFETCH(QStringList, rows);
        TestApp app;
        prepare(app);
        auto *s = app.open<stat_a>(23);
        QVERIFY(s);
        QCOMPARE(s->testChoice()->checkedButton()->text(), u"1.學科"_s);
        QVERIFY(!s->allTradesBox()->isChecked());
        clickOption(s->testChoice()->button(test));
        if (all)
            clickOption(s->allTradesBox());
        const QString t = test == 1 ? u"學"_s : u"術"_s;
        const XlsxSheet x = print(app, s, t + u"科及格率統計表"_s);
        QCOMPARE(x.text(1, 1),
                 u"台灣區一佰十五年度技職學校在校生丙級技術士專案檢定台北市分區  <"_s + t +
                     u"科及格率>統計表"_s);
        // The heading in G2 changes with the test, as those who sit the written test beside the
        // full-test candidates are the practical exempt, and the other way round.
        QCOMPARE(x.text(2, 7), test == 1 ? u"免術科"_s : u"免學科"_s);
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(line(x, 4 + i, 10), cells(rows.at(i)));
        QCOMPARE(line(x, 4 + int(rows.size()), 10), cells(u",,,,,,,,,"_s));
        // The date is at a fixed place, row 80, one column right of the table, however many trades
        // are printed.
        QCOMPARE(x.text(80, 11), madeToday());
        QCOMPARE(x.formula(4, 6), u"=IF(C4-D4=0,\"\",ROUND(E4/(C4-D4)*100,1))"_s);
        QCOMPARE(x.formula(4, 10), u"=IF(G4-H4=0,\"\",ROUND(I4/(G4-H4)*100,1))"_s);
        QCOMPARE(x.numberFormat(4, 6), u"0.0"_s);
        QCOMPARE(x.numberFormat(4, 10), u"0.0"_s);
        QCOMPARE(x.numberFormat(4, 5), QString());
        VERIFY_DESKTOP(app.desktop);
    }

    // Counts by digit with their qualified, 0 written as 0.
    void stat_bRows_data()
    {
        QTest::addColumn<int>("senior");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("rows"); // from row 4, columns A-K
        // Three groups of registered, qualified and rate: full test, practical exempt, written
        // exempt. Trade 01 has 2 of 4 qualified, 50. A rate of 0 means that nobody in the group
        // qualified, a blank one that the group is empty.
        QTest::newRow("everybody")
            << 3 << false
            << QStringList{u"01,門市服務,4,2,50,1,1,100,0,0,"_s, u"02,美容,2,0,0,0,0,,1,1,100"_s,
                           u"03,烘焙食品,1,0,0,0,0,,0,0,"_s};
        // The candidate of trade 04 has digit 3, which belongs to none of the three groups, so
        // that row shows zeros although the candidate is qualified.
        QTest::newRow("everybody, 所有職類")
            << 3 << true
            << QStringList{
                   u"01,門市服務,4,2,50,1,1,100,0,0,"_s, u"02,美容,2,0,0,0,0,,1,1,100"_s,
                   u"03,烘焙食品,1,0,0,0,0,,0,0,"_s,     u"04,電腦軟體應用,0,0,,0,0,,0,0,"_s,
                   u"05,中餐烹調,0,0,,0,0,,1,0,0"_s,     u"06,美髮,0,0,,0,0,,0,0,"_s,
                   u"07,汽車修護,0,0,,1,1,100,0,0,"_s};
        QTest::newRow("2.非高年級")
            << 2 << false
            << QStringList{u"01,門市服務,2,0,0,0,0,,0,0,"_s, u"02,美容,1,0,0,0,0,,0,0,"_s,
                           u"03,烘焙食品,1,0,0,0,0,,0,0,"_s};
    }
    void stat_bRows()
    {
        QFETCH(int, senior);
        QFETCH(bool, all);
        QFETCH(QStringList, rows);
        TestApp app;
        prepare(app);
        auto *s = app.open<stat_b>(24);
        QVERIFY(s);
        chooseSenior(s, senior);
        if (all)
            clickOption(s->allTradesBox());
        const XlsxSheet x = print(app, s, u"合格率統計表"_s);
        QCOMPARE(x.text(1, 1),
                 u"台灣區一佰十五年度技職學校在校生丙級技術士專案檢定台北市分區<合格率>統計表"_s);
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(line(x, 4 + i, 11), cells(rows.at(i)));
        QCOMPARE(line(x, 4 + int(rows.size()), 11), cells(u",,,,,,,,,,"_s));
        QCOMPARE(x.text(80, 12), madeToday());
        // The divisor is all the registered, with no absent taken off. Both full-test candidates
        // of trade 02 miss the written test, and their rate is still 0 and not blank as in stat_a.
        QCOMPARE(x.formula(4, 5), u"=IF(C4=0,\"\",ROUND(D4/C4*100,1))"_s);
        QCOMPARE(x.formula(4, 11), u"=IF(I4=0,\"\",ROUND(J4/I4*100,1))"_s);
        // Columns 5, 8 and 11 are the rates of the three groups.
        for (int col : {5, 8, 11})
            QCOMPARE(x.numberFormat(4, col), u"0.0"_s);
        QCOMPARE(x.numberFormat(4, 4), QString());
        VERIFY_DESKTOP(app.desktop);
    }
};

QTEST_MAIN(TestPassRates)
#include "tst_passrates.moc"
