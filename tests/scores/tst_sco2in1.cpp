// The practical score entry "術科成績輸入作業視窗", from the main menu, typed into with keys.

#include "common/snapshots.h"
#include "data/database.h"
#include "data/table.h"
#include "scores/sco2in1.h"
#include "tests/scores/scorefiles.h"
#include "tests/support/testapp.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::scores;
using namespace dorvane::testing;

namespace {

// Trades 01 and 02 are the only codes in the table. A candidate's trade is the second and third
// digit of the admission number, so 0010001 and 2010001 both belong to 01, while 0090001 asks for
// a code that is not here.
void addTrades(TestApp &app)
{
    auto kind = app.db().open(u"kind"_s);
    for (const auto &[no, name] :
         {std::pair{u"01"_s, u"電腦軟體應用"_s}, std::pair{u"02"_s, u"美容"_s}}) {
        kind->appendBlank();
        kind->setStr(u"k_no", no);
        kind->setStr(u"k_name", name);
    }
}

// The name comes from the last three digits, so 0010041 becomes 考生041. Two trades with the same
// serial share a name, which is why the tests identify rows by number.
QString nameOf(const QString &regno)
{
    return u"考生"_s + regno.right(3);
}

// Candidates of trade 01 numbered 0010001, 0010002, ...
void fullTest(TestApp &app, int n)
{
    auto stu = app.db().open(u"studata1"_s);
    for (int i = 1; i <= n; ++i) {
        // The serial is padded to four digits after the prefix 001, so 12 gives 0010012. Records
        // are appended in this order, so candidate i is record i, which the index arithmetic on
        // storedOf() relies on.
        const QString regno = u"001"_s + QString::number(i).rightJustified(4, u'0');
        addExaminee(*stu, regno, nameOf(regno));
    }
}

// Adds candidates in the order given, duplicates included. Tests use it where the record order or
// the mix of trades and leading digits matters.
void candidates(TestApp &app, const QStringList &regnos)
{
    auto stu = app.db().open(u"studata1"_s);
    for (const QString &r : regnos)
        addExaminee(*stu, r, nameOf(r));
}

// Returns p_sco2 of each record in physical order, index 0 being record 1. It reads as text, so a
// field never written (empty) can be told from one saved as 0; the screen shows both as 未測驗, but
// the tests depend on the difference.
QStringList storedOf(TestApp &app)
{
    auto stu = app.db().open(u"studata1"_s);
    QStringList out;
    for (int r = 1; r <= stu->recordCount(); ++r)
        out << stu->rowAt(r).str(u"p_sco2");
    return out;
}

sco2in1 *openEntry(TestApp &app)
{
    // The result may be null and has to be checked by the caller. Here an inactive window only
    // gives a warning, because the QTest checking macros return without a value and cannot be used
    // in a function that returns one.
    auto *s = app.open<sco2in1>(35);
    if (s && !QTest::qWaitForWindowActive(s->window()))
        qWarning("the main window is not active");
    return s;
}

// The start number typed into its box, and the box left with Tab as a user does.
void typeStart(sco2in1 *s, const QString &start)
{
    // Tab is what sets off the search, and its result may come only after further events, so
    // callers wait for the rows with QTRY_ macros. A failed check in here leaves this helper only;
    // the calling test runs on.
    QLineEdit *box = s->startEdit();
    QTest::mouseClick(box, Qt::LeftButton);
    QTRY_VERIFY(box->hasFocus());
    // The old number is deleted first, so a second call replaces the start number and does not add
    // to it.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, start);
    QTest::keyClick(box, Qt::Key_Tab);
}

// The admission numbers the page shows, blank rows left out.
QStringList shown(sco2in1 *s)
{
    QStringList out;
    for (int i = 1; i <= pageRows; ++i) {
        // The label begins with a four-character row number, so "( 1)0010001 考生001" loses "( 1)"
        // and is then cut at the first space, giving 0010001. A change to that label layout breaks
        // this helper.
        const QString label = s->rowLabel(i)->text();
        if (!label.isEmpty())
            out << label.mid(4).section(u' ', 0, 0);
    }
    return out;
}

// Both ends are included: numbers(81, 85) gives five numbers, in the same form as fullTest()
// writes them.
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << u"001"_s + QString::number(i).rightJustified(4, u'0');
    return out;
}

