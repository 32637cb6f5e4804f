/*
 * Works the candidate screen as a user would, by typing, tabbing, clicking and closing, and checks
 * what ends up in studata1 and on the screen. A test adds its records, opens the screen with
 * openScreen(), usually types through typeAndLeave(), and reads the result from its own handle on
 * the table. Handle and screen share the record pointer, order and filter, so changes on either
 * side show on the other. A question must be announced to the test desktop before the action that
 * raises it. Most tests end by asking the desktop whether its expectations were met.
 */
#include "app/dorvane.h"
#include "app/mainwindow.h"
#include "app/screens.h"
#include "common/context.h"
#include "common/controls/codepicker.h"
#include "common/output/workbook.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/filter.h"
#include "registration/prn1.h"
#include "registration/studata.h"
#include "registration/studata_jobs.h"
#include "tests/registration/candidatefiles.h"
#include "tests/support/accessible.h"
#include "tests/support/testapp.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <memory>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::registration;
using namespace dorvane::testing;

namespace {

// Compared with the question asked, so it must match the screen's text to the last character.
const QString idQuestion = u"身份證字號有錯誤,是不是忽略這樣的錯誤"_s;

// Trade 05 is stored before 03, so code order and record order differ. There is one department
// here; a test that has to choose between two adds the second itself.
void addCodes(Database &db)
{
    auto sch = db.open(u"schno"_s);
    for (const auto &[no, name] :
         {std::pair{u"01"_s, u"市立大安高工"_s}, std::pair{u"02"_s, u"私立開南商工"_s}}) {
        sch->appendBlank();
        sch->setStr(u"no", no);
        sch->setStr(u"name", name);
    }
    auto dept = db.open(u"deptno"_s);
    dept->appendBlank();
    dept->setStr(u"dp_no", u"301"_s);
    dept->setStr(u"dp_name", u"資訊科"_s);
    auto kind = db.open(u"kind"_s);
    for (const auto &[no, name] : {std::pair{u"01"_s, u"電腦軟體應用"_s},
                                   std::pair{u"05"_s, u"美容"_s}, std::pair{u"03"_s, u"會計"_s}}) {
        kind->appendBlank();
        kind->setStr(u"k_no", no);
        kind->setStr(u"k_name", name);
    }
}

// A complete candidate from number and name. Number 2050012 gives trade 05 and p_012 = 2 + 1 = 3.
// The department name 資料處理科 differs on purpose from 資訊科, the name of code 301, so a test can tell
// which of the two was used.
QVariantMap candidate(const QString &regno, const QString &name, const QVariantMap &more = {})
{
    QVariantMap m{{u"regno"_s, regno},
                  {u"p_name"_s, name},
                  {u"p_id"_s, u"A123456789"_s},
                  {u"p_bdate"_s, QDate(2009, 3, 4)},
                  {u"p_zip"_s, u"106"_s},
                  {u"p_add"_s, u"臺北市大安區復興南路一段"_s},
                  {u"p_tel"_s, u"0227091234"_s},
                  {u"p_schno"_s, u"01"_s},
                  {u"p_deptno"_s, u"301"_s},
                  {u"p_deptname"_s, u"資料處理科"_s},
                  {u"p_grade"_s, 3.0},
                  {u"p_class"_s, u"A"_s},
                  {u"p_cor"_s, u"A"_s},
                  {u"senior"_s, 1.0},
                  {u"p_kindno"_s, regno.mid(1, 2)},
                  {u"p_012"_s, double(regno.left(1).toInt() + 1)}};
    // Applied last, so a caller can replace the derived fields as well, such as p_012 or p_name.
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        m[it.key()] = it.value();
    return m;
}

// Every record, each field as text, in record order: the table as a test compares it.
QStringList rowsOf(const Table &t)
{
    QStringList out;
    // Goes by record number, which starts at 1, so neither the order nor the filter set on the
    // table affects the result. Entry 0 of the list is record 1.
    for (int r = 1; r <= t.recordCount(); ++r) {
        QStringList fields;
        for (int f = 0; f < t.fields().size(); ++f)
            fields << t.valueAt(r, f).toString();
        out << fields.join(u'|');
    }
    return out;
}

// Returns a rowsOf() line with one field replaced, to state what a single edit should change. It
// splits at the same '|' that rowsOf() joins with, so it works as long as no value contains that
// character.
QString withField(const Table &t, const QString &row, const QString &name, const QString &value)
{
    QStringList fields = row.split(u'|');
    fields[t.fieldIndex(name)] = value;
    return fields.join(u'|');
}

// Delivers text as an input method does, in one committed piece without key events. The focus
// stays where it is, so the edit is still pending in the field afterwards.
void commitText(QWidget *edit, const QString &text)
{
    QInputMethodEvent im;
    im.setCommitString(text);
    QApplication::sendEvent(edit, &im);
}

// Reads a record by its number and leaves the table's pointer alone, so tests can look at other
// rows and still check recno() afterwards.
QString field(Table &t, int recno, const QString &name)
{
    return t.rowAt(recno).str(name);
}

// The screen as a user has it: its menu line clicked, in the main window's area, in edit mode
// when asked.
studata *openScreen(TestApp &app, bool edit = false)
{
    auto *form = app.open<studata>(7);
    // The form may be null when the screen did not open, which is why callers verify the result.
    // The screen starts in browse mode, and this click switches it to edit mode.
    if (form && edit)
        form->Sltbtn1->editcmd->click();
    return form;
}

// Types into a field and leaves it for the next one, as a user does with the mouse.
void typeAndLeave(QLineEdit *edit, const QString &text, QWidget *next)
{
    edit->setFocus();
    // On failure this macro returns from the helper only. The calling test runs on, with the
    // failure recorded.
    QTRY_VERIFY(edit->hasFocus());
    // Emptying the field first lets a test pass an empty text to blank it; there are no keys to
    // type then.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Key clicks serve for plain ASCII only, so a single other character sends the whole text by
    // the input method.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(edit, text);
    } else {
        // Chinese arrives from the input method as committed text.
        QInputMethodEvent im;
        im.setCommitString(text);
        QApplication::sendEvent(edit, &im);
    }
    // Leaving the field is what makes the screen check and store it. Pending events are then run,
    // so that follow-up work, such as a refresh, is done before the caller compares.
    next->setFocus();
    QApplication::processEvents();
}

} // namespace

class TestStudata : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void idCheck_data();
    void idCheck();
    void regnoSetsTypeAndTrade();
    void divisionCheck();
    void tabFollowsTheRows();
    void birthDate_data();
    void birthDate();
    void postalCodeFromAddress_data();
    void postalCodeFromAddress();
    void addressFromPostalCode();
    void opensOnLastRowAndLeavesOnFirst();
    void continueAddCopiesFromShownRow();
    void clearContent();
    void clearMarksUnderFilter();
    void clearDeptCodesUnderFilter();
    void tidyTelephonesAndNames();
    void spreadsheetColumns();
    void spreadsheetFromPrintButton();
    void spreadsheetFailureClearsStatus();
    void menuItemOpensModeless();
    void commandOpensOnceTheBuildHasIt();
    void pickers();
    void closingMidEditWritesOnlyTheEditedRow_data();
    void closingMidEditWritesOnlyTheEditedRow();
    void browseModeChangesNothing();
    void statusChosenWithoutAClick();
    void anotherScreenMovesThePointer();
};

