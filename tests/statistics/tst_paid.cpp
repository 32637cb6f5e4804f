// "報名人數統計表列印": the fee counts of the web registration's fee file by trade, for all
// schools together and school by school, and "核對繳費" against the candidates.

#include "common/controls/yearspinbox.h"
#include "common/output/spreadsheetreader.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "statistics/paid.h"
#include "tests/support/feefixture.h"
#include "tests/support/sheetcells.h"
#include "tests/support/testapp.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;
using dorvane::statistics::paid;

namespace {

constexpr int paidLine = 26;

// The template's headings in rows 2 and 3.
const QStringList headings = {
    u"職類名稱|全測||免術||免學||免學術"_s,
    u"|最高年級|一般年級|最高年級|一般年級|最高年級|一般年級|最高年級|一般年級"_s};

// Without a position mouseClick aims at the middle of the widget, which on a wide option can lie
// right of its indicator and text, where Qt ignores the click.
void clickOption(QAbstractButton *option)
{
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

} // namespace

class TestPaid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenStartsAtAll()
    {
        TestApp app;
        auto *s = app.open<paid>(paidLine);
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), u"報名人數統計表列印"_s);
        // The report needs no grade filter, since the two grade groups have columns of their own.
        QVERIFY(!s->seniorFilter());
        QCOMPARE(s->byGroup()->checkedButton()->text(), u"全部"_s);
        QCOMPARE(s->byGroup()->button(2)->text(), u"學校區別"_s);
        QCOMPARE(s->byGroup()->button(3)->text(), u"職類區別"_s);
        // The option by trade is there but can't be chosen; the ids 2 and 3 are those of the
        // button group.
        QVERIFY(!s->byGroup()->button(3)->isEnabled());
        QCOMPARE(s->checkButton()->text(), u"核對繳費(&C)"_s);
        VERIFY_DESKTOP(app.desktop);
    }

    // All schools together: the year in digits as it is, a row for each trade with a count,
    // the counts of a flag other than 1 left out, the second both-exempt count in column I.
    void allSchoolsTogether()
    {
        TestApp app;
        app.settings().gvaryear = 115;
        addSchools(app.db(), {u"01 市立大安高工"_s, u"02 市立松山工農"_s});
        addTrades(app.db(), {u"01 電腦軟體應用"_s, u"02 會計事務"_s, u"04 美容"_s});
        // A line holds a school code, then for each trade its code, a flag and up to eight counts;
        // counts left off at the end read as 0.
        writeFeeFile(app.db(), 4,
                     {u"01 01=1:3,0,1,0,2,0,0,5 02=0:9,9 04=1:0,0,0,0,0,0,0,0"_s,
                      u"02 01=1:1,1,1,1,1,1,1,1 02=1:0,4 03=1:2"_s});
        auto *s = app.open<paid>(paidLine);
        QVERIFY(s);
        QTest::mouseClick(s->printButton(), Qt::LeftButton);
        QCOMPARE(app.desktop.workbooks.size(), 1);
        const QString path = app.desktop.workbooks.first();
        QCOMPARE(xlsxSheetNames(path), QStringList{u"Sheet1"_s});
        // The eight counts are not printed in file order: counts 1 to 4 go to columns B, D, F and
        // H, counts 5 to 8 to C, E, G and I. For trade 01 the two schools add up to
        // 4,1,2,1,3,1,1,6, which prints as 4|3|1|1|2|1|1|6. Trade 04 has a name and a flag of 1,
        // but its counts are all 0, so it gets no row.
        QList<QStringList> expected =
            splitRows({u"115學年度台北市在校生丙級技術士檢定 <報名人數統計表>"_s});
        expected << splitRows(headings);
        // Trade 03 has no name in the trade table: its column A stays empty.
        expected << splitRows({u"01電腦軟體應用|4|3|1|1|2|1|1|6"_s, u"02會計事務|0|0|4|0|0|0|0|0"_s,
                               u"|2|0|0|0|0|0|0|0"_s});
        QCOMPARE(shownCells(path, u"Sheet1"_s), expected);
        QVERIFY(app.desktop.messages.isEmpty());
        VERIFY_DESKTOP(app.desktop);
    }

    // School by school from 01 to the highest school code: with codes 01, 02 and 04 school 04
    // is counted, and 03, which the school table lacks, has its sheet under its code alone.
    void schoolBySchool()
    {
        TestApp app;
        app.settings().gvaryear = 115;
        addSchools(app.db(), {u"01 市立大安高工"_s, u"02 市立松山工農"_s, u"04 私立開南商工"_s});
        addTrades(app.db(), {u"01 電腦軟體應用"_s, u"02 會計事務"_s});
        writeFeeFile(app.db(), 2,
                     {u"01 01=1:2"_s, u"02 01=1:0,1 02=1:0,0,0,0,0,0,0,4"_s, u"04 02=1:0,0,3"_s,
                      u"04 02=1:1"_s});
        auto *s = app.open<paid>(paidLine);
        QVERIFY(s);
        clickOption(s->byGroup()->button(2));
        QTest::mouseClick(s->printButton(), Qt::LeftButton);
        QCOMPARE(app.desktop.workbooks.size(), 1);
        const QString path = app.desktop.workbooks.first();
        QCOMPARE(xlsxSheetNames(path), (QStringList{u"01"_s, u"02"_s, u"03"_s, u"04"_s}));
        // Here the year is spelled out in Chinese numerals, unlike the 115 in digits in the title
        // for all schools together.
        const QString title = u"一佰十五學年度台北市在校生丙級技術士檢定報名學校區分人數統計表<"_s;
        // Sheet name to title and trade rows. School 04 has two records for trade 02, 0,0,3 and 1,
        // which are added into one row: 1 in column B and 3 in column F. School 03 has no fee
        // record and so no trade rows.
        const QMap<QString, QStringList> sheets = {
            {u"01"_s, {title + u"01市立大安高工>"_s, u"01電腦軟體應用|2|0|0|0|0|0|0|0"_s}},
            {u"02"_s,
             {title + u"02市立松山工農>"_s, u"01電腦軟體應用|0|0|1|0|0|0|0|0"_s,
              u"02會計事務|0|0|0|0|0|0|0|4"_s}},
            {u"03"_s, {title + u"03>"_s}},
            {u"04"_s, {title + u"04私立開南商工>"_s, u"02會計事務|1|0|0|0|3|0|0|0"_s}},
        };
        // A sheet is its title, the two heading rows and then the trades; for school 03 mid(1) is
        // empty and the headings come last.
        for (auto it = sheets.begin(); it != sheets.end(); ++it) {
            QList<QStringList> expected = splitRows({it.value().first()});
            expected << splitRows(headings) << splitRows(it.value().mid(1));
            QCOMPARE(shownCells(path, it.key()), expected);
        }
        VERIFY_DESKTOP(app.desktop);
    }

    void aFeeFileThatFailsItsChecksGivesNoWorkbook()
    {
        TestApp app;
        addTrades(app.db(), {u"01 電腦軟體應用"_s});
        // The quoted form puts these characters into the field as they are. A count takes four
        // digits, so the letter makes the first one unreadable, and the whole report is given up
        // with a message that names the record, the field and the place.
        writeFeeFile(app.db(), 1, {u"01 01=1:\"00a3\""_s});
        auto *s = app.open<paid>(paidLine);
        QVERIFY(s);
        QTest::mouseClick(s->printButton(), Qt::LeftButton);
        QVERIFY(app.desktop.workbooks.isEmpty());
        QCOMPARE(app.desktop.messageTexts(),
                 QStringList{
                     u"paid.dbf 第 1 筆的 n01 第 1 到 4 字「00a3」不是四位數字，沒有產生統計表"_s});
        VERIFY_DESKTOP(app.desktop);
    }

    // "核對繳費": fee counts of both groups against the candidates, the differences only.
    void checkAgainstTheCandidates_data()
    {
        QTest::addColumn<QStringList>("candidates"); // school, trade, p_012
        QTest::addColumn<QStringList>("differences");
        QTest::newRow("all agree")
            << QStringList{u"01 01 1"_s, u"01 01 1"_s, u"01 01 2"_s, u"02 01 1"_s} << QStringList{};
        // The last column is candidates less fees. School 01 has paid for two full tests but has
        // one such candidate, hence -1, and has one practical exempt paid for against two
        // candidates, hence 1. School 03 has a candidate but no fee record and no name, so it is
        // listed under its code with 0 paid.
        QTest::newRow("some differ")
            << QStringList{u"01 01 1"_s, u"01 01 2"_s, u"01 01 2"_s, u"03 01 4"_s}
            << QStringList{u"01市立大安高工|01電腦軟體應用|全測|2|1|-1"_s,
                           u"01市立大安高工|01電腦軟體應用|免術|1|2|1"_s,
                           u"02市立松山工農|01電腦軟體應用|全測|1|0|-1"_s,
                           u"03|01電腦軟體應用|免學術|0|1|1"_s};
    }
    void checkAgainstTheCandidates()
    {
        QFETCH(QStringList, candidates);
        QFETCH(QStringList, differences);
        TestApp app;
        addSchools(app.db(), {u"01 市立大安高工"_s, u"02 市立松山工農"_s});
        addTrades(app.db(), {u"01 電腦軟體應用"_s});
        // Both grade groups count together: school 01 has 1 + 1 = 2 full tests (counts 1 and 5)
        // and 0 + 1 = 1 practical exempt (counts 2 and 6); school 02 has one full test.
        writeFeeFile(app.db(), 1, {u"01 01=1:1,0,0,0,1,1"_s, u"02 01=1:0,0,0,0,1"_s});
        {
            // The block ends the test's own hold on the candidate table before the screen is
            // opened.
            auto stu = app.db().open(u"studata1"_s);
            for (const QString &c : candidates) {
                const QStringList f = c.split(u' ');
                stu->appendBlank();
                stu->setStr(u"p_schno", f[0]);
                stu->setStr(u"p_kindno", f[1]);
                stu->setNum(u"p_012", f[2].toInt());
            }
        }
        auto *s = app.open<paid>(paidLine);
        QVERIFY(s);
        QTest::mouseClick(s->checkButton(), Qt::LeftButton);
        // The outcome is either a message or a workbook, not both: agreement is reported in words,
        // and differences go to a sheet without a message.
        if (differences.isEmpty()) {
            QCOMPARE(app.desktop.messageTexts(), QStringList{u"繳費人數與考生資料相符"_s});
            QVERIFY(app.desktop.workbooks.isEmpty());
        } else {
            QVERIFY(app.desktop.messages.isEmpty());
            QCOMPARE(app.desktop.workbooks.size(), 1);
            QList<QStringList> expected =
                splitRows({u"學校|職類|報考類別|繳費人數|考生人數|差額"_s});
            expected << splitRows(differences);
            QCOMPARE(shownCells(app.desktop.workbooks.first(), {}), expected);
        }
        VERIFY_DESKTOP(app.desktop);
    }
};

QTEST_MAIN(TestPaid)
#include "tst_paid.moc"
