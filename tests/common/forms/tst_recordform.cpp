/*
 * Drives a record form over a departments table with clicks, keys, committed text and focus
 * changes, then checks the boxes, the rows and the messages the test desktop recorded. Each test
 * builds its own TestApp, fills the table where it needs rows, and then opens DeptForm on it. The
 * command group switches between browse mode (0) and edit mode (1), the navigation group moves the
 * record pointer, and a box writes its field when it is left. Some tests open the same table a
 * second time: that handle shares rows and record pointer with the form, so it can play another
 * screen or read what was stored.
 */
#include "common/controls/widgets.h"
#include "common/forms/recordform.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "tests/support/testapp.h"

#include "common/forms/exportdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

// A record form over the departments with one control of every kind the modes switch.
class DeptForm : public basform
{
public:
    // Creates the controls, binds three of them to fields and sets the enabled states a designer
    // would have set. setupDone() closes the sequence, so a new control or binding belongs before
    // it.
    explicit DeptForm(AppContext &ctx) : basform(ctx, u"deptno"_s, u"dp_no"_s)
    {
        Label1->setText(u"科別代碼設定作業"_s);
        auto *form = new QFormLayout(body());
        code = new QLineEdit;
        name = new QLineEdit;
        auto *codeLabel = new QLabel(u"科別代碼"_s);
        auto *nameLabel = new QLabel(u"科別名稱"_s);
        // accessibleNames() later finds the name box by the text of its caption, so changing a
        // caption here changes what that test has to look for.
        bindLabel(codeLabel, code);
        bindLabel(nameLabel, name);
        bind(code, u"dp_no"_s);
        bind(name, u"dp_name"_s);
        form->addRow(codeLabel, code);
        form->addRow(nameLabel, name);
        combo = new QComboBox;
        // The combo box gets no caption label, so its accessible name is set by hand.
        combo->setAccessibleName(u"記號"_s);
        // The item text is for the eye and the item data is what gets stored: index 0 shows (無)
        // and holds an empty mark, 1 holds Y, 2 holds N. choiceWithoutAClick() relies on this
        // order.
        for (const QString &mark : {QString(), u"Y"_s, u"N"_s})
            combo->addItem(mark.isEmpty() ? u"(無)"_s : mark, mark);
        bind(combo, u"dp_mark"_s);
        radio = new QRadioButton(u"一"_s);
        editBox = new QPlainTextEdit;
        listBox = new QListWidget;
        check = new QCheckBox(u"勾選"_s);
        spin = new QSpinBox;
        grid = new QTableView;
        // A view does not take ownership of its model. With the grid as its parent the model is
        // deleted together with it.
        grid->setModel(new QStandardItemModel(1, 1, grid));
        plain = new QPushButton(u"其他"_s);
        // The element type is spelled out because the pointers are of different classes and no
        // common type could be deduced. Adding them to the layout of body() also gives the widgets
        // their parent.
        for (QWidget *w : std::initializer_list<QWidget *>{combo, radio, editBox, listBox, check,
                                                           spin, grid, plain})
            form->addRow(w);
        // As a screen designs them: the spinner and the plain button start disabled.
        spin->setEnabled(false);
        plain->setEnabled(false);
        setupDone();
    }
    // Plain pointers for the tests to reach the controls. The widgets belong to their Qt parent,
    // so the pointers are good as long as the form lives.
    QLineEdit *code;
    QLineEdit *name;
    QComboBox *combo;
    // From here down no control is bound to a field. They are there for
    // modesSwitchTheControlKinds(), which looks at their enabled state.
    QRadioButton *radio;
    QPlainTextEdit *editBox;
    QListWidget *listBox;
    QCheckBox *check;
    QSpinBox *spin;
    QTableView *grid;
    QPushButton *plain;
};