// The answer column is the reply to "ignore the error?": true keeps the wrong ID, false refuses
// it. It has no effect on rows where nothing is asked.
void TestStudata::idCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("stored");

    // A worked check: A counts as 10, giving 1x1 + 0x9; the digits 1 to 8 take the weights 8 down
    // to 1 and add 120; the last digit 9 brings the sum to 130, a multiple of 10. With a final 8
    // the sum is 129, so the ID is wrong.
    QTest::newRow("valid") << u"A123456789"_s << false << false << u"A123456789"_s;
    QTest::newRow("wrong, ignored") << u"A123456788"_s << true << true << u"A123456788"_s;
    // Refused, so the record keeps the ID it had before, B223456782.
    QTest::newRow("wrong, refused") << u"A123456788"_s << true << false << u"B223456782"_s;
    // A blank ID is stored without a question.
    QTest::newRow("blank") << u""_s << false << false << u""_s;
    QTest::newRow("lower case") << u"a123456789"_s << false << false << u"A123456789"_s;
    // Resident numbers have 8 or 9 after the letter and pass the same sum: A800000014 gives 1 + 64
    // + 1 + 4 = 70. With a final 5 it is 71, and the question is asked.
    QTest::newRow("resident 8") << u"A800000014"_s << false << false << u"A800000014"_s;
    QTest::newRow("resident 9") << u"F912345678"_s << false << false << u"F912345678"_s;
    QTest::newRow("resident wrong") << u"A800000015"_s << true << true << u"A800000015"_s;
}

void TestStudata::idCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    QFETCH(QString, stored);

    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    // Starts from another valid ID, so that a refused entry, which leaves this one in place, can
    // be told from an accepted one.
    addCandidate(*stu, candidate(u"0010001"_s, u"王小明"_s, {{u"p_id"_s, u"B223456782"_s}}));
    auto *form = openScreen(app, true);
    QVERIFY(form);
    // Must come before the typing, because the question is raised while the field is being left.
    if (asked)
        app.desktop.expectQuestion(idQuestion, answer);
    typeAndLeave(form->idEdit, typed, form->nameEdit);

    QCOMPARE(stu->str(u"p_id"), stored);
    // Also catches a question that was asked although the ID is valid or blank.
    QCOMPARE(app.desktop.questions.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(app.desktop.questions.first().icon, MsgIcon::Information);
        QCOMPARE(app.desktop.questions.first().title, u"訊息視窗"_s);
    }
    if (asked && !answer) {
        // A refused ID keeps the cursor in the field, with what was typed.
        QTRY_VERIFY(form->idEdit->hasFocus());
        QCOMPARE(form->idEdit->text(), typed);
    } else {
        QCOMPARE(form->idEdit->text(), stored);
    }
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// The admission number carries two other fields: its first digit plus 1 is the test type, and its
// next two digits are the trade.
void TestStudata::regnoSetsTypeAndTrade()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王小明"_s));
    auto *form = openScreen(app, true);
    QVERIFY(form);
    // 2050012 gives type 2 + 1 = 3 and trade 05.
    typeAndLeave(form->regnoEdit, u"2050012"_s, form->nameEdit);
    QCOMPARE(stu->str(u"regno"), u"2050012"_s);
    QCOMPARE(stu->integer(u"p_012"), 3);
    QCOMPARE(stu->str(u"p_kindno"), u"05"_s);
    // The screen is refreshed with the new trade and test type.
    QCOMPARE(form->kindName->text(), u"美容"_s);
    QCOMPARE(form->typeName->text(), u"免學"_s);

    // Leaving an unnumbered candidate's blank admission number keeps its trade.
    stu->setStr(u"regno", QString());
    stu->setStr(u"p_kindno", u"03"_s);
    stu->setNum(u"p_012", 2);
    form->refresh();
    // A blank number has no digits to derive from. Deriving anyway would overwrite trade 03 and
    // type 2.
    typeAndLeave(form->regnoEdit, QString(), form->nameEdit);
    QCOMPARE(stu->str(u"p_kindno"), u"03"_s);
    QCOMPARE(stu->integer(u"p_012"), 2);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

void TestStudata::divisionCheck()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王小明"_s));
    auto *form = openScreen(app, true);
    QVERIFY(form);

    // The letter m lies just past the range in either case. The record keeps A, and the cursor
    // goes back to the field.
    typeAndLeave(form->corEdit, u"m"_s, form->nameEdit);
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"正確範圍 <A-L>"_s});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    QCOMPARE(app.desktop.lastMessage().title, u"訊息視窗"_s);
    QCOMPARE(stu->str(u"p_cor"), u"A"_s);
    QTRY_VERIFY(form->corEdit->hasFocus());

    // Drops the messages recorded so far, so the next comparisons start from an empty list.
    app.desktop.clearRecords();
    // A small letter within the range is accepted and stored as a capital.
    typeAndLeave(form->corEdit, u"k"_s, form->nameEdit);
    QCOMPARE(app.desktop.messageTexts(), QStringList{});
    QCOMPARE(stu->str(u"p_cor"), u"K"_s);
    QCOMPARE(form->corName->text(), u"科技大學"_s);

    // A blank division is refused like a wrong letter, unlike a blank ID, and the K stored before
    // stays.
    typeAndLeave(form->corEdit, QString(), form->nameEdit);
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"正確範圍 <A-L>"_s});
    QCOMPARE(stu->str(u"p_cor"), u"K"_s);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

void TestStudata::tabFollowsTheRows()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王小明"_s));
    // Edit mode is needed here: in browse mode the entry fields are disabled, and Tab skips
    // disabled widgets.
    auto *form = openScreen(app, true);
    QVERIFY(form);
    // The tab order the screen promises. A field added to the screen belongs in this list at its
    // place in that order.
    const QList<QWidget *> fields = {
        form->regnoEdit, form->nameEdit, form->idEdit,     form->bdateEdit,    form->addEdit,
        form->zipEdit,   form->telEdit,  form->schoolEdit, form->deptNameEdit, form->gradeSpin,
        form->classEdit, form->corEdit,  form->markEdit,   form->memoEdit};
    form->regnoEdit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form->regnoEdit);
    // Each Tab is sent to whatever widget has the focus, so the walk follows the real chain and
    // stops at the first field out of place.
    for (int i = 1; i < fields.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), fields.at(i));
        // Never back up the screen: the next field is on the same row or below.
        const int above = fields.at(i - 1)->mapTo(form, QPoint()).y();
        QVERIFY2(fields.at(i)->mapTo(form, QPoint()).y() >= above,
                 qPrintable(fields.at(i)->objectName()));
    }
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// Years are counted from 1911: 92 is 2003 and 115 is 2026. Each row gives the text typed, the date
// stored and the text shown afterwards.
void TestStudata::birthDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two-digit year") << u"92/01/05"_s << QDate(2003, 1, 5) << u"92/01/05"_s;
    QTest::newRow("three-digit year") << u"115/06/01"_s << QDate(2026, 6, 1) << u"115/06/01"_s;
    // Without slashes the last four digits are month and day and the rest is the year: 980301 is
    // 98/03/01, and 1000414 is 100/04/14.
    QTest::newRow("digits alone, two-digit year")
        << u"980301"_s << QDate(2009, 3, 1) << u"98/03/01"_s;
    QTest::newRow("digits alone, three-digit year")
        << u"1000414"_s << QDate(2011, 4, 14) << u"100/04/14"_s;
    // Month 13 does not exist. An impossible date empties both record and field; the date from
    // before does not come back.
    QTest::newRow("digits alone, no date") << u"981301"_s << QDate() << QString();
    QTest::newRow("no date") << u"99/99/99"_s << QDate() << QString();
    // The helper has already deleted the old date, and the letters add nothing, so the field is
    // left blank.
    QTest::newRow("letters cannot be typed") << u"abc"_s << QDate() << QString();
}

