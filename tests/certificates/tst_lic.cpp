/*
 * Drives the lic screen with mouse and keys and compares the candidates' certificate numbers
 * before and after. A Fixture fills a test database with codes, nine candidates and optional
 * preset numbers, then opens the screen; a Run describes one setting of the controls, which fill()
 * applies. Expected results are lines of the form "regno licno areano". withNumbers lays the
 * changed lines over the state taken beforehand, so candidates that should stay untouched are
 * checked too. Messages and questions land in the desktop object of TestApp, where the tests read
 * or answer them.
 */
#include "certificates/lic.h"
#include "common/context.h"
#include "common/controls/codechoice.h"
#include "data/database.h"
#include "data/table.h"
#include "tests/certificates/certificatedata.h"
#include "tests/support/accessible.h"
#include "tests/support/testapp.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::certificates;
using namespace dorvane::testing;

namespace {

constexpr int licMenu = 11;

// Trade 08 has five qualified candidates without the mark, one with it, one not qualified;
// trades 05 and 09 one each. Written out of admission-number order, which the runs follow.
QList<Candidate> candidates()
{
    // Fields left out take the defaults of Candidate, so p_sco is 1, qualified, and the mark is
    // empty. The position in the list is the record number: 0080001 is record 3, which
    // typedAndWrittenWithAltW relies on.
    return {
        {u"3080001"_s, u"08"_s, 4},    {u"0080002"_s, u"08"_s, 1, 1, u"X"_s},
        {u"0080001"_s, u"08"_s, 1},    {u"2080001"_s, u"08"_s, 3},
        {u"0080003"_s, u"08"_s, 1, 2}, {u"1080001"_s, u"08"_s, 2},
        {u"0080004"_s, u"08"_s, 1},    {u"0050001"_s, u"05"_s, 1},
        {u"0090001"_s, u"09"_s, 1},
    };
}

// Presets and expectations as "regno licno areano".
void setNumbers(Table &t, const QStringList &numbers)
{
    // A range from one regno to the same regno is an exact lookup, and one record must answer.
    // p.value() gives an empty string for a missing part, so "3080001 120000007" sets the national
    // number and leaves the area number empty.
    for (const QString &line : numbers) {
        const QStringList p = line.split(u' ');
        const QList<int> rows = t.keyRange(u"regno"_s, p.at(0).toLatin1(), p.at(0).toLatin1());
        QCOMPARE(rows.size(), 1);
        t.setValueAt(rows.first(), t.fieldIndex(u"p_licno"), p.value(1));
        t.setValueAt(rows.first(), t.fieldIndex(u"p_areano"), p.value(2));
    }
}

// Works on its own copy of the state and replaces whole lines, keeping their order, so the result
// compares directly with certificateState. A regno that is not in the state changes nothing.
QStringList withNumbers(QStringList state, const QStringList &numbers)
{
    for (const QString &line : numbers) {
        const QString regno = line.section(u' ', 0, 0);
        for (QString &s : state) {
            if (s.section(u' ', 0, 0) == regno)
                s = line.trimmed();
        }
    }
    return state;
}

// stu is declared after app and is therefore released first, while the database in app still
// exists.
struct Fixture
{
    TestApp app;
    std::shared_ptr<Table> stu;
    Fixture(const QStringList &preset = {})
    {
        // The order matters: the trades must be stored before the screen lists them, and
        // setNumbers finds its records by the regno that addCandidates writes.
        addCertificateCodes(app.db());
        stu = app.db().open(u"studata1"_s);
        addCandidates(*stu, candidates());
        setNumbers(*stu, preset);
    }
    // Gives null when the screen does not open, so each test checks the pointer first. The window
    // is activated because chooseTrade and typeInto wait for keyboard focus, which needs an active
    // window.
    lic *open()
    {
        lic *screen = app.open<lic>(licMenu);
        if (screen)
            screen->activateWindow();
        return screen;
    }
};

// Presses Down at most as often as there are lines, so an unknown code ends in the last QCOMPARE
// and not in an endless loop. The lines are blank, 05, 08, 09, 11: from the blank one, 08 takes
// two presses. The wanted trade has to stand at or below the current line.
void chooseTrade(lic *screen, const QString &code)
{
    screen->tradeChoice->setFocus();
    QTRY_VERIFY(screen->tradeChoice->hasFocus());
    // Down through the lines, as a user looks for the trade.
    for (int i = 0; i < screen->tradeChoice->count() && screen->tradeChoice->chosenCode() != code;
         ++i)
        QTest::keyClick(screen->tradeChoice, Qt::Key_Down);
    QCOMPARE(screen->tradeChoice->chosenCode(), code);
}

// Sends real keys, so the box's own input rules apply. The old text is deleted first, and Tab
// leaves the box as a user would. Focus arrives through the event loop, hence the wait.
void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// The defaults describe a run for trade 08 with the mark X and no starting numbers. testType is
// the id of a button in typeGroup; 0 means that none is pressed.
struct Run
{
    QString trade = u"08"_s;
    QString national;
    QString area;
    QString mark = u"X"_s;
    bool onlyUnnumbered = false;
    int testType = 0;
    bool notType = false;
    int limit = -1; // -1: "限制人數=>" not ticked
};

// The controls set as a run needs them (the typing itself is tested on its own).
void fill(lic *screen, const Run &r)
{
    // The trade goes first: choosing a line puts a proposal into the national and area boxes,
    // which would overwrite starting numbers set earlier.
    if (r.trade.isEmpty())
        screen->tradeBox->clear();
    else
        chooseTrade(screen, r.trade);
    screen->nationalBox->setText(r.national);
    screen->areaBox->setText(r.area);
    screen->markBox->setText(r.mark);
    screen->continueBox->setChecked(r.onlyUnnumbered);
    // 0 does not touch the buttons, so a screen filled a second time keeps the type chosen before.
    if (r.testType > 0)
        screen->typeGroup->button(r.testType)->setChecked(true);
    screen->notBox->setChecked(r.notType);
    // A limit of 0 still ticks the box: it asks for nobody, which is not the same as no limit.
    screen->limitBox->setChecked(r.limit >= 0);
    if (r.limit >= 0)
        screen->limitCount->setValue(r.limit);
}

const QString blankRefusal = u"職類代碼、總證號、地區碼不可空白"_s;
const QString nothingRefusal = u"無任何符合資料，此次作業無效"_s;

// The message after a successful write. The count is padded to six places, so 5 becomes five
// blanks and a 5. The numbers are the last ones given out, not the next free ones.
QString done(int count, const QString &national, const QString &area)
{
    return u"合格人數為:"_s + QString::number(count).rightJustified(6, u' ') + u"人\n末總證號:"_s +
           national + u"\n末地區證號:"_s + area;
}

} // namespace

