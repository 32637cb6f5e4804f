// The practical-test room screen "術科考場座位安排視窗", opened from its menu line: rooms added,
// ranges typed, arranged, listed, and every school's practical candidates written per trade.

#include "common/controls/codepicker.h"
#include "common/forms/qryfunc.h"
#include "common/output/spreadsheetreader.h"
#include "data/database.h"
#include "data/table.h"
#include "rooms/claord1.h"
#include "rooms/claord1_jobs.h"
#include "rooms/sit1.h"
#include "tests/rooms/roomfixture.h"
#include "tests/support/testapp.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;
using dorvane::rooms::claord1;

namespace {

// The menu line of the room screen, passed to app.open by the tests that show it.
constexpr int line = 9;

// "regno room/seat" of the candidates with a practical room, in admission-number order.
QStringList practicalSeats(const Table &stu)
{
    // Walks the regno key with both ends left open, so the list comes in number order whatever
    // order a test added its candidates in. Rows with a blank clano1 are skipped, which makes an
    // empty list mean that nobody has been seated.
    QStringList out;
    for (int r : stu.keyRange(u"regno"_s, {}, {})) {
        const Row row = stu.rowAt(r);
        if (!row.isBlank(u"clano1"))
            out << row.str(u"regno") + u' ' + row.str(u"clano1") + u'/' +
                       QString::number(row.integer(u"setno1"));
    }
    return out;
}

// Runs trigger, which opens the modal picker, and works the picker from inside its own event loop.
// The choice goes by keyboard: Home first, because the picker may open on another row, then Down
// until column 0 holds the code, then Return. The loop makes at most one step per row, so the
// search ends even for a code that is not listed.
bool pickWith(const std::function<void()> &trigger, const QString &code)
{
    return TestApp::whileModal<CodePicker>(trigger, [code](CodePicker &picker) {
        picker.list->setFocus();
        QTest::keyClick(picker.list, Qt::Key_Home);
        for (int i = 0; i < picker.list->topLevelItemCount(); ++i) {
            if (picker.list->currentItem() && picker.list->currentItem()->text(0) == code)
                break;
            QTest::keyClick(picker.list, Qt::Key_Down);
        }
        QTest::keyClick(picker.list, Qt::Key_Return);
    });
}

// selectAll makes the typed text replace what the box held. The closing Tab takes the focus out of
// the box, as a user going on to the next field would.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

} // namespace

// Qt Test runs the private slots one after the other; a slot ending in _data supplies the rows for
// the slot of the same name. The tests that open the screen build their own TestApp and fill its
// tables first, so no test relies on rooms or candidates left by an earlier one.
class tst_Claord1 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenAsOpened();
    void arrangeTypedRange();
    void arrangePast99Refused();
    void addRoom_data();
    void addRoom();
    void filterAndQuery();
    void printsTheRoomList();
    void exportByClass();
    void exportStopsAtAFileItCannotWrite();
    void fileNameParts_data();
    void fileNameParts();
};

void tst_Claord1::screenAsOpened()
{
    TestApp app;
    addCodes(app.db());
    auto *form = app.open<claord1>(line);
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), u"術科考場座位安排視窗"_s);
    QVERIFY(form->Recordbtn1->isVisible());
    QVERIFY(form->Sltbtn1->newcmd->isVisible());
    QCOMPARE(form->arrangeButton->text(), u"排入(&R)"_s);
    QCOMPARE(form->exportButton->text(), u"分類匯出(&E)"_s);
    QVERIFY(form->exportButton->toolTip().contains(u"claord1"_s));
    QVERIFY(form->safetyBox->isChecked());
    QCOMPARE(
        form->helpText->text(),
        u"「新增」考場教室時，請先選擇「篩選條件」，如此一來「新增」時會以目前的學校代碼為「考"
        u"區學校」的內容，並自動加入順號考場編號，待填入「起始碼」、「結束碼」後，確定無誤後再"
        u"按下「排入」按鈕，系統會依指定內容排入考場和座號，「安全檢查」會警告已排入的學生。"_s);
    // The filter's picker is there in browse mode too.
    QCOMPARE(form->Sltbtn1->mode, 0);
    QVERIFY(form->filterPicker->isEnabled());
    // In mode 0 the range cannot be typed; arrangeTypedRange finds the box ready, with the focus
    // in it, once an add has brought mode 1.
    QVERIFY(!form->startEdit->isEnabled());
}