void TestStudata::birthDate()
{
    QFETCH(QString, typed);
    QFETCH(QDate, stored);
    QFETCH(QString, shown);
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王小明"_s));
    auto *form = openScreen(app, true);
    QVERIFY(form);
    // The candidate starts with a birth date, so the rows that expect none prove that it was
    // really removed.
    typeAndLeave(form->bdateEdit, typed, form->nameEdit);
    QCOMPARE(stu->date(u"p_bdate"), stored);
    QCOMPARE(form->bdateEdit->text(), shown);
}

void TestStudata::postalCodeFromAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("zip");
    // Both the city and the district must be found in the address. The city alone would not settle
    // the code, as one city has several.
    QTest::newRow("市 and 區: the district") << u"臺北市士林區中正路100號"_s << u"111"_s;
    // 大安區 is also in 臺中市, which comes first in name order: the county in the address
    // decides, also when written 台.
    QTest::newRow("district of two counties") << u"臺北市大安區復興南路"_s << u"106"_s;
    QTest::newRow("台 for 臺") << u"台中市大安區中松路"_s << u"439"_s;
    // With no county to decide, the first 大安區 in name order wins, which is the one in 臺中市, 439.
    QTest::newRow("county not in the address") << u"大安區復興南路"_s << u"439"_s;
    // An address without a district can still give a code when the city by itself is enough.
    QTest::newRow("市 only") << u"新竹市東門街5號"_s << u"300"_s;
    QTest::newRow("鄉") << u"宜蘭縣大同鄉崙埤村"_s << u"267"_s;
    // The postal areas spell these 臺; the address's 台 still finds them.
    QTest::newRow("台 in the city") << u"台東縣台東市中華路一段1號"_s << u"950"_s;
    QTest::newRow("台 at the start of the 鄉") << u"雲林縣台西鄉五港路1號"_s << u"636"_s;
    QTest::newRow("台 at the end of the 鄉") << u"屏東縣霧台鄉霧台村1號"_s << u"902"_s;
    // Nothing in the address names a postal area, so the postal code stays blank and no guess is
    // stored.
    QTest::newRow("none of them") << u"中山北路二段"_s << QString();
}

void TestStudata::postalCodeFromAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, zip);
    // The lookup works on the rows of the zip table, so this test asks for them.
    TestApp app({.fillZip = true});
    auto stu = app.db().open(u"studata1"_s);
    // Starts without a postal code, because the address only fills an empty one, as the end of
    // this test shows.
    addCandidate(*stu, candidate(u"0010001"_s, u"王小明"_s, {{u"p_zip"_s, QString()}}));
    auto *form = openScreen(app, true);
    QVERIFY(form);
    // Goes on to the telephone and not to the postal code, whose own lookup would otherwise take
    // part when that field is left.
    typeAndLeave(form->addEdit, address, form->telEdit);
    QCOMPARE(stu->str(u"p_zip"), zip);
    QCOMPARE(form->zipEdit->text(), zip);
    // The postal table keeps its code order for later lookups.
    QCOMPARE(app.db().open(u"zip"_s)->order(), u"zip_no"_s);

    // With a postal code present, the address leaves it alone.
    stu->setStr(u"p_zip", u"999"_s);
    form->refresh();
    typeAndLeave(form->addEdit, u"臺北市士林區中山北路"_s, form->telEdit);
    QCOMPARE(stu->str(u"p_zip"), u"999"_s);
}

// The lookup in the other direction: an empty address receives the county and district of the
// postal code typed.
void TestStudata::addressFromPostalCode()
{
    TestApp app({.fillZip = true});
    auto stu = app.db().open(u"studata1"_s);
    // Both fields must be blank: a stored address is never replaced, as the second half checks.
    addCandidate(*stu, candidate(u"0010001"_s, u"王小明"_s,
                                 {{u"p_zip"_s, QString()}, {u"p_add"_s, QString()}}));
    auto *form = openScreen(app, true);
    QVERIFY(form);
    typeAndLeave(form->zipEdit, u"111"_s, form->telEdit);
    QCOMPARE(stu->str(u"p_add"), u"臺北市士林區"_s);
    QCOMPARE(form->addEdit->text(), u"臺北市士林區"_s);

    // A code zip lacks is kept as typed; an address already there stays.
    typeAndLeave(form->zipEdit, u"99999"_s, form->telEdit);
    QCOMPARE(stu->str(u"p_zip"), u"99999"_s);
    QCOMPARE(stu->str(u"p_add"), u"臺北市士林區"_s);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// Follows one screen from opening to closing: where it starts, what browse and edit mode enable,
// and the state it leaves the table in.
void TestStudata::opensOnLastRowAndLeavesOnFirst()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    // Added out of number order: the last number is record 4, and the first, 0010001, is record 3.
    // A screen that went by record number would end on the wrong row.
    addCandidate(*stu, candidate(u"0010002"_s, u"李二"_s));
    addCandidate(*stu, candidate(u"0010003"_s, u"張三"_s, {{u"senior"_s, 0.0}}));
    addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s));
    addCandidate(*stu, candidate(u"3050001"_s, u"趙四"_s, {{u"p_012"_s, 4.0}}));
    auto *form = openScreen(app);
    QVERIFY(form);
    QCOMPARE(form->nameEdit->text(), u"趙四"_s);
    // A candidate exempt from both parts shows its type in full.
    QCOMPARE(form->typeName->text(), u"免學術"_s);
    QVERIFY(!form->Recordbtn1->nxtcmd->isEnabled());
    QVERIFY(!form->nameEdit->isEnabled());
    QVERIFY(!form->spcButton->isEnabled());
    QVERIFY(form->commandButton->isEnabled());
    // Kept for comparison: 趙四 has senior 1 and the row before has senior 0, and the panel colour
    // must tell them apart. The colours themselves are not fixed here.
    const QColor senior = form->labelPanel->palette().color(QPalette::Window);

    form->Recordbtn1->precmd->click();
    QCOMPARE(form->nameEdit->text(), u"張三"_s);
    QVERIFY(form->labelPanel->palette().color(QPalette::Window) != senior);

    // The first switch to edit mode enables the status cancel button; browse mode keeps it,
    // and the buttons that open other screens stay as they were.
    form->Sltbtn1->editcmd->click();
    QVERIFY(form->spcButton->isEnabled());
    QVERIFY(form->commandButton->isEnabled());
    QVERIFY(form->packButton->isEnabled());
    QVERIFY(form->importButton->isEnabled() && form->exportButton->isEnabled() &&
            form->utlButton->isEnabled());
    // The button's id is the value stored in spc.
    form->spcGroup->button(2)->click();
    QCOMPARE(stu->integer(u"spc"), 2);
    // Cancelling stores 0 and leaves no option checked, which the group reports as -1.
    form->spcButton->click();
    QCOMPARE(stu->integer(u"spc"), 0);
    QCOMPARE(form->spcGroup->checkedId(), -1);
    // The same button switches back to browse mode.
    form->Sltbtn1->editcmd->click();
    QVERIFY(form->spcButton->isEnabled());

    // A filter shows its words; the close box removes it and goes to the first row.
    FilterCondition c;
    // Hides 王一, the very row the screen must end on. Unless the filter is removed before the move
    // to the first row, the table would stop at 0010002.
    c.add([](const Row &r) { return r.str(u"p_name") != u"王一"; }, u"測試"_s);
    c.applyTo(*stu);
    // The filter was set on the table behind the screen's back, so the screen has to be told to
    // show its words.
    form->refresh();
    QCOMPARE(form->filterText->text(), u"篩選條件：測試"_s);
    app.clickCloseBox(form);
    QTRY_VERIFY(!app.screenOf(7));
    QVERIFY(!stu->hasFilter());
    QCOMPARE(stu->str(u"regno"), u"0010001"_s);

    // "離開" does the same.
    auto *again = openScreen(app);
    QVERIFY(again);
    // Again a filter that hides the first row, this time set without any words.
    stu->setFilter([](const Row &r) { return r.str(u"p_name") == u"張三"; });
    again->Sltbtn1->exitcmd->click();
    QVERIFY(!stu->hasFilter());
    QCOMPARE(stu->str(u"regno"), u"0010001"_s);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// The new record takes school, class, division, department, grade and senior mark from the row on
