/*
 * Drives a record form over the deptno table through its own buttons and keys, and compares the
 * controls, the table and the messages caught by the test desktop. Recordbtn1 moves the record
 * pointer; Sltbtn1 adds, deletes, closes and switches between browse mode (0) and edit mode (1).
 * What is typed into a bound control reaches the table when the control is left, on Enter, on
 * closing or before a move. Questions need their answer registered before the click that raises
 * them, and tests that depend on focus must show the window first.
 */
#include "common/recordform.h"
#include "common/widgets.h"
#include "data/database.h"
#include "data/table.h"
#include "tests/support/testapp.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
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
    explicit DeptForm(AppContext &ctx) : basform(ctx, u"deptno"_s, u"dp_no"_s)
    {
        Label1->setText(u"科別代碼設定作業"_s);
        auto *form = new QFormLayout(body());
        code = new QLineEdit;
        name = new QLineEdit;
        auto *codeLabel = new QLabel(u"科別代碼"_s);
        auto *nameLabel = new QLabel(u"科別名稱"_s);
        // Ties the caption to its control; accessibleNames later finds the name field by the text
        // of its label.
        bindLabel(codeLabel, code);
        bindLabel(nameLabel, name);
        bind(code, u"dp_no"_s);
        bind(name, u"dp_name"_s);
        form->addRow(codeLabel, code);
        form->addRow(nameLabel, name);
        combo = new QComboBox;
        radio = new QRadioButton(u"一"_s);
        editBox = new QPlainTextEdit;
        listBox = new QListWidget;
        check = new QCheckBox(u"勾選"_s);
        spin = new QSpinBox;
        grid = new QTableView;
        grid->setModel(new QStandardItemModel(1, 1, grid));
        plain = new QPushButton(u"其他"_s);
        for (QWidget *w : std::initializer_list<QWidget *>{combo, radio, editBox, listBox, check,
                                                           spin, grid, plain})
            form->addRow(w);
        // As a screen designs them: the spinner and the plain button start disabled.
        spin->setEnabled(false);
        plain->setEnabled(false);
        // Comes after all controls, bindings and designed states are in place. From here on the
        // form is in browse mode: the data controls are disabled, while the spinner and the plain
        // button still have the state set above.
        setupDone();
    }
    QLineEdit *code;
    QLineEdit *name;
    QComboBox *combo;
    QRadioButton *radio;
    QPlainTextEdit *editBox;
    QListWidget *listBox;
    QCheckBox *check;
    QSpinBox *spin;
    QTableView *grid;
    QPushButton *plain;
};

// Appends one row per code, named 科 plus the code. The tests pass ascending codes, so record
// number and index order agree: for 101, 102, 103, record 2 is 102. The pointer is left on the
// first row.
void addDepartments(Database &db, const QStringList &codes)
{
    auto t = db.open(u"deptno"_s);
    t->setOrder(u"deptno"_s);
    for (const QString &c : codes) {
        t->appendBlank();
        t->setStr(u"dp_no", c);
        t->setStr(u"dp_name", u"科"_s + c);
    }
    t->top();
}

// Collects isEnabled in the order given, so one comparison covers a whole group. In Qt a widget
// also counts as disabled when a parent is.
QList<bool> enabledOf(const QList<QWidget *> &widgets)
{
    QList<bool> out;
    for (QWidget *w : widgets)
        out.append(w->isEnabled());
    return out;
}

} // namespace