// Takes one room through adding, typing its range and arranging it, then arranges the same room
// again while the candidates already hold seats in it. The second half depends on the seats
// written by the first.
void tst_Claord1::arrangeTypedRange()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addStudents(*stu, u"0010001"_s, 38);
    // Their written-test seats stay as they are.
    for (int r = 1; r <= 38; ++r) {
        stu->go(r);
        stu->setStr(u"clano", u"1001"_s);
        // Written seats run backwards, 38 for the first candidate down to 1 for the last. No whole
        // r equals 39 - r, so an arrangement that wrote to setno in place of setno1 would show on
        // every row.
        stu->setNum(u"setno", 39 - r);
    }
    auto *form = app.open<claord1>(line);
    QVERIFY(form);
    // Alt+A: a room "A01" for the school picked as the filter.
    QVERIFY(pickWith([&] { form->filterPicker->click(); }, u"02"_s));
    QCOMPARE(form->filterBox->text(), u"02 市立松山工農"_s);
    QTest::keyClick(form, Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(form->Sltbtn1->mode, 1);
    QTRY_VERIFY(form->startEdit->hasFocus());
    typeInto(form->startEdit, u"0010001"_s);
    typeInto(form->endEdit, u"0010038"_s);
    // Both ends count: 38 - 1 + 1 = 38.
    QCOMPARE(form->countBox->text(), u"38"_s);
    // The row holds both typed numbers before the arrange button is pressed.
    QCOMPARE(roomRows(form->table()), QStringList{u"|02|A01|0010001|0010038"_s});
    form->arrangeButton->click();
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"排入完畢"_s});
    // Arranging also ends the add: the mode goes from 1 back to 0 without a separate save.
    QCOMPARE(form->Sltbtn1->mode, 0);
    // For i = 1 the number is 10001, filled on the left to seven digits as 0010001, with seat 1;
    // for i = 38 it is 0010038 with seat 38.
    QStringList expected;
    for (int i = 1; i <= 38; ++i)
        expected << QString::number(10000 + i).rightJustified(7, u'0') + u" A01/" +
                        QString::number(i);
    QCOMPARE(practicalSeats(*stu), expected);
    for (int r = 1; r <= 38; ++r)
        QCOMPARE(stu->rowAt(r).integer(u"setno"), 39 - r);

    // Again, with the safety check: a question for each; No for the first keeps it out.
    app.desktop.clearRecords();
    // The questions are set up beforehand, in number order, with the answer each will get: false
    // for the first candidate, true for the other 37.
    app.desktop.expectQuestion(u"考號：0010001已排入考場<A01>是不是忽略這的錯誤"_s, false);
    for (int i = 2; i <= 38; ++i)
        app.desktop.expectQuestion(u"考號："_s +
                                       QString::number(10000 + i).rightJustified(7, u'0') +
                                       u"已排入考場<A01>是不是忽略這的錯誤"_s,
                                   true);
    QTest::keyClick(form, Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE(app.desktop.messageTexts(), QStringList{u"排入完畢"_s});
    // The candidate kept out retains seat 1 from the first run and uses up no number in the
    // second. Counting therefore starts at 1 again with 0010002, and 0010038 moves from seat 38 to
    // 37.
    QCOMPARE(practicalSeats(*stu).first(), u"0010001 A01/1"_s);
    QCOMPARE(practicalSeats(*stu).at(1), u"0010002 A01/1"_s);
    QCOMPARE(practicalSeats(*stu).last(), u"0010038 A01/37"_s);
    VERIFY_DESKTOP(app.desktop);
}

// One candidate too many for a room: 0010001 to 0010100 are 100 numbers, against a limit of 99.
// The refusal covers the whole range, so the first 99 are not seated either.
void tst_Claord1::arrangePast99Refused()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addStudents(*stu, u"0010001"_s, 100);
    {
        auto t = app.db().open(u"claord1"_s);
        // The namespace has to be written out, because inside this class the plain name addRoom
        // finds the test slot and not the fixture's function.
        testing::addRoom(*t, u"01"_s, u"A01"_s, u"0010001"_s, u"0010100"_s);
    }
    auto *form = app.open<claord1>(line);
    QVERIFY(form);
    form->arrangeButton->click();
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"試場代碼：A01超過 99 個座位，請檢查考號範圍"_s});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    QCOMPARE(practicalSeats(*stu), QStringList{});
}