// Lets a Run travel in a QVariant, which is how Qt Test keeps its data rows. The macro specialises
// a Qt template, so it stands outside the unnamed namespace and ahead of the first addColumn<Run>.
Q_DECLARE_METATYPE(Run)

class TestLic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenAsOpened();
    // Qt Test calls a slot ending in _data before its namesake and then runs the namesake once for
    // each row.
    void proposal_data();
    void proposal();
    void numbering_data();
    void numbering();
    void limitedThenContinued();
    void typedAndWrittenWithAltW();
    void clearing_data();
    void clearing();
    void logOfTheRuns();
    void leaveRemovesTheFilter();
};

void TestLic::screenAsOpened()
{
    Fixture f;
    lic *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->windowTitle(), u"領照作業"_s);
    QVERIFY(screen->tradeBox->isReadOnly());
    QCOMPARE(screen->tradeBox->text(), QString());
    QCOMPARE(screen->nationalBox->text(), QString());
    QCOMPARE(screen->areaBox->text(), QString());
    QCOMPARE(screen->markBox->text(), u"X"_s);
    QVERIFY(!screen->continueBox->isChecked());
    // -1 is what QButtonGroup answers when no button is checked.
    QCOMPARE(screen->typeGroup->checkedId(), -1);
    QVERIFY(!screen->limitBox->isChecked());
    QCOMPARE(screen->limitCount->value(), 0);
    QVERIFY(!screen->limitCount->isEnabled());
    QCOMPARE(screen->writeButton->text(), u"寫入(&W)"_s);
    QCOMPARE(screen->clearButton->text(), u"清除(&W)"_s);
    QCOMPARE(screen->exitButton->text(), u"離開(&X)"_s);
    QCOMPARE(screen->markBox->toolTip(), u"指定考生基本作業中【記號】，系統預設值為\"X\"不領照"_s);
    // What the pointer tells over each control, and the description above them.
    const QList<std::pair<QWidget *, QString>> tips = {
        {screen->tradeChoice, u"按我來選擇"_s},
        {screen->nationalBox, u"六碼流水碼"_s},
        {screen->areaBox, u"前二碼為地區代碼，後六碼為流水號"_s},
        {screen->continueBox, u"只選擇尚未編碼的考生"_s},
        {screen->notBox, u"將【檢定項別】的篩選條件作反向選取"_s},
        {screen->clearTypeButton, u"清除歸零"_s},
        {screen->limitBox, u"指定發照人數(當號碼不連續時)"_s},
        {screen->proposeButton, u"找出指定職類的技術&地區證號起碼"_s},
        {screen->writeButton, u"在指定的資料內填入指定的[技術&地區證號碼]"_s},
        {screen->clearButton, u"在指定的資料內刪除[技術&地區證號碼]"_s},
        {screen->exitButton, u"結束作業"_s}};
    for (const auto &[widget, tip] : tips)
        QCOMPARE(widget->toolTip(), tip);
    QStringList texts;
    // findChildren also looks into nested widgets, so the label is found wherever the layout puts
    // it.
    for (const QLabel *l : screen->findChildren<QLabel *>())
        texts << l->text();
    QVERIFY(texts.contains(u"領照作業會根據指定的職種和指定的技術證總證號起始碼、地區證號起始碼，"
                           u"除指定「代碼」外(合格但不領證)、凡檢定合格者皆會編上流水碼"_s));
    // The trade lines: a blank one, then code and name in code order.
    QStringList lines;
    // The trades were added as 08, 05, 11, 09, so this also proves that the list sorts them.
    for (int i = 0; i < screen->tradeChoice->count(); ++i)
        lines << screen->tradeChoice->itemText(i);
    QCOMPARE(lines, (QStringList{QString(), u"05 美容"_s, u"08 烘焙食品(麵包)"_s, u"09 短碼職類"_s,
                                 u"11 電腦軟體應用"_s}));

    // The picture-only button is found under its tooltip.
    QAccessibleInterface *found = findAccessible(QAccessible::queryAccessibleInterface(screen),
                                                 u"找出指定職類的技術&地區證號起碼"_s);
    QVERIFY(found);
    // The name must lead to the button itself, not to something that contains it.
    QCOMPARE(found->object(), screen->proposeButton);
    // No trade is chosen yet, so there is nothing to propose for and the click is refused.
    QTest::mouseClick(screen->proposeButton, Qt::LeftButton);
    QCOMPARE(f.app.desktop.messageTexts(), QStringList{u"職類代碼不可空白"_s});
    QCOMPARE(f.app.desktop.lastMessage().icon, MsgIcon::Critical);

    // The mark takes one capital; the limit's box follows its tick; "Clear" unchooses.
    typeInto(screen->markBox, u"x"_s);
    QCOMPARE(screen->markBox->text(), u"X"_s);
    QTest::mouseClick(screen->limitBox, Qt::LeftButton);
    QVERIFY(screen->limitCount->isEnabled());
    QTest::mouseClick(screen->typeGroup->button(2), Qt::LeftButton);
    QCOMPARE(screen->typeGroup->checkedId(), 2);
    QTest::mouseClick(screen->clearTypeButton, Qt::LeftButton);
    QCOMPARE(screen->typeGroup->checkedId(), -1);
    VERIFY_DESKTOP(f.app.desktop);
}

