// The written-test room screen "學科試場座位安排視窗", opened from its menu line inside the main
// window and used with the mouse and keys.

#include "common/controls/codepicker.h"
#include "common/forms/qryfunc.h"
#include "common/forms/tablemodel.h"
#include "common/output/spreadsheetreader.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "rooms/claord.h"
#include "rooms/clastu.h"
#include "rooms/txtin2.h"
#include "rooms/txtin3.h"
#include "tests/rooms/roomfixture.h"
#include "tests/support/testapp.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;
using dorvane::CodePicker;
using dorvane::rooms::claord;

namespace {

// Tests of the room screen, run on the real window inside the main program. A test writes its
// rooms and candidates with fill, opens the screen from its menu line, drives it with clicks and
// keys, then reads the result back from the table, the grid models and the desktop object that
// records messages, questions and workbooks. The rooms must be written before the screen is
// opened, because from then on the screen holds the room table alone; the candidate table can be
// opened beside it. Answers to questions and file dialogs are queued before the click that asks
// for them.
constexpr int roomsLine = 8;

// The code tables, candidates and room rows written before the screen holds the rooms.
void fill(TestApp &app, const QStringList &rooms, const QList<std::pair<QString, int>> &students)
{
    // A room row is one string, "host|room|first number|last number", with the mark as an optional
    // fifth field. The first four are read with at() and must be there; value(4) gives an empty
    // mark when the field is left out. "10|1001|0010001|0010003|X" is a room marked X. Note that
    // roomRows gives rows back with the mark in front.
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    // A pair is a first admission number and a count; the tests reckon with consecutive numbers,
    // so {"0010001", 3} stands for 0010001 to 0010003.
    for (const auto &[first, count] : students)
        addStudents(*stu, first, count);
    // This handle ends with the function, so the room table is free again when the screen asks for
    // it.
    auto t = app.db().open(u"claord"_s);
    for (const QString &r : rooms) {
        const QStringList f = r.split(u'|');
        addRoom(*t, f.at(0), f.at(1), f.at(2), f.at(3), f.value(4));
    }
}

void clickCell(QTableView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    // visualRect is in viewport coordinates and lies outside the visible part for a cell that is
    // scrolled away, so the view scrolls first and the click goes to the viewport, not to the
    // view.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// Types into a cell as a user does: the first key opens the cell's editor, Enter leaves it.
void typeIntoCell(QTableView *view, int row, int column, const QString &text)
{
    // The click makes the cell current. The view then needs the focus so that the first key
    // reaches it and opens the editor; the editor takes the focus over, which is how it is found
    // for the rest of the text. A failed check here returns from this helper, not from the test
    // that called it.
    clickCell(view, row, column);
    view->setFocus();
    QTest::keyClicks(view, text.left(1));
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != view);
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate writes what was typed once the event loop turns.
    QTRY_VERIFY(QApplication::focusWidget() == view);
}

// Picks the school with this code in the school picker that `trigger` opens, with the keys.
bool pickWith(const std::function<void()> &trigger, const QString &code)
{
    // Home puts the list on its first row and Down walks on until column 0 shows the code, with at
    // most as many steps as there are rows. The code must be in the list: Return takes whichever
    // row is current when the walk ends. The result comes from whileModal and does not say whether
    // the code was met.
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

// A check box is ticked by a click on its box, not anywhere on the row it stands in.
void clickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// One line per candidate listed for the current room row, as "number|name|room-seat". A candidate
// without a seat ends in a bare bar, such as "0010001|考生001|".
QStringList clastuRows(const QAbstractItemModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, 0).data().toString() + u'|' + m.index(r, 1).data().toString() + u'|' +
                   m.index(r, 2).data().toString();
    return out;
}

// Room codes are in column 2. They are read through the grid's model, so the list has the order
// and the filter the user sees, unlike roomRows, which is given the table.
QStringList gridRooms(const claord &form)
{
    QStringList out;
    for (int r = 0; r < form.gridModel->rowCount(); ++r)
        out << form.gridModel->index(r, 2).data().toString();
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data feeds the rows of the test
// it is named after. Each test builds its own TestApp and opens its own screen, so none relies on
// what another one left.
class tst_Claord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenAsOpened();
    void holdsTheRoomsAlone();
    void cellShowsItsRange();
    void typedRangeShowsAtOnce();
    void settingsBoxShowsAndHidesThePanel();
    void hostPicker();
    void altNAddsARoom();
    void markTyping_data();
    void markTyping();
    void arrangeAndDelete();
    void query_data();
    void query();
    void areaFilter();
    void autoArrangeFromTheScreen();
    void printsTheRoomList();
    void allocationSheetButton();
    void textPlanFromTheScreen();
    void planScreens_data();
    void planScreens();
    void seatCheck();
};

// Checks the texts and switches before anything is touched, then goes into edit mode and out again
// to see which widgets follow the mode.
void tst_Claord::screenAsOpened()
{
    TestApp app;
    fill(app, {u"10|1001|0010001|0010003"_s}, {});
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), u"學科試場座位安排視窗"_s);
    QCOMPARE(form->Label1->text(), u"學科考場安排視窗"_s);
    QStringList headings;
    for (int c = 0; c < form->gridModel->columnCount(); ++c)
        headings << form->gridModel->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headings, (QStringList{u"記號"_s, u"考區學校代碼"_s, u"考場代碼"_s, u"考號起始碼"_s,
                                    u"考號終止碼"_s}));
    // Adding is done with the screen's own 新增 button, so the 'new' command of the common button
    // bar and the record buttons stay hidden.
    QVERIFY(!form->Recordbtn1->isVisible());
    QVERIFY(!form->Sltbtn1->newcmd->isVisible());
    for (QPushButton *b : {form->Sltbtn1->editcmd, form->Sltbtn1->delcmd, form->Sltbtn1->qrycmd,
                           form->Sltbtn1->prncmd, form->Sltbtn1->exitcmd})
        QVERIFY(b->isVisible() && b->isEnabled());

    // The tips are paired with their widgets so that a tip given to the wrong button fails as well
    // as a misspelt one.
    const QList<std::pair<QWidget *, QString>> tips = {
        {form->filterButton, u"篩選出左方指定的考區內所有的考場"_s},
        {form->allButton, u"放棄所有的篩選"_s},
        {form->arrangeButton, u"在考生基本資料檔(STUDATA1)中排入指定的考場和座號"_s},
        {form->safetyBox, u"打勾表示會檢查是否重覆排座"_s},
        {form->clearButton, u"清除已考生基本資料檔(STUDATA1)中已排入的考場和座號"_s},
        {form->textButton, u"轉入系統設定格式的考生考場分配表(文字檔格式)"_s},
        {form->excelButton, u"轉入系統設定格式的考生考場分配表(EXCEL格式)"_s},
        {form->allocationButton, u"列印出學科考場配當表(以便安排監考人員)"_s},
        {form->startRoomEdit, u"考場編號長度為3碼，首碼可為字母數字皆可，後兩碼為流水碼"_s},
        {form->autoButton,
         u"以目前指定的<受測學校>和<考區學校>和<考場編號>為起始號每場45人，將考生全部自動排入"_s}};
    for (const auto &[widget, tip] : tips)
        QCOMPARE(widget->toolTip(), tip);
    QCOMPARE(form->addButton->text(), u"新增(&N)"_s);
    QCOMPARE(form->helpText->text(),
             u"「新增」考場教室時，請先選擇「考區學校」，如此一來「新增」時會以目前的學校代碼為「考"
             u"區學校」"
             u"的內容，並自動加入順號考場編號，待填入「起始碼」、「結束碼」後，確定無誤後再按下「排"
             u"入」按鈕"
             u"，系統會依指定內容排入考場，「安全檢查」會警告已排入的學生。"_s);
    QVERIFY(form->safetyBox->isChecked());
    QVERIFY(form->settingsBox->isChecked());
    QVERIFY(form->panel->isVisible());

    // Browse mode: the boxes, pickers and switches are off, the plain buttons on; the automatic
    // arrangement waits for the first edit.
    for (QWidget *w :
         QList<QWidget *>{form->areaPicker, form->hostPicker, form->schoolPicker, form->safetyBox,
                          form->settingsBox, form->startRoomEdit, form->countBox, form->autoButton})
        QVERIFY2(!w->isEnabled(), qPrintable(w->accessibleName() + w->toolTip()));
    for (QPushButton *b :
         {form->addButton, form->arrangeButton, form->clearButton, form->textButton,
          form->excelButton, form->allocationButton, form->filterButton, form->allButton})
        QVERIFY(b->isEnabled());

    form->Sltbtn1->editcmd->click();
    for (QWidget *w :
         QList<QWidget *>{form->areaPicker, form->hostPicker, form->schoolPicker, form->safetyBox,
                          form->settingsBox, form->startRoomEdit, form->autoButton})
        QVERIFY(w->isEnabled());
    // Deleting belongs to browse mode: the button is off while editing, so a test that deletes
    // must first be back in browse mode.
    QVERIFY(!form->Sltbtn1->delcmd->isEnabled());
    // The same button leaves edit mode. The pickers go off again, but the automatic arrangement
    // stays on once the first edit has switched it on.
    form->Sltbtn1->editcmd->click();
    QVERIFY(!form->hostPicker->isEnabled());
    QVERIFY(form->autoButton->isEnabled());
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::holdsTheRoomsAlone()
{
    TestApp app;
    fill(app, {u"10|1001|0010001|0010003"_s, u"11|1101|0010004|0010006"_s}, {});
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    // The screen is still open here, so a second open of the same table has to throw. Reaching
    // QFAIL means that it did not.
    try {
        app.db().open(u"claord"_s);
        QFAIL("the rooms were handed out while the room screen holds them");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::InUse);
    }
    // A second click on the menu line brings the same screen back.
    app.clickMenu(roomsLine);
    // Still one window: the click must find the open screen, not try to build another, which could
    // not get the table.
    QCOMPARE(app.modeless().size(), 1);

    // Closing it lets go of the rooms and of the filter it set.
    form->table().setFilter([](const Row &r) { return r.str(u"schno") == u"11"; });
    app.clickCloseBox(form);
    // Opening succeeds now that the screen is closed. The filter set above lets only host 11
    // through; both rows must be there for whoever opens the table next.
    auto rooms = app.db().open(u"claord"_s);
    QVERIFY(!rooms->hasFilter());
    QCOMPARE(rooms->count(), 2);
}