// Rows are given as "school|room", and the result as the row text that roomRows returns, with the
// school in field 1 and the room in field 2. No case gives a number range, so the last two fields
// stay empty.
void tst_Claord1::addRoom_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("added"); // empty: refused
    QTest::newRow("no row: A01") << QStringList{} << QString() << u"|  |A01||"_s;
    // The new room takes both its letter and its school from the last row: after B08 of school 03
    // comes B09, again for 03.
    QTest::newRow("after the last, its host")
        << QStringList{u"01|B07"_s, u"03|B08"_s} << QString() << u"|03|B09||"_s;
    // With the filter on 01 the row to follow is C09, and 9 + 1 gives C10 with two digits. The
    // school is the one picked.
    QTest::newRow("for the filter school")
        << QStringList{u"03|B07"_s, u"01|C09"_s} << u"01"_s << u"|01|C10||"_s;
    // A99 has no successor within two digits, so no row is added and the screen says why.
    QTest::newRow("past 99 refused") << QStringList{u"01|A99"_s} << QString() << QString();
}

void tst_Claord1::addRoom()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, filter);
    QFETCH(QString, added);
    TestApp app;
    addCodes(app.db());
    {
        auto t = app.db().open(u"claord1"_s);
        for (const QString &r : rows)
            testing::addRoom(*t, r.section(u'|', 0, 0), r.section(u'|', 1, 1), {}, {});
    }
    auto *form = app.open<claord1>(line);
    QVERIFY(form);
    if (!filter.isEmpty())
        QVERIFY(pickWith([&] { form->filterPicker->click(); }, filter));
    form->Sltbtn1->newcmd->click();
    const QStringList now = roomRows(form->table());
    // A refused add must leave the table as it was, so the row count is checked along with the
    // message.
    if (added.isEmpty()) {
        QCOMPARE(now.size(), rows.size());
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"考場編號已到 99，無法再新增"_s});
        return;
    }
    QCOMPARE(now.size(), rows.size() + 1);
    // The first case writes the missing school as two blanks, while the row text shows nothing
    // there. Taking the blanks out turns "|  |A01||" into "||A01||".
    QCOMPARE(now.last(), QString(added).replace(u"  "_s, QString()));
    QCOMPARE(form->roomEdit->text(), added.section(u'|', 2, 2));
    QCOMPARE(form->Sltbtn1->mode, 1);
}

// The steps build on each other: the filter set first stays on through the seek, the edit and the
// printing, and is gone after the screen closes.
void tst_Claord1::filterAndQuery()
{
    TestApp app;
    addCodes(app.db());
    {
        auto t = app.db().open(u"claord1"_s);
        testing::addRoom(*t, u"01"_s, u"A01"_s, u"0010001"_s, u"0010002"_s);
        testing::addRoom(*t, u"02"_s, u"B01"_s, u"0010003"_s, u"0010004"_s);
        testing::addRoom(*t, u"02"_s, u"B02"_s, u"0010005"_s, u"0010006"_s);
    }
    auto *form = app.open<claord1>(line);
    QVERIFY(form);
    QVERIFY(pickWith([&] { form->filterPicker->click(); }, u"02"_s));
    // The filter school's rows, on the last of them.
    QCOMPARE(form->roomEdit->text(), u"B02"_s);
    // The count goes by the filter: three rooms are stored, two of them for school 02.
    QCOMPARE(form->table().count(), 2);
    QCOMPARE(form->hostBox->text(), u"02 市立松山工農"_s);
    // The seek panel finds a room among the rows shown; A01 is not among them.
    form->Sltbtn1->qrycmd->click();
    QTRY_VERIFY(form->query->text->hasFocus());
    // Typed in lower case, the text still has to find room B01.
    QTest::keyClicks(form->query->text, u"b01"_s);
    form->query->startcmd->click();
    QCOMPARE(form->roomEdit->text(), u"B01"_s);
    form->Sltbtn1->qrycmd->click();
    QTRY_VERIFY(form->query->text->hasFocus());
    QTest::keyClicks(form->query->text, u"A01"_s);
    form->query->startcmd->click();
    // A seek that finds nothing leaves the screen on the row it was on. The single message counted
    // next belongs to this seek; the successful one before it gave none.
    QCOMPARE(form->roomEdit->text(), u"B01"_s);
    QCOMPARE(app.desktop.messages.size(), 1);
    // The host picker writes the row's host, in edit mode only.
    QVERIFY(!form->hostPicker->isEnabled());
    // The first click on the edit button starts the edit, and the second one, below, ends it. The
    // new school is already in the row between the two.
    form->Sltbtn1->editcmd->click();
    QVERIFY(form->hostPicker->isEnabled());
    QVERIFY(pickWith([&] { form->hostPicker->click(); }, u"03"_s));
    QCOMPARE(form->hostBox->text(), u"03 私立開南商工"_s);
    QCOMPARE(form->table().str(u"schno"), u"03"_s);
    form->Sltbtn1->editcmd->click();
    // No longer the filter school's, the row leaves the rows shown.
    // The practical seat tables, printed meanwhile, leave the screen's rows as they are.
    QVERIFY(app.runModal<rooms::sit1>(14, [](rooms::sit1 &s) { s.printButton->click(); }));
    QCOMPARE(app.desktop.reports.size(), 1);
    QCOMPARE(form->table().order(), u"schnoclano"_s);
    // B01 now belongs to school 03, which leaves B02 as the one room of school 02.
    QCOMPARE(form->table().count(), 1);
    // Closing takes the filter away.
    Table &t = form->table();
    // The check after closing goes through the table reference taken beforehand, so the form
    // pointer is not used once its close box has been clicked.
    app.clickCloseBox(form);
    QTRY_VERIFY(!t.hasFilter());
}