void TestLic::proposal_data()
{
    QTest::addColumn<QStringList>("preset");
    QTest::addColumn<QString>("national");
    QTest::addColumn<QString>("area");
    QTest::newRow("nobody of the trade numbered yet")
        << QStringList() << u"000001"_s << u"??000001"_s;
    QTest::newRow("another trade's numbers do not count")
        << QStringList{u"0050001 135000300 12000300"_s} << u"000001"_s << u"??000001"_s;
    // 3080001 comes after 0080001 by regno, so its 200 leads to 201, although 500 is also taken.
    QTest::newRow("after the last in admission-number order, not the highest number")
        << QStringList{u"0080001 120000500 12000500"_s, u"3080001 120000200 12000200"_s}
        << u"000201"_s << u"12000201"_s;
    // The area number counts as one eight-digit figure: 12999999 + 1 = 13000000. Of the national
    // number only the last six digits count: 120000007 leads to 000008.
    QTest::newRow("area serial 999999 counts on into the area code")
        << QStringList{u"3080001 120000007 12999999"_s} << u"000008"_s << u"13000000"_s;
    // The national serial has six digits, so nothing follows 999999. The area box is worked out
    // separately and still gets 12000007 + 1.
    QTest::newRow("after national serial 999999 the box stays empty")
        << QStringList{u"3080001 120999999 12000007"_s} << QString() << u"12000008"_s;
    QTest::newRow("after the last area number the box stays empty")
        << QStringList{u"3080001 120000007 99999999"_s} << u"000008"_s << QString();
    // The two numbers do not depend on each other: the national serial follows 7, while the area
    // box falls back to its starting form.
    QTest::newRow("a national number without an area number")
        << QStringList{u"3080001 120000007"_s} << u"000008"_s << u"??000001"_s;
}