QColor colourOf(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// A code typed into a row's box, then Enter.
void typeCode(sco2in1 *s, int row, const QString &code)
{
    // The box is not clicked: it must already have the focus or get it shortly. Calls for rows 1,
    // 2 and 3 in turn therefore also prove that Enter moves the cursor down one row at a time.
    QLineEdit *box = s->codeEdit(row);
    QTRY_VERIFY(box->hasFocus());
    // An empty code means one Backspace, enough to clear a box that holds a single character.
    if (code.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        QTest::keyClicks(box, code);
    QTest::keyClick(box, Qt::Key_Return);
}

// These buttons carry pictures and no text, so they are found by their tooltips.
QToolButton *pictureButton(sco2in1 *s, const QString &tip)
{
    return buttonOf<QToolButton>(s, tip);
}

} // namespace

// Each test builds its own TestApp and fills its tables itself, so no test leans on what another
// stored. A slot ending in _data supplies the rows for the slot of the same name, which Qt Test
// runs once per row.
class TestSco2in1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyedPageByPage();
    void enterFromTheLastRowTurnsThePage();
    void refusedCodeHoldsAgainstTheMouse();
    void listAndPages_data();
    void listAndPages();
    void pageBox_data();
    void pageBox();
    void storedSevenSavedAsZero();
    void bulkButtonsOnAPageOfFive();
    void leavingTheScreen_data();
    void leavingTheScreen();
    void rowsWriteTheRecordTheyShow();
    void startNumberNotFound();
    void tradeTheCodeTableLacks();
    void transferFromSco2();
    void transferRefused_data();
    void transferRefused();
};

// Walks 45 candidates, a full page of 40 and a page of 5, forwards and back, checking both the
// boxes and the table at each step. The table must change only when a page is left.
void TestSco2in1::keyedPageByPage()
{
    TestApp app;
    addTrades(app);
    fullTest(app, 45);
    sco2in1 *s = openEntry(app);
    QVERIFY(s);
    QCOMPARE(s->windowTitle(), u"術科成績輸入作業視窗"_s);
    QVERIFY(app.subWindowOf(s));
    QTRY_VERIFY(s->startEdit()->hasFocus());
    QCOMPARE(s->startEdit()->toolTip(), u"請輸入<起始>准考證號碼"_s);
    QCOMPARE(s->tradeEdit()->toolTip(), u"職類顯示"_s);
    QVERIFY(s->autoSaveBox()->isChecked());
    QCOMPARE(s->autoSaveBox()->toolTip(), u"翻頁自動回存"_s);
    for (const QString &tip : {u"篩選出同職類40筆資料"_s, u"上一頁"_s, u"下一頁"_s, u"離開"_s})
        QVERIFY2(pictureButton(s, tip) && pictureButton(s, tip)->text().isEmpty(), qPrintable(tip));
    // Nothing is listed until a start number has been entered.
    QVERIFY(shown(s).isEmpty());

    // Letters are not taken; the number is.
    typeStart(s, u"00x10001"_s);
    QTRY_COMPARE(s->rowLabel(1)->text(), u"( 1)0010001 考生001"_s);
    QCOMPARE(s->startEdit()->text(), u"0010001"_s);
    QCOMPARE(shown(s), numbers(1, 40));
    QCOMPARE(s->rowLabel(40)->text(), u"(40)0010040 考生040"_s);
    QCOMPARE(s->tradeEdit()->text(), u"電腦軟體應用"_s);
    QCOMPARE(s->pageEdit()->text(), u"1"_s);
    QCOMPARE(s->statusLabel(1)->text(), u"未測驗"_s);
    QVERIFY(s->codeEdit(1)->hasFocus());

    // Each accepted code sets the status text and its colour at once, before anything is stored.
    typeCode(s, 1, u"1"_s);
    typeCode(s, 2, u"2"_s);
    typeCode(s, 3, u"3"_s);
    QVERIFY(s->codeEdit(4)->hasFocus());
    QCOMPARE(s->statusLabel(1)->text(), u"及格"_s);
    QCOMPARE(colourOf(s->statusLabel(1)), QColor(Qt::blue));
    QCOMPARE(s->statusLabel(2)->text(), u"不及格"_s);
    QCOMPARE(colourOf(s->statusLabel(2)), QColor(Qt::red));
    QCOMPARE(s->statusLabel(3)->text(), u"缺考"_s);
    QCOMPARE(colourOf(s->statusLabel(3)), QColor(0, 128, 0));

    // 4 is no code: told, and the typing stays in its box.
    typeCode(s, 4, u"4"_s);
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"代碼錯誤"_s});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    QVERIFY(s->codeEdit(4)->hasFocus());
    QCOMPARE(s->statusLabel(4)->text(), u"未測驗"_s);
    // Neither Tab nor PgDn leaves it.
    QTest::keyClick(s->codeEdit(4), Qt::Key_Tab);
    QVERIFY(s->codeEdit(4)->hasFocus());
    QTest::keyClick(s->codeEdit(4), Qt::Key_PageDown);
    QCOMPARE(s->pageNumber(), 1);
    // One message each for Enter, Tab and PgDn: every attempt to leave the refused box is told
    // anew.
    QCOMPARE(app.desktop.messages.size(), 3);
    // The accepted codes in rows 1 to 3 are not stored yet either; they live in the boxes until
    // the page is saved.
    QCOMPARE(storedOf(app).mid(0, 4), (QStringList{{}, {}, {}, {}}));
    // An empty box is a valid answer and means not tested, so clearing the 4 lets the cursor go on
    // to row 5.
    typeCode(s, 4, QString());
    QCOMPARE(s->statusLabel(4)->text(), u"未測驗"_s);
    QCOMPARE(colourOf(s->statusLabel(4)), QColor(Qt::black));
    typeCode(s, 5, u"1"_s);

    // PgDn turns the page, and the page left is saved: every row of it.
    QTest::keyClick(s->codeEdit(6), Qt::Key_PageDown);
    QCOMPARE(s->pageNumber(), 2);
    QCOMPARE(s->pageEdit()->text(), u"2"_s);
    QCOMPARE(shown(s), numbers(41, 45));
    QCOMPARE(s->rowLabel(1)->text(), u"( 1)0010041 考生041"_s);
    QVERIFY(s->rowLabel(6)->text().isEmpty());
    QVERIFY(s->statusLabel(6)->text().isEmpty());
    QVERIFY(s->codeEdit(1)->hasFocus());
    // Rows of page 1 without a code are written as 0, so records 4 and 6 to 40 change from empty
    // to 0. Records 41 to 45 have only just been shown and are still empty.
    QStringList stored(45, u"0"_s);
    stored[0] = u"1"_s;
    stored[1] = u"2"_s;
    stored[2] = u"3"_s;
    stored[4] = u"1"_s;
    for (int i = 40; i < 45; ++i)
        stored[i] = QString();
    QCOMPARE(storedOf(app), stored);

    // PgUp back: page 1 shows what was saved.
    typeCode(s, 1, u"2"_s);
    QTest::keyClick(s->codeEdit(2), Qt::Key_PageUp);
    QCOMPARE(s->pageNumber(), 1);
    QCOMPARE(s->codeEdit(1)->text(), u"1"_s);
    QCOMPARE(s->codeEdit(2)->text(), u"2"_s);
    // The stored 0 comes back as an empty box, not as a typed 0.
    QCOMPARE(s->codeEdit(4)->text(), QString());
    QCOMPARE(s->statusLabel(2)->text(), u"不及格"_s);
    stored[40] = u"2"_s;
    for (int i = 41; i < 45; ++i)
        stored[i] = u"0"_s;
    QCOMPARE(storedOf(app), stored);
    // PgUp on page 1 only gives a message, with the question icon and not the error icon that a
    // wrong code gets.
    QTest::keyClick(s->codeEdit(1), Qt::Key_PageUp);
    QCOMPARE(app.desktop.lastMessage().text, u"已經是第一頁"_s);
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Question);
    VERIFY_DESKTOP(app.desktop);
}

