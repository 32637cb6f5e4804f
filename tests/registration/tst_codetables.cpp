/*
 * Drives the code table screens and the two pickers through their widgets and compares what they
 * show and store. A test seeds its tables with addRows, then opens a screen with runModal, by menu
 * item, or with runModalFrom, through a button of the candidate screen; the lambda it passes runs
 * while the screen is up. The pickers block until they are closed, so the user's part is queued
 * with onModal before the call. Stored values are read back from the form's table or from a handle
 * on the same database.
 */
#include "app/mainwindow.h"
#include "common/context.h"
#include "common/controls/deptph.h"
#include "common/controls/schph.h"
#include "common/forms/appendrowmodel.h"
#include "common/forms/tablemodel.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/deptno.h"
#include "registration/kind.h"
#include "registration/schno.h"
#include "registration/zip.h"
#include "tests/support/testapp.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::registration;

namespace {

// The menu line of the candidate screen, whose 區號 opens the postal areas.
constexpr int candidateScreen = 7;

// Appends one row per list and writes the fields in the order named. QStringList::value gives an
// empty string past the end, so a row may be shorter than fields: {"102", "電子科"} under three
// fields leaves the third one empty. Values beyond the named fields are ignored.
void addRows(Database &db, const QString &table, const QStringList &fields,
             const QList<QStringList> &rows)
{
    auto t = db.open(table);
    for (const QStringList &r : rows) {
        t->appendBlank();
        for (int i = 0; i < fields.size(); ++i)
            t->setStr(fields[i], r.value(i));
    }
    // Appending leaves the position on the last row added; the tests expect to start from the
    // first.
    t->top();
}

// Finds a box by its accessible name, at any depth below screen, so a test also covers what a
// screen reader announces. The first match wins, and null comes back when no box carries the
// label.
QLineEdit *fieldByLabel(QWidget *screen, const QString &label)
{
    for (QLineEdit *e : screen->findChildren<QLineEdit *>()) {
        if (e->accessibleName() == label)
            return e;
    }
    return nullptr;
}

// Types into the grid's current cell as a user does: the first key opens the editor, which
// takes the rest; Enter writes.
void typeIntoGrid(QTableView *grid, const QString &text)
{
    QTest::keyClicks(grid, text.left(1));
    QWidget *editor = QApplication::focusWidget();
    // Had no editor opened, the focus would still be on the grid. QVERIFY returns from this helper
    // only: the failure is recorded, but the calling test goes on to its next line.
    QVERIFY(editor && editor != grid);
    // For "050" the grid was sent "0" and the editor gets "50".
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
}

// Runs `act` on the modal dialog the next exec() shows.
void onModal(std::function<void(QWidget *)> act)
{
    // A zero timer fires once an event loop runs, here the one inside the dialog's exec(), so
    // onModal must be called before the call that blocks. The action is captured by value because
    // the timer fires after this function has returned. It has to close the dialog, or the blocked
    // call does not come back.
    QTimer::singleShot(0, [act] {
        // Keeps the event loop turning until the dialog is up; if it does not come in time, the
        // lambda returns and the action is not run.
        QTRY_VERIFY(QApplication::activeModalWidget());
        act(QApplication::activeModalWidget());
    });
}

} // namespace