void TestLic::proposal()
{
    QFETCH(QStringList, preset);
    QFETCH(QString, national);
    QFETCH(QString, area);
    Fixture f(preset);
    // Sets an order and a current record of its own, so that a proposal which does not put them
    // back is noticed below.
    f.stu->setOrder(u"p_name"_s);
    f.stu->go(3);
    lic *screen = f.open();
    QVERIFY(screen);
    // No button is pressed in this test: choosing the trade already fills both boxes.
    chooseTrade(screen, u"08"_s);
    QCOMPARE(screen->tradeBox->text(), u"08-12000-烘焙食品(麵包)"_s);
    QCOMPARE(screen->nationalBox->text(), national);
    QCOMPARE(screen->areaBox->text(), area);
    // The proposal only looks.
    QCOMPARE(f.stu->order(), u"p_name"_s);
    QCOMPARE(f.stu->recno(), 3);
    VERIFY_DESKTOP(f.app.desktop);
}

void TestLic::numbering_data()
{
    QTest::addColumn<Run>("run");
    QTest::addColumn<QStringList>("preset");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("numbered");

    // What a run from 100 gives trade 08, in regno order: 0080002 is passed over for its mark and
    // 0080003 because it is not qualified. A national number is the first three characters of the
    // item code and the serial padded to six digits: 12000 and 100 make 120 and 000100.
    const QStringList fiveFrom100 = {
        u"0080001 120000100 12000100"_s, u"0080004 120000101 12000101"_s,
        u"1080001 120000102 12000102"_s, u"2080001 120000103 12000103"_s,
        u"3080001 120000104 12000104"_s};
    // r is carried from row to row and changed on the way, and r = {} restores the defaults, so
    // the order of these statements matters. addRow's << stores a copy, which later changes do not
    // reach.
    Run r;
    r.national = u"000001"_s;
    r.area = u"??000001"_s;
    QTest::newRow("the proposal's ?? not replaced")
        << r << QStringList() << blankRefusal << QStringList();
    r = {};
    r.trade.clear();
    r.national = u"100"_s;
    r.area = u"12000100"_s;
    QTest::newRow("no trade") << r << QStringList() << blankRefusal << QStringList();
    r = {};
    r.area = u"12000100"_s;
    QTest::newRow("no national start") << r << QStringList() << blankRefusal << QStringList();
    r.national = u"100"_s;
    r.area = u"1200010"_s;
    QTest::newRow("an area start of seven digits")
        << r << QStringList() << blankRefusal << QStringList();
    // From here on r is complete and valid; the runs below are copies of it with the changes they
    // test.
    r.area = u"12000100"_s;
    QTest::newRow("five from 100, the marked one passed over")
        << r << QStringList() << done(5, u"120000104"_s, u"12000104"_s) << fiveFrom100;
    // The run gives 104 to 3080001 while 0080001 still holds it. That is no duplicate, because
    // 0080001 is itself renumbered to 100.
    QTest::newRow("numbers of the run's own candidates are written over")
        << r << QStringList{u"0080001 120000104 12000104"_s}
        << done(5, u"120000104"_s, u"12000104"_s) << fiveFrom100;
    // With no mark to leave out, 0080002 takes 101 and everyone after it moves up by one.
    Run blank = r;
    blank.mark.clear();
    QTest::newRow("a blank mark numbers everybody qualified")
        << blank << QStringList() << done(6, u"120000105"_s, u"12000105"_s)
        << QStringList{u"0080001 120000100 12000100"_s, u"0080002 120000101 12000101"_s,
                       u"0080004 120000102 12000102"_s, u"1080001 120000103 12000103"_s,
                       u"2080001 120000104 12000104"_s, u"3080001 120000105 12000105"_s};
    Run limited = r;
    limited.limit = 10;
    QTest::newRow("a head count above the selection numbers it all")
        << limited << QStringList() << done(5, u"120000104"_s, u"12000104"_s) << fiveFrom100;
    limited.limit = 2;
    QTest::newRow("a head count of two")
        << limited << QStringList() << done(2, u"120000101"_s, u"12000101"_s)
        << fiveFrom100.mid(0, 2);
    limited.limit = 0;
    QTest::newRow("a head count of 0")
        << limited << QStringList() << nothingRefusal << QStringList();
    // The national start 1 is padded to 000001, and the two candidates get 12999999 and 13000000.
    Run rollover = r;
    rollover.national = u"1"_s;
    rollover.area = u"12999999"_s;
    rollover.limit = 2;
    QTest::newRow("area serial 999999 counts on into the area code")
        << rollover << QStringList() << done(2, u"120000002"_s, u"13000000"_s)
        << QStringList{u"0080001 120000001 12999999"_s, u"0080004 120000002 13000000"_s};
    // Type 2 selects p_012 = 2, which only 1080001 has in trade 08. Reversed by notType below, it
    // leaves the other four qualified candidates without the mark.
    Run type = r;
    type.testType = 2;
    QTest::newRow("1.免術 only") << type << QStringList() << done(1, u"120000100"_s, u"12000100"_s)
                                 << QStringList{u"1080001 120000100 12000100"_s};
    type.notType = true;
    QTest::newRow("非 1.免術") << type << QStringList() << done(4, u"120000103"_s, u"12000103"_s)
                               << QStringList{u"0080001 120000100 12000100"_s,
                                              u"0080004 120000101 12000101"_s,
                                              u"2080001 120000102 12000102"_s,
                                              u"3080001 120000103 12000103"_s};
    // The item code of trade 09 is 12, one character short of the three that begin a national
    // number.
    Run shortCode = r;
    shortCode.trade = u"09"_s;
    QTest::newRow("an item code under three characters")
        << shortCode << QStringList() << u"職類項目代碼不足三碼，無法編總證號"_s << QStringList();
    // Three are to be numbered, but only 999998 and 999999 are left, so the message says 2. The
    // run is refused as a whole; not even those two are numbered.
    Run over = r;
    over.national = u"999998"_s;
    over.limit = 3;
    QTest::newRow("national serials past 999999")
        << over << QStringList() << u"技術證總證號將超過999999，此次最多可編     2人"_s
        << QStringList();
    // The limit of 3 still holds. National numbers now start at 1, so only the area numbers run
    // out: 99999998 and 99999999 make 2.
    over.national = u"1"_s;
    over.area = u"99999998"_s;
    QTest::newRow("area numbers past 99999999")
        << over << QStringList() << u"地區證號將超過99999999，此次最多可編     2人"_s
        << QStringList();
    // 1080001, third in the run, would get 12000102. The search for duplicates therefore has to
    // cover all trades, not just the chosen one.
    QTest::newRow("an area number another trade holds")
        << r << QStringList{u"0050001 135000007 12000102"_s}
        << u"證號重複：12000102已編給准考證號碼0050001的考生，此次作業無效"_s << QStringList();
    // 0080004 would get 120000101, held by someone this run does not renumber. The area number
    // 11000001 lies outside the run, so only the national number clashes.
    QTest::newRow("a national number one not qualified holds")
        << r << QStringList{u"0080003 120000101 11000001"_s}
        << u"證號重複：120000101已編給准考證號碼0080003的考生，此次作業無效"_s << QStringList();
    // 2080001 would get 120000103. Only the old numbers of candidates in the run may be reused,
    // and the mark keeps 0080002 out of it.
    QTest::newRow("a number the marked one still holds")
        << r << QStringList{u"0080002 120000103 11000001"_s}
        << u"證號重複：120000103已編給准考證號碼0080002的考生，此次作業無效"_s << QStringList();
    // 0080001 already has numbers and drops out, so 0080004 starts at 100 and four are numbered.
    // 0080001 is not in the expected list, which means it must still hold 50.
    Run cont = r;
    cont.onlyUnnumbered = true;
    QTest::newRow("續編 leaves the numbered ones as they are")
        << cont << QStringList{u"0080001 120000050 12000050"_s}
        << done(4, u"120000103"_s, u"12000103"_s)
        << QStringList{u"0080004 120000100 12000100"_s, u"1080001 120000101 12000101"_s,
                       u"2080001 120000102 12000102"_s, u"3080001 120000103 12000103"_s};
}