// the screen. Personal data such as the name stays blank.
void TestStudata::continueAddCopiesFromShownRow()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s,
                                 {{u"p_schno"_s, u"02"_s},
                                  {u"p_class"_s, u"B"_s},
                                  {u"p_cor"_s, u"C"_s},
                                  {u"p_grade"_s, 2.0}}));
    addCandidate(*stu, candidate(u"0010002"_s, u"李二"_s, {{u"p_tel"_s, u"0911222333"_s}}));
    auto *form = openScreen(app);
    QVERIFY(form);
    // Moves off the last row, so that copying from the last record by mistake would bring school
    // 01 and not 02.
    form->Recordbtn1->fstcmd->click();
    QCOMPARE(form->nameEdit->text(), u"王一"_s);

    // Pressed in browse mode: the button also switches the screen to edit mode, which is mode 1.
    form->continueButton->click();
    QCOMPARE(form->Sltbtn1->mode, 1);
    QCOMPARE(stu->count(), 3);
    const int added = stu->recno();
    QCOMPARE(added, 3);
    QCOMPARE(field(*stu, added, u"p_schno"_s), u"02"_s);
    QCOMPARE(field(*stu, added, u"p_class"_s), u"B"_s);
    QCOMPARE(field(*stu, added, u"p_cor"_s), u"C"_s);
    QCOMPARE(field(*stu, added, u"p_deptno"_s), u"301"_s);
    QCOMPARE(field(*stu, added, u"p_deptname"_s), u"資料處理科"_s);
    QCOMPARE(stu->rowAt(added).integer(u"p_grade"), 2);
    QCOMPARE(stu->rowAt(added).integer(u"senior"), 1);
    // Without "包含地址" the address fields stay blank; the other rows are untouched.
    QCOMPARE(field(*stu, added, u"p_add"_s), QString());
    QCOMPARE(field(*stu, added, u"p_name"_s), QString());
    QCOMPARE(form->schoolEdit->text(), u"私立開南商工"_s);
    QCOMPARE(field(*stu, 1, u"p_name"_s), u"王一"_s);
    QCOMPARE(field(*stu, 2, u"p_tel"_s), u"0911222333"_s);

    // Pressed again in edit mode: from the row just added, with the address, still editing.
    form->addressBox->setChecked(true);
    // The record just added is the current row, so this telephone number is the value the next
    // copy should pick up.
    stu->setStr(u"p_tel", u"0912000111"_s);
    form->continueButton->click();
    QCOMPARE(form->Sltbtn1->mode, 1);
    QCOMPARE(stu->recno(), 4);
    QCOMPARE(stu->str(u"p_tel"), u"0912000111"_s);
    // Blank because the copy came from record 3, whose address is empty. A copy from record 1 or 2
    // would have brought an address along.
    QCOMPARE(stu->str(u"p_add"), QString());
    QCOMPARE(field(*stu, 2, u"p_tel"_s), u"0911222333"_s);
}

// Clears the fields that "continue" copies. Trade and test type, which follow from the number
// 1030001, must survive, and so must the name.
void TestStudata::clearContent()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"1030001"_s, u"王一"_s));
    auto *form = openScreen(app, true);
    QVERIFY(form);
    form->clearButton->click();
    for (const QString &f : {u"p_deptno"_s, u"p_class"_s, u"p_cor"_s, u"p_schno"_s})
        QVERIFY2(stu->isBlank(f), qPrintable(f));
    QCOMPARE(stu->integer(u"p_grade"), 0);
    QCOMPARE(stu->integer(u"senior"), 0);
    QCOMPARE(stu->str(u"p_add"), u"臺北市大安區復興南路一段"_s);
    QCOMPARE(stu->str(u"p_kindno"), u"03"_s);
    QCOMPARE(stu->integer(u"p_012"), 2);
    // A blank school code has no name.
    QCOMPARE(form->schoolEdit->text(), u"查無代碼"_s);

    // With "包含地址" checked the same button clears address, postal code and telephone too.
    form->addressBox->setChecked(true);
    form->clearButton->click();
    QVERIFY(stu->isBlank(u"p_add"));
    QVERIFY(stu->isBlank(u"p_zip"));
    QVERIFY(stu->isBlank(u"p_tel"));
    QCOMPARE(stu->str(u"p_name"), u"王一"_s);
}

// Clearing works on the rows the current filter shows and then returns to the row the user was on.
void TestStudata::clearMarksUnderFilter()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    // Records 1 and 3 are marked inside the filter used below, record 2 is marked outside it, and
    // record 4 has no mark.
    addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s, {{u"mark"_s, u"A"_s}}));
    addCandidate(
        *stu, candidate(u"0010002"_s, u"李二"_s, {{u"mark"_s, u"B"_s}, {u"p_schno"_s, u"02"_s}}));
    addCandidate(*stu, candidate(u"0010003"_s, u"張三"_s, {{u"mark"_s, u"X"_s}}));
    addCandidate(*stu, candidate(u"0010004"_s, u"趙四"_s));
    auto *form = openScreen(app);
    QVERIFY(form);

    // Answered No: nothing changes.
    app.desktop.expectQuestion(u"您確定要消除所有記號"_s, false);
    form->unmarkButton->click();
    QCOMPARE(field(*stu, 1, u"mark"_s), u"A"_s);

    FilterCondition school01;
    addCodeListCriterion(school01, u"p_schno"_s, u"校名"_s, {u"01"_s});
    school01.applyTo(*stu);
    // Puts the pointer on record 4, so the check after clearing shows whether it was restored.
    form->Recordbtn1->last();
    QCOMPARE(stu->recno(), 4);
    app.desktop.expectQuestion(u"您確定要消除所有記號"_s, true);
    form->unmarkButton->click();
    QCOMPARE(app.desktop.questions.last().title, u"消除記號視窗"_s);
    QCOMPARE(app.desktop.questions.last().icon, MsgIcon::Information);
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"所有記號已清除"_s});
    QCOMPARE(field(*stu, 1, u"mark"_s), QString());
    QCOMPARE(field(*stu, 2, u"mark"_s), u"B"_s);
    QCOMPARE(field(*stu, 3, u"mark"_s), QString());
    QCOMPARE(stu->recno(), 4);

    // Under the mark filter the marked rows vanish as they are cleared; none is skipped.
    stu->clearFilter();
    // Marks the records by number, which needs no pointer moves. With the B still on record 2, the
    // mark filter then shows four rows.
    for (int r : {1, 3, 4})
        stu->setValueAt(r, stu->fieldIndex(u"mark"), u"Z"_s);
    form->markButton->click();
    QCOMPARE(stu->count(), 4);
    QCOMPARE(form->filterText->text(), u"篩選條件：記號"_s);
    app.desktop.expectQuestion(u"您確定要消除所有記號"_s, true);
    form->unmarkButton->click();
    QCOMPARE(stu->count(), 0);
    stu->clearFilter();
    // Counted without a filter. The empty filtered view above only says that no row matches now;
    // this looks at every record.
    QCOMPARE(stu->count([](const Row &r) { return !r.isBlank(u"mark"); }), 0);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// Unlike the marks, the clearing of department codes reports how many it emptied.