// QTest runs each private slot as a test, except that a slot ending in _data supplies the rows for
// the slot it is named after. Each test creates its own TestApp, so nothing one test stores or
// selects is there for the next.
class tst_codetables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Menu items 3-5 open the code screens modally; "離開>" closes them.
    void menuItems_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("caption");
        QTest::newRow("3") << 3 << u"學校代碼作業視窗"_s;
        QTest::newRow("4") << 4 << u"職種代碼作業視窗"_s;
        QTest::newRow("5") << 5 << u"科別代碼作業視窗"_s;
    }
    // Uses the base type basform because the three rows open three different screens; only the
    // caption tells them apart.
    void menuItems()
    {
        QFETCH(int, item);
        QFETCH(QString, caption);
        TestApp app;
        // The lambda only records what it sees and the comparisons follow after it. A failed
        // QCOMPARE inside would return before the click on exitcmd that closes the screen.
        QString seen;
        bool overTheMainWindow = false;
        QVERIFY(app.runModal<basform>(item, [&](basform &w) {
            seen = w.windowTitle();
            // The screen has to be a window of its own, modal, with the main window as its parent.
            overTheMainWindow = w.isModal() && w.isWindow() && w.parentWidget() == &app.window();
            QTest::mouseClick(w.Sltbtn1->exitcmd, Qt::LeftButton);
        }));
        QCOMPARE(seen, caption);
        QVERIFY(overTheMainWindow);
        // The click on exitcmd must have closed the screen for good, without a message being shown
        // on the way.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(app.desktop.messages.isEmpty());
    }

    // Opens the school screen on one row and checks captions, labels, values and the state of the
    // controls. The mark is the one displayed field that is not seeded, so its box must be found
    // and be empty.
    void schoolScreen()
    {
        TestApp app;
        addRows(app.db(), u"schno"_s, {u"no"_s, u"name"_s, u"level"_s, u"exam_no"_s},
                {{u"01"_s, u"市立甲高工"_s, u"32"_s, u"A1"_s}});
        QVERIFY(app.runModal<schno>(3, [&](schno &form) {
            QCOMPARE(form.windowTitle(), u"學校代碼作業視窗"_s);
            QCOMPARE(form.Label1->text(), u"學校代碼設定作業"_s);
            QCOMPARE(form.Sltbtn1->fieldname, u"no"_s);
            // Every field is found by its label and shows the current row.
            const QList<std::pair<QString, QString>> shown{{u"學校代碼"_s, u"01"_s},
                                                           {u"學校名稱"_s, u"市立甲高工"_s},
                                                           {u"學歷代碼"_s, u"32"_s},
                                                           {u"考場代碼"_s, u"A1"_s},
                                                           {u"記號"_s, u""_s}};
            for (const auto &[label, text] : shown) {
                QLineEdit *e = fieldByLabel(&form, label);
                // The message names the label that has no box, which the loop would otherwise
                // hide, and the return keeps the lines below from using a null pointer.
                QVERIFY2(e, qPrintable(label));
                QCOMPARE(e->text(), text);
                // The screen opens for viewing: the boxes show the row but stay disabled until a
                // command of Sltbtn1 enables them, as addThenBrowse sees for codeEdit.
                QVERIFY(!e->isEnabled());
            }
            QCOMPARE(form.examEdit->toolTip(), u"用以編輯學科考場座位配當表"_s);
            // Only the beginning of the legend is compared, so entries further on can change
            // without touching this test.
            QVERIFY(form.levelLegend->text().startsWith(u"10:國小 21:國中"_s));
            QCOMPARE(form.browseButton->text(), u"流覽(&B)"_s);
            QVERIFY(form.browseButton->isEnabled());
        }));
    }

    // The mark is forced to capitals; each box selects its content when entered.
    void markInCapitals()
    {
        TestApp app;
        addRows(app.db(), u"schno"_s, {u"no"_s, u"name"_s}, {{u"01"_s, u"甲校"_s}});
        QVERIFY(app.runModal<schno>(3, [&](schno &form) {
            // Editing has to be started first, since a disabled box takes no focus.
            form.Sltbtn1->editcmd->click();
            form.nameEdit->setFocus();
            // Waits rather than compares at once, so that the selection may also be made after the
            // focus event has been handled.
            QTRY_COMPARE(form.nameEdit->selectedText(), u"甲校"_s);
            form.markEdit->setFocus();
            QTRY_VERIFY(form.markEdit->hasFocus());
            QTest::keyClicks(form.markEdit, u"x"_s);
            QCOMPARE(form.markEdit->text(), u"X"_s);
            // The check above saw only the text in the box. Tab leaves the box, and after that the
            // capital must be in the row itself.
            QTest::keyClick(form.markEdit, Qt::Key_Tab);
            QTRY_COMPARE(form.table().str(u"mark"), u"X"_s);
        }));
    }

    // Adding a school and going back to browse mode before typing a code leaves a row with a
    // blank code; the browse button shows the whole table and the screen is refreshed after.
    void addThenBrowse()
    {
        TestApp app;
        addRows(app.db(), u"schno"_s, {u"no"_s, u"name"_s}, {{u"01"_s, u"甲校"_s}});
        QVERIFY(app.runModal<schno>(3, [&](schno &form) {
            form.Sltbtn1->newcmd->click();
            QVERIFY(form.codeEdit->isEnabled());
            // While a row is being added, this button ends the entry instead of starting one. The
            // row stays as it is, so one seeded row and one new row make 2, and exactly one of
            // them has a blank code.
            form.Sltbtn1->editcmd->click();
            QCOMPARE(form.table().count(), 2);
            QCOMPARE(form.table().count([](const Row &r) { return r.isBlank(u"no"); }), 1);
            // Plays the user's part in the browse window. go takes a record number: the seeded
            // school is record 1 and the row just added is record 2.
            app.desktop.setBrowseAction([](Table &t) {
                QVERIFY(t.go(2));
                t.setStr(u"name", u"在格中輸入"_s);
            });
            form.browseButton->click();
            // The desktop keeps the names of the tables it was asked to browse; one entry means
            // the button opened the window once, on schno.
            QCOMPARE(app.desktop.browsed, QStringList{u"schno"_s});
            // The name was written straight to the table, so the box shows it only if the screen
            // reads the row again when browsing ends.
            QCOMPARE(form.nameEdit->text(), u"在格中輸入"_s);
        }));
    }

    // After "新增>" the navigation buttons say where the new row stands: in code order its blank
    // code sorts it first, so the rows after it can be reached; in the order the rows were typed
    // it is the last; a row alone can go nowhere.
    void navigationAfterAdd_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("order"); // as the candidate screen may have left the table
        QTest::addColumn<bool>("fromLast");
        QTest::addColumn<QList<bool>>("enabled"); // 第一筆 前一筆 下一筆 最後一筆
        QTest::addColumn<QString>("reached");     // the code a press on an enabled one shows
        // The new blank code sorts ahead of 01, 02 and 03. Nothing precedes it, so the first two
        // buttons are off, and one press on next shows 01.
        QTest::newRow("code order, from the last row")
            << QStringList{u"01"_s, u"02"_s, u"03"_s} << u"no"_s << true
            << QList<bool>{false, false, true, true} << u"01"_s;
        // An empty order means the order of entry. The new row comes third, after 01 and 02, so
        // only the first two buttons are on, and one press on previous shows 02.
        QTest::newRow("typed order, from the first row")
            << QStringList{u"01"_s, u"02"_s} << QString() << false
            << QList<bool>{true, true, false, false} << u"02"_s;
        // The new row is the only one, so all four buttons are off, no button is pressed and the
        // box keeps its blank code.
        QTest::newRow("into an empty table")
            << QStringList{} << u"no"_s << false << QList<bool>{false, false, false, false}
            << QString();
    }
    void navigationAfterAdd()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, order);
        QFETCH(bool, fromLast);
        QFETCH(QList<bool>, enabled);
        QFETCH(QString, reached);
        TestApp app;
        QList<QStringList> rows;
        for (const QString &c : codes)
            rows << QStringList{c, u"校"_s + c};
        addRows(app.db(), u"schno"_s, {u"no"_s, u"name"_s}, rows);
        // Relies on an order set through this handle still holding when the screen opens the
        // table; that is what separates the first two cases.
        app.db().open(u"schno"_s)->setOrder(order);
        QVERIFY(app.runModal<schno>(3, [&](schno &form) {
            recordbtn *nav = form.Recordbtn1;
            if (fromLast) {
                // Starting from the last row turns next off. If the buttons kept that state after
                // the add, next would still be off where the first case expects it on.
                QTest::mouseClick(nav->lstcmd, Qt::LeftButton);
                QVERIFY(!nav->nxtcmd->isEnabled());
            }
            QTest::mouseClick(form.Sltbtn1->newcmd, Qt::LeftButton);
            QVERIFY(form.codeEdit->isEnabled());
            QCOMPARE(form.codeEdit->text(), QString());
            const QList<bool> now = {nav->fstcmd->isEnabled(), nav->precmd->isEnabled(),
                                     nav->nxtcmd->isEnabled(), nav->lstcmd->isEnabled()};
            QCOMPARE(now, enabled);
            // The rows the buttons offer are there to be reached.
            if (enabled.at(2))
                QTest::mouseClick(nav->nxtcmd, Qt::LeftButton);
            else if (enabled.at(1))
                QTest::mouseClick(nav->precmd, Qt::LeftButton);
            // At most one button was pressed, next where it was enabled and otherwise previous, so
            // this is the neighbour of the new row, or the new row itself when it has none.
            QCOMPARE(form.codeEdit->text(), reached);
        }));
        VERIFY_DESKTOP(app.desktop);
    }

    // 流覽(B) of the screen, 最後一筆>(B) and, in edit mode, 流覽(B) of the command group share
    // a key: Alt+B presses the command group's, else the navigation group's.
    void sharedBrowseKey()
    {
        TestApp app;
        addRows(app.db(), u"schno"_s, {u"no"_s, u"name"_s},
                {{u"01"_s, u"甲校"_s}, {u"02"_s, u"乙校"_s}, {u"03"_s, u"丙校"_s}});
        QVERIFY(app.runModal<schno>(3, [&](schno &form) {
            QCOMPARE(form.codeEdit->text(), u"01"_s);
            // Outside edit mode the key belongs to the navigation group, so the screen goes from
            // 01 to the last row, 03.
            QTest::keyClick(&form, Qt::Key_B, Qt::AltModifier);
            QTRY_COMPARE(form.codeEdit->text(), u"03"_s); // the last row, no browse window
            QVERIFY(app.desktop.browsed.isEmpty());
            // Goes back to 01 so that the second half can tell the two buttons apart: the
            // navigation button would lead to 03 again, while the command button leaves the row
            // alone.
            form.Recordbtn1->fstcmd->click();
            form.Sltbtn1->editcmd->click();
            QTest::keyClick(&form, Qt::Key_B, Qt::AltModifier);
            // Mode 0 is the state after editing has ended, so the key has pressed the command
            // group's button.
            QTRY_COMPARE(form.Sltbtn1->mode, 0);
            QCOMPARE(form.codeEdit->text(), u"01"_s);
            QVERIFY(app.desktop.browsed.isEmpty());
        }));
    }

    // Checks the labels and values of the trade screen, then the check box, which is kept in the
    // numeric field uni as 1 for checked and 0 for unchecked.
    void tradeScreen()
    {
        TestApp app;
        addRows(app.db(), u"kind"_s, {u"k_no"_s, u"k_name"_s, u"k_5"_s},
                {{u"01"_s, u"電腦軟體應用"_s, u"11800"_s}});
        QVERIFY(app.runModal<kind>(4, [&](kind &form) {
            QCOMPARE(form.windowTitle(), u"職種代碼作業視窗"_s);
            QCOMPARE(form.Label1->text(), u"職種代碼設定作業"_s);
            // Compares pointers, not text: the label must lead to codeEdit itself.
            QCOMPARE(fieldByLabel(&form, u"職種代碼"_s), form.codeEdit);
            QCOMPARE(fieldByLabel(&form, u"職種名稱"_s)->text(), u"電腦軟體應用"_s);
            QCOMPARE(fieldByLabel(&form, u"職類項目"_s)->text(), u"11800"_s);
            QCOMPARE(form.uniCheck->text(), u"單一級"_s);
            QVERIFY(!form.uniCheck->isChecked());
            QVERIFY(!form.uniCheck->isEnabled());
            form.Sltbtn1->editcmd->click();
            form.uniCheck->click();
            // The value is in the row right after the click, without leaving the box or ending the
            // edit.
            QCOMPARE(form.table().num(u"uni"), 1.0);
            form.uniCheck->click();
            QCOMPARE(form.table().num(u"uni"), 0.0);
            // A screen reader's toggle is stored as the click is.
            QAccessibleInterface *uni = QAccessible::queryAccessibleInterface(form.uniCheck);
            // Both pointers may be null, if the check box has no accessible interface or offers no
            // actions, and the next line uses both.
            QVERIFY(uni && uni->actionInterface());
            uni->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            // The second click left the field at 0, so one toggle must bring it to 1.
            QCOMPARE(form.table().num(u"uni"), 1.0);
        }));
    }

    // Checks the first department by label, then moves on. The second row is seeded without a
    // mark, and pressing next must take the boxes from 101 to 102.
    void departmentScreen()
    {
        TestApp app;
        addRows(app.db(), u"deptno"_s, {u"dp_no"_s, u"dp_name"_s, u"dp_mark"_s},
                {{u"101"_s, u"資訊科"_s, u"Y"_s}, {u"102"_s, u"電子科"_s}});
        QVERIFY(app.runModal<deptno>(5, [&](deptno &form) {
            QCOMPARE(form.windowTitle(), u"科別代碼作業視窗"_s);
            QCOMPARE(form.Label1->text(), u"科別代碼設定作業"_s);
            QCOMPARE(fieldByLabel(&form, u"科別代碼"_s)->text(), u"101"_s);
            QCOMPARE(fieldByLabel(&form, u"科別名稱"_s)->text(), u"資訊科"_s);
            QCOMPARE(fieldByLabel(&form, u"記號"_s)->text(), u"Y"_s);
            form.Recordbtn1->nxtcmd->click();
            QCOMPARE(form.nameEdit->text(), u"電子科"_s);
        }));
    }

    // Chooses with the keyboard alone. The rows are entered as 02, 01, 03 and the table is put in
    // name order, yet the picker has to list them by code and leave the table in name order
    // afterwards.
    void pickSchoolByEnter()
    {
        TestApp app;
        addRows(app.db(), u"schno"_s, {u"no"_s, u"name"_s},
                {{u"02"_s, u"乙校"_s}, {u"01"_s, u"甲校"_s}, {u"03"_s, u"丙校"_s}});
        auto sch = app.db().open(u"schno"_s);
        sch->setOrder(u"name"_s);
        // Filled by the lambda while pickSchool is still running, so capturing it by reference is
        // sound: the call returns before the list goes out of scope.
        QStringList listed;
        onModal([&listed](QWidget *w) {
            QCOMPARE(w->windowTitle(), u"校名選取視窗"_s);
            auto *list = w->findChild<QTreeWidget *>();
            QVERIFY(list);
            // The list must get the focus by itself when the dialog opens, so that the user can
            // use the arrow keys at once.
            QTRY_VERIFY(list->hasFocus());
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                listed << list->topLevelItem(i)->text(0) + list->topLevelItem(i)->text(1);
            // The first line, 01, is already current, so one Down reaches 02, and Return accepts
            // it.
            QCOMPARE(list->currentItem(), list->topLevelItem(0));
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        });
        // Blocks in the dialog until the lambda queued above has pressed Return, then gives the
        // code of the chosen line.
        QCOMPARE(pickSchool(app.ctx()), u"02"_s);
        QCOMPARE(listed, (QStringList{u"01甲校"_s, u"02乙校"_s, u"03丙校"_s}));
        QCOMPARE(sch->str(u"name"), u"乙校"_s); // the chosen school is the current row
        QCOMPARE(sch->order(), u"name"_s);
    }

    // Presses the button without touching the list: the line that is current from the start, 01,
    // is the answer. The first push button found in the dialog must be the one that confirms.
    void pickSchoolByButton()
    {
        TestApp app;
        addRows(app.db(), u"schno"_s, {u"no"_s, u"name"_s}, {{u"01"_s, u"甲校"_s}});
        onModal([](QWidget *w) {
            auto *ok = w->findChild<QPushButton *>();
            QCOMPARE(ok->text(), u"確定(&Y)"_s);
            ok->click();
        });
        QCOMPARE(pickSchool(app.ctx()), u"01"_s);
    }

    void escapeGivesNothing_data()
    {
        QTest::addColumn<bool>("department");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("school, Esc") << false << false;
        QTest::newRow("school, close box") << false << true;
        QTest::newRow("department, Esc") << true << false;
        QTest::newRow("department, close box") << true << true;
    }
    // Cancelling either picker, by key or by close box, gives an empty answer.
    void escapeGivesNothing()
    {
        QFETCH(bool, department);
        QFETCH(bool, closeBox);
        TestApp app;
        // Both tables hold a row, so an empty answer comes from cancelling and not from an empty
        // list, which emptyPicker covers.
        addRows(app.db(), u"schno"_s, {u"no"_s, u"name"_s}, {{u"01"_s, u"甲校"_s}});
        addRows(app.db(), u"deptno"_s, {u"dp_no"_s, u"dp_name"_s}, {{u"101"_s, u"資訊科"_s}});
        onModal([closeBox](QWidget *w) {
            if (closeBox)
                w->close();
            else
                QTest::keyClick(w->findChild<QTreeWidget *>(), Qt::Key_Escape);
        });
        const QString result = department ? pickDepartment(app.ctx()) : pickSchool(app.ctx());
        // QString() compares equal to any empty string, so a null answer and an empty one both
        // pass.
        QCOMPARE(result, QString());
    }

    // Bytes 4-19 of the department picker's answer are the name.
    void pickDepartmentName()
    {
        TestApp app;
        addRows(app.db(), u"deptno"_s, {u"dp_no"_s, u"dp_name"_s},
                {{u"201"_s, u"電機科"_s}, {u"101"_s, u"資訊科"_s}});
        onModal([](QWidget *w) {
            QCOMPARE(w->windowTitle(), u"科別名稱選取視窗"_s);
            auto *list = w->findChild<QTreeWidget *>();
            QCOMPARE(list->topLevelItem(0)->text(0), u"101"_s);
            // End goes to the last line, 201, since the list is in code order though 201 was
            // entered first. The next key is the keypad's Enter, where pickSchoolByEnter uses
            // Return.
            QTest::keyClick(list, Qt::Key_End);
            QTest::keyClick(list, Qt::Key_Enter);
        });
        const QString result = pickDepartment(app.ctx());
        // The answer has a fixed width in Big5 bytes: 3 for the code, 6 for the three characters
        // of the name and 10 blanks, 19 in all. The name thus fills 16 bytes, and callers cut it
        // out by position.
        QCOMPARE(result, u"201電機科"_s + QString(10, u' '));
        QCOMPARE(Big5::width(result), 19);
        QCOMPARE(Big5::mid(result, 4, 16).trimmed(), u"電機科"_s);
        QCOMPARE(app.db().open(u"deptno"_s)->str(u"dp_no"), u"201"_s);
    }

    // With no school in the table there is no line to choose; confirming must still close the
    // dialog and give an empty code.
    void emptyPicker()
    {
        TestApp app;
        onModal([](QWidget *w) { w->findChild<QPushButton *>()->click(); });
        QCOMPARE(pickSchool(app.ctx()), QString());
    }

    // Rows typed into the blank row at the end are added; those without a code go when the
    // screen closes.
    void postalAreas()
    {
        TestApp app;
        addRows(app.db(), u"zip"_s, {u"zip_no"_s, u"zip_name"_s},
                {{u"110"_s, u"臺北市信義區"_s}, {u"100"_s, u"臺北市中正區"_s}});
        QVERIFY(app.runModalFrom<zip>(candidateScreen, u"區號"_s, [&](zip &form) {
            // Watches the model through all the changes below and reports a broken model rule,
            // such as a wrong row signal, as a test failure.
            QAbstractItemModelTester tester(form.model,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            QCOMPARE(form.Label1->text(), u"郵遞區號作業"_s);
            // isVisibleTo asks about the group itself relative to the form, whether or not the
            // form is on the screen.
            QVERIFY(!form.Sltbtn1->isVisibleTo(&form));
            QAbstractItemModel *m = form.model;
            QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), u"代碼"_s);
            QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), u"縣市名稱"_s);
            // Two areas and the blank row for entry. They are in code order, so 100 comes before
            // 110 although it was entered after it.
            QCOMPARE(m->rowCount(), 3);
            QCOMPARE(m->index(0, 0).data().toString(), u"100"_s);
            QCOMPARE(m->index(2, 0).data().toString(), QString());
            // A name without a code, then a row with a code.
            QVERIFY(m->setData(m->index(2, 1), u"只有名稱"_s));
            // A name alone is enough to add a row: 3 areas and a fresh blank row. The code 999
            // typed next makes it 4 and 1.
            QTRY_COMPARE(m->rowCount(), 4);
            QVERIFY(m->setData(m->index(m->rowCount() - 1, 0), u"999"_s));
            QTRY_COMPARE(m->rowCount(), 5);
            QVERIFY(!m->setData(m->index(m->rowCount() - 1, 0), QString())); // nothing typed
            // The refused empty text added nothing: 100, 110, the row without a code and 999 are
            // stored.
            QCOMPARE(app.db().open(u"zip"_s)->count(), 4);
            QVERIFY(m->setData(m->index(1, 1), u"臺北市信義區改"_s));
            // Typed just before the close box: still written.
            QVERIFY(m->setData(m->index(m->rowCount() - 1, 0), u"998"_s));
            // Closes right after the entry, with no turn of the event loop in between, so writing
            // 998 must not depend on one.
            form.close();
        }));
        auto z = app.db().open(u"zip"_s);
        // Two seeded rows, the nameless code 999, 998 and the name without a code make 5; closing
        // drops the last, which leaves 4.
        QCOMPARE(z->count(), 4);
        QCOMPARE(z->count([](const Row &r) { return r.isBlank(u"zip_no"); }), 0);
        QCOMPARE(z->count([](const Row &r) { return r.str(u"zip_no") == u"999"_s; }), 1);
        QCOMPARE(z->count([](const Row &r) { return r.str(u"zip_no") == u"998"_s; }), 1);
    }

    // Typed into the grid as a user does: the code in the blank row, then the name.
    void postalAreaTyped()
    {
        TestApp app;
        addRows(app.db(), u"zip"_s, {u"zip_no"_s, u"zip_name"_s}, {{u"100"_s, u"Zhongzheng"_s}});
        auto z = app.db().open(u"zip"_s);
        QVERIFY(app.runModalFrom<zip>(candidateScreen, u"區號"_s, [&](zip &form) {
            form.grid->setFocus();
            // Row 1 is the blank row, below the one seeded area.
            form.grid->setCurrentIndex(form.model->index(1, 0));
            typeIntoGrid(form.grid, u"050"_s);
            QTRY_COMPARE(form.model->rowCount(), 3);
            // The new row moves from 1 to 0, ahead of 100, and the cursor must follow it there and
            // on to the name column.
            QTRY_COMPARE(form.grid->currentIndex(), form.model->index(0, 1)); // 050 sorts first
            typeIntoGrid(form.grid, u"Keelung"_s);
            QTRY_COMPARE(z->count([](const Row &r) { return r.str(u"zip_name") == u"Keelung"_s; }),
                         1);
            form.close();
        }));
        QCOMPARE(z->count(), 2);
        // seek reports whether the code was found, so the name below is read from the right row.
        QVERIFY(z->seek(u"050"_s));
        QCOMPARE(z->str(u"zip_name"), u"Keelung"_s);
    }

    // A code typed over another moves its row in code order; the cursor goes with it, so the
    // name typed after Tab lands on the row whose code was typed, not on the row that took its
    // place.
    void postalCodeTypedOver()
    {
        TestApp app;
        addRows(app.db(), u"zip"_s, {u"zip_no"_s, u"zip_name"_s},
                {{u"100"_s, u"臺北市中正區"_s},
                 {u"200"_s, u"基隆市仁愛區"_s},
                 {u"300"_s, u"新竹市東區"_s}});
        QVERIFY(app.runModalFrom<zip>(candidateScreen, u"區號"_s, [&](zip &form) {
            QAbstractItemModelTester tester(form.model,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            QAbstractItemModel *m = form.model;
            // Lists one column as shown, leaving out the last row, which is the blank one for
            // entry.
            auto column = [m](int c) {
                QStringList out;
                for (int r = 0; r < m->rowCount() - 1; ++r)
                    out << m->index(r, c).data().toString();
                return out;
            };
            form.grid->setFocus();
            form.grid->setCurrentIndex(m->index(0, 0));
            QTest::keyClicks(form.grid, u"2"_s);
            QWidget *editor = QApplication::focusWidget();
            QVERIFY(editor && editor != form.grid);
            QTest::keyClicks(editor, u"50"_s);
            // Tab writes the code and moves one cell to the right. The editor now holds 250, since
            // the first key replaced the old 100.
            QTest::keyClick(editor, Qt::Key_Tab);
            QTRY_COMPARE(column(0), (QStringList{u"200"_s, u"250"_s, u"300"_s}));
            // 250 belongs between 200 and 300, so its row goes from 0 to 1. A cursor that kept its
            // place would be at row 0, on the name of 200.
            QCOMPARE(form.grid->currentIndex(), m->index(1, 1));

            // The name cell the Tab went to is open for typing: the user types over it.
            editor = QApplication::focusWidget();
            // The Tab closed the first editor, so the widget has to be fetched anew before typing.
            QVERIFY(editor && editor != form.grid);
            // Selects the old name so that the typing replaces it instead of adding to it.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, u"Keelung"_s);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(column(1),
                         (QStringList{u"基隆市仁愛區"_s, u"Keelung"_s, u"新竹市東區"_s}));

            form.close();
        }));
        auto z = app.db().open(u"zip"_s);
        QStringList rows;
        // select() gives record numbers, which rowAt turns into rows; the expected list is in code
        // order and shows that only the row typed over has changed.
        for (int recno : z->select())
            rows << z->rowAt(recno).str(u"zip_no") + u' ' + z->rowAt(recno).str(u"zip_name");
        QCOMPARE(rows, (QStringList{u"200 基隆市仁愛區"_s, u"250 Keelung"_s, u"300 新竹市東區"_s}));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it.
QTEST_MAIN(tst_codetables)
#include "tst_codetables.moc"