void TestLic::numbering()
{
    QFETCH(Run, run);
    QFETCH(QStringList, preset);
    QFETCH(QString, message);
    QFETCH(QStringList, numbered);
    Fixture f(preset);
    // Taken before the run: whatever numbered does not list must be the same afterwards, and for a
    // refused run that is the whole table.
    const QStringList before = certificateState(*f.stu);
    lic *screen = f.open();
    QVERIFY(screen);
    fill(screen, run);
    // Drops anything recorded while the controls were set, so the single message compared below
    // belongs to the write.
    f.app.desktop.clearRecords();
    QTest::mouseClick(screen->writeButton, Qt::LeftButton);

    QCOMPARE(f.app.desktop.messageTexts(), QStringList{message});
    // The rows have no column for success; the beginning of the expected message tells it.
    const bool written = message.startsWith(u"合格人數為:"_s);
    QCOMPARE(f.app.desktop.lastMessage().icon, written ? MsgIcon::Information : MsgIcon::Critical);
    QCOMPARE(f.app.desktop.lastMessage().title, u"訊息視窗"_s);
    QCOMPARE(certificateState(*f.stu), withNumbers(before, numbered));
    if (written) {
        // A run works on one trade, but must not leave the table narrowed to it. The current
        // record checked next belongs to trade 05.
        QVERIFY(!f.stu->hasFilter());
        QCOMPARE(f.stu->str(u"regno"), u"0050001"_s); // the first in admission-number order
    }
    VERIFY_DESKTOP(f.app.desktop);
}