void TestStudata::clearDeptCodesUnderFilter()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s));
    addCandidate(*stu, candidate(u"0010002"_s, u"李二"_s, {{u"p_schno"_s, u"02"_s}}));
    addCandidate(*stu, candidate(u"0010003"_s, u"張三"_s));
    // Inside the filter but already blank, so it is not counted: the message says 2, not 3.
    addCandidate(*stu, candidate(u"0010004"_s, u"趙四"_s, {{u"p_deptno"_s, QString()}}));
    auto *form = openScreen(app);
    QVERIFY(form);
    FilterCondition school01;
    addCodeListCriterion(school01, u"p_schno"_s, u"校名"_s, {u"01"_s});
    school01.applyTo(*stu);

    app.desktop.expectQuestion(u"您確定要清除所有的科別代碼?"_s, true);
    // The right click on "科別".
    Q_EMIT form->deptButton->customContextMenuRequested(QPoint(2, 2));
    QCOMPARE(app.desktop.questions.last().icon, MsgIcon::Information);
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"共清除     2筆"_s});
    QCOMPARE(field(*stu, 1, u"p_deptno"_s), QString());
    QCOMPARE(field(*stu, 2, u"p_deptno"_s), u"301"_s);
    QCOMPARE(field(*stu, 3, u"p_deptno"_s), QString());

    app.desktop.expectQuestion(u"您確定要清除所有的科別代碼?"_s, false);
    // Record 2 now lies within reach, so its 301 survives only because the answer is No. The
    // message count stays at 1 as well.
    stu->clearFilter();
    Q_EMIT form->deptButton->customContextMenuRequested(QPoint(2, 2));
    QCOMPARE(field(*stu, 2, u"p_deptno"_s), u"301"_s);
    QCOMPARE(app.desktop.messages.size(), 1);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// Two clean-up buttons, each working on the filtered rows and ending on the first of them. Record
// 3, of school 02, keeps its brackets and blanks.
void TestStudata::tidyTelephonesAndNames()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王 小明"_s, {{u"p_tel"_s, u"(02)2709-12"_s}}));
    addCandidate(*stu, candidate(u"0010002"_s, u" 李二"_s, {{u"p_tel"_s, u"0911-222333"_s}}));
    addCandidate(*stu, candidate(u"0010003"_s, u"張 三 豐"_s,
                                 {{u"p_tel"_s, u"(03)1234"_s}, {u"p_schno"_s, u"02"_s}}));
    auto *form = openScreen(app);
    QVERIFY(form);
    FilterCondition school01;
    addCodeListCriterion(school01, u"p_schno"_s, u"校名"_s, {u"01"_s});
    school01.applyTo(*stu);
    // Starts from the last row shown, so that ending on record 1 is a real move.
    form->Recordbtn1->last();

    form->telButton->click();
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"處理完畢!"_s});
    // Brackets and hyphen go and the digits stay: (02)2709-12 becomes 02270912.
    QCOMPARE(field(*stu, 1, u"p_tel"_s), u"02270912"_s);
    QCOMPARE(field(*stu, 2, u"p_tel"_s), u"0911222333"_s);
    QCOMPARE(field(*stu, 3, u"p_tel"_s), u"(03)1234"_s);
    QCOMPARE(stu->recno(), 1);

    app.desktop.clearRecords();
    form->Recordbtn1->last();
    // 王 小明 loses its inner blank and is counted.
    form->nameButton->click();
    // A blank only in front is not counted and the name is left as it is.
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"共消除     1筆資料的空白鍵"_s});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Information);
    QCOMPARE(field(*stu, 1, u"p_name"_s), u"王小明"_s);
    // Read through padded(), so that the blank in front takes part in the comparison.
    QCOMPARE(stu->rowAt(2).padded(u"p_name").left(3), u" 李二"_s.left(3));
    QCOMPARE(field(*stu, 3, u"p_name"_s), u"張 三 豐"_s);
    QCOMPARE(stu->recno(), 1);
    QCOMPARE(form->nameEdit->text(), u"王小明"_s);
    QCOMPARE(form->telButton->accessibleName(), u"電話整理(只留數字)"_s);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// Builds the sheet without the screen, saves it and reads it back, so the checks cover the file