// Enter in row 40 does not turn the page by itself: it puts the cursor on the next-page button,
// and a second Enter there turns it. 41 candidates leave exactly one on page 2.
void TestSco2in1::enterFromTheLastRowTurnsThePage()
{
    TestApp app;
    addTrades(app);
    fullTest(app, 41);
    sco2in1 *s = openEntry(app);
    QVERIFY(s);
    typeStart(s, u"0010001"_s);
    QTRY_COMPARE(shown(s).size(), 40);
    // typeCode() expects the focus to be in its row already, and the search leaves it in row 1, so
    // row 40 has to be clicked first.
    QTest::mouseClick(s->codeEdit(40), Qt::LeftButton);
    typeCode(s, 40, u"3"_s);
    QTRY_VERIFY(s->nextButton()->hasFocus());
    QTest::keyClick(s->nextButton(), Qt::Key_Return);
    QCOMPARE(s->pageNumber(), 2);
    QCOMPARE(shown(s), QStringList{u"0010041"_s});
    QVERIFY(s->codeEdit(1)->hasFocus());
    QCOMPARE(storedOf(app).at(39), u"3"_s);
    // Tab goes round the boxes and the button only.
    QTest::keyClick(s->codeEdit(1), Qt::Key_Tab);
    // Only row 1 of this page holds a candidate, yet the box of the blank row 2 takes the cursor
    // as well.
    QVERIFY(s->codeEdit(2)->hasFocus());
    // The page keys work wherever the cursor is, in the page box too.
    QTest::mouseClick(s->pageEdit(), Qt::LeftButton);
    QTRY_VERIFY(s->pageEdit()->hasFocus());
    QTest::keyClick(s->pageEdit(), Qt::Key_PageUp);
    QCOMPARE(s->pageNumber(), 1);
    QCOMPARE(s->pageEdit()->text(), u"1"_s);
    // After a page turn the cursor goes to the first code box, even when the turn began in the
    // page box.
    QVERIFY(s->codeEdit(1)->hasFocus());
    VERIFY_DESKTOP(app.desktop);
}