class tst_recordform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captions()
    {
        TestApp app;
        DeptForm form(app.ctx());
        QCOMPARE(form.Recordbtn1->fstcmd->text(), u"第一筆>(&F)"_s);
        QCOMPARE(form.Recordbtn1->precmd->text(), u"前一筆>(&P)"_s);
        QCOMPARE(form.Recordbtn1->nxtcmd->text(), u"下一筆>(&N)"_s);
        QCOMPARE(form.Recordbtn1->lstcmd->text(), u"最後一筆>(&B)"_s);
        QCOMPARE(form.Sltbtn1->newcmd->text(), u"新增>(&A)"_s);
        QCOMPARE(form.Sltbtn1->editcmd->text(), u"修改>(&E)"_s);
        QCOMPARE(form.Sltbtn1->delcmd->text(), u"刪除>(&D)"_s);
        QCOMPARE(form.Sltbtn1->qrycmd->text(), u"查詢>(&Q)"_s);
        QCOMPARE(form.Sltbtn1->prncmd->text(), u"列印>(&P)"_s);
        QCOMPARE(form.Sltbtn1->exitcmd->text(), u"離開>(&X)"_s);
        QCOMPARE(form.Sltbtn1->fieldname, u"dp_no"_s);
        // Mode 0 is browse mode, in which a form opens.
        QCOMPARE(form.Sltbtn1->mode, 0);
    }

    // The end is reported only when a step would go past the last row. From 101 two steps reach
    // 103 silently with the button still enabled; the third shows the message, stays on 103 and
    // disables next and last.
    void nextOnLastRow()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s, u"103"_s});
        DeptForm form(app.ctx());
        auto *nav = form.Recordbtn1;
        nav->lstcmd->click();
        QCOMPARE(form.code->text(), u"103"_s);
        QVERIFY(app.desktop.messages.isEmpty());
        nav->fstcmd->click();
        nav->nxtcmd->click();
        nav->nxtcmd->click();
        QCOMPARE(form.code->text(), u"103"_s);
        QVERIFY(app.desktop.messages.isEmpty()); // landing on the last row is no end yet
        QVERIFY(nav->nxtcmd->isEnabled());
        nav->nxtcmd->click();
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"已至檔尾"_s});
        QCOMPARE(app.desktop.lastMessage().title, u"紀錄移動訊息"_s);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Information);
        // The pointer has to be back on a real row, not past the end, or the controls and later
        // edits would have no record to work on.
        QCOMPARE(form.table().str(u"dp_no"), u"103"_s);
        QCOMPARE(form.code->text(), u"103"_s);
        QVERIFY(nav->isbottom);
        QVERIFY(!nav->istop);
        QCOMPARE(enabledOf({nav->fstcmd, nav->precmd, nav->nxtcmd, nav->lstcmd}),
                 (QList<bool>{true, true, false, false}));
    }

    void previousOnFirstRow()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s, u"103"_s});
        DeptForm form(app.ctx());
        auto *nav = form.Recordbtn1;
        // Starting from 103, two steps back land on 101 without a message; only the third click
        // runs into the top.
        nav->lstcmd->click();
        nav->precmd->click();
        nav->precmd->click();
        QCOMPARE(form.name->text(), u"科101"_s);
        QVERIFY(app.desktop.messages.isEmpty());
        nav->precmd->click();
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"已至檔首"_s});
        QCOMPARE(app.desktop.lastMessage().title, u"紀錄移動訊息"_s);
        QCOMPARE(form.table().str(u"dp_no"), u"101"_s);
        QCOMPARE(enabledOf({nav->fstcmd, nav->precmd, nav->nxtcmd, nav->lstcmd}),
                 (QList<bool>{false, false, true, true}));
        nav->nxtcmd->click(); // anywhere in between: all four
        QCOMPARE(enabledOf({nav->fstcmd, nav->precmd, nav->nxtcmd, nav->lstcmd}),
                 (QList<bool>{true, true, true, true}));
        QCOMPARE(form.code->text(), u"102"_s);
    }

    void deleteLastRow()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s, u"103"_s});
        DeptForm form(app.ctx());
        form.Recordbtn1->lstcmd->click();
        // The answer is registered before the click, as the click itself raises the question. ok()
        // then tells whether the questions went as expected.
        app.desktop.expectQuestion(u"是否刪除此記錄？"_s, true);
        form.Sltbtn1->delcmd->click();
        QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
        QCOMPARE(app.desktop.questions.value(0).title, u"紀錄維護訊息"_s);
        QCOMPARE(app.desktop.questions.value(0).icon, MsgIcon::Question);
        QCOMPARE(form.table().count(), 2);
        // There is no row after 103 to move on to, so the form falls back to the one before it.
        QCOMPARE(form.table().str(u"dp_no"), u"102"_s);
        QCOMPARE(form.code->text(), u"102"_s);
        // Deleting in the middle moves on to the next row.
        form.Recordbtn1->fstcmd->click();
        app.desktop.expectQuestion(u"是否刪除此記錄？"_s, true);
        form.Sltbtn1->delcmd->click();
        // Deleting 101 leaves 102 as the only row, because 103 went in the first round.
        QCOMPARE(form.code->text(), u"102"_s);
        QCOMPARE(form.table().count(), 1);
    }

    void deleteAnsweredNo()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s});
        DeptForm form(app.ctx());
        form.Recordbtn1->lstcmd->click();
        app.desktop.expectQuestion(u"是否刪除此記錄？"_s, false);
        form.Sltbtn1->delcmd->click();
        QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
        QCOMPARE(form.table().count(), 2);
        // With No the row must be neither removed nor marked as deleted, and the pointer must
        // still be on it. Hence both counts, the record number and the mark are compared.
        QCOMPARE(form.table().recordCount(), 2);
        QCOMPARE(form.table().recno(), 2);
        QVERIFY(!form.table().isDeleted(2));
    }

    // Add, then back to browse mode before typing: the blank row stays.
    void addThenBrowse()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s});
        DeptForm form(app.ctx());
        auto *cmd = form.Sltbtn1;
        QVERIFY(!form.code->isEnabled());
        cmd->newcmd->click();
        QCOMPARE(cmd->mode, 1);
        QCOMPARE(cmd->editcmd->text(), u"流覽(&B)"_s);
        // While adding, only the edit button can be pressed; it now carries the caption 流覽 and is
        // the way back to browse mode.
        QCOMPARE(enabledOf({cmd->newcmd, cmd->editcmd, cmd->delcmd, cmd->qrycmd, cmd->prncmd,
                            cmd->exitcmd}),
                 (QList<bool>{false, true, false, false, false, false}));
        QVERIFY(form.code->isEnabled());
        QCOMPARE(form.code->text(), QString());
        // The blank row is appended by the click itself, before anything is typed, so the count is
        // already 2.
        QCOMPARE(form.table().count(), 2);
        QCOMPARE(form.table().recno(), 2);
        cmd->editcmd->click();
        QCOMPARE(cmd->mode, 0);
        QCOMPARE(cmd->editcmd->text(), u"修改(&E)"_s);
        QCOMPARE(enabledOf({cmd->newcmd, cmd->editcmd, cmd->delcmd, cmd->qrycmd, cmd->prncmd,
                            cmd->exitcmd}),
                 (QList<bool>(6, true)));
        QCOMPARE(form.table().count(), 2);
        // Going back to browse mode neither removes the blank row nor complains about it.
        QVERIFY(form.table().isBlank(u"dp_no"));
        QVERIFY(app.desktop.messages.isEmpty());
    }

    // Browse mode disables the data kinds; spinners, grids and plain buttons keep what edit
    // mode gave them.
    void modesSwitchTheControlKinds()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s});
        DeptForm form(app.ctx());
        const QList<QWidget *> data{form.code,    form.name,    form.combo, form.radio,
                                    form.editBox, form.listBox, form.check};
        const QList<QWidget *> kept{form.spin, form.grid, form.plain};
        // The two groups are compared apart because only the first follows the mode in both
        // directions.
        QCOMPARE(enabledOf(data), QList<bool>(data.size(), false));
        QCOMPARE(enabledOf(kept), (QList<bool>{false, true, false})); // as designed
        form.Sltbtn1->editcmd->click();
        QCOMPARE(enabledOf(data), QList<bool>(data.size(), true));
        QCOMPARE(enabledOf(kept), QList<bool>(kept.size(), true));
        // The navigation group stays usable in edit mode.
        QVERIFY(form.Recordbtn1->nxtcmd->isEnabled());
        form.Sltbtn1->editcmd->click();
        QCOMPARE(enabledOf(data), QList<bool>(data.size(), false));
        // The spinner goes from false to true on entering edit mode and remains true here, so the
        // designed state does not come back.
        QCOMPARE(enabledOf(kept), QList<bool>(kept.size(), true));
    }

    void controlWrittenWhenLeft()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s});
        DeptForm form(app.ctx());
        form.show();
        // Focus can only be given reliably once the window is on screen. The focus checks below
        // retry for the same reason: the change may arrive through the event loop.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Sltbtn1->editcmd->click();
        form.name->setFocus();
        QTRY_VERIFY(form.name->hasFocus());
        form.name->selectAll();
        form.name->insert(u"電子科"_s);                     // as an input method commits it
        QCOMPARE(form.table().str(u"dp_name"), u"科101"_s); // not before it is left
        form.code->setFocus();
        // Moving the focus to the other field is what triggers the write.
        QTRY_COMPARE(form.table().str(u"dp_name"), u"電子科"_s);
        // Enter writes too and moves on.
        form.code->selectAll();
        QTest::keyClicks(form.code, u"201"_s);
        // Enter writes at once, so the table is compared without waiting.
        QTest::keyClick(form.code, Qt::Key_Return);
        QCOMPARE(form.table().str(u"dp_no"), u"201"_s);
        QVERIFY(!form.code->hasFocus());
        // Closing with the close box keeps what was typed last.
        form.name->setFocus();
        QTRY_VERIFY(form.name->hasFocus());
        // The field still has the focus when the form closes, so no focus change has written the
        // text beforehand; closing has to do it.
        form.name->setText(u"最後"_s);
        form.close();
        QCOMPARE(form.table().str(u"dp_name"), u"最後"_s);
        QVERIFY(app.desktop.messages.isEmpty());
    }

    void refusedValueIsReverted()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s});
        DeptForm form(app.ctx());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Sltbtn1->editcmd->click();
        form.name->setFocus();
        QTRY_VERIFY(form.name->hasFocus());
        form.name->setText(u"科😀"_s); // no character of code page 950
        form.code->setFocus();
        // Exactly one message is expected, so a refused value must not be reported a second time
        // while the focus moves.
        QTRY_COMPARE(app.desktop.messages.size(), 1);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        QVERIFY(!app.desktop.lastMessage().text.isEmpty());
        // The control returns to the stored value as well, so the screen and the table agree
        // again.
        QCOMPARE(form.name->text(), u"科101"_s);
        QCOMPARE(form.table().str(u"dp_name"), u"科101"_s);
    }

    void checkKeepsTheFocus()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s});
        DeptForm form(app.ctx());
        // The check is set on a binding the finished form already holds. The pointer therefore has
        // to refer to the form's own list; a check set on a copy would never be called by the
        // form.
        Binding *code = nullptr;
        for (const Binding &b : form.bindings()) {
            if (b.control == form.code)
                code = const_cast<Binding *>(&b);
        }
        QVERIFY(code);
        // Only values of three characters pass: 12 is refused below, 123 is accepted.
        code->check = [](const QVariant &v) { return v.toString().size() == 3; };
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Sltbtn1->editcmd->click();
        form.code->setFocus();
        QTRY_VERIFY(form.code->hasFocus());
        form.code->setText(u"12"_s);
        form.name->setFocus();
        // The focus first goes to the name field and is brought back, which may take a turn of the
        // event loop. Unlike a value the table cannot store, the refused text is left for the user
        // to correct.
        QTRY_VERIFY(form.code->hasFocus());
        QCOMPARE(form.table().str(u"dp_no"), u"101"_s);
        // While the value is refused, navigation waits.
        form.Recordbtn1->lstcmd->click();
        QCOMPARE(form.table().str(u"dp_no"), u"101"_s);
        form.code->setText(u"123"_s);
        QTest::keyClick(form.code, Qt::Key_Return);
        QCOMPARE(form.table().str(u"dp_no"), u"123"_s);
    }

    // Alt with the access key presses the button on a shown window; a value typed just before
    // lands in the row it was typed for.
    void accessKeys()
    {
        TestApp app;
        addDepartments(app.db(), {u"101"_s, u"102"_s, u"103"_s});
        DeptForm form(app.ctx());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::keyClick(&form, Qt::Key_N, Qt::AltModifier);
        // Qt holds a button pressed by its access key down for a moment before the click takes
        // effect, so the results of these keys are waited for.
        QTRY_COMPARE(form.code->text(), u"102"_s);
        QTest::keyClick(&form, Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(form.Sltbtn1->mode, 1);
        form.name->setFocus();
        QTRY_VERIFY(form.name->hasFocus());
        form.name->selectAll();
        form.name->insert(u"化工科"_s);
        // An access key need not take the focus from the field, so the typed name must be written
        // before the pointer moves. Otherwise it would be lost or land in row 103.
        QTest::keyClick(&form, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(form.code->text(), u"103"_s);
        // Goes back by record number to 102, the row that was current while the name was typed.
        QVERIFY(form.table().go(2));
        QCOMPARE(form.table().str(u"dp_name"), u"化工科"_s);
    }

    void accessibleNames()
    {
        TestApp app;
        DeptForm form(app.ctx());
        // Stays null when no field has the name, and the comparison with form.name then fails.
        QLineEdit *byLabel = nullptr;
        for (QLineEdit *e : form.findChildren<QLineEdit *>()) {
            if (e->accessibleName() == u"科別名稱"_s)
                byLabel = e;
        }
        QCOMPARE(byLabel, form.name);
        QCOMPARE(form.Label1->text(), u"科別代碼設定作業"_s);
    }

    void escapeDoesNotClose()
    {
        TestApp app;
        DeptForm form(app.ctx());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Escape would close an ordinary QDialog; here only the exit button may do so.
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        form.Sltbtn1->exitcmd->click();
        QVERIFY(!form.isVisible());
    }

    void emptyTable()
    {
        TestApp app;
        DeptForm form(app.ctx());
        // With no rows, the first step forward already counts as running into the end.
        form.Recordbtn1->nxtcmd->click();
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"已至檔尾"_s});
        QCOMPARE(form.code->text(), QString());
        // The answer is ready in case the form asks. What is checked is that deleting with no
        // current row leaves the table without rows.
        app.desktop.expectQuestion(u"是否刪除此記錄？"_s, true);
        form.Sltbtn1->delcmd->click();
        QCOMPARE(form.table().recordCount(), 0);
    }
};

// The tests create widgets and therefore need the QApplication that QTEST_MAIN sets up when Qt
// Widgets is linked.
QTEST_MAIN(tst_recordform)
#include "tst_recordform.moc"