// Numbers that are not continuous: a limited head count from one start, then "續編" from the
// next start; the first ones keep theirs, and the proposal follows the last.
void TestLic::limitedThenContinued()
{
    Fixture f;
    lic *screen = f.open();
    QVERIFY(screen);
    Run first;
    first.national = u"100"_s;
    first.area = u"12000100"_s;
    first.limit = 2;
    // 0080001 and 0080004 get 100 and 101; the limit leaves the other three without numbers.
    fill(screen, first);
    QTest::mouseClick(screen->writeButton, Qt::LeftButton);
    Run rest;
    // The limit of this new Run is -1, so fill() takes the tick away again, and the three
    // remaining candidates get 500 to 502.
    rest.national = u"500"_s;
    rest.area = u"12000500"_s;
    rest.onlyUnnumbered = true;
    fill(screen, rest);
    QTest::mouseClick(screen->writeButton, Qt::LeftButton);
    QCOMPARE(f.app.desktop.messageTexts(), (QStringList{done(2, u"120000101"_s, u"12000101"_s),
                                                        done(3, u"120000502"_s, u"12000502"_s)}));
    QCOMPARE(
        certificateState(*f.stu),
        (QStringList{u"0050001"_s, u"0080001 120000100 12000100"_s, u"0080002"_s, u"0080003"_s,
                     u"0080004 120000101 12000101"_s, u"0090001"_s, u"1080001 120000500 12000500"_s,
                     u"2080001 120000501 12000501"_s, u"3080001 120000502 12000502"_s}));
    // 3080001 is last by regno and holds 502, so both boxes go on with 503.
    QTest::mouseClick(screen->proposeButton, Qt::LeftButton);
    QCOMPARE(screen->nationalBox->text(), u"000503"_s);
    QCOMPARE(screen->areaBox->text(), u"12000503"_s);
    VERIFY_DESKTOP(f.app.desktop);
}