void TestSco2in1::refusedCodeHoldsAgainstTheMouse()
{
    TestApp app;
    addTrades(app);
    fullTest(app, 45);
    sco2in1 *s = openEntry(app);
    QVERIFY(s);
    typeStart(s, u"0010001"_s);
    QTRY_COMPARE(shown(s).size(), 40);
    // There is no Enter after the 5, so it is still unchecked, and the mouse click that leaves the
    // box is what brings up the message.
    QTest::keyClicks(s->codeEdit(1), u"5"_s);
    // Another row clicked: told, and back into the refused box.
    QTest::mouseClick(s->codeEdit(3), Qt::LeftButton);
    QTRY_COMPARE(app.desktop.messageTexts(), QStringList{u"代碼錯誤"_s});
    QTRY_VERIFY(s->codeEdit(1)->hasFocus());
    // The next-page button clicked: told again, the page neither turned nor saved.
    QTest::mouseClick(pictureButton(s, u"下一頁"_s), Qt::LeftButton);
    // The list holds both messages, the one for the row click and the one for the button click.
    QCOMPARE(app.desktop.messageTexts(), (QStringList{u"代碼錯誤"_s, u"代碼錯誤"_s}));
    QCOMPARE(s->pageNumber(), 1);
    QVERIFY(s->codeEdit(1)->hasFocus());
    QCOMPARE(storedOf(app).first(), QString());
    // Put right, the page turns and the code is saved.
    QTest::keyClick(s->codeEdit(1), Qt::Key_Backspace);
    QTest::keyClicks(s->codeEdit(1), u"2"_s);
    // The same click as before now goes through: the corrected code is checked, saved to record 1,
    // and page 2 is shown.
    QTest::mouseClick(pictureButton(s, u"下一頁"_s), Qt::LeftButton);
    QCOMPARE(s->pageNumber(), 2);
    QCOMPARE(storedOf(app).first(), u"2"_s);
    VERIFY_DESKTOP(app.desktop);
}

void TestSco2in1::listAndPages_data()
{
    QTest::addColumn<QStringList>("regnos");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("next");         // presses of 下一頁
    QTest::addColumn<QStringList>("page"); // the numbers on the page then shown
    QTest::addColumn<QStringList>("told");

    // Pages of 40, 40 and 5. Two clicks reach page 3, and the third is refused with one message
    // and leaves that page standing.
    QTest::newRow("85: page 3 has 5, and is the last")
        << numbers(1, 85) << u"0010001"_s << 3 << numbers(81, 85) << QStringList{u"已經最後一頁"_s};
    // An exact multiple of 40 must not produce an empty third page, so the second click is already
    // the refused one.
    QTest::newRow("80: page 2 is the last")
        << numbers(1, 80) << u"0010001"_s << 2 << numbers(41, 80) << QStringList{u"已經最後一頁"_s};
    // Paging counts from the start number and not from the first candidate: 0010031 stands in row
    // 1, and the 20 numbers up to 0010050 fit on one page.
    QTest::newRow("from the start number on")
        << numbers(1, 50) << u"0010031"_s << 0 << numbers(31, 50) << QStringList{};
    QTest::newRow("written exempt: the full-test numbers before are not listed")
        << QStringList{u"0010001"_s, u"0010002"_s, u"2010001"_s, u"2010002"_s} << u"2010001"_s << 0
        << QStringList{u"2010001"_s, u"2010002"_s} << QStringList{};
    // The start number exists, so no message appears, but numbers beginning with 1 are left out
    // and the page starts at 2010001.
    QTest::newRow("practical exempt: found, never listed")
        << QStringList{u"1010001"_s, u"1010002"_s, u"2010001"_s} << u"1010001"_s << 0
        << QStringList{u"2010001"_s} << QStringList{};
    // The second and third digits decide: 0020001 and 2020001 are trade 02 and drop out, though
    // they lie among the trade 01 records.
    QTest::newRow("one trade only")
        << QStringList{u"0010001"_s, u"0020001"_s, u"0010002"_s, u"2020001"_s} << u"0010001"_s << 0
        << QStringList{u"0010001"_s, u"0010002"_s} << QStringList{};
}