// Appends one row per code and derives the name from it: 101 becomes 科101, and the mark stays
// blank. In a new TestApp the table starts empty, so the record numbers follow the list: the
// second code is record 2, whatever the key order is.
void addDepartments(Database &db, const QStringList &codes)
{
    auto t = db.open(u"deptno"_s);
    t->setOrder(u"deptno"_s);
    for (const QString &c : codes) {
        t->appendBlank();
        t->setStr(u"dp_no", c);
        t->setStr(u"dp_name", u"科"_s + c);
    }
    // Appending leaves the pointer on the newest row. This takes it back to the first one in key
    // order.
    t->top();
}

// The form as a screen of the program: in a sub-window of the main window's area.
DeptForm *openForm(TestApp &app)
{
    auto *form = new DeptForm(app.ctx());
    app.showModeless(form);
    return form;
}

// Every record as "dp_no|dp_name|dp_mark", in record order: what a test compares before and
// after to see which rows an action changed.
QStringList rowsOf(Table &t)
{
    // Goes by record number, which starts at 1, and not by the active order, so list index 1 is
    // record 2 even after a key has changed. A row with a blank mark ends in a bar, such as
    // "101|科101|".
    QStringList out;
    for (int r = 1; r <= t.recordCount(); ++r) {
        const Row row = t.rowAt(r);
        out << row.str(u"dp_no") + u'|' + row.str(u"dp_name") + u'|' + row.str(u"dp_mark");
    }
    return out;
}

// Chinese arrives from the input method as committed text.
void commitText(QWidget *edit, const QString &text)
{
    // The event is sent straight to the widget and handled before sendEvent() returns, so the
    // caller can look at the text at once. There is no preedit text, just the final string.
    QInputMethodEvent im;
    im.setCommitString(text);
    QApplication::sendEvent(edit, &im);
}