void TestLic::typedAndWrittenWithAltW()
{
    Fixture f;
    lic *screen = f.open();
    QVERIFY(screen);
    chooseTrade(screen, u"08"_s);
    QCOMPARE(screen->nationalBox->text(), u"000001"_s);
    QCOMPARE(screen->areaBox->text(), u"??000001"_s);
    typeInto(screen->nationalBox, u"100"_s);
    typeInto(screen->areaBox, u"12000100"_s);
    QTest::mouseClick(screen->writeButton, Qt::LeftButton);
    QCOMPARE(f.app.desktop.messageTexts(), QStringList{done(5, u"120000104"_s, u"12000104"_s)});

    // The trade's last ones got 104: the proposal is 105 for both.
    QTest::mouseClick(screen->proposeButton, Qt::LeftButton);
    QCOMPARE(screen->nationalBox->text(), u"000105"_s);
    QCOMPARE(screen->areaBox->text(), u"12000105"_s);

    // "寫入" and "清除" share W; Alt+W writes (clearing would have asked first).
    screen->markBox->setFocus();
    QTRY_VERIFY(screen->markBox->hasFocus());
    QTest::keyClick(screen->markBox, Qt::Key_W, Qt::AltModifier);
    // Two, because the message of the mouse click above is still in the list. The comparison
    // waits, in case the shortcut is handled only after the key call has returned.
    QTRY_COMPARE(f.app.desktop.messages.size(), 2);
    // The boxes still hold the proposal, so the same five are renumbered from 105 to 109.
    QCOMPARE(f.app.desktop.messages.last().text, done(5, u"120000109"_s, u"12000109"_s));
    QVERIFY(f.app.desktop.questions.isEmpty());
    QCOMPARE(f.stu->rowAt(3).str(u"p_licno"), u"120000105"_s); // 0080001
    VERIFY_DESKTOP(f.app.desktop);
}

void TestLic::clearing_data()
{
    QTest::addColumn<QString>("trade");
    QTest::addColumn<int>("testType");
    QTest::addColumn<bool>("notType");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("cleared");
    const QStringList all = {u"0050001"_s, u"0080001"_s, u"0080002"_s, u"0080003"_s, u"0080004"_s,
                             u"0090001"_s, u"1080001"_s, u"2080001"_s, u"3080001"_s};
    // The question still counts all nine, but after a No the numbers stay and no closing message
    // appears.
    QTest::newRow("every candidate, answered No")
        << QString() << 0 << false << false << 9 << QStringList();
    // An empty trade means everybody here, whereas a write refuses it.
    QTest::newRow("every candidate") << QString() << 0 << false << true << 9 << all;
    // Seven, not five: the unqualified 0080003 is included, which a write would pass over, and so
    // is the marked 0080002.
    QTest::newRow("trade 08, qualified or not, marked or not")
        << u"08"_s << 0 << false << true << 7
        << QStringList{u"0080001"_s, u"0080002"_s, u"0080003"_s, u"0080004"_s,
                       u"1080001"_s, u"2080001"_s, u"3080001"_s};
    QTest::newRow("trade 08, 1.免術")
        << u"08"_s << 2 << false << true << 1 << QStringList{u"1080001"_s};
    // Everything in trade 08 except p_012 = 1. The types 2, 3 and 4 occur once each, which makes
    // 3.
    QTest::newRow("trade 08, 非 0.全測") << u"08"_s << 1 << true << true << 3
                                         << QStringList{u"1080001"_s, u"2080001"_s, u"3080001"_s};
}

void TestLic::clearing()
{
    QFETCH(QString, trade);
    QFETCH(int, testType);
    QFETCH(bool, notType);
    QFETCH(bool, answer);
    QFETCH(int, count);
    QFETCH(QStringList, cleared);
    // Everybody holds numbers, the continuing mark ticked: it plays no part in clearing.
    QStringList preset;
    // A regno has seven characters, so right(8) and right(7) both return all of it: 0080001 gets
    // 10080001 as either number. Everybody holds both numbers, and no two candidates share one.
    for (const Candidate &c : candidates())
        preset << c.regno + u" 1" + c.regno.right(8) + u" 1" + c.regno.right(7);
    Fixture f(preset);
    const QStringList before = certificateState(*f.stu);
    lic *screen = f.open();
    QVERIFY(screen);
    Run r;
    r.trade = trade;
    r.testType = testType;
    r.notType = notType;
    // If this tick counted, nobody would be left to clear, since all candidates are numbered.
    r.onlyUnnumbered = true;
    r.mark.clear();
    fill(screen, r);
    f.app.desktop.clearRecords();
    const QString countText = QString::number(count).rightJustified(6, u' ');
    // The answer is prepared before the click, because the question comes up while the click is
    // being handled.
    f.app.desktop.expectQuestion(u"您確定要清除:"_s + countText + u"人的總證號與末地區證號嗎?"_s,
                                 answer);
    QTest::mouseClick(screen->clearButton, Qt::LeftButton);
    QCOMPARE(f.app.desktop.messageTexts(),
             answer ? QStringList{u"共清除:"_s + countText + u"人的總證號與末地區證號。"_s}
                    : QStringList());
    QStringList expected = before;
    for (QString &s : expected) {
        // certificateState trims its lines, so a cleared candidate is the bare regno.
        if (cleared.contains(s.section(u' ', 0, 0)))
            s = s.section(u' ', 0, 0);
    }
    QCOMPARE(certificateState(*f.stu), expected);
    // Not tied to the answer: after a No the filter must be gone as well.
    QVERIFY(!f.stu->hasFilter());
    QCOMPARE(f.stu->str(u"regno"), u"0050001"_s);
    VERIFY_DESKTOP(f.app.desktop);
}