// itself. The candidates are chosen so that the special cases of the columns each occur in some
// row.
void TestStudata::spreadsheetColumns()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    // Stored out of order: the sheet goes by school, trade, admission number.
    addCandidate(*stu, candidate(u"2010001"_s, u"免學生"_s,
                                 {{u"p_sco1"_s, 0.0}, {u"p_sco2"_s, 2.0}, {u"p_sco"_s, 2.0}}));
    // The name has blanks around and inside it, and the department code is empty. The sheet must
    // trim the outer blanks and fall back on the stored department name.
    addCandidate(*stu, candidate(u"0010001"_s, u" 全 測 "_s,
                                 {{u"p_sco1"_s, 72.5},
                                  {u"p_sco2"_s, 1.0},
                                  {u"p_sco"_s, 1.0},
                                  {u"p_licno"_s, u"117000123"_s},
                                  {u"spc"_s, 1.0},
                                  {u"p_deptno"_s, QString()},
                                  {u"p_class"_s, u"B"_s}}));
    // The absent candidate: written score -1 and practical 3. The missing birth date, senior 0 and
    // division Z cover the empty and unknown cells.
    addCandidate(*stu, candidate(u"0010002"_s, u"缺考生"_s,
                                 {{u"p_sco1"_s, -1.0},
                                  {u"p_sco2"_s, 3.0},
                                  {u"senior"_s, 0.0},
                                  {u"p_bdate"_s, QDate()},
                                  {u"p_cor"_s, u"Z"_s}}));
    addCandidate(*stu, candidate(u"3010001"_s, u"免學術生"_s));
    addCandidate(*stu, candidate(u"1050001"_s, u"別校生"_s, {{u"p_schno"_s, u"02"_s}}));
    addCandidate(*stu, candidate(u"1010001"_s, u"濾掉的"_s, {{u"p_name"_s, u"濾掉的"_s}}));
    stu->setOrder(u"regno"_s);
    // Hides one candidate, who must not reach the sheet: six lines are one heading and five
    // candidates.
    stu->setFilter([](const Row &r) { return r.str(u"p_name") != u"濾掉的"; });
    // Record 3 is neither the first nor the last row, so returning to it cannot happen by chance.
    QVERIFY(stu->go(3));

    QStringList status;
    CandidateSheetOptions options;
    options.progress = [&status](int, int, const QString &s) { status << s; };
    // Reports each candidate; a larger step would leave gaps in the list compared below.
    options.statusEvery = 1;
    const Workbook wb = candidateWorkbook(app.db(), app.appDir, options);
    QCOMPARE(wb.sheetNames().first(), u"丙級檢定考生資料檔"_s);
    QCOMPARE(status.first(), u"開啟 EXCEL..."_s);
    // The first candidate is reported as 3 and the fifth as 7, so the number runs two ahead of the
    // count. The closing empty text wipes the status line.
    QCOMPARE(status.at(1), u"第 3 筆資料處理中 .."_s);
    QCOMPARE(status.at(5), u"第 7 筆資料處理中 .."_s);
    QCOMPARE(status.last(), QString());
    // Back in admission-number order on the row it was on, the filter still there.
    QCOMPARE(stu->order(), u"regno"_s);
    QCOMPARE(stu->recno(), 3);
    QVERIFY(stu->hasFilter());

    const QString path = wb.saveToOutput(app.appDir);
    const QList<QStringList> sheet = readSpreadsheet(path);
    QCOMPARE(sheet.size(), 6);
    const QStringList heads = {
        u"准考證號碼"_s, u"姓名"_s, u"身份證字號"_s, u"出生日期"_s, u"郵遞區號"_s, u"通訊地址"_s,
        u"電話"_s,       u"學校"_s, u"部別"_s,       u"高年級"_s,   u"班級"_s,     u"職種"_s,
        u"類別"_s,       u"學科"_s, u"術科"_s,       u"檢定結果"_s, u"證號"_s,     u"身份別"_s};
    QCOMPARE(sheet.at(0).mid(0, 18), heads);
    // Fills a line up to 18 cells, so that blank cells at its end can be compared by index even
    // when the reader returns a shorter line.
    auto rowOf = [&sheet](int i) {
        QStringList r = sheet.at(i);
        while (r.size() < 18)
            r << QString();
        return r;
    };
    // Every column in its normal form: 2009 - 1911 = 98 for the year, and stored name, grade 3 and
    // class B joined as 資料處理科三B.
    const QStringList full = {u"0010001"_s,    u"全 測"_s,         u"A123456789"_s,
                              u"98/03/04"_s,   u"106"_s,           u"臺北市大安區復興南路一段"_s,
                              u"0227091234"_s, u"市立大安高工"_s,  u"日校"_s,
                              u"高"_s,         u"資料處理科三B"_s, u"電腦軟體應用"_s,
                              u"全測"_s,       u"72.5"_s,          u"通過"_s,
                              u"合格"_s,       u"117000123"_s,     u"低收"_s};
    QCOMPARE(rowOf(1), full);
    const QStringList absent = rowOf(2);
    QCOMPARE(absent.at(0), u"0010002"_s);
    QCOMPARE(absent.at(3), QString());
    QCOMPARE(absent.at(8), u"??"_s);
    QCOMPARE(absent.at(9), QString());
    // With code 301 present the name comes from the department table, 資訊科, and not from the 資料處理科
    // stored in the record.
    QCOMPARE(absent.at(10), u"資訊科三A"_s);
    QCOMPARE(absent.at(13), u"缺考"_s);
    QCOMPARE(absent.at(14), u"缺考"_s);
    QCOMPARE(absent.at(15), QString());
    // Exempt from the written part, so that cell stays empty although a score of 0 is stored.
    // Practical 2 and result 2 are the failed values.
    const QStringList writtenExempt = rowOf(3);
    QCOMPARE(writtenExempt.at(0), u"2010001"_s);
    QCOMPARE(writtenExempt.at(12), u"免學"_s);
    QCOMPARE(writtenExempt.at(13), QString());
    QCOMPARE(writtenExempt.at(14), u"不通過"_s);
    QCOMPARE(writtenExempt.at(15), u"不合格"_s);
    // 3010001 has type 3 + 1 = 4. No score was stored for this candidate, and the cell shows 0,
    // whereas type 3 above leaves it empty.
    const QStringList bothExempt = rowOf(4);
    QCOMPARE(bothExempt.at(0), u"3010001"_s);
    QCOMPARE(bothExempt.at(12), u"????"_s);
    QCOMPARE(bothExempt.at(13), u"0"_s);
    // School comes before trade and number in the sort, so the only row of school 02 is last,
    // behind 3010001.
    const QStringList otherSchool = rowOf(5);
    QCOMPARE(otherSchool.at(0), u"1050001"_s);
    QCOMPARE(otherSchool.at(7), u"私立開南商工"_s);
    QCOMPARE(otherSchool.at(11), u"美容"_s);
    QCOMPARE(otherSchool.at(12), u"免術"_s);
    // A practical-exempt candidate has no practical cell.
    QCOMPARE(otherSchool.at(14), QString());
    // A to N are fitted to their texts, O to R keep the template's widths.
    QVERIFY(wb.columnWidth(6) > Workbook::fitWidth(u"臺北市大安區復興南路"_s, 12) - 0.01);
    QCOMPARE(wb.columnWidth(15), 7.0);
}

void TestStudata::spreadsheetFromPrintButton()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s));
    addCandidate(*stu, candidate(u"0010002"_s, u"李二"_s));
    auto *form = openScreen(app);
    QVERIFY(form);
    QCOMPARE(stu->recno(), 2);
    // The reply Yes sends the list to a spreadsheet, No leads to the print options; both ways are
    // tested here.
    app.desktop.expectQuestion(u"轉出至 MS-EXCEL"_s, true);
    TestApp::click(form->Sltbtn1->prncmd);
    QCOMPARE(app.desktop.questions.last().icon, MsgIcon::Information);
    QCOMPARE(app.desktop.workbooks.size(), 1);
    QVERIFY(app.desktop.workbooks.first().startsWith(app.path(u"output/"_s)));
    // One heading and two candidates.
    QCOMPARE(readSpreadsheet(app.desktop.workbooks.first()).size(), 3);
    QCOMPARE(form->statusText->text(), QString());
    QCOMPARE(stu->recno(), 2);
    QCOMPARE(stu->order(), u"regno"_s);

    // No: the print options open beside the screen, which stays on its row.
    app.desktop.expectQuestion(u"轉出至 MS-EXCEL"_s, false);
    TestApp::click(form->Sltbtn1->prncmd);
    // The candidate screen and the print options, open side by side.
    QCOMPARE(app.modeless().size(), 2);
    QCOMPARE(app.modeless().last()->windowTitle(), u"輸出列印選項"_s);
    QCOMPARE(stu->recno(), 2);
    // Printing from there leaves studata1 on its first row, and the screen follows it.
    auto *options = qobject_cast<prn1 *>(app.modeless().last());
    QVERIFY(options);
    options->printButton->click();
    QCOMPARE(app.desktop.reports.size(), 1);
    // Printing moves the shared pointer, and the screen catches up a little later through events,
    // hence the wait for 王一.
    QCOMPARE(stu->recno(), 1);
    QTRY_COMPARE(form->nameEdit->text(), u"王一"_s);
    app.closeModeless();
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