void TestSco2in1::listAndPages()
{
    QFETCH(QStringList, regnos);
    QFETCH(QString, start);
    QFETCH(int, next);
    QFETCH(QStringList, page);
    QFETCH(QStringList, told);

    TestApp app;
    addTrades(app);
    candidates(app, regnos);
    sco2in1 *s = openEntry(app);
    QVERIFY(s);
    typeStart(s, start);
    // Every data row ends with at least one candidate listed, so a filled first row shows that the
    // search is done.
    QTRY_VERIFY(!s->rowLabel(1)->text().isEmpty());
    QToolButton *nextButton = pictureButton(s, u"下一頁"_s);
    for (int i = 0; i < next; ++i)
        QTest::mouseClick(nextButton, Qt::LeftButton);
    QCOMPARE(shown(s), page);
    // The rows below the last candidate must be cleared. When a page of 5 follows one of 40, the
    // 35 old labels and statuses would otherwise stay.
    for (int i = int(page.size()) + 1; i <= pageRows; ++i) {
        QVERIFY(s->rowLabel(i)->text().isEmpty());
        QVERIFY(s->statusLabel(i)->text().isEmpty());
    }
    QCOMPARE(app.desktop.messageTexts(), told);
    if (!told.isEmpty())
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Question);
    VERIFY_DESKTOP(app.desktop);
}

// 85 candidates make three pages. Numbers outside 1 to 3 are pulled to the nearest page without a
// message, and the box is rewritten to show the page really reached.
void TestSco2in1::pageBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");
    QTest::newRow("a page there is") << u"2"_s << 2;
    QTest::newRow("0 shows the first") << u"0"_s << 1;
    QTest::newRow("past the last shows the last") << u"99"_s << 3;
}

void TestSco2in1::pageBox()
{
    QFETCH(QString, typed);
    QFETCH(int, page);
    TestApp app;
    addTrades(app);
    fullTest(app, 85);
    sco2in1 *s = openEntry(app);
    QVERIFY(s);
    typeStart(s, u"0010001"_s);
    QTRY_COMPARE(shown(s).size(), 40);
    // An unsaved code on page 1, there to show below that entering a page number saves first.
    typeCode(s, 1, u"1"_s);
    QLineEdit *box = s->pageEdit();
    QTest::mouseClick(box, Qt::LeftButton);
    QTRY_VERIFY(box->hasFocus());
    box->selectAll();
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(s->pageNumber(), page);
    QCOMPARE(box->text(), QString::number(page));
    // The first row of page p is list item (p - 1) * 40, so page 3 begins at index 80, which is
    // 0010081.
    QCOMPARE(shown(s).first(), numbers(1, 85).at((page - 1) * pageRows));
    // Showing a page, even the one shown, saves the page that was there.
    QCOMPARE(storedOf(app).first(), u"1"_s);
    VERIFY_DESKTOP(app.desktop);
}

// A stored value other than 1, 2 or 3 is shown as not tested, and saving the page then replaces
// it. The 7 ends up as 0 although nobody typed in that row, while the valid 3 beside it is kept.
void TestSco2in1::storedSevenSavedAsZero()
{
    TestApp app;
    addTrades(app);
    fullTest(app, 2);
    auto stu = app.db().open(u"studata1"_s);
    stu->go(1);
    stu->setNum(u"p_sco2", 7);
    stu->go(2);
    stu->setNum(u"p_sco2", 3);
    sco2in1 *s = openEntry(app);
    QVERIFY(s);
    typeStart(s, u"0010001"_s);
    QTRY_COMPARE(shown(s).size(), 2);
    QCOMPARE(s->codeEdit(1)->text(), QString());
    QCOMPARE(s->statusLabel(1)->text(), u"未測驗"_s);
    QCOMPARE(s->codeEdit(2)->text(), u"3"_s);
    QCOMPARE(s->statusLabel(2)->text(), u"缺考"_s);
    // The filter button saves the page first, changed or not.
    QTest::mouseClick(pictureButton(s, u"篩選出同職類40筆資料"_s), Qt::LeftButton);
    QCOMPARE(storedOf(app), (QStringList{u"0"_s, u"3"_s}));
    VERIFY_DESKTOP(app.desktop);
}