void tst_Claord::cellShowsItsRange()
{
    TestApp app;
    // Host 99 has no entry in the code tables, which the second row needs to show the text for an
    // unknown code.
    fill(app, {u"10|1001|0010001|0010050"_s, u"99|9901|0020001|0020002"_s}, {});
    {
        auto stu = app.db().open(u"studata1"_s);
        // Three candidates lie inside 0010001 to 0010050. The fourth, 0010051, is one past the end
        // and must not be listed.
        addStudent(*stu, u"0010001"_s);
        addStudent(*stu, u"0010007"_s, u"02"_s, 1, u"王小明"_s);
        addStudent(*stu, u"0010040"_s);
        addStudent(*stu, u"0010051"_s);
        // seek looks a value up in the current order, so the order by admission number is set
        // first. It leaves the record found as the current one, and the two writes below go to it.
        stu->setOrder(u"regno"_s);
        QVERIFY(stu->seek(u"0010007"_s));
        stu->setStr(u"clano", u"1001"_s);
        stu->setNum(u"setno", 2);
    }
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    // The tester watches the candidate list while the clicks below refill it, and reports a model
    // that breaks the item model rules as a test failure.
    QAbstractItemModelTester tester(form->clastuModel,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);

    // 0010050 - 0010001 + 1 = 50, although only three candidates exist. The seat column joins the
    // room with the seat number padded to two digits: room 1001 and seat 2 give "1001-02".
    clickCell(form->grid, 0, 3);
    // The count is the difference of the numbers plus one, not the candidates in the range.
    QCOMPARE(form->countBox->text(), u"50"_s);
    QCOMPARE(
        clastuRows(*form->clastuModel),
        (QStringList{u"0010001|考生001|"_s, u"0010007|王小明|1001-02"_s, u"0010040|考生040|"_s}));
    QCOMPARE(form->clastuModel->headerData(2, Qt::Horizontal).toString(), u"考場座號"_s);
    QCOMPARE(form->hostBox->text(), u"10 市立大安高工"_s);

    // A range without candidates still has its count, 0020002 - 0020001 + 1 = 2, above an empty
    // list. The last check shows that the table's current record follows the grid, which the
    // pickers and commands build on.
    clickCell(form->grid, 1, 0);
    QCOMPARE(form->countBox->text(), u"2"_s);
    QCOMPARE(form->clastuModel->rowCount(), 0);
    QCOMPARE(form->hostBox->text(), u"查無代碼"_s);
    QCOMPARE(form->table().str(u"clano"), u"9901"_s);
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::typedRangeShowsAtOnce()
{
    TestApp app;
    fill(app, {u"10|1001|0010001|0010001"_s}, {{u"0010001"_s, 3}});
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    form->Sltbtn1->editcmd->click();
    // Column 4 is the end number. The range grows from one number to three, and the count and the
    // candidate list must follow without the row being left and entered again.
    typeIntoCell(form->grid, 0, 4, u"0010003"_s);
    QCOMPARE(form->table().str(u"ed_no"), u"0010003"_s);
    QCOMPARE(form->countBox->text(), u"3"_s);
    QCOMPARE(form->clastuModel->rowCount(), 3);

    // Letters are no admission number: the cell takes digits only.
    typeIntoCell(form->grid, 0, 3, u"00x1"_s);
    QCOMPARE(form->table().str(u"st_no"), u"001"_s);
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::settingsBoxShowsAndHidesThePanel()
{
    TestApp app;
    fill(app, {}, {});
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    // The settings box is disabled in browse mode and a click on it would do nothing. Edit mode
    // also switches the automatic button on.
    form->Sltbtn1->editcmd->click();
    clickBox(form->settingsBox);
    QVERIFY(!form->settingsBox->isChecked());
    QVERIFY(!form->panel->isVisible());
    // Without the tick the button does nothing, not even ask.
    form->autoButton->click();
    QCOMPARE(app.desktop.questions.size(), 0);
    clickBox(form->settingsBox);
    QVERIFY(form->panel->isVisible());
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::hostPicker()
{
    TestApp app;
    fill(app, {u"10|1001|0010001|0010003"_s}, {});
    {
        // A school with a code and a name but its exam_no left blank, for the refusal at the end
        // of the test.
        auto sch = app.db().open(u"schno"_s);
        sch->appendBlank();
        sch->setStr(u"no", u"04"_s);
        sch->setStr(u"name", u"私立沒有考場"_s);
    }
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    form->Sltbtn1->editcmd->click();
    // The row gets the school's exam-site code, not its school code.
    QVERIFY(pickWith([form] { form->hostPicker->click(); }, u"02"_s));
    QCOMPARE(form->table().str(u"schno"), u"11"_s);
    QCOMPARE(form->hostBox->text(), u"11 市立松山工農"_s);
    QCOMPARE(form->gridModel->index(0, 1).data().toString(), u"11"_s);

    // A school without an exam-site code cannot host a room.
    QVERIFY(pickWith([form] { form->hostPicker->click(); }, u"04"_s));
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"學校代碼 04 沒有考場代碼(exam_no)，請先在「校名代碼設定」中填入"_s});
    QCOMPARE(form->table().str(u"schno"), u"11"_s);
}

void tst_Claord::altNAddsARoom()
{
    TestApp app;
    // The next room counts up the last two characters and keeps the first: after A09 comes A10,
    // with the host of the rooms there and with mark, start and end left blank.
    fill(app, {u"10|A08|0010001|0010003"_s, u"10|A09|0010004|0010006"_s}, {});
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    form->Sltbtn1->editcmd->click();
    // Alt+N is the mnemonic in the button's text. Qt answers a button shortcut with an animated
    // click that fires a moment later, so the result is waited for.
    QTest::keyClick(form, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(form->table().recordCount(), 3);
    QCOMPARE(roomRows(form->table()).last(), u"|10|A10||"_s);
    // Back in browse mode, on the new room, the focus in the grid.
    QCOMPARE(form->Sltbtn1->mode, 0);
    QCOMPARE(form->grid->currentIndex().row(), 2);
    QTRY_VERIFY(form->grid->hasFocus());

    // A chosen area without rooms: its first room.
    QVERIFY(pickWith(
        [form] {
            form->Sltbtn1->editcmd->click();
            form->areaPicker->click();
        },
        u"02"_s));
    QCOMPARE(form->areaBox->text(), u"11 市立松山工農"_s);
    form->filterButton->click();
    QCOMPARE(form->gridModel->rowCount(), 0);
    // The filter leaves no room to count on from, so the code is made from the area: 11 and the
    // first number 01 give 1101. The new row belongs to the area and shows under the filter.
    QTest::keyClick(form, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(form->table().recordCount(), 4);
    QCOMPARE(roomRows(form->table()).last(), u"|11|1101||"_s);
    QCOMPARE(gridRooms(*form), QStringList{u"1101"_s});
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::markTyping_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("mark");

    QTest::newRow("a capital") << true << u"B"_s << u"B"_s;
    QTest::newRow("a small letter becomes a capital") << true << u"a"_s << u"A"_s;
    QTest::newRow("a digit") << true << u"7"_s << u"7"_s;
    // Each key replaces the mark, it is not added to it: a, b and 3 in turn leave 3. Keys that are
    // neither letter, digit nor blank leave the mark as it was.
    QTest::newRow("the last key counts") << true << u"ab3"_s << u"3"_s;
    QTest::newRow("a blank clears") << true << u"a "_s << QString();
    QTest::newRow("other keys do nothing") << true << u"C#-"_s << u"C"_s;
    QTest::newRow("browse mode takes nothing") << false << u"a"_s << u"X"_s;
}

void tst_Claord::markTyping()
{
    QFETCH(bool, edit);
    QFETCH(QString, keys);
    QFETCH(QString, mark);
    TestApp app;
    // All rows start with the mark X, so a row that must not change can be told from one that was
    // cleared. Room 1001 has two rows with different ranges.
    fill(app,
         {u"10|1001|0010001|0010003|X"_s, u"10|1001|0010011|0010013|X"_s,
          u"10|1002|0010004|0010006|X"_s},
         {});
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    if (edit)
        form->Sltbtn1->editcmd->click();
    // The second row of the room is the current one, so the check of row 0 shows that the mark
    // also reaches rows before it.
    clickCell(form->grid, 1, 0);
    form->grid->setFocus();
    QTest::keyClicks(form->grid, keys);
    // The mark goes to every row of the room, the other room keeps its own.
    const QStringList rows = roomRows(form->table());
    QCOMPARE(rows.at(0).section(u'|', 0, 0), mark);
    QCOMPARE(rows.at(1).section(u'|', 0, 0), mark);
    QCOMPARE(rows.at(2).section(u'|', 0, 0), u"X"_s);
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::arrangeAndDelete()
{
    TestApp app;
    // The two ranges take 3 + 2 candidates, which is the 5 in the message. Seat numbers start
    // again at 1 in the second room.
    fill(app, {u"10|1001|0010001|0010003"_s, u"10|1002|0010004|0010005"_s}, {{u"0010001"_s, 5}});
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    form->Sltbtn1->editcmd->click();
    form->safetyBox->setChecked(false);
    form->arrangeButton->click();
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"排入完畢，共排入     5"_s});
    QCOMPARE(form->Sltbtn1->mode, 0);
    auto stu = app.db().open(u"studata1"_s);
    QCOMPARE(seats(*stu),
             expectedSeats(u"0010001"_s, 3, u"1001"_s) + expectedSeats(u"0010004"_s, 2, u"1002"_s));
    QCOMPARE(clastuRows(*form->clastuModel).first(), u"0010001|考生001|1001-01"_s);

    // Delete asks nothing: the first room's candidates lose their seats, its row goes.
    clickCell(form->grid, 0, 2);
    form->Sltbtn1->delcmd->click();
    QCOMPARE(app.desktop.questions.size(), 0);
    QCOMPARE(gridRooms(*form), QStringList{u"1002"_s});
    // Only the seats of room 1001 are gone; the two candidates of 1002 keep theirs until the clear
    // button below.
    QCOMPARE(seats(*stu), expectedSeats(u"0010004"_s, 2, u"1002"_s));

    form->clearButton->click();
    QCOMPARE(seats(*stu), QStringList{});
    // After the delete the grid stands on room 1002. Clearing keeps the room row and its range, so
    // the same two candidates are still listed, now without a seat.
    QCOMPARE(clastuRows(*form->clastuModel),
             (QStringList{u"0010004|考生004|"_s, u"0010005|考生005|"_s}));
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::query_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("message");

    // The start of a code is enough: "11" finds 1101. A search without a result stays on the row
    // that was current, 1002, and tells what was typed.
    QTest::newRow("a room of another host") << u"1101"_s << u"1101"_s << QString();
    QTest::newRow("the start of a code") << u"11"_s << u"1101"_s << QString();
    QTest::newRow("not there") << u"9999"_s << u"1002"_s << u"查不到您所輸入的資料<9999>"_s;
}

void tst_Claord::query()
{
    QFETCH(QString, typed);
    QFETCH(QString, room);
    QFETCH(QString, message);
    TestApp app;
    fill(app,
         {u"10|1001|0010001|0010003"_s, u"10|1002|0010004|0010006"_s, u"11|1101|0010007|0010009"_s},
         {});
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    // The search starts from room 1002, so a move to another row and no move at all give different
    // results.
    clickCell(form->grid, 1, 2);
    form->Sltbtn1->qrycmd->click();
    QVERIFY(form->query->isVisible());
    QCOMPARE(form->query->prompt->text(), u"請輸入您要查詢的資料"_s);
    QTRY_VERIFY(form->query->text->hasFocus());
    QTest::keyClicks(form->query->text, typed);
    form->query->startcmd->click();
    QVERIFY(!form->query->isVisible());
    QCOMPARE(form->table().str(u"clano"), room);
    // The table and the grid must agree on the row that was found, so both are asked.
    QCOMPARE(form->gridModel->index(form->grid->currentIndex().row(), 2).data().toString(), room);
    QCOMPARE(app.desktop.messageTexts(), message.isEmpty() ? QStringList{} : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(app.desktop.lastMessage().title, u"訊息欄"_s);
}

void tst_Claord::areaFilter()
{
    TestApp app;
    fill(app,
         {u"10|1001|0010001|0010003"_s, u"11|1101|0010004|0010006"_s, u"11|1102|0010007|0010009"_s},
         {});
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    form->Sltbtn1->editcmd->click();
    // The picker is given the school code 02; what the filter works with is that school's
    // exam-site code, 11.
    QVERIFY(pickWith([form] { form->areaPicker->click(); }, u"02"_s));
    QCOMPARE(form->areaCode(), u"11"_s);
    form->filterButton->click();
    QCOMPARE(gridRooms(*form), (QStringList{u"1101"_s, u"1102"_s}));
    // Arranging takes only the rows shown.
    form->safetyBox->setChecked(false);
    form->arrangeButton->click();
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"排入完畢，共排入     0"_s});
    form->allButton->click();
    QCOMPARE(gridRooms(*form), (QStringList{u"1001"_s, u"1101"_s, u"1102"_s}));
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::autoArrangeFromTheScreen()
{
    TestApp app;
    // 47 candidates at 45 a room fill one room and leave two for the next. The rooms already there
    // have ranges that none of these candidates fall into.
    fill(app, {u"10|1001|0020001|0020002"_s, u"11|1101|0030001|0030001"_s}, {{u"0010001"_s, 47}});
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    form->Sltbtn1->editcmd->click();
    QVERIFY(form->autoButton->isEnabled());
    QVERIFY(pickWith([form] { form->areaPicker->click(); }, u"02"_s));
    form->filterButton->click();
    QCOMPARE(gridRooms(*form), QStringList{u"1101"_s});
    // Choosing the tested school shows every row again, on the last one.
    QVERIFY(pickWith([form] { form->schoolPicker->click(); }, u"01"_s));
    QCOMPARE(form->schoolBox->text(), u"01 市立大安高工"_s);
    QVERIFY(!form->table().hasFilter());
    QCOMPARE(form->table().str(u"clano"), u"1101"_s);
    // The host is the current row's: make it the first school's.
    clickCell(form->grid, 0, 2);
    QCOMPARE(form->hostBox->text(), u"10 市立大安高工"_s);
    form->startRoomEdit->setFocus();
    // The field makes the first letter a capital, refuses the x and is full after three
    // characters, so c, 1, 0 are kept and the 5 is dropped: C10.
    QTest::keyClicks(form->startRoomEdit, u"c1x05"_s);
    QCOMPARE(form->startRoomEdit->text(), u"C10"_s);

    // The question is asked from inside the click, so its answer has to be in place before it.
    app.desktop.expectQuestion(u"確定要自動排入<舊資料會清除>"_s, true);
    form->autoButton->click();
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"排入完畢"_s});
    // The old room rows stay as they are. The new ones take host 10 from the current row and count
    // up from the typed code: C10 gets 0010001 to 0010045, C11 the remaining 0010046 to 0010047.
    QCOMPARE(roomRows(form->table()),
             (QStringList{u"|10|1001|0020001|0020002"_s, u"|11|1101|0030001|0030001"_s,
                          u"|10|C10|0010001|0010045"_s, u"|10|C11|0010046|0010047"_s}));
    QCOMPARE(form->Sltbtn1->mode, 0);
    // Back on the row that was current.
    QCOMPARE(form->table().str(u"clano"), u"1001"_s);
    auto stu = app.db().open(u"studata1"_s);
    // Seats run from 1 in each room, so candidate 0010046 starts again in C11.
    QCOMPARE(seats(*stu),
             expectedSeats(u"0010001"_s, 45, u"C10"_s) + expectedSeats(u"0010046"_s, 2, u"C11"_s));
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::printsTheRoomList()
{
    TestApp app;
    // The rows are written with host 11 first, so the sheet can only come out right if it follows
    // the screen's order. Host 99 is unknown and prints the text the screen shows for it.
    fill(app,
         {u"11|1101|0010004|0010006"_s, u"10|1001|0010001|0010050"_s, u"99|9901|0020001|0020001"_s},
         {});
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    form->Sltbtn1->prncmd->click();
    QCOMPARE(app.desktop.workbooks.size(), 1);
    const QString path = app.desktop.workbooks.first();
    QVERIFY(path.startsWith(app.path(u"output/claord_"_s)));
    QCOMPARE(xlsxSheetNames(path), QStringList{u"學科考場配置表"_s});
    const XlsxSheet sheet = readXlsxSheet(path, u"學科考場配置表"_s);
    // In the screen's order: host, then room.
    QCOMPARE(sheet.cells,
             (QList<QStringList>{
                 {u"考區學校"_s, u"考場代碼"_s, u"考號起始碼"_s, u"考號終止碼"_s, u"人數"_s},
                 {u"10 市立大安高工"_s, u"1001"_s, u"0010001"_s, u"0010050"_s, u"50"_s},
                 {u"11 市立松山工農"_s, u"1101"_s, u"0010004"_s, u"0010006"_s, u"3"_s},
                 {u"查無代碼"_s, u"9901"_s, u"0020001"_s, u"0020001"_s, u"1"_s}}));
    // Fitted to the widest text: a school name is wider than a room code.
    QVERIFY(sheet.columnWidths.value(1) > sheet.columnWidths.value(2));
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::allocationSheetButton()
{
    TestApp app;
    fill(app, {u"10|1002|0010004|0010006"_s, u"10|1001|0010001|0010003"_s}, {{u"0010001"_s, 6}});
    // The title names the area saved in the settings file, whatever this run has changed.
    app.settings().store(u"s_area"_s, 3);
    // The running value is set to differ from the saved one, so the title shows which of the two
    // was read.
    app.settings().gvararea = 1;
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    form->allocationButton->click();
    QCOMPARE(app.desktop.workbooks.size(), 1);
    const QString path = app.desktop.workbooks.first();
    QVERIFY(path.startsWith(app.path(u"output/classord_"_s)));
    QCOMPARE(readXlsxSheet(path).text(1, 1),
             NTCONVERT1(app.settings().gvaryear) +
                 u"學年度花東區在校生丙級技術士檢定學科試場配當表<10 市立大安高工>"_s);
    // The grid is left in room-code order.
    QCOMPARE(form->table().order(), u"clano"_s);
    // Both rooms have the same host, so ordering by host and room would list them alike; the
    // order's name checked above is what tells the two apart.
    QCOMPARE(gridRooms(*form), (QStringList{u"1001"_s, u"1002"_s}));
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::textPlanFromTheScreen()
{
    TestApp app;
    fill(app, {u"10|1001|0010001|0010003"_s}, {});
    const QString file = app.path(u"plan.txt"_s);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The fields have fixed places: one byte mark, two area, four room, then eight each for
        // the first and last number. The first line reads as blank, 12, 1201, 0010001, 0010002.
        // The second has blanks for area and room and takes both from the line before it.
        f.write(" 1212010010001 0010002 \r\n       0010003 0010003\r\n");
    }
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    app.desktop.answerFile(file);
    QVERIFY(TestApp::whileModal<rooms::txtin2>([form] { form->textButton->click(); },
                                               [](rooms::txtin2 &screen) {
                                                   screen.openButton->click();
                                                   screen.startButton->click();
                                                   // Nothing is told, and the file is taken in
                                                   // once.
                                                   QVERIFY(screen.fileEdit->text().isEmpty());
                                                   screen.exitButton->click();
                                               }));
    QCOMPARE(app.desktop.fileDialogs.size(), 1);
    QCOMPARE(app.desktop.fileDialogs.first().title, u"文字檔"_s);
    QCOMPARE(app.desktop.messageTexts(), QStringList{});
    // The text import adds to what is there: the old room comes first, then one row per line of
    // the file.
    QCOMPARE(roomRows(form->table()),
             (QStringList{u"|10|1001|0010001|0010003"_s, u"|12|1201|0010001|0010002"_s,
                          u"|12|1201|0010003|0010003"_s}));
    QCOMPARE(form->grid->currentIndex().row(), 0);
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::planScreens_data()
{
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<QString>("help");
    QTest::addColumn<bool>("clearAtStart");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QStringList>("rows");

    // The two imports differ in their clear box. Text starts without the tick, so room 1001
    // survives in the expected rows; the spreadsheet starts with it, so 1001 is gone.
    QTest::newRow("text: added to the rooms there")
        << false
        << u"「轉入文字檔」作業會將指定的文字資料檔內的內容，轉入目前的考場考生配當表\n"
           u"1~1 (1)byte:考場記號\n2~3 (2)bytes:考區\n4~7(4bytes):試場代碼 \n"
           u"8~15(8bytes):起始准號 \n16~23(8bytes):終止准號"_s
        << false << u"文字檔"_s << QStringList{u"*.txt"_s}
        << QStringList{u"|10|1001|0010001|0010003"_s, u"|12|1201|0010001|0010002"_s};
    QTest::newRow("spreadsheet: in place of the rooms there")
        << true << u"「轉入EXCEL檔」作業會將指定的EXCEL資料檔內的內容，轉入目前的考場考生配當表"_s
        << true << u"EXCEL檔"_s << QStringList{u"*.xls"_s, u"*.xlsx"_s}
        << QStringList{u"|01|0101|0010001|0010045"_s, u"|01|0101|0010046|0010050"_s,
                       u"||A01|0020001|0020010"_s, u"|12|1202|0030001|0030002"_s};
}

void tst_Claord::planScreens()
{
    QFETCH(bool, sheet);
    QFETCH(QString, help);
    QFETCH(bool, clearAtStart);
    QFETCH(QString, title);
    QFETCH(QStringList, patterns);
    QFETCH(QStringList, rows);
    TestApp app;
    fill(app, {u"10|1001|0010001|0010003"_s}, {});
    QString file = QStringLiteral(DORVANE_TEST_DATA) + u"/rooms/plan.xlsx"_s;
    // The spreadsheet comes ready-made from the test data folder; the text file is written here,
    // in the same fixed places as in textPlanFromTheScreen.
    if (!sheet) {
        file = app.path(u"plan.txt"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(" 1212010010001 0010002 \r\n");
    }
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    app.desktop.answerFile(file);
    // Both import screens are driven through their common base, so one run of checks serves both.
    // The file name is emptied once the file is taken in; that is waited for before Alt+X closes
    // the screen, as Alt+T clicks its button with a delay.
    auto inside = [&](rooms::RoomFileScreen &screen) {
        QCOMPARE(screen.windowTitle(), u"轉入編碼作業視窗"_s);
        QCOMPARE(screen.helpText->text(), help);
        QCOMPARE(screen.clearBox->text(), u"清除以前的資料"_s);
        QCOMPARE(screen.clearBox->isChecked(), clearAtStart);
        QCOMPARE(screen.startButton->text(), u"開始轉入(&T)"_s);
        QCOMPARE(screen.exitButton->text(), u"結束作業(&X)"_s);
        screen.openButton->click();
        QCOMPARE(screen.fileEdit->text(), file);
        QTest::keyClick(&screen, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(screen.fileEdit->text().isEmpty());
        QTest::keyClick(&screen, Qt::Key_X, Qt::AltModifier);
    };
    // whileModal finds the dialog by its type, so each kind of import needs a call of its own.
    const bool ran =
        sheet ? TestApp::whileModal<rooms::txtin3>([form] { form->excelButton->click(); },
                                                   [&](rooms::txtin3 &s) { inside(s); })
              : TestApp::whileModal<rooms::txtin2>([form] { form->textButton->click(); },
                                                   [&](rooms::txtin2 &s) { inside(s); });
    QVERIFY(ran);
    QCOMPARE(app.desktop.fileDialogs.size(), 1);
    const auto &dialog = app.desktop.fileDialogs.first();
    QCOMPARE(dialog.title, title);
    QCOMPARE(dialog.acceptLabel, u"開啟"_s);
    for (const QString &pattern : std::as_const(patterns))
        QVERIFY2(dialog.filter.contains(pattern), qPrintable(dialog.filter));
    // Nothing is told, the screen is closed, and the rooms are the file's.
    QCOMPARE(app.desktop.messageTexts(), QStringList{});
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(roomRows(form->table()), rows);
    VERIFY_DESKTOP(app.desktop);
}

void tst_Claord::seatCheck()
{
    TestApp app;
    // The range covers two of the three candidates, but nobody has been seated. The 3 expected
    // below therefore counts candidates without a room, not numbers outside the ranges.
    fill(app, {u"10|1001|0010001|0010002"_s}, {{u"0010001"_s, 3}});
    auto *form = app.open<claord>(roomsLine);
    QVERIFY(form);
    form->checkButton->click();
    QCOMPARE(app.desktop.workbooks.size(), 1);
    QCOMPARE(app.desktop.messageTexts().size(), 1);
    QVERIFY(app.desktop.messageTexts().first().contains(u"應考學科但沒有考場的考生：     3 位"_s));
}

QTEST_MAIN(tst_Claord)
#include "tst_claord.moc"