void TestStudata::spreadsheetFailureClearsStatus()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s));
    // Takes the template away to make the export fail. The check also proves that the file was
    // there, since removing a missing file returns false.
    QVERIFY(QFile::remove(app.path(u"mirva1.xlt.json"_s)));
    auto *form = openScreen(app);
    QVERIFY(form);
    app.desktop.expectQuestion(u"轉出至 MS-EXCEL"_s, true);
    TestApp::click(form->Sltbtn1->prncmd);
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"找不到試算表範本 "_s + app.path(u"mirva1.xlt.json"_s)});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    // A failed export must leave no trace: no workbook, an empty status line, and the table in its
    // order and on its row.
    QVERIFY(app.desktop.workbooks.isEmpty());
    QCOMPARE(form->statusText->text(), QString());
    QCOMPARE(stu->order(), u"regno"_s);
    QCOMPARE(stu->recno(), 1);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

void TestStudata::menuItemOpensModeless()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s));
    addCandidate(*stu, candidate(u"0010002"_s, u"李二"_s));
    // Goes through the menu itself and then looks at which windows are open.
    app.clickMenu(7);
    QCOMPARE(app.modeless().size(), 1);
    auto *form = qobject_cast<studata *>(app.modeless().first());
    QVERIFY(form);
    QVERIFY(form->isVisible());
    // Inside the main window, not a window of its own.
    QVERIFY(!form->isWindow());
    QCOMPARE(form->window(), &app.window());
    QCOMPARE(form->windowTitle(), u"考生基本資料處理視窗"_s);
    QCOMPARE(form->nameEdit->text(), u"李二"_s);
    // The fields are reached under their labels, with the input method as each needs.
    QCOMPARE(form->idEdit->accessibleName(), u"[身份證字號]"_s);
    // ID and telephone take plain characters, so the input method is off there; names and
    // departments need it for Chinese.
    QVERIFY(!form->idEdit->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(form->nameEdit->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(form->deptNameEdit->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(!form->telEdit->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(form->deptButton->toolTip(), u"設定科別代碼(右鍵:清除代碼)"_s);
    app.closeModeless();
    QVERIFY(app.modeless().isEmpty());
    QCOMPARE(stu->str(u"regno"), u"0010001"_s);
}

void TestStudata::commandOpensOnceTheBuildHasIt()
{
    // A build with a command window: "命令" opens it by its id, the candidates in
    // admission-number order, and a second click brings the same window to the front.
    QStringList orders;
    // The app is built with one more screen than the usual set. The opener notes the order of
    // studata1 at the moment it runs, so orders also counts how often it was called.
    TestApp app({.screens = [&orders](ScreenRegistry &screens) {
        registerAllScreens(screens);
        screens.add(ScreenId::command, [&orders](AppContext &ctx) {
            orders << ctx.db.open(u"studata1"_s)->order();
            auto *window = new QLabel(u"命令視窗"_s);
            window->setWindowTitle(u"命令視窗"_s);
            ctx.showModeless(window);
        });
    }});
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s));
    auto *form = openScreen(app);
    QVERIFY(form);
    QVERIFY(form->commandButton->isEnabled());
    // Puts the table in another order first, so that regno in the note below must come from the
    // button.
    stu->setOrder(u"p_idkd"_s);
    QTest::mouseClick(form->commandButton, Qt::LeftButton);
    QCOMPARE(orders, QStringList{u"regno"_s});
    QCOMPARE(app.modeless().size(), 2);
    QTest::mouseClick(form->commandButton, Qt::LeftButton);
    // Still one entry: the second click did not run the opener again.
    QCOMPARE(orders, QStringList{u"regno"_s});
    QCOMPARE(app.modeless().size(), 2);
    VERIFY_DESKTOP(app.desktop);
}

// Chooses the row with this code in the picker that is open, or cancels it with an empty code.
void choose(const QString &code)
{
    // Call this before the key that opens the picker. The picker blocks the test in its own event
    // loop, and the timer fires inside that loop. The code is captured by value because the
    // caller's string may be gone by then.
    QTimer::singleShot(0, [code] {
        auto *picker = qobject_cast<CodePicker *>(QApplication::activeModalWidget());
        // Without a picker nothing is chosen, and the comparison in the test then fails.
        if (!picker)
            return;
        if (code.isEmpty()) {
            picker->reject();
            return;
        }
        // Compares the whole text of column 0. If the code is not listed, OK is pressed on the row
        // that happens to be current.
        const auto found = picker->list->findItems(code, Qt::MatchExactly, 0);
        if (!found.isEmpty())
            picker->list->setCurrentItem(found.first());
        picker->okButton->click();
    });
}

void TestStudata::pickers()
{
    TestApp app;
    addCodes(app.db());
    auto dept = app.db().open(u"deptno"_s);
    // A second department, so that the picker can change the name to something other than that of
    // code 301.
    dept->appendBlank();
    dept->setStr(u"dp_no", u"302"_s);
    dept->setStr(u"dp_name", u"會計事務科"_s);
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s));
    auto *form = openScreen(app, true);
    QVERIFY(form);

    // The school is chosen with Down, never typed.
    form->schoolEdit->setFocus();
    // The typed letters must have no effect; the field shows the name that belongs to the stored
    // code.
    QTest::keyClicks(form->schoolEdit, u"xy"_s);
    QCOMPARE(form->schoolEdit->text(), u"市立大安高工"_s);
    choose(u"02"_s);
    QTest::keyClick(form->schoolEdit, Qt::Key_Down);
    QCOMPARE(stu->str(u"p_schno"), u"02"_s);
    QCOMPARE(form->schoolEdit->text(), u"私立開南商工"_s);
    QTRY_VERIFY(!form->schoolEdit->hasFocus());
    // An empty code cancels the picker, and the school chosen before stays.
    choose(QString());
    QTest::keyClick(form->schoolEdit, Qt::Key_Down);
    QCOMPARE(stu->str(u"p_schno"), u"02"_s);

    // The department picker gives the name; the department code stays.
    choose(u"302"_s);
    QTest::keyClick(form->deptNameEdit, Qt::Key_Down);
    QCOMPARE(stu->str(u"p_deptname"), u"會計事務科"_s);
    QCOMPARE(stu->str(u"p_deptno"), u"301"_s);
    QCOMPARE(form->deptNameEdit->text(), u"會計事務科"_s);

    // "看看" shows the candidates in a browse window.
    form->viewButton->click();
    QCOMPARE(app.desktop.browsed, QStringList{u"studata1"_s});
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// A grade raised or a name typed on 2330001, then the screen closed before the field is left:
// the edit lands in 2330001 and in no other candidate, however the screen is closed.
void TestStudata::closingMidEditWritesOnlyTheEditedRow_data()
{
    // Two kinds of edit times four ways to close give eight rows, each named after its pair.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("how");
    for (const QString &edit : {u"grade"_s, u"name"_s}) {
        for (const QString &how : {u"close box"_s, u"離開"_s, u"Alt+X"_s, u"menu exit"_s})
            QTest::addRow("%s, %s", qPrintable(edit), qPrintable(how)) << edit << how;
    }
}