void TestSco2in1::bulkButtonsOnAPageOfFive()
{
    TestApp app;
    addTrades(app);
    fullTest(app, 45);
    sco2in1 *s = openEntry(app);
    QVERIFY(s);
    typeStart(s, u"0010001"_s);
    QTRY_COMPARE(shown(s).size(), 40);
    // Turning the page also saves page 1, which is why the first 40 records are expected to be 0
    // at the end.
    QTest::keyClick(s->codeEdit(1), Qt::Key_PageDown);
    QCOMPARE(shown(s), numbers(41, 45));

    // The bulk buttons write 合格 and 不合格, where a typed code gives 及格 and 不及格; the colours are the
    // same. 全部合格 comes last, so 1 is the code left in the boxes when the page is saved.
    const QList<std::tuple<QString, QString, QString, QColor>> buttons = {
        {u"不及格"_s, u"2"_s, u"不合格"_s, QColor(Qt::red)},
        {u"缺考"_s, u"3"_s, u"缺考"_s, QColor(0, 128, 0)},
        {u"清除"_s, QString(), u"未測驗"_s, QColor(Qt::black)},
        {u"全部合格"_s, u"1"_s, u"合格"_s, QColor(Qt::blue)}};
    for (const auto &[caption, code, status, colour] : buttons) {
        QTest::mouseClick(buttonOf<QPushButton>(s, caption), Qt::LeftButton);
        // Rows 1 and 5 are the ends of the five candidates; 6 and 40 have none, but are filled
        // like the others.
        for (int row : {1, 5, 6, 40}) { // blank rows too
            QCOMPARE(s->codeEdit(row)->text(), code);
            QCOMPARE(s->statusLabel(row)->text(), status);
            QCOMPARE(colourOf(s->statusLabel(row)), colour);
        }
    }
    // Nothing is written before the page is turned; then the five only.
    QCOMPARE(storedOf(app).mid(40), QStringList(5, u"0"_s).replaceInStrings(u"0"_s, QString()));
    QTest::mouseClick(pictureButton(s, u"上一頁"_s), Qt::LeftButton);
    QStringList stored(45, u"0"_s);
    // Only the records behind the five candidates get the 1. The codes in the 35 blank rows go
    // nowhere.
    for (int i = 40; i < 45; ++i)
        stored[i] = u"1"_s;
    QCOMPARE(storedOf(app), stored);
    VERIFY_DESKTOP(app.desktop);
}

// Leaving with the exit button saves when the auto-save box is ticked. The window's close box
// drops the typed code even then.
void TestSco2in1::leavingTheScreen_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<QString>("stored");
    QTest::newRow("exit, saving") << true << false << u"2"_s;
    QTest::newRow("exit, not saving") << false << false << QString();
    QTest::newRow("the close box saves nothing") << true << true << QString();
}

void TestSco2in1::leavingTheScreen()
{
    QFETCH(bool, autoSave);
    QFETCH(bool, closeBox);
    QFETCH(QString, stored);
    TestApp app;
    addTrades(app);
    fullTest(app, 3);
    // The screen is deleted when it is left, so a QPointer is held: it turns null by itself, and
    // the wait below uses that to know the screen is gone.
    QPointer<sco2in1> s = openEntry(app);
    QVERIFY(s);
    typeStart(s, u"0010001"_s);
    QTRY_COMPARE(shown(s).size(), 3);
    if (!autoSave)
        QTest::mouseClick(s->autoSaveBox(), Qt::LeftButton);
    QCOMPARE(s->autoSaveBox()->isChecked(), autoSave);
    // This relies on the cursor being in row 1 also after the auto-save box has been clicked.
    typeCode(s, 1, u"2"_s);
    if (closeBox)
        app.clickCloseBox(s);
    else
        QTest::mouseClick(pictureButton(s, u"離開"_s), Qt::LeftButton);
    // Deletion may take a few turns of the event loop. The table is read only afterwards, so a
    // save made while closing would be seen too.
    QTRY_VERIFY(!s);
    QCOMPARE(storedOf(app).first(), stored);
    QVERIFY(app.modeless().isEmpty());
    VERIFY_DESKTOP(app.desktop);
}

void TestSco2in1::rowsWriteTheRecordTheyShow()
{
    TestApp app;
    addTrades(app);
    // Records 2 and 3 carry the same number. Each row must write back to its own record; looking
    // the record up by number would send both codes to the same one.
    candidates(app, {u"0010001"_s, u"0010002"_s, u"0010002"_s, u"0010003"_s});
    auto stu = app.db().open(u"studata1"_s);
    // The candidate screen's filter hides one of them; the entry sees them all.
    stu->setFilter([](const Row &r) { return r.recno() != 3; }, u"隱藏一筆"_s);
    sco2in1 *s = openEntry(app);
    QVERIFY(s);
    typeStart(s, u"0010001"_s);
    QTRY_COMPARE(shown(s), (QStringList{u"0010001"_s, u"0010002"_s, u"0010002"_s, u"0010003"_s}));
    QTest::mouseClick(s->codeEdit(2), Qt::LeftButton);
    typeCode(s, 2, u"1"_s);
    typeCode(s, 3, u"2"_s);
    QTest::mouseClick(pictureButton(s, u"篩選出同職類40筆資料"_s), Qt::LeftButton);
    // Record 2 gets the 1 and record 3 the 2; the untouched records 1 and 4 become 0.
    QCOMPARE(storedOf(app), (QStringList{u"0"_s, u"1"_s, u"2"_s, u"0"_s}));
    // The entry must leave the other user's filter as it was: count() still gives 3 of the 4
    // records.
    QVERIFY(stu->hasFilter());
    QCOMPARE(stu->count(), 3);
    VERIFY_DESKTOP(app.desktop);
}