// The rooms are added with 02 before 01 and must come out by school.
void tst_Claord1::printsTheRoomList()
{
    TestApp app;
    addCodes(app.db());
    {
        auto t = app.db().open(u"claord1"_s);
        testing::addRoom(*t, u"02"_s, u"A02"_s, u"0010011"_s, u"0010020"_s);
        testing::addRoom(*t, u"01"_s, u"A01"_s, u"0010001"_s, u"0010010"_s);
    }
    auto *form = app.open<claord1>(line);
    QVERIFY(form);
    form->Sltbtn1->prncmd->click();
    QCOMPARE(app.desktop.workbooks.size(), 1);
    const QString path = app.desktop.workbooks.first();
    QCOMPARE(xlsxSheetNames(path), QStringList{u"術科考場配置表"_s});
    const XlsxSheet sheet = readXlsxSheet(path);
    // mid(1) leaves out the first row of the sheet. This test adds no candidates, so the last
    // column comes from the range itself: 20 - 11 + 1 = 10.
    QCOMPARE(sheet.cells.mid(1),
             (QList<QStringList>{
                 {u"01 市立大安高工"_s, u"A01"_s, u"0010001"_s, u"0010010"_s, u"10"_s},
                 {u"02 市立松山工農"_s, u"A02"_s, u"0010011"_s, u"0010020"_s, u"10"_s}}));
    QCOMPARE(form->status->text(), QString());
}