// Keeps the order of the list it is given, so one comparison covers a whole group of buttons.
// isEnabled() is also false when a parent widget is disabled.
QList<bool> enabledOf(const QList<QWidget *> &widgets)
{
    QList<bool> out;
    for (QWidget *w : widgets)
        out.append(w->isEnabled());
    return out;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot whose name ends in _data
// supplies the rows for the test it is named after. Nothing is kept in members, so the tests do
// not depend on their order.
class tst_recordform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs on an empty table, since captions and the starting mode need no rows. The edit button
    // starts with a '>' in its caption; addThenBrowse() sees the caption without it once the mode
    // has been switched.
    void captions()
    {
        TestApp app;
        auto *form = openForm(app);
        QVERIFY(form);
        QCOMPARE(form->Recordbtn1->fstcmd->text(), u"第一筆>(&F)"_s);
        QCOMPARE(form->Recordbtn1->precmd->text(), u"前一筆>(&P)"_s);
        QCOMPARE(form->Recordbtn1->nxtcmd->text(), u"下一筆>(&N)"_s);
        QCOMPARE(form->Recordbtn1->lstcmd->text(), u"最後一筆>(&B)"_s);
        QCOMPARE(form->Sltbtn1->newcmd->text(), u"新增>(&A)"_s);
        QCOMPARE(form->Sltbtn1->editcmd->text(), u"修改>(&E)"_s);
        QCOMPARE(form->Sltbtn1->delcmd->text(), u"刪除>(&D)"_s);
        QCOMPARE(form->Sltbtn1->qrycmd->text(), u"查詢>(&Q)"_s);
        QCOMPARE(form->Sltbtn1->prncmd->text(), u"列印>(&P)"_s);
        QCOMPARE(form->Sltbtn1->exitcmd->text(), u"離開>(&X)"_s);
        QCOMPARE(form->Sltbtn1->fieldname, u"dp_no"_s);
        QCOMPARE(form->Sltbtn1->mode, 0);
    }

    // The end is reported by a step that finds no further row, not by arriving on the last one.
    // From 101 two steps reach 103 in silence; the third brings the message and leaves pointer and
    // boxes on 103.
    void nextOnLastRow()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s, u"103"_s});
        auto *form = openForm(app);
        QVERIFY(form);
        auto *nav = form->Recordbtn1;
        nav->lstcmd->click();
        QCOMPARE(form->code->text(), u"103"_s);
        QVERIFY(app.desktop.messages.isEmpty());
        nav->fstcmd->click();
        nav->nxtcmd->click();
        nav->nxtcmd->click();
        QCOMPARE(form->code->text(), u"103"_s);
        QVERIFY(app.desktop.messages.isEmpty()); // landing on the last row is no end yet
        // Arriving on the last row must leave this button enabled, because the next click is what
        // brings the message.
        QVERIFY(nav->nxtcmd->isEnabled());
        nav->nxtcmd->click();
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"已至檔尾"_s});
        QCOMPARE(app.desktop.lastMessage().title, u"紀錄移動訊息"_s);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Information);
        QCOMPARE(form->table().str(u"dp_no"), u"103"_s);
        QCOMPARE(form->code->text(), u"103"_s);
        // The refused step sets the flag and switches off the two forward buttons. The two
        // backward ones stay usable, as the row before can still be reached.
        QVERIFY(nav->isbottom);
        QVERIFY(!nav->istop);
        QCOMPARE(enabledOf({nav->fstcmd, nav->precmd, nav->nxtcmd, nav->lstcmd}),
                 (QList<bool>{true, true, false, false}));
    }

    // The mirror image of nextOnLastRow(): from 103 two steps back reach 101 without a message,
    // and the third reports the start of the file and disables the two backward buttons.
    void previousOnFirstRow()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s, u"103"_s});
        auto *form = openForm(app);
        QVERIFY(form);
        auto *nav = form->Recordbtn1;
        nav->lstcmd->click();
        nav->precmd->click();
        nav->precmd->click();
        QCOMPARE(form->name->text(), u"科101"_s);
        QVERIFY(app.desktop.messages.isEmpty());
        nav->precmd->click();
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"已至檔首"_s});
        QCOMPARE(app.desktop.lastMessage().title, u"紀錄移動訊息"_s);
        QCOMPARE(form->table().str(u"dp_no"), u"101"_s);
        QCOMPARE(enabledOf({nav->fstcmd, nav->precmd, nav->nxtcmd, nav->lstcmd}),
                 (QList<bool>{false, false, true, true}));
        nav->nxtcmd->click(); // anywhere in between: all four
        QCOMPARE(enabledOf({nav->fstcmd, nav->precmd, nav->nxtcmd, nav->lstcmd}),
                 (QList<bool>{true, true, true, true}));
        QCOMPARE(form->code->text(), u"102"_s);
    }

    // After a delete the form has to find another row to show. Behind 103 there is none, so it
    // falls back to 102; after 101 is deleted from the front it moves forward, again to 102.
    void deleteLastRow()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s, u"103"_s});
        auto *form = openForm(app);
        QVERIFY(form);
        form->Recordbtn1->lstcmd->click();
        // The answer must be prepared before the click, because the question comes up while the
        // click is being handled. The second argument is the answer, here yes.
        app.desktop.expectQuestion(u"是否刪除此記錄？"_s, true);
        form->Sltbtn1->delcmd->click();
        QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
        QCOMPARE(app.desktop.questions.value(0).title, u"紀錄維護訊息"_s);
        QCOMPARE(app.desktop.questions.value(0).icon, MsgIcon::Question);
        // count() leaves deleted rows out, so it drops from 3 to 2.
        QCOMPARE(form->table().count(), 2);
        QCOMPARE(form->table().str(u"dp_no"), u"102"_s);
        QCOMPARE(form->code->text(), u"102"_s);
        // Deleting in the middle moves on to the next row.
        form->Recordbtn1->fstcmd->click();
        app.desktop.expectQuestion(u"是否刪除此記錄？"_s, true);
        form->Sltbtn1->delcmd->click();
        QCOMPARE(form->code->text(), u"102"_s);
        QCOMPARE(form->table().count(), 1);
    }

    // Answering no must leave everything as it was: both records are still counted, the pointer
    // stays on record 2, and that record is not marked as deleted.
    void deleteAnsweredNo()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s});
        auto *form = openForm(app);
        QVERIFY(form);
        form->Recordbtn1->lstcmd->click();
        app.desktop.expectQuestion(u"是否刪除此記錄？"_s, false);
        form->Sltbtn1->delcmd->click();
        QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
        QCOMPARE(form->table().count(), 2);
        QCOMPARE(form->table().recordCount(), 2);
        QCOMPARE(form->table().recno(), 2);
        QVERIFY(!form->table().isDeleted(2));
    }

    // Add, then back to browse mode before typing: the blank row stays.
    void addThenBrowse()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s});
        auto *form = openForm(app);
        QVERIFY(form);
        auto *cmd = form->Sltbtn1;
        QVERIFY(!form->code->isEnabled());
        cmd->newcmd->click();
        QCOMPARE(cmd->mode, 1);
        QCOMPARE(cmd->editcmd->text(), u"流覽(&B)"_s);
        // While editing, the edit button is the way back to browse mode and so the one command
        // that stays enabled.
        QCOMPARE(enabledOf({cmd->newcmd, cmd->editcmd, cmd->delcmd, cmd->qrycmd, cmd->prncmd,
                            cmd->exitcmd}),
                 (QList<bool>{false, true, false, false, false, false}));
        QVERIFY(form->code->isEnabled());
        // A null QString compares equal to an empty one, so this asks for an empty box and no
        // more.
        QCOMPARE(form->code->text(), QString());
        // The blank row is in the table as soon as the button is pressed, before anything has been
        // typed.
        QCOMPARE(form->table().count(), 2);
        QCOMPARE(form->table().recno(), 2);
        cmd->editcmd->click();
        QCOMPARE(cmd->mode, 0);
        QCOMPARE(cmd->editcmd->text(), u"修改(&E)"_s);
        QCOMPARE(enabledOf({cmd->newcmd, cmd->editcmd, cmd->delcmd, cmd->qrycmd, cmd->prncmd,
                            cmd->exitcmd}),
                 (QList<bool>(6, true)));
        QCOMPARE(form->table().count(), 2);
        QVERIFY(form->table().isBlank(u"dp_no"));
        QVERIFY(app.desktop.messages.isEmpty());
    }

    // Browse mode disables the data kinds; spinners, grids and plain buttons keep what edit
    // mode gave them.
    void modesSwitchTheControlKinds()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s});
        auto *form = openForm(app);
        QVERIFY(form);
        const QList<QWidget *> data{form->code,    form->name,    form->combo, form->radio,
                                    form->editBox, form->listBox, form->check};
        const QList<QWidget *> kept{form->spin, form->grid, form->plain};
        // The parentheses matter: QList<bool>(7, false) is seven times false, while braces would
        // be read as a list of elements.
        QCOMPARE(enabledOf(data), QList<bool>(data.size(), false));
        QCOMPARE(enabledOf(kept), (QList<bool>{false, true, false})); // as designed
        form->Sltbtn1->editcmd->click();
        QCOMPARE(enabledOf(data), QList<bool>(data.size(), true));
        // Edit mode enables the spinner and the plain button too, although they were designed as
        // disabled.
        QCOMPARE(enabledOf(kept), QList<bool>(kept.size(), true));
        // The navigation group stays usable in edit mode.
        QVERIFY(form->Recordbtn1->nxtcmd->isEnabled());
        form->Sltbtn1->editcmd->click();
        QCOMPARE(enabledOf(data), QList<bool>(data.size(), false));
        // Going back to browse mode does not restore the designed state, so the second browse mode
        // differs from the first: false, true, false has become true three times.
        QCOMPARE(enabledOf(kept), QList<bool>(kept.size(), true));
    }

    // Three ways out of a box must each store its text: moving the focus, pressing Enter and
    // closing the window.
    void controlWrittenWhenLeft()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s});
        auto *form = openForm(app);
        QVERIFY(form);
        form->Sltbtn1->editcmd->click();
        form->name->setFocus();
        // A focus change may need the event loop, so the test waits for it. Typing earlier would
        // leave a box that never had the focus, and leaving is what triggers the write.
        QTRY_VERIFY(form->name->hasFocus());
        // With the old name selected, the inserted text replaces it instead of being added to it.
        form->name->selectAll();
        form->name->insert(u"電子科"_s);                     // as an input method commits it
        QCOMPARE(form->table().str(u"dp_name"), u"科101"_s); // not before it is left
        form->code->setFocus();
        QTRY_COMPARE(form->table().str(u"dp_name"), u"電子科"_s);
        // Enter writes too and moves on.
        form->code->selectAll();
        QTest::keyClicks(form->code, u"201"_s);
        QTest::keyClick(form->code, Qt::Key_Return);
        QCOMPARE(form->table().str(u"dp_no"), u"201"_s);
        QVERIFY(!form->code->hasFocus());
        // Closing with the close box keeps what was typed last.
        form->name->setFocus();
        QTRY_VERIFY(form->name->hasFocus());
        form->name->setText(u"最後"_s);
        // Opened before the form closes, because form->table() cannot be asked once the form is
        // gone. The pointer is shared, so this handle already stands on the record being edited.
        auto dept = app.db().open(u"deptno"_s);
        app.clickCloseBox(form);
        QTRY_VERIFY(app.modeless().isEmpty());
        QCOMPARE(dept->str(u"dp_name"), u"最後"_s);
        QVERIFY(app.desktop.messages.isEmpty());
    }

    // A name that the table's encoding cannot hold is refused when the box is left. There is one
    // critical message, and both the box and the row end up with the old name.
    void refusedValueIsReverted()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s});
        auto *form = openForm(app);
        QVERIFY(form);
        form->Sltbtn1->editcmd->click();
        form->name->setFocus();
        QTRY_VERIFY(form->name->hasFocus());
        form->name->setText(u"科😀"_s); // no character of code page 950
        form->code->setFocus();
        QTRY_COMPARE(app.desktop.messages.size(), 1);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        QVERIFY(!app.desktop.lastMessage().text.isEmpty());
        QCOMPARE(form->name->text(), u"科101"_s);
        QCOMPARE(form->table().str(u"dp_name"), u"科101"_s);
    }

    void checkKeepsTheFocus()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s});
        auto *form = openForm(app);
        QVERIFY(form);
        // The check is planted in the form's own binding. The loop therefore works with
        // references, since a check set on a copy would have no effect, and the cast is needed
        // because the elements are read as const.
        Binding *code = nullptr;
        for (const Binding &b : form->bindings()) {
            if (b.control == form->code)
                code = const_cast<Binding *>(&b);
        }
        QVERIFY(code);
        // Returning true accepts the value. Only texts of three characters pass, so "12" is
        // refused and "123" is stored.
        code->check = [](const QVariant &v) { return v.toString().size() == 3; };
        form->Sltbtn1->editcmd->click();
        form->code->setFocus();
        QTRY_VERIFY(form->code->hasFocus());
        form->code->setText(u"12"_s);
        form->name->setFocus();
        // The focus was sent to the name box and has to come back to the refused one, with the row
        // still holding 101.
        QTRY_VERIFY(form->code->hasFocus());
        QCOMPARE(form->table().str(u"dp_no"), u"101"_s);
        // While the value is refused, navigation waits.
        form->Recordbtn1->lstcmd->click();
        QCOMPARE(form->table().str(u"dp_no"), u"101"_s);
        form->code->setText(u"123"_s);
        QTest::keyClick(form->code, Qt::Key_Return);
        QCOMPARE(form->table().str(u"dp_no"), u"123"_s);
    }

    // Alt with the access key presses the button on a shown window; a value typed just before
    // lands in the row it was typed for.
    void accessKeys()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s, u"103"_s});
        auto *form = openForm(app);
        QVERIFY(form);
        // The key goes to the form and not to a button, so finding the button is left to the
        // shortcut handling.
        QTest::keyClick(form, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(form->code->text(), u"102"_s);
        QTest::keyClick(form, Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(form->Sltbtn1->mode, 1);
        form->name->setFocus();
        QTRY_VERIFY(form->name->hasFocus());
        form->name->selectAll();
        form->name->insert(u"化工科"_s);
        // Two things must happen in order here: the typed name is stored in 102, and after that
        // the form moves to 103. The other way round the name would land in the wrong row.
        QTest::keyClick(form, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(form->code->text(), u"103"_s);
        // go() takes a record number, and 102 was appended second. A refused move would make the
        // next check read another row, so the result is verified.
        QVERIFY(form->table().go(2));
        QCOMPARE(form->table().str(u"dp_name"), u"化工科"_s);
    }

    void accessibleNames()
    {
        TestApp app;
        auto *form = openForm(app);
        QVERIFY(form);
        QLineEdit *byLabel = nullptr;
        // byLabel stays null when no box carries the caption as its accessible name, and the
        // comparison below then fails.
        for (QLineEdit *e : form->findChildren<QLineEdit *>()) {
            if (e->accessibleName() == u"科別名稱"_s)
                byLabel = e;
        }
        QCOMPARE(byLabel, form->name);
        QCOMPARE(form->Label1->text(), u"科別代碼設定作業"_s);
    }

    // Escape must leave the form visible, while the exit button really closes it. Closing may take
    // a turn of the event loop, so that part is waited for.
    void escapeDoesNotClose()
    {
        TestApp app;
        auto *form = openForm(app);
        QVERIFY(form);
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(form->isVisible());
        form->Sltbtn1->exitcmd->click();
        QTRY_VERIFY(app.modeless().isEmpty());
    }

    // Another screen moves the shared pointer while a name is being typed: the name goes into
    // the record the form shows, and nowhere else.
    void editGoesIntoTheShownRecord_data()
    {
        QTest::addColumn<int>("movedTo"); // 0: the first row, -1: the last, else a record
        QTest::addColumn<bool>("leaveByTab");
        QTest::newRow("to the first, then Tab") << 0 << true;
        QTest::newRow("to the last, then Tab") << -1 << true;
        QTest::newRow("to the first, then the next button") << 0 << false;
        // The form shows record 2 in each case. The moves go to a row before it (1), to the end
        // (4) and to the row right after it (3).
        QTest::newRow("to another record, then Tab") << 3 << true;
    }
    // The form must remember which record its boxes belong to. If it wrote to wherever the shared
    // pointer stands, the name typed for 102 would end up in 101, 103 or 104.
    void editGoesIntoTheShownRecord()
    {
        QFETCH(int, movedTo);
        QFETCH(bool, leaveByTab);
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s, u"103"_s, u"104"_s});
        auto dept = app.db().open(u"deptno"_s);
        auto *form = openForm(app);
        QVERIFY(form);
        form->Recordbtn1->nxtcmd->click(); // 102
        form->Sltbtn1->editcmd->click();
        // Edit mode sets the focus on the code box by itself. Tab sent before that has happened
        // would start from another control.
        QTRY_COMPARE(QApplication::focusWidget(), form->code);
        QTest::keyClick(form->code, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), form->name);
        // Taken before the typing, so the final comparison also catches a change in a row that
        // should have been left alone.
        QStringList expected = rowsOf(*dept);
        commitText(form->name, u"電子科"_s);
        // Another screen works on the same table in the meantime.
        if (movedTo == 0)
            dept->top();
        else if (movedTo < 0)
            dept->bottom();
        else
            QVERIFY(dept->go(movedTo));
        // Tab leaves the box alone, while the click on the next button asks for a move as well.
        // The name has to be stored in both cases.
        if (leaveByTab)
            QTest::keyClick(form->name, Qt::Key_Tab);
        else
            QTest::mouseClick(form->Recordbtn1->nxtcmd, Qt::LeftButton);
        // Index 1 is record 2, the row with code 102. The mark is still blank, hence the bar at
        // the end.
        expected[1] = u"102|電子科|"_s;
        QCOMPARE(rowsOf(*dept), expected);
        VERIFY_DESKTOP(app.desktop);
    }

    // 前一筆>(P) and 列印>(P), 最後一筆>(B) and 流覽(B): Alt with the key presses the command
    // group's button instead of only moving the focus.
    void sharedAccessKeys()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s, u"103"_s});
        auto dept = app.db().open(u"deptno"_s);
        auto *form = openForm(app);
        QVERIFY(form);
        // 102 has a neighbour on both sides, so a wrong step back or a jump to the last row would
        // show.
        form->Recordbtn1->nxtcmd->click();
        // The key is shared only while both buttons are enabled. With one of them disabled Qt
        // would have a single candidate and the test would prove nothing.
        QVERIFY(form->Recordbtn1->precmd->isEnabled() && form->Sltbtn1->prncmd->isEnabled());
        QString seen;
        // The first function presses the key that brings up the modal dialog, and the second reads
        // the title while the dialog is open. The title is compared afterwards, when the call has
        // returned.
        QVERIFY(TestApp::whileModal<ExportDialog>(
            [form] { QTest::keyClick(form, Qt::Key_P, Qt::AltModifier); },
            [&seen](ExportDialog &dialog) { seen = dialog.windowTitle(); }));
        QCOMPARE(seen, u"檔案輸出格式視窗"_s);
        QCOMPARE(dept->str(u"dp_no"), u"102"_s); // not moved back

        // In edit mode this button's key becomes B, the same as that of the button for the last
        // row.
        form->Sltbtn1->editcmd->click();
        QCOMPARE(form->Sltbtn1->editcmd->text(), u"流覽(&B)"_s);
        QVERIFY(form->Recordbtn1->lstcmd->isEnabled());
        QTest::keyClick(form, Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(form->Sltbtn1->mode, 0);
        QCOMPARE(dept->str(u"dp_no"), u"102"_s); // not moved to the last
        QCOMPARE(form->code->text(), u"102"_s);
        // A key that only one button has goes on working as before.
        QTest::keyClick(form, Qt::Key_B, Qt::AltModifier);
        // Back in browse mode the edit button has E again, so B belongs to the navigation button
        // alone and moves from 102 to 103.
        QTRY_COMPARE(form->code->text(), u"103"_s);
        VERIFY_DESKTOP(app.desktop);
    }

    // After 新增> and 修改> what is typed goes into the first field, not into a button.
    void editModeStartsInTheFirstField()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s});
        auto dept = app.db().open(u"deptno"_s);
        auto *form = openForm(app);
        QVERIFY(form);
        // A real mouse click gives the button the focus, which click() would not do. That makes it
        // a fair test of whether the form then moves the focus into the field.
        QTest::mouseClick(form->Sltbtn1->newcmd, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), form->code);
        // Sent to whatever has the focus, as a user's typing would be. Tab then stores 305 in the
        // new row, whose name and mark stay blank: "305||".
        QTest::keyClicks(QApplication::focusWidget(), u"305"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(rowsOf(*dept), (QStringList{u"101|科101|"_s, u"305||"_s}));
        // Back in browse mode the focus is on the command group, never on a disabled field.
        QTest::mouseClick(form->Sltbtn1->editcmd, Qt::LeftButton);
        QCOMPARE(form->Sltbtn1->mode, 0);
        QCOMPARE(QApplication::focusWidget(), form->Sltbtn1->editcmd);
        QTest::keyClick(form, Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(form->Sltbtn1->mode, 1);
        QTRY_COMPARE(QApplication::focusWidget(), form->code);
        VERIFY_DESKTOP(app.desktop);
    }

    // A text box takes no more than its field's width in Big5 bytes while typing.
    void textBoxTakesTheFieldWidth_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("taken");
        // Nine characters of two bytes each make 18 bytes. The field holds 16, so the first eight
        // are taken.
        QTest::newRow("Chinese past 16 bytes")
            << u"name"_s << u"資訊科技應用學程系"_s << u"資訊科技應用學程"_s;
        // Fifteen letters leave one byte free and 資 needs two, so no part of it is taken.
        QTest::newRow("mixed, no half character")
            << u"name"_s << u"ABCDEFGHIJKLMNO資訊"_s << u"ABCDEFGHIJKLMNO"_s;
        QTest::newRow("keys past 3 bytes") << u"code"_s << u"1234"_s << u"123"_s;
        QTest::newRow("fits") << u"name"_s << u"電子科"_s << u"電子科"_s;
    }
    void textBoxTakesTheFieldWidth()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        TestApp app;
        addDepartments(app.db(), {u"101"_s});
        auto dept = app.db().open(u"deptno"_s);
        auto *form = openForm(app);
        QVERIFY(form);
        form->Sltbtn1->editcmd->click();
        QLineEdit *edit = box == u"code"_s ? form->code : form->name;
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // The box is emptied first, so that the whole field width is free for the text under test.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QString ascii, chinese;
        // Key clicks can carry ASCII only, so the text is split at the first other character: the
        // part before it is typed, the rest is committed as from an input method. Everything after
        // the split stays in one piece, which keeps the order.
        for (const QChar c : typed)
            (c.unicode() < 128 && chinese.isEmpty() ? ascii : chinese) += c;
        QTest::keyClicks(edit, ascii);
        if (!chinese.isEmpty())
            commitText(edit, chinese);
        QCOMPARE(edit->text(), taken);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(dept->str(box == u"code"_s ? u"dp_no" : u"dp_name"), taken);
        // One more character at the end is not taken.
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // Puts the cursor at the end and drops any selection. Otherwise the extra input could
        // replace the text instead of being added to it.
        edit->end(false);
        if (box == u"code"_s)
            QTest::keyClicks(edit, u"9"_s);
        else
            commitText(edit, u"國國國國國國國國"_s);
        // The row that fits uses 6 of the 16 bytes, so some of the extra characters may still be
        // taken. For that reason the check is for the width limit and an unchanged beginning, not
        // for equal text.
        QVERIFY(Big5::width(edit->text()) <= (box == u"code"_s ? 3 : 16));
        QVERIFY(edit->text().startsWith(taken));
        VERIFY_DESKTOP(app.desktop);
    }

    // A choice set without a click, as a screen reader or the keys set it, is stored as a
    // click stores it; in browse mode nothing is.
    void choiceWithoutAClick()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s});
        auto dept = app.db().open(u"deptno"_s);
        auto *form = openForm(app);
        QVERIFY(form);
        const QStringList before = rowsOf(*dept);
        form->combo->setCurrentIndex(1); // disabled: browse mode
        QCOMPARE(rowsOf(*dept), before);
        // The refused choice is also undone on screen, so the combo box goes on showing the row's
        // blank mark.
        QCOMPARE(form->combo->currentIndex(), 0);
        form->Sltbtn1->editcmd->click();
        // Stored right away: the combo box has not had the focus yet, so there is no leaving that
        // could trigger the write.
        form->combo->setCurrentIndex(1); // as an assistive tool selects an item
        QCOMPARE(dept->str(u"dp_mark"), u"Y"_s);
        form->combo->setFocus();
        QTRY_VERIFY(form->combo->hasFocus());
        QTest::keyClick(form->combo, Qt::Key_Down); // as the arrow keys choose
        QCOMPARE(dept->str(u"dp_mark"), u"N"_s);
        // The second row must equal the snapshot, since both choices belong to the first record.
        QCOMPARE(rowsOf(*dept), (QStringList{u"101|科101|N"_s, before.at(1)}));
        VERIFY_DESKTOP(app.desktop);
    }

    // With no rows the first step forward already reports the end of the file. A delete answered
    // with yes has nothing to remove and must not leave a record behind.
    void emptyTable()
    {
        TestApp app;
        auto *form = openForm(app);
        QVERIFY(form);
        form->Recordbtn1->nxtcmd->click();
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"已至檔尾"_s});
        QCOMPARE(form->code->text(), QString());
        app.desktop.expectQuestion(u"是否刪除此記錄？"_s, true);
        form->Sltbtn1->delcmd->click();
        QCOMPARE(form->table().recordCount(), 0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_recordform)
#include "tst_recordform.moc"