void TestStudata::closingMidEditWritesOnlyTheEditedRow()
{
    QFETCH(QString, edit);
    QFETCH(QString, how);
    TestApp app;
    addCodes(app.db());
    {
        // This handle ends with the block; the test opens the table anew below.
        auto stu = app.db().open(u"studata1"_s);
        addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s, {{u"p_grade"_s, 1.0}}));
        // The last number, 2330001, is record 2, so the screen opens on it and its line is
        // expected[1]. The candidates around it have other numbers and grades, which would show a
        // stray write.
        addCandidate(*stu, candidate(u"2330001"_s, u"李二"_s, {{u"p_grade"_s, 2.0}}));
        addCandidate(*stu, candidate(u"1030002"_s, u"張三"_s, {{u"p_grade"_s, 2.0}}));
    }
    auto stu = app.db().open(u"studata1"_s);
    // Taken before any edit. Just one field of one line is changed below, so the final comparison
    // covers every other record too.
    QStringList expected = rowsOf(*stu);
    auto *form = openScreen(app);
    QVERIFY(form);
    QCOMPARE(form->regnoEdit->text(), u"2330001"_s);
    QTest::mouseClick(form->Sltbtn1->editcmd, Qt::LeftButton);
    if (edit == u"grade"_s) {
        form->gradeSpin->setFocus();
        QTRY_VERIFY(form->gradeSpin->hasFocus());
        // Up raises the grade from 2 to 3 while the spinner keeps the focus, so the edit is still
        // pending.
        QTest::keyClick(form->gradeSpin, Qt::Key_Up);
        QCOMPARE(form->gradeSpin->value(), 3);
        expected[1] = withField(*stu, expected.at(1), u"p_grade"_s, u"3"_s);
    } else {
        form->nameEdit->setFocus();
        QTRY_VERIFY(form->nameEdit->hasFocus());
        form->nameEdit->selectAll();
        // Committed to the field but not yet to the record.
        commitText(form->nameEdit, u"李小二"_s);
        expected[1] = withField(*stu, expected.at(1), u"p_name"_s, u"李小二"_s);
    }
    QCOMPARE(stu->rowAt(2).str(u"p_name"), u"李二"_s); // not written before it is left

    if (how == u"close box"_s) {
        app.clickCloseBox(form);
    } else if (how == u"離開"_s) {
        // Back to browse mode first: in edit mode the command group waits for "流覽".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(form->Sltbtn1->mode, 0);
        QTest::mouseClick(form->Sltbtn1->exitcmd, Qt::LeftButton);
    } else if (how == u"Alt+X"_s) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(form->Sltbtn1->mode, 0);
        // Sent to the form, where the access key of 離開 is handled.
        QTest::keyClick(form, Qt::Key_X, Qt::AltModifier);
    } else {
        QTest::mouseClick(app.menu().exitButton(), Qt::LeftButton);
    }
    // Leaving by the menu ends the program, so for that way the check rests on the stored records
    // alone.
    if (how != u"menu exit"_s) {
        QTRY_VERIFY(app.modeless().isEmpty());
        // Left on the first candidate, without a filter.
        QCOMPARE(stu->str(u"regno"), u"0010001"_s);
    }
    // Lets go of the table before the restart, so that the records compared below are read anew.
    stu.reset();
    // As the file holds it, after a restart.
    app.restart();
    QCOMPARE(rowsOf(*app.db().open(u"studata1"_s)), expected);
    VERIFY_DESKTOP(app.desktop);
}

// Browse mode: the grade spinner does not take Up, Enter or the mouse wheel; nothing stored
// changes.
void TestStudata::browseModeChangesNothing()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s, {{u"p_grade"_s, 2.0}}));
    const QStringList before = rowsOf(*stu);
    auto *form = openScreen(app);
    QVERIFY(form);
    QVERIFY(!form->gradeSpin->isEnabled());
    // The events are sent to the spinner although it is disabled, to make sure that none of them
    // gets through.
    form->gradeSpin->setFocus();
    QTest::keyClick(form->gradeSpin, Qt::Key_Up);
    QTest::keyClick(form->gradeSpin, Qt::Key_Return);
    // A delta of 120 is one notch of the wheel upwards, which would raise an active spinner by a
    // step.
    QWheelEvent wheel(QPointF(5, 5), form->gradeSpin->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->gradeSpin, &wheel);
    QCOMPARE(form->gradeSpin->value(), 2);
    for (QWidget *w : std::initializer_list<QWidget *>{
             form->regnoEdit, form->nameEdit, form->schoolEdit, form->gradeSpin, form->memoEdit,
             form->spcGroup->button(1), form->seniorBox})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    form->Recordbtn1->fstcmd->click();
    QCOMPARE(rowsOf(*stu), before);

    // In edit mode the same keys change it.
    form->Sltbtn1->editcmd->click();
    form->gradeSpin->setFocus();
    QTRY_VERIFY(form->gradeSpin->hasFocus());
    QTest::keyClick(form->gradeSpin, Qt::Key_Up);
    // Enter stores the value: the record holds 3 while the spinner may still have the focus.
    QTest::keyClick(form->gradeSpin, Qt::Key_Return);
    QCOMPARE(stu->integer(u"p_grade"), 3);
    VERIFY_DESKTOP(app.desktop);
}

// A special status picked by a screen reader (the option's toggle action) is stored as a
// click stores it; in browse mode it is not taken.
void TestStudata::statusChosenWithoutAClick()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s));
    auto *form = openScreen(app);
    QVERIFY(form);
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(form);
    QAccessibleInterface *option = findAccessible(root, u"身心障礙"_s);
    QVERIFY(option && option->actionInterface());
    // In browse mode the option must ignore the action, so spc stays 0.
    option->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(stu->integer(u"spc"), 0);
    form->Sltbtn1->editcmd->click();
    // Once editing is on, the option must offer the action by name, because a screen reader finds
    // it that way.
    QVERIFY(option->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));
    option->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(stu->integer(u"spc"), 2);
    // The arrow keys move the choice too.
    form->spcGroup->button(2)->setFocus();
    QTRY_VERIFY(form->spcGroup->button(2)->hasFocus());
    QTest::keyClick(form->spcGroup->button(2), Qt::Key_Down);
    // Compares with the option now checked and not with a fixed number; the next check makes sure
    // that the choice has moved away from 2.
    QCOMPARE(stu->integer(u"spc"), form->spcGroup->checkedId());
    QVERIFY(stu->integer(u"spc") != 2);
    VERIFY_DESKTOP(app.desktop);
}

// Another screen orders or moves the candidates while a name is being typed (the print
// options list them and leave studata1 on its first row): the name goes into the candidate
// the screen showed.
void TestStudata::anotherScreenMovesThePointer()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addCandidate(*stu, candidate(u"0010001"_s, u"王一"_s));
    addCandidate(*stu, candidate(u"0010002"_s, u"李二"_s));
    addCandidate(*stu, candidate(u"0010003"_s, u"張三"_s));
    QStringList expected = rowsOf(*stu);
    // Opens on 0010003, which is record 3, so the edit belongs in expected[2].
    auto *form = openScreen(app, true);
    QVERIFY(form);
    form->nameEdit->setFocus();
    QTRY_VERIFY(form->nameEdit->hasFocus());
    form->nameEdit->selectAll();
    commitText(form->nameEdit, u"張三豐"_s);
    // Changes the order and moves the shared pointer while the name is still pending. A store that
    // went by the current row could now hit another candidate.
    stu->setOrder(u"p_name"_s);
    stu->top();
    // Runs the event loop once before the field is left, so the test covers a screen that already
    // knows of the move.
    QTest::qWait(0); // the screen hears of the new order
    QTest::keyClick(form->nameEdit, Qt::Key_Tab);
    expected[2] = withField(*stu, expected.at(2), u"p_name"_s, u"張三豐"_s);
    QCOMPARE(rowsOf(*stu), expected);
    VERIFY_DESKTOP(app.desktop);
}

QTEST_MAIN(TestStudata)
#include "tst_studata.moc"