void TestSco2in1::startNumberNotFound()
{
    TestApp app;
    addTrades(app);
    fullTest(app, 45);
    sco2in1 *s = openEntry(app);
    QVERIFY(s);
    // Leaving the box empty does nothing; the filter button says that nothing is found.
    QTest::mouseClick(s->startEdit(), Qt::LeftButton);
    QTest::keyClick(s->startEdit(), Qt::Key_Tab);
    // Gives a check that runs only after the focus has left the box time to happen, so that the
    // silence tested next means something.
    QTest::qWait(20);
    QVERIFY(app.desktop.messages.isEmpty());
    QTest::mouseClick(pictureButton(s, u"篩選出同職類40筆資料"_s), Qt::LeftButton);
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"查不到您輸入的准考證號碼"_s});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);

    // The message list is emptied here and at the end of each loop pass, so that a size of 1 means
    // exactly one new message.
    app.desktop.clearRecords();
    typeStart(s, u"0010001"_s);
    QTRY_COMPARE(shown(s).size(), 40);
    // Only the exact number: 001 begins many numbers and is none of them.
    for (const QString &start : {u"0010099"_s, u"001"_s}) {
        typeStart(s, start);
        QTRY_COMPARE(app.desktop.messages.size(), 1);
        QCOMPARE(app.desktop.lastMessage().text, u"查不到您輸入的准考證號碼"_s);
        // A failed search keeps the previous list on the page and does not blank it.
        QCOMPARE(shown(s), numbers(1, 40));
        app.desktop.clearRecords();
    }
    // Paging goes on over the list shown.
    QTest::keyClick(s->codeEdit(1), Qt::Key_PageDown);
    QCOMPARE(shown(s), numbers(41, 45));
    VERIFY_DESKTOP(app.desktop);
}

void TestSco2in1::tradeTheCodeTableLacks()
{
    TestApp app;
    addTrades(app);
    candidates(app, {u"0010001"_s, u"0090001"_s});
    sco2in1 *s = openEntry(app);
    QVERIFY(s);
    // A known trade goes first, so that its name is in the box and must be replaced when the next
    // search finds no name for 09.
    typeStart(s, u"0010001"_s);
    QTRY_COMPARE(s->tradeEdit()->text(), u"電腦軟體應用"_s);
    typeStart(s, u"0090001"_s);
    // The missing trade name is no obstacle: the candidate is listed all the same.
    QTRY_COMPARE(shown(s), QStringList{u"0090001"_s});
    QCOMPARE(s->tradeEdit()->text(), u"查無代碼"_s);
    VERIFY_DESKTOP(app.desktop);
}