void TestLic::logOfTheRuns()
{
    Fixture f;
    // Starts without a log, so that the lines counted below come from this test alone. The result
    // is ignored because there may be no file to remove.
    QFile::remove(f.app.path(u"data/lic.log"_s));
    lic *screen = f.open();
    QVERIFY(screen);
    Run r;
    r.national = u"100"_s;
    r.area = u"12000100"_s;
    fill(screen, r);
    QTest::mouseClick(screen->writeButton, Qt::LeftButton);
    // A refused run leaves no line.
    r.area = u"??000100"_s;
    fill(screen, r);
    QTest::mouseClick(screen->writeButton, Qt::LeftButton);
    // Both the list and the box are emptied, so no trade is left and the clearing takes all nine
    // candidates.
    screen->tradeChoice->setCurrentIndex(0);
    screen->tradeBox->clear();
    f.app.desktop.expectQuestion(u"您確定要清除:     9人的總證號與末地區證號嗎?"_s, true);
    QTest::mouseClick(screen->clearButton, Qt::LeftButton);

    QFile log(f.app.path(u"data/lic.log"_s));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QStringList first = lines.at(0).split(u'\t');
    const QStringList second = lines.at(1).split(u'\t');
    // The value depends on the clock, so only its form is checked: a year of two or three digits,
    // month and day, then the time to the second.
    QVERIFY2(QRegularExpression(u"^\\d{2,3}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s)
                 .match(first.at(0))
                 .hasMatch(),
             qPrintable(first.at(0)));
    // After the time come the action, the trade, the head count, the first and last national
    // number, and the first and last area number.
    QCOMPARE(first.mid(1), (QStringList{u"寫入"_s, u"08"_s, u"5"_s, u"120000100"_s, u"120000104"_s,
                                        u"12000100"_s, u"12000104"_s}));
    // Without a trade, 全部 takes the place of its code. Nine candidates were cleared, but the
    // ranges run from 100 to 104, the numbers that the five of the first run held.
    QCOMPARE(second.mid(1), (QStringList{u"清除"_s, u"全部"_s, u"9"_s, u"120000100"_s,
                                         u"120000104"_s, u"12000100"_s, u"12000104"_s}));
    VERIFY_DESKTOP(f.app.desktop);
}

void TestLic::leaveRemovesTheFilter()
{
    Fixture f;
    lic *screen = f.open();
    QVERIFY(screen);
    // Leaves only 0090001 in view, so a filter that outlives the screen is noticed.
    f.stu->setFilter([](const Row &r) { return r.str(u"p_kindno") == u"09"; }, u"職種=09"_s);
    // A QPointer turns null when its object is deleted. The deletion may wait for the event loop,
    // which is why the check below keeps trying.
    QPointer<lic> alive(screen);
    QTest::mouseClick(screen->exitButton, Qt::LeftButton);
    QTRY_VERIFY(!alive);
    QVERIFY(!f.stu->hasFilter());
    // With the filter gone, the current record must be the first of the whole table in its present
    // order.
    QCOMPARE(f.stu->recno(), f.stu->select().first());
    QVERIFY(f.app.modeless().isEmpty());
    VERIFY_DESKTOP(f.app.desktop);
}

// Qt Test finds the slots by name through the meta-object of TestLic, and the moc file included
// below supplies it.
QTEST_MAIN(TestLic)
#include "tst_lic.moc"