// Arranges one range over candidates of several schools, then exports them to one workbook per
// school and trade. The second and third digits of the number give the trade: 0010002 and 2010001
// both belong to trade 01, 0020001 to trade 02.
void tst_Claord1::exportByClass()
{
    TestApp app;
    addCodes(app.db());
    {
        // A school whose name would lead out of the folder.
        auto sch = app.db().open(u"schno"_s);
        sch->appendBlank();
        sch->setStr(u"no", u"04"_s);
        sch->setStr(u"name", u"../私立/育達"_s);
        auto dept = app.db().open(u"deptno"_s);
        dept->appendBlank();
        dept->setStr(u"dp_no", u"301"_s);
        dept->setStr(u"dp_name", u"資料處理科"_s);
    }
    auto stu = app.db().open(u"studata1"_s);
    addStudent(*stu, u"0010002"_s, u"01"_s, 0, u"王小明"_s);
    // addStudent leaves the table on the row it has just added, so the calls that follow it fill
    // in that candidate.
    stu->setStr(u"p_cor", u"A"_s);
    stu->setStr(u"p_deptno", u"301"_s);
    stu->setNum(u"p_grade", 3);
    stu->setStr(u"p_class", u"甲"_s);
    addStudent(*stu, u"2010001"_s, u"01"_s, 0, u"李美"_s);
    // This candidate has a department name and no code, the first one a code to be looked up in
    // deptno. The sheet must show a department for both.
    stu->setStr(u"p_cor", u"B"_s);
    stu->setStr(u"p_deptname", u"電子科"_s);
    stu->setNum(u"p_grade", 2);
    stu->setStr(u"p_class", u"1"_s);
    // Practical-exempt: seated by a range, never listed.
    addStudent(*stu, u"1010001"_s, u"01"_s);
    // School 02 has only practical-exempt candidates: no file.
    addStudent(*stu, u"1020001"_s, u"02"_s);
    addStudent(*stu, u"0020001"_s, u"04"_s);
    // A file of the same name from an earlier run is replaced.
    QDir(app.appDir).mkpath(u"claord1"_s);
    const QString first = app.path(u"claord1/(01市立大安高工)01電腦軟體應用.xlsx"_s);
    {
        QFile old(first);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // These three bytes are no workbook, so reading the file further down works only if the
        // export has replaced it.
        old.write("old");
    }
    {
        auto rooms = app.db().open(u"claord1"_s);
        testing::addRoom(*rooms, u"01"_s, u"A01"_s, u"0010002"_s, u"2010001"_s);
    }
    auto *form = app.open<claord1>(line);
    QVERIFY(form);
    // The range seats the practical-exempt among the others.
    form->arrangeButton->click();
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"排入完畢"_s});
    // The range runs from 0010002 to 2010001 and takes in all five numbers, whatever the school or
    // trade. Seats follow number order, not the order in which the candidates were added.
    QCOMPARE(practicalSeats(*stu),
             (QStringList{u"0010002 A01/1"_s, u"0020001 A01/2"_s, u"1010001 A01/3"_s,
                          u"1020001 A01/4"_s, u"2010001 A01/5"_s}));
    app.desktop.clearRecords();
    // Alt+E is the command group's edit in browse mode: the button is clicked.
    QTest::mouseClick(form->exportButton, Qt::LeftButton);
    // Without the two practical-exempt, three candidates remain: two share school 01 and trade 01,
    // the third is in school 04, hence two files.
    QTRY_VERIFY(form->status->text().startsWith(u"已轉出 2 個檔案至 "_s));
    QVERIFY(form->status->text().endsWith(QDir::toNativeSeparators(app.path(u"claord1"_s))));
    QCOMPARE(app.desktop.messages.size(), 0);
    // Both slashes in the name of school 04 have become underscores, which keeps the file in this
    // folder. The dots may stay, since without a slash they no longer lead anywhere.
    QCOMPARE(QDir(app.path(u"claord1"_s)).entryList(QDir::Files, QDir::Name),
             (QStringList{u"(01市立大安高工)01電腦軟體應用.xlsx"_s,
                          u"(04.._私立_育達)02會計事務.xlsx"_s}));
    const XlsxSheet sheet = readXlsxSheet(first);
    // Mark A in p_cor comes out as 日校 and B as 夜校. Department, grade and class are joined, with
    // the grade as a Chinese numeral: 資料處理科, 3 and 甲 give 資料處理科三甲.
    QCOMPARE(sheet.cells,
             (QList<QStringList>{
                 {u"序號"_s, u"准考證號"_s, u"姓名"_s, u"部別"_s, u"班級"_s, u"備註"_s},
                 {u"1"_s, u"0010002"_s, u"王小明"_s, u"日校"_s, u"資料處理科三甲"_s, QString()},
                 {u"2"_s, u"2010001"_s, u"李美"_s, u"夜校"_s, u"電子科二1"_s, QString()}}));
    QVERIFY(!stu->hasFilter());
}

void tst_Claord1::exportStopsAtAFileItCannotWrite()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addStudent(*stu, u"0010001"_s, u"01"_s);
    // A folder, not empty, where the file would go.
    const QString target = app.path(u"claord1/(01市立大安高工)01電腦軟體應用.xlsx"_s);
    // mkpath creates the target as a folder with another one inside it, so a workbook can neither
    // be written over it nor simply take its place.
    QVERIFY(QDir().mkpath(target + u"/kept"_s));
    auto *form = app.open<claord1>(line);
    QVERIFY(form);
    form->exportButton->click();
    QCOMPARE(app.desktop.messages.size(), 1);
    QVERIFY2(app.desktop.lastMessage().text.startsWith(u"無法寫入試算表 "_s +
                                                       QDir::toNativeSeparators(target) + u"："_s),
             qPrintable(app.desktop.lastMessage().text));
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    // No count of files is shown after a failure; the empty status line goes with the one critical
    // message.
    QCOMPARE(form->status->text(), QString());
    QVERIFY(QFileInfo(target).isDir());
}

void tst_Claord1::fileNameParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << u"01市立大安高工"_s << u"01市立大安高工"_s;
    QTest::newRow("separators") << u"a/b\\c"_s << u"a_b_c"_s;
    // Seven characters in, seven underscores out: each is replaced singly, and a run of them is
    // not drawn together.
    QTest::newRow("the other reserved") << u":*?\"<>|"_s << u"_______"_s;
    QTest::newRow("control characters") << u"x\ty\u0001"_s << u"x_y_"_s;
}

void tst_Claord1::fileNameParts()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(rooms::fileNamePart(name), safe);
}

// The Q_OBJECT class is declared in this .cpp and not in a header, so its moc file has to be
// included at the end for the test to link.
QTEST_MAIN(tst_Claord1)
#include "tst_claord1.moc"
