// "自動配號作業視窗": admission numbers from the fee file, their double labels, the two count
// sheets and the check against the candidates, opened from its menu line in the main window.

#include "common/controls/areaoption.h"
#include "common/controls/yearspinbox.h"
#include "common/output/calibrationdialog.h"
#include "common/output/spreadsheetreader.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/autonum.h"
#include "tests/support/feefixture.h"
#include "tests/support/sheetcells.h"
#include "tests/support/testapp.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;
using dorvane::registration::autonum;

namespace {

// Every test hands this one value to TestApp::open, so a change in the menu's numbering is
// followed up here and nowhere else.
constexpr int autonumLine = 43;

// Code, a blank, then the name. The codes run from 01 to 03 without a gap, and the refusal
// messages count on that: school 02 is the one expected in the second fee row, and 03 is the
// highest code.
const QStringList threeSchools = {u"01 市立大安高工"_s, u"02 市立松山工農"_s, u"03 私立開南商工"_s};
// Same form as the schools. Trade 05 carries the counts in most tests, and 04 never has any, which
// lets its field be left out of a fee file without touching a count.
const QStringList fiveTrades = {u"01 電腦軟體應用"_s, u"02 會計事務"_s, u"03 門市服務"_s,
                                u"04 美容"_s, u"05 室內配線"_s};

// reglab in stored order, "number school" per row.
QStringList reglabRows(Database &db)
{
    // The table is opened anew on each call, and no sort is applied to the strings, so a
    // comparison with this list also checks the order in which the rows were written.
    auto t = db.open(u"reglab"_s);
    QStringList out;
    for (int r : t->select())
        out << t->rowAt(r).str(u"no") + u' ' + t->rowAt(r).str(u"schno");
    return out;
}

// "0050031-0050042 03" blocks, each number twice as the double labels hold it.
QStringList expand(const QStringList &blocks)
{
    // Worked through for "0050031-0050042 03": the serials 31 to 42 come from the last four
    // digits, the prefix 005 is put back in front, and each of the 12 numbers is added twice with
    // school 03, which makes 24 rows.
    QStringList out;
    for (const QString &b : blocks) {
        const QStringList f = b.split(u' ');
        const QStringList ends = f.at(0).split(u'-');
        const int first = ends.at(0).right(4).toInt();
        // A block of a single number, such as "1020001 01", has no second end. The first end then
        // stands in for it, so the loop runs once and gives two rows.
        const int last = ends.value(1, ends.at(0)).right(4).toInt();
        for (int n = first; n <= last; ++n) {
            // The first three digits are the test type and the trade, the last four the serial.
            // toInt dropped the leading zeros, so 31 has to be padded back to 0031.
            const QString no = ends.at(0).left(3) + QString::number(n).rightJustified(4, u'0');
            out << no + u' ' + f.at(1) << no + u' ' + f.at(1);
        }
    }
    return out;
}

// Clicks the middle of the button, which is where QTest aims when no position is given.
void click(QPushButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

// Each slot is a test of its own with its own TestApp; a slot ending in _data supplies the rows
// that its partner reads with QFETCH. The tests prepare tables and settings first, then open the
// screen, and most press the numbering button before they try labels, sheets or the check. Where
// only the later step matters, clearRecords drops the numbering message in between. VERIFY_DESKTOP
// closes every test, and since a failed QCOMPARE or QVERIFY returns at once, it is reached only
// when all before it held.
class TestAutonum : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenStartsAsTheUserExpects()
    {
        TestApp app;
        // Year and area are set before the screen is opened, because the checks at the end expect
        // to find them already in its controls.
        app.settings().gvaryear = 115;
        app.settings().gvararea = 2;
        auto *s = app.open<autonum>(autonumLine);
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), u"自動配號作業視窗"_s);
        QCOMPARE(s->numberButton()->text(), u"自動編碼(&A)"_s);
        QCOMPARE(s->labelButton()->text(), u"列印標籤(&L)"_s);
        QCOMPARE(s->closeButton()->text(), u"結束(&X)"_s);
        QCOMPARE(s->bySchoolButton()->text(), u"列印統計表(學校)"_s);
        QCOMPARE(s->byTradeButton()->text(), u"列印統計表(職類)"_s);
        QVERIFY(s->allBox()->isChecked());
        QCOMPARE(s->fromEdit()->text(), u"0010001"_s);
        QCOMPARE(s->toEdit()->text(), u"0010001"_s);
        // Both ends show a number from the start, yet stay locked as long as all numbers are
        // chosen.
        QVERIFY(!s->fromEdit()->isEnabled());
        QVERIFY(!s->toEdit()->isEnabled());
        QCOMPARE(s->year()->value(), 115);
        QCOMPARE(s->areaOption()->area(), 2);
        // Clearing "全部" opens the range, ticking it again closes it.
        QTest::mouseClick(s->allBox(), Qt::LeftButton, {}, QPoint(6, s->allBox()->height() / 2));
        // The click went in 6 pixels from the left edge, not in the middle: a QCheckBox reacts
        // only on its mark and caption, and the middle of a wide box can lie beyond both.
        QVERIFY(s->fromEdit()->isEnabled() && s->toEdit()->isEnabled());
        QTest::keyClick(s->allBox(), Qt::Key_Space);
        QVERIFY(!s->fromEdit()->isEnabled());
        VERIFY_DESKTOP(app.desktop);
    }

    void numbering_data()
    {
        // One string per fee row: the school, then for each trade a flag and its counts. "01
        // 05=1:30" is school 01 with flag 1 and 30 numbers in trade 05; "02" alone is a school
        // without counts.
        QTest::addColumn<QStringList>("fee");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QString>("message");
        // School 02 takes nothing, so school 03 starts at 31 and ends at 42; 30 + 12 gives the
        // total of 42.
        QTest::newRow("school 03 goes on from school 01's serial")
            << QStringList{u"01 05=1:30"_s, u"02"_s, u"03 05=1:12"_s}
            << QStringList{u"0050001-0050030 01"_s, u"0050031-0050042 03"_s}
            << u"合計：   42個號碼"_s;
        // The 7 of school 02 stand under flag 0 and are passed over. School 03 therefore goes on
        // at 3, and the total is 2 + 3 = 5.
        QTest::newRow("a flag other than 1 takes nothing, the serial goes on")
            << QStringList{u"01 05=1:2"_s, u"02 05=0:7"_s, u"03 05=1:3"_s}
            << QStringList{u"0050001-0050002 01"_s, u"0050003-0050005 03"_s}
            << u"合計：    5個號碼"_s;
        // Both groups of a type added; test type first, then trade, then school.
        QTest::newRow("types and trades in order, the two groups added")
            << QStringList{u"01 01=1:2,0,0,1,1 02=1:0,1"_s, u"02 01=1:0,0,0,0,0,0,1"_s}
            << QStringList{u"0010001-0010003 01"_s, u"1020001 01"_s, u"2010001 02"_s,
                           u"3010001 01"_s}
            << u"合計：    6個號碼"_s;
        // Nothing to hand out is no error: the total of 0 is still reported, and reglab ends up
        // empty, without the row left from before.
        QTest::newRow("zero counts") << QStringList{u"01 05=1:0"_s, u"02 05=1:0"_s} << QStringList{}
                                     << u"合計：    0個號碼"_s;
    }
    void numbering()
    {
        QFETCH(QStringList, fee);
        QFETCH(QStringList, blocks);
        QFETCH(QString, message);
        TestApp app;
        addSchools(app.db(), threeSchools);
        addTrades(app.db(), fiveTrades);
        // The 5 agrees with the five trades added above.
        writeFeeFile(app.db(), 5, fee);
        {
            // Numbers of an earlier run are gone.
            auto reglab = app.db().open(u"reglab"_s);
            // The inner block lets go of this table before the screen is opened. The leftover
            // number lies outside every expected block, so it would show up in the comparison if
            // numbering only added rows.
            reglab->appendBlank();
            reglab->setStr(u"no", u"0019999"_s);
        }
        auto *s = app.open<autonum>(autonumLine);
        QVERIFY(s);
        click(s->numberButton());
        QCOMPARE(app.desktop.messageTexts(), QStringList{message});
        QCOMPARE(reglabRows(app.db()), expand(blocks));
        VERIFY_DESKTOP(app.desktop);
    }

    // The office copies a corrected fee file in while the screen is open and numbers again.
    void aFeeFileCopiedInIsReadAfresh()
    {
        TestApp app;
        addSchools(app.db(), threeSchools);
        addTrades(app.db(), fiveTrades);
        writeFeeFile(app.db(), 5, {u"01 05=1:30"_s});
        auto *s = app.open<autonum>(autonumLine);
        QVERIFY(s);
        click(s->numberButton());
        writeFeeFile(app.db(), 5, {u"01 05=1:2"_s, u"02 05=1:1"_s});
        // The second run must see the new file: 2 + 1 = 3 numbers. A copy kept from the first run
        // would report 30 again, and rows merely added to the old ones would break the reglab
        // comparison.
        click(s->numberButton());
        QCOMPARE(app.desktop.messageTexts(),
                 (QStringList{u"合計：   30個號碼"_s, u"合計：    3個號碼"_s}));
        QCOMPARE(reglabRows(app.db()), expand({u"0050001-0050002 01"_s, u"0050003 02"_s}));
        VERIFY_DESKTOP(app.desktop);
    }

    void refusalsLeaveReglabAsItWas_data()
    {
        QTest::addColumn<QStringList>("fee");
        QTest::addColumn<QString>("omit");
        QTest::addColumn<QString>("message");
        // The second row carries 03 where 02 is due. Rows have to follow the school codes one by
        // one, so a gap is refused and not skipped.
        QTest::newRow("a missing school row")
            << QStringList{u"01 05=1:3"_s, u"03 05=1:2"_s} << QString()
            << u"paid.dbf 第 2 筆的 schno 是 03，應為 02，沒有產生任何號碼"_s;
        // The first three rows are in order and empty; the fourth alone is enough to refuse the
        // whole file.
        QTest::newRow("a row beyond the last school")
            << QStringList{u"01"_s, u"02"_s, u"03"_s, u"04 05=1:1"_s} << QString()
            << u"paid.dbf 第 4 筆超出學校代碼的範圍：最大的學校代碼是 03，沒有產生任何號碼"_s;
        // Only trade 05 has a count here, yet the absence of n04 stops the run: the fields are
        // required whether or not a school uses them.
        QTest::newRow("a missing count field") << QStringList{u"01 05=1:3"_s} << u"n04"_s
                                               << u"paid.dbf 沒有 n04 欄，沒有產生任何號碼"_s;
        // The quoted value is the raw content of the field. Each count takes four characters, so
        // characters 13 to 16 are the fourth count, and "00a3" there is reported with its row,
        // field and position.
        QTest::newRow("a count that is no number")
            << QStringList{u"01 05=1:3"_s, u"02 05=1:\"00020000000000a3\""_s} << QString()
            << u"paid.dbf 第 2 筆的 n05 第 13 到 16 字「00a3」不是四位數字，沒有產生任何號碼"_s;
        // The first and fifth counts belong to the same test type in the two groups: 5000 + 4000 +
        // 1000 = 10,000, one more than a four-digit serial can hold.
        QTest::newRow("10,000 numbers in one test type and trade")
            << QStringList{u"01 05=1:5000"_s, u"02 05=1:4000,0,0,0,1000"_s} << QString()
            << u"職種 05 全測的准考證號碼超過 9999 個，沒有產生任何號碼"_s;
    }
    void refusalsLeaveReglabAsItWas()
    {
        QFETCH(QStringList, fee);
        QFETCH(QString, omit);
        QFETCH(QString, message);
        TestApp app;
        addSchools(app.db(), threeSchools);
        addTrades(app.db(), fiveTrades);
        writeFeeFile(app.db(), 5, fee, omit);
        {
            // Two rows of one number, as a finished run leaves them. They must still be there
            // after the refusal, so a bad fee file may not cost the user the numbers already
            // handed out.
            auto reglab = app.db().open(u"reglab"_s);
            for (int i = 0; i < 2; ++i) {
                reglab->appendBlank();
                reglab->setStr(u"no", u"0019999"_s);
                reglab->setStr(u"schno", u"01"_s);
            }
        }
        auto *s = app.open<autonum>(autonumLine);
        QVERIFY(s);
        click(s->numberButton());
        QCOMPARE(app.desktop.messageTexts(), QStringList{message});
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        QCOMPARE(reglabRows(app.db()), (QStringList{u"0019999 01"_s, u"0019999 01"_s}));
        VERIFY_DESKTOP(app.desktop);
    }

    void aMissingOrCutFeeFileIsRefused_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("missing") << false;
        QTest::newRow("cut short") << true;
    }
    void aMissingOrCutFeeFileIsRefused()
    {
        QFETCH(bool, cut);
        TestApp app;
        addSchools(app.db(), threeSchools);
        addTrades(app.db(), fiveTrades);
        // This text is for the missing file, where the test writes no fee file at all. It names
        // both the full path and the folder, in the platform's own separators.
        QString expected = u"找不到資料表 "_s +
                           QDir::toNativeSeparators(app.path(u"data/paid.dbf"_s)) +
                           u"，請先將這個檔案放進資料夾 "_s +
                           QDir::toNativeSeparators(app.path(u"data"_s)) + u"。"_s;
        if (cut) {
            writeFeeFile(app.db(), 5, {u"01 05=1:3"_s, u"02 05=1:3"_s});
            QFile f(app.path(u"data/paid.dbf"_s));
            // ReadWrite keeps the content; WriteOnly alone would empty the file on opening, and
            // nothing would be left to cut.
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The header still promises two records. Forty bytes are far more than the one-byte
            // end mark, so the cut reaches into the last record.
            QVERIFY(f.resize(f.size() - 40));
            expected = u"paid.dbf 不完整（檔尾缺少記錄），沒有產生任何號碼"_s;
        }
        auto *s = app.open<autonum>(autonumLine);
        QVERIFY(s);
        click(s->numberButton());
        QCOMPARE(app.desktop.messageTexts(), QStringList{expected});
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        QVERIFY(reglabRows(app.db()).isEmpty());
        VERIFY_DESKTOP(app.desktop);
    }

    // Ten numbers, twenty labels: the two of a number side by side, by school and number.
    void labelsComeInPairs_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("numbers");
        // School 01 gets 0010001 to 0010007 and 1010001, school 02 gets 0010008 and 0010009.
        // Sorting by school first puts 1010001 ahead of 0010008, which sorting by number alone
        // would not.
        QTest::newRow("all") << true << QString() << QString()
                             << QStringList{u"0010001"_s, u"0010002"_s, u"0010003"_s, u"0010004"_s,
                                            u"0010005"_s, u"0010006"_s, u"0010007"_s, u"1010001"_s,
                                            u"0010008"_s, u"0010009"_s};
        // All numbers have seven digits, so text order and number order agree. 0010008 and 0010009
        // lie between the two ends and are printed, although they come after 1010001 on the sheet.
        QTest::newRow("a range, compared as text")
            << false << u"0010006"_s << u"1010001"_s
            << QStringList{u"0010006"_s, u"0010007"_s, u"1010001"_s, u"0010008"_s, u"0010009"_s};
    }
    void labelsComeInPairs()
    {
        QFETCH(bool, all);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, numbers);
        TestApp app;
        app.settings().gvaryear = 115;
        addSchools(app.db(), threeSchools);
        addTrades(app.db(), fiveTrades);
        writeFeeFile(app.db(), 5, {u"01 01=1:7,1"_s, u"02 01=1:2"_s});
        auto *s = app.open<autonum>(autonumLine);
        QVERIFY(s);
        click(s->numberButton());
        // Drops the total reported by the numbering, so that the check for no messages further
        // down speaks of the labels only.
        app.desktop.clearRecords();
        if (!all) {
            // The range can be typed into only once the box is cleared. Each field already holds
            // 0010001, so its text is selected first and the typing replaces it.
            QTest::keyClick(s->allBox(), Qt::Key_Space);
            for (auto [edit, text] : {std::pair{s->fromEdit(), from}, std::pair{s->toEdit(), to}}) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, text);
            }
        }
        click(s->labelButton());
        QCOMPARE(app.desktop.reports.size(), 1);
        const ScriptedDesktop::Report &r = app.desktop.reports.first();
        QCOMPARE(r.layoutName, u"reglab"_s);
        QCOMPARE(r.dest, ReportDest::Preview);
        QStringList printed;
        QList<PageItem> numberItems;
        QStringList texts;
        for (qsizetype p = 0; p < r.pages->pages.size(); ++p) {
            texts << r.pages->texts(int(p));
            for (const PageItem &item : r.pages->pages[p].items) {
                // Picks the admission numbers out of all printed texts. The title also begins with
                // a digit, 115, but is longer than seven characters, and the school names begin
                // with none.
                if (item.text.size() == 7 && item.text.front().isDigit()) {
                    printed << item.text;
                    numberItems << item;
                }
            }
        }
        QStringList twice;
        for (const QString &n : numbers)
            twice << n << n;
        QCOMPARE(printed, twice);
        // The pair on one row of the sheet, the first on the left.
        QCOMPARE(numberItems[0].rect.top(), numberItems[1].rect.top());
        QVERIFY(numberItems[0].rect.left() < numberItems[1].rect.left());
        QVERIFY(numberItems[2].rect.top() > numberItems[0].rect.top());
        QVERIFY(texts.contains(u"115學年度 台北市 在校生丙級技術士檢定"_s));
        // One school name per label: with ten numbers the two names together appear 20 times. The
        // next check wants the first label of school 02 after the last of school 01, so the
        // schools never mix.
        QCOMPARE(texts.count(u"市立大安高工"_s) + texts.count(u"市立松山工農"_s), twice.size());
        QCOMPARE(texts.indexOf(u"市立松山工農"_s) > texts.lastIndexOf(u"市立大安高工"_s), true);
        auto reglab = app.db().open(u"reglab"_s);
        // A range print must not leave reglab narrowed to that range.
        QVERIFY(!reglab->hasFilter());
        QVERIFY(app.desktop.messages.isEmpty());
        VERIFY_DESKTOP(app.desktop);
    }

    // "印表校正" places the labels on this installation's stock.
    void calibrationMovesTheLabels()
    {
        TestApp app;
        addSchools(app.db(), threeSchools);
        addTrades(app.db(), fiveTrades);
        writeFeeFile(app.db(), 5, {u"01 01=1:1"_s});
        auto *s = app.open<autonum>(autonumLine);
        QVERIFY(s);
        click(s->numberButton());
        app.desktop.clearRecords();
        QCOMPARE(s->calibrateButton()->text(), u"印表校正"_s);
        // The title is kept here and compared after the dialog has closed. A failing QCOMPARE
        // inside the lambda would return from the lambda only, and the test would run on.
        QString title;
        QVERIFY(TestApp::whileModal<CalibrationDialog>([&] { click(s->calibrateButton()); },
                                                       [&](CalibrationDialog &dialog) {
                                                           title = dialog.windowTitle();
                                                           dialog.dyBox()->setValue(3);
                                                           dialog.save();
                                                       }));
        QCOMPARE(title, u"印表機校正 - reglab"_s);
        click(s->labelButton());
        QCOMPARE(app.desktop.reports.size(), 1);
        // Counts the matches, since a loop that found no label would otherwise pass without having
        // compared a position.
        int found = 0;
        for (const PageItem &item : app.desktop.reports.first().pages->pages.first().items) {
            if (item.text == u"0010001") {
                QCOMPARE(item.rect.top(), 12.0 + 13 + 3); // sheet margin, place on the label
                ++found;
            }
        }
        QCOMPARE(found, 2);
        VERIFY_DESKTOP(app.desktop);
    }

    void aRangeWithoutNumbersPrintsNothing()
    {
        TestApp app;
        addSchools(app.db(), threeSchools);
        addTrades(app.db(), fiveTrades);
        writeFeeFile(app.db(), 5, {u"01 01=1:3"_s});
        auto *s = app.open<autonum>(autonumLine);
        QVERIFY(s);
        click(s->numberButton());
        app.desktop.clearRecords();
        // Numbers 0010001 to 0010003 exist, and the range typed below begins with the very next
        // one, so an end taken one too wide would print a label.
        QTest::keyClick(s->allBox(), Qt::Key_Space);
        s->fromEdit()->setFocus();
        s->fromEdit()->selectAll();
        QTest::keyClicks(s->fromEdit(), u"0010004"_s);
        s->toEdit()->setFocus();
        s->toEdit()->selectAll();
        QTest::keyClicks(s->toEdit(), u"0019999"_s);
        click(s->labelButton());
        QVERIFY(app.desktop.reports.isEmpty());
        QCOMPARE(app.desktop.messageTexts(),
                 QStringList{u"從第 0010004 號到第 0019999 號之間沒有任何號碼"_s});
        VERIFY_DESKTOP(app.desktop);
    }

    // The two count sheets: by school a sheet for every school from 01 to the highest code,
    // by trade one for each trade with numbers; count = rows / 2, first and last number.
    void countSheets_data()
    {
        QTest::addColumn<bool>("bySchool");
        QTest::addColumn<QStringList>("sheets");
        QTest::addColumn<QList<QStringList>>("rows"); // per sheet: its subject, then its rows
        // After the name come four groups, one per test type: count, first and last number. A type
        // without numbers shows 0 and two empty cells; the last group ends at its 0. School 02 has
        // no numbers, yet gets a sheet with its heading alone.
        QTest::newRow("by school")
            << true << QStringList{u"01"_s, u"02"_s, u"03"_s}
            << QList<QStringList>{
                   {u"01市立大安高工"_s, u"05室內配線|30|0050001|0050030|0|||0|||0"_s},
                   {u"02市立松山工農"_s},
                   {u"03私立開南商工"_s, u"01電腦軟體應用|0|||2|1010001|1010002|0|||0"_s,
                    u"05室內配線|12|0050031|0050042|0|||0|||0"_s}};
        // Trades 02 to 04 have no numbers and get no sheet, unlike the schools.
        QTest::newRow("by trade") << false << QStringList{u"01"_s, u"05"_s}
                                  << QList<QStringList>{
                                         {u"01電腦軟體應用"_s,
                                          u"03私立開南商工|0|||2|1010001|1010002|0|||0"_s},
                                         {u"05室內配線"_s,
                                          u"01市立大安高工|30|0050001|0050030|0|||0|||0"_s,
                                          u"03私立開南商工|12|0050031|0050042|0|||0|||0"_s}};
    }
    void countSheets()
    {
        QFETCH(bool, bySchool);
        QFETCH(QStringList, sheets);
        QFETCH(QList<QStringList>, rows);
        TestApp app;
        app.settings().gvaryear = 115;
        addSchools(app.db(), threeSchools);
        addTrades(app.db(), fiveTrades);
        // For school 03 the counts "0,2" in trade 01 mean none of the first test type and two of
        // the second, hence 1010001 and 1010002.
        writeFeeFile(app.db(), 5, {u"01 05=1:30"_s, u"02"_s, u"03 01=1:0,2 05=1:12"_s});
        auto *s = app.open<autonum>(autonumLine);
        QVERIFY(s);
        click(s->numberButton());
        app.desktop.clearRecords();
        click(bySchool ? s->bySchoolButton() : s->byTradeButton());
        QCOMPARE(app.desktop.workbooks.size(), 1);
        const QString path = app.desktop.workbooks.first();
        QCOMPARE(xlsxSheetNames(path), sheets);
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            // The year 115 is written out in Chinese numerals here, while the labels show it in
            // digits.
            const QString title =
                u"一佰十五學年度台北市在校生丙級技術士檢定報名各職類准考證人數統計表<"_s +
                rows[i].first() + u">"_s;
            // The first entry of rows is the subject, already used in the title, so mid(1) passes
            // on only the table rows.
            QCOMPARE(
                shownCells(path, sheets[i]),
                rangeSheetCells(title, bySchool ? u"職類名稱"_s : u"學校名稱"_s, rows[i].mid(1)));
        }
        QVERIFY(app.desktop.messages.isEmpty());
        VERIFY_DESKTOP(app.desktop);
    }

    void countSheetsWithoutNumbersAreRefused()
    {
        TestApp app;
        addSchools(app.db(), threeSchools);
        auto *s = app.open<autonum>(autonumLine);
        QVERIFY(s);
        click(s->bySchoolButton());
        click(s->byTradeButton());
        QVERIFY(app.desktop.workbooks.isEmpty());
        // Each of the two buttons gives its own refusal, hence the same text twice.
        QCOMPARE(app.desktop.messageTexts(),
                 QStringList(2, u"尚未產生任何准考證號碼，請先自動編碼"_s));
        VERIFY_DESKTOP(app.desktop);
    }

    // "核對考生": numbers nobody holds, candidates without a handed-out number, candidates in
    // another school's block.
    void checkAgainstTheCandidates()
    {
        TestApp app;
        addSchools(app.db(), threeSchools);
        addTrades(app.db(), fiveTrades);
        // School 01 is given 0010001 to 0010003, school 02 the numbers 0010004 and 0010005.
        writeFeeFile(app.db(), 5, {u"01 01=1:3"_s, u"02 01=1:2"_s});
        auto *s = app.open<autonum>(autonumLine);
        QVERIFY(s);
        click(s->numberButton());
        {
            auto stu = app.db().open(u"studata1"_s);
            // The first two and the fourth match their blocks. 0010004 belongs to school 02 but is
            // held by a candidate of school 01, 0010009 was never handed out, and 0010003 is left
            // without a holder: one case of each kind.
            const QStringList cands = {u"0010001 01 王小明"_s, u"0010002 01 李大同"_s,
                                       u"0010004 01 陳美玲"_s, u"0010005 02 林志強"_s,
                                       u"0010009 03 張文華"_s};
            for (const QString &c : cands) {
                const QStringList f = c.split(u' ');
                stu->appendBlank();
                stu->setStr(u"regno", f[0]);
                stu->setStr(u"p_schno", f[1]);
                stu->setStr(u"p_name", f[2]);
            }
            stu->appendBlank(); // not numbered yet: nothing to check
            stu->setStr(u"p_schno", u"01"_s);
        }
        app.desktop.clearRecords();
        click(s->checkButton());
        QCOMPARE(app.desktop.messageTexts(),
                 QStringList{u"未發給考生的號碼：    1個\n沒有配號的考生：    1人\n"
                             u"號碼屬於他校的考生：    1人"_s});
        QCOMPARE(app.desktop.workbooks.size(), 1);
        const XlsxSheet sheet = readXlsxSheet(app.desktop.workbooks.first());
        // The rows follow the order of the message. A number nobody holds has no candidate school
        // or name, and a candidate whose number was not handed out has no numbering school, so
        // those cells stay empty.
        const QList<QStringList> expected = {
            {u"項目"_s, u"准考證號碼"_s, u"配號學校"_s, u"考生學校"_s, u"姓名"_s},
            {u"未發給考生的號碼"_s, u"0010003"_s, u"01市立大安高工"_s, QString(), QString()},
            {u"沒有配號的考生"_s, u"0010009"_s, QString(), u"03私立開南商工"_s, u"張文華"_s},
            {u"號碼屬於他校的考生"_s, u"0010004"_s, u"02市立松山工農"_s, u"01市立大安高工"_s,
             u"陳美玲"_s}};
        QCOMPARE(sheet.cells, expected);
        VERIFY_DESKTOP(app.desktop);
    }
};

// Supplies main with the application object that widgets need. The moc output has to be included
// after it because the Q_OBJECT class is defined in a .cpp file; without it the class's
// meta-object code is missing at link time.
QTEST_MAIN(TestAutonum)
#include "tst_autonum.moc"