// Transfers codes from a separate file by admission number: P becomes 1, N becomes 2 and A becomes
// 3, with case and surrounding spaces ignored. Other values leave the record as it was.
void TestSco2in1::transferFromSco2()
{
    TestApp app;
    addTrades(app);
    candidates(app, {u"0010001"_s, u"0010002"_s, u"0010003"_s, u"0010004"_s, u"0010005"_s});
    auto stu = app.db().open(u"studata1"_s);
    // A candidate without a number, as a trap for the file row that has none either: the P in that
    // row must not end up here.
    addExaminee(*stu, QString(), u"未編號"_s);
    // The starting values differ from what the file brings in records 1 to 3. Records 4 and 5 meet
    // an X and an empty value and must keep their 1 and 2.
    for (const auto &[recno, value] : {std::pair{1, 2}, {2, 0}, {3, 0}, {4, 1}, {5, 2}}) {
        stu->go(recno);
        stu->setNum(u"p_sco2", value);
    }
    // Copied in from another machine, in capitals.
    const QString file = app.db().dataDir() + u"/SCO2.DBF"_s;
    writeTable(file, {{u"regno"_s, 'C', 9, 0}, {u"sco2"_s, 'C', 3, 0}},
               {{u"0010001"_s, u" p "_s},
                {u"0010002"_s, u"N"_s},
                {u"0010003"_s, u"a"_s},
                {u"0010004"_s, u"X"_s},
                {u"0010005"_s, QVariant()},
                {QString(), u"P"_s},
                {u"0019999"_s, u"P"_s},
                {u"0010002"_s, u"A"_s}});
    {
        auto t = Table::open(file);
        // Row 8 is a second entry for 0010002 with A. Were deleted rows read, that record would
        // end at 3 and not at the 2 from row 2.
        t->go(8);
        t->deleteRow();
    }

    sco2in1 *s = openEntry(app);
    QVERIFY(s);
    typeStart(s, u"0010001"_s);
    QTRY_COMPARE(shown(s).size(), 5);
    // Typed, not saved: what is stored after the transfer replaces it.
    typeCode(s, 1, u"3"_s);
    typeCode(s, 2, u"3"_s);

    // The answer is set before the click that raises the question. After a no, neither the table
    // nor the view of the file is touched, and the typed codes are not saved either.
    app.desktop.expectQuestion(u"您確定要轉入SCO2嗎?"_s, false);
    QTest::mouseClick(buttonOf<QPushButton>(s, u"自動轉入"_s), Qt::LeftButton);
    QVERIFY(app.desktop.browsed.isEmpty());
    QCOMPARE(storedOf(app), (QStringList{u"2"_s, u"0"_s, u"0"_s, u"1"_s, u"2"_s, QString()}));

    app.desktop.expectQuestion(u"您確定要轉入SCO2嗎?"_s, true);
    QTest::mouseClick(buttonOf<QPushButton>(s, u"自動轉入"_s), Qt::LeftButton);
    QCOMPARE(app.desktop.questions.last().icon, MsgIcon::Information);
    QCOMPARE(app.desktop.browsed, QStringList{u"sco2"_s});
    // Two rows match no candidate: the one with an empty number gives the bare text, the other
    // adds its number. Neither stops the transfer of the rest.
    QCOMPARE(app.desktop.messageTexts(), (QStringList{u"找不到考號"_s, u"找不到考號0019999"_s}));
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    QCOMPARE(storedOf(app), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"1"_s, u"2"_s, QString()}));
    // The page is read again from the table, so the typed 3 gives way to the transferred 1. Saving
    // the page before the reload would have put the 3 back over it.
    QCOMPARE(s->codeEdit(1)->text(), u"1"_s);
    QCOMPARE(s->codeEdit(2)->text(), u"2"_s);
    QCOMPARE(s->statusLabel(3)->text(), u"缺考"_s);
    // Of the two attempts so far, declined and completed, only one entry is logged.
    QCOMPARE(JobLog(app.db().dataDir()).entries().size(), 1);

    // With no start number the page stays as it is, and nothing more is said.
    s->startEdit()->clear();
    app.desktop.clearRecords();
    app.desktop.expectQuestion(u"您確定要轉入SCO2嗎?"_s, true);
    QTest::mouseClick(buttonOf<QPushButton>(s, u"自動轉入"_s), Qt::LeftButton);
    QCOMPARE(app.desktop.messageTexts(), (QStringList{u"找不到考號"_s, u"找不到考號0019999"_s}));
    VERIFY_DESKTOP(app.desktop);
}

// In both cases the user has already said yes, and the transfer is then refused as a whole with
// one message naming the file.
void TestSco2in1::transferRefused_data()
{
    QTest::addColumn<bool>("file");
    QTest::addColumn<QString>("told"); // %1: the file
    QTest::newRow("no file") << false << u"找不到檔案 %1。"_s;
    QTest::newRow("no sco2 field") << true << u"術科成績檔 %1 缺少欄位：sco2，未轉入任何成績。"_s;
}

void TestSco2in1::transferRefused()
{
    QFETCH(bool, file);
    QFETCH(QString, told);
    TestApp app;
    addTrades(app);
    candidates(app, {u"0010001"_s});
    const QString path = app.db().dataDir() + u"/sco2.dbf"_s;
    if (file)
        writeTable(path, {{u"regno"_s, 'C', 9, 0}, {u"result"_s, 'C', 1, 0}},
                   {{u"0010001"_s, u"P"_s}});
    // Taken before the screen opens, so the comparison at the end covers the whole candidate file
    // byte by byte, and not only the score field.
    const QByteArray before = bytesOf(app.db().pathOf(u"studata1"_s));
    sco2in1 *s = openEntry(app);
    QVERIFY(s);
    // No start number is typed in this test: the transfer can be asked for on an empty page.
    app.desktop.expectQuestion(u"您確定要轉入SCO2嗎?"_s, true);
    QTest::mouseClick(buttonOf<QPushButton>(s, u"自動轉入"_s), Qt::LeftButton);
    QCOMPARE(app.desktop.messageTexts(), QStringList{told.arg(path)});
    // The refusal comes before the file is put on view.
    QVERIFY(app.desktop.browsed.isEmpty());
    QCOMPARE(bytesOf(app.db().pathOf(u"studata1"_s)), before);
    VERIFY_DESKTOP(app.desktop);
}

// The test class with its Q_OBJECT macro is defined in this .cpp, so the moc file has to be
// included after it; without that line the program does not link.
QTEST_MAIN(TestSco2in1)

#include "tst_sco2in1.moc"
