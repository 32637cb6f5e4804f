#include "app/dorvane.h"
#include "app/mainwindow.h"
#include "app/pubvar.h"
#include "app/screens.h"
#include "app/shell.h"
#include "app/sorry.h"
#include "common/forms/recordform.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/studata.h"
#include "rooms/claord.h"
#include "tests/support/accessible.h"
#include "tests/support/testapp.h"
#include "upload/upload.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleHints>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace dorvane;
using dorvane::testing::findAccessible;

namespace {

// The point is in the viewport's coordinates, as visualItemRect gives them, so a click that uses
// it has to be sent to tree->viewport() and not to the tree. The item must be on screen for the
// rectangle to mean anything.
QPoint centreOf(QTreeWidget *tree, QTreeWidgetItem *item)
{
    return tree->visualItemRect(item).center();
}

// Every record of a table, each field as text, in record order: the table as a test compares
// it before and after.
QStringList rowsOf(const Table &t)
{
    QStringList out;
    // Records count from 1 and the list from 0, so record 2 is entry 1. Deletion is not asked
    // about, which keeps that offset the same for the whole table.
    for (int r = 1; r <= t.recordCount(); ++r) {
        QStringList fields;
        for (int f = 0; f < t.fields().size(); ++f)
            fields << t.valueAt(r, f).toString();
        out << fields.join(u'|');
    }
    return out;
}

// The record with some fields replaced, as rowsOf shows it.
QString withFields(const Table &t, const QString &row, const QStringList &names,
                   const QStringList &values)
{
    // This takes the row apart at the separator rowsOf put in, so no field value may contain '|'
    // or the positions after it would shift.
    QStringList fields = row.split(u'|');
    // The new value goes in as it stands, so it must read exactly as valueAt would give it. The
    // names must exist in the table, since their index is used unchecked.
    for (int i = 0; i < names.size(); ++i)
        fields[t.fieldIndex(names.at(i))] = values.at(i);
    return fields.join(u'|');
}

// Keys into the field that has the focus: letters and digits as key clicks, Chinese as the
// input method commits it; then Tab to the next field.
void typeAndTab(const QString &text)
{
    QWidget *field = QApplication::focusWidget();
    // A failed check in a helper returns from the helper only. The test is marked as failed, but
    // its caller carries on with the next statement.
    QVERIFY(field);
    // The user looks at the field before typing: whatever it does when entered is done.
    QCoreApplication::processEvents();
    // One character of 128 or above sends the whole text through the input method. An empty text
    // counts as ASCII, so nothing is typed and only the Tab follows.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(field, text);
    } else {
        // The text arrives as one commit with no composing steps before it, which is what a field
        // receives when the user accepts a phrase.
        QInputMethodEvent im;
        im.setCommitString(text);
        QApplication::sendEvent(field, &im);
    }
    // The Tab goes to the field that was typed into. Callers read the table straight afterwards
    // with no save step between, so leaving the field has to be enough to store its value.
    QTest::keyClick(field, Qt::Key_Tab);
}

// The field a bound control writes, or an empty text.
QString fieldOf(const basform1 &form, const QWidget *control)
{
    // b.control is tested before the comparison so that a null control, such as no focus at all,
    // does not match a binding that has no control.
    for (const Binding &b : form.bindings()) {
        if (b.control && b.control == control)
            return b.field;
    }
    return {};
}

// On a record form: edit mode, keys into the first fields, the row read back; then a new row
// the same way. Every other row stays as it was.
void editAndAdd(basform1 &form, const QStringList &fields, const QStringList &typed,
                const QStringList &added)
{
    Table &t = form.table();
    // The record number is kept because the form's first row need not be record 1. The candidate
    // screen, for one, opens on record 2 of the fixtures.
    const int shown = t.recno();
    QVERIFY(shown > 0);
    // Taken before edit mode starts, so a change made merely by entering that mode would show up
    // in the comparison below.
    QStringList expected = rowsOf(t);
    QTest::mouseClick(form.Sltbtn1->editcmd, Qt::LeftButton);
    QCOMPARE(form.Sltbtn1->mode, 1);
    for (int i = 0; i < fields.size(); ++i) {
        // Focus can arrive through the event loop, hence the retry. The check after it makes the
        // order of the fields part of the test: each Tab must lead to the next name in the list.
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(fieldOf(form, QApplication::focusWidget()), fields.at(i));
        typeAndTab(typed.at(i));
    }
    // Only the shown record may differ, and only in the typed fields. The comparison that follows
    // covers all the other rows too.
    expected[shown - 1] = withFields(t, expected.at(shown - 1), fields, typed);
    QCOMPARE(rowsOf(t), expected);

    // The same button ends edit mode, taking the mode from 1 back to 0. The new row is then
    // started from the resting state, and its button enters mode 1 by itself.
    QTest::mouseClick(form.Sltbtn1->editcmd, Qt::LeftButton);
    QCOMPARE(form.Sltbtn1->mode, 0);
    QTest::mouseClick(form.Sltbtn1->newcmd, Qt::LeftButton);
    QCOMPARE(form.Sltbtn1->mode, 1);
    for (int i = 0; i < fields.size(); ++i) {
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(fieldOf(form, QApplication::focusWidget()), fields.at(i));
        typeAndTab(added.at(i));
    }
    const QStringList now = rowsOf(t);
    // Exactly one row more, and the earlier ones unchanged: the new record must have been appended
    // at the end, not inserted or written over another.
    QCOMPARE(now.size(), expected.size() + 1);
    QCOMPARE(now.mid(0, expected.size()), expected);
    const QStringList fresh = now.last().split(u'|');
    // Only the typed fields are compared, because a new row may start with values of its own
    // elsewhere. Trimming drops padding around the field's text.
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(fresh.at(t.fieldIndex(fields.at(i))).trimmed(), added.at(i));
}

// The room screen edits its rows in a grid and adds rooms with its own "新增(N)": the typed
// value goes into the current row's field, Alt+N adds the next room.
void editRoomsAndAdd(rooms::claord &form, const QStringList &fields, const QStringList &typed,
                     const QStringList &added)
{
    Table &t = form.table();
    QStringList expected = rowsOf(t);
    QTest::mouseClick(form.Sltbtn1->editcmd, Qt::LeftButton);
    QCOMPARE(form.Sltbtn1->mode, 1);
    // The table's field index serves as the grid column, so this relies on the grid showing the
    // fields in table order. Only the first of the given fields is edited.
    const int column = t.fieldIndex(fields.first());
    const QModelIndex cell = form.grid->model()->index(0, column);
    QTest::mouseClick(form.grid->viewport(), Qt::LeftButton, {},
                      form.grid->visualRect(cell).center());
    form.grid->setFocus();
    // The first key typed on the cell opens its editor and lands in it; the remaining keys must go
    // to that editor. For "0010003" the grid gets "0" and the editor "010003".
    QTest::keyClicks(form.grid, typed.first().left(1));
    QWidget *editor = QApplication::focusWidget();
    // If no editor opened, the focus is still on the grid, and the rest of the text would be typed
    // into the wrong widget.
    QVERIFY(editor && editor != form.grid);
    QTest::keyClicks(editor, typed.first().mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    // Return closes the editor. Focus coming back to the grid is the sign that the value has been
    // handed over and the table can be read.
    QTRY_VERIFY(QApplication::focusWidget() == form.grid);
    // Model row 0 was clicked, and it is taken to be record 1. The fixtures hold a single room, so
    // the two agree.
    expected[0] = withFields(t, expected.at(0), {fields.first()}, {typed.first()});
    QCOMPARE(rowsOf(t), expected);

    // Pressed while still in edit mode: adding a room must also end that mode, as the check for
    // mode 0 shows.
    QTest::keyClick(&form, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(rowsOf(t).size(), expected.size() + 1);
    QCOMPARE(form.Sltbtn1->mode, 0);
    QCOMPARE(rowsOf(t).mid(0, expected.size()), expected);
    // The expected value is a room number, although the field edited above was another one. From
    // the fixture's room 1001 the next has to be 1002.
    QCOMPARE(t.rowAt(t.recordCount()).str(u"clano"), added.first());
}

void addRows(Database &db, const QString &table, const QStringList &fields,
             const QList<QStringList> &rows)
{
    auto t = db.open(table);
    for (const QStringList &r : rows) {
        t->appendBlank();
        // value(i) gives an empty string when a row lists fewer values than there are fields, so
        // short rows are allowed.
        for (int i = 0; i < fields.size(); ++i)
            t->setValue(fields.at(i), r.value(i));
    }
    // Appending leaves the last new row current, and a screen that opens this table should begin
    // on its first record instead.
    t->top();
}

// A few rows in every table the menu's screens edit.
void addFixtures(Database &db)
{
    addRows(db, u"schno"_s, {u"no"_s, u"name"_s}, {{u"01"_s, u"甲校"_s}, {u"02"_s, u"乙校"_s}});
    addRows(db, u"kind"_s, {u"k_no"_s, u"k_name"_s}, {{u"01"_s, u"會計"_s}, {u"03"_s, u"美容"_s}});
    addRows(db, u"deptno"_s, {u"dp_no"_s, u"dp_name"_s},
            {{u"301"_s, u"資訊科"_s}, {u"302"_s, u"商業科"_s}});
    // The first digit of regno and p_012 agree here: 0 goes with 1, and 1 with 2. The order
    // matters too: 1030001 is record 2 but comes last by admission number, and
    // secondClickBringsTheScreenToFront counts on both.
    addRows(db, u"studata1"_s, {u"regno"_s, u"p_name"_s, u"p_kindno"_s, u"p_012"_s},
            {{u"0010001"_s, u"王一"_s, u"01"_s, u"1"_s},
             {u"1030001"_s, u"李二"_s, u"03"_s, u"2"_s},
             {u"0010002"_s, u"張三"_s, u"01"_s, u"1"_s}});
    // One room only: editRoomsAndAdd edits the first grid row as record 1 and expects the added
    // room to follow 1001.
    addRows(db, u"claord"_s, {u"schno"_s, u"clano"_s, u"st_no"_s, u"ed_no"_s},
            {{u"10"_s, u"1001"_s, u"0010001"_s, u"0010002"_s}});
    addRows(db, u"claord1"_s, {u"schno"_s, u"clano"_s, u"st_no"_s, u"ed_no"_s},
            {{u"01"_s, u"A01"_s, u"0010001"_s, u"0010002"_s}});
}

// Every table file of the data folder, as it is on disk.
QMap<QString, QByteArray> dataFiles(const TestApp &app)
{
    // The raw bytes are compared rather than rows read through Table, so a change in a file's
    // header counts as well. A change still held in memory does not appear here.
    QMap<QString, QByteArray> out;
    const QDir dir(app.path(u"data"_s));
    for (const QFileInfo &f : dir.entryInfoList({u"*.dbf"_s, u"*.DBF"_s}, QDir::Files)) {
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly))
            out.insert(f.fileName(), file.readAll());
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data supplies the
// rows for the test of the same name. No test depends on another having run, because the
// application under test is created afresh inside each function, once for each row.
class TestMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The position in the table is the menu index that the other tests use, so 7 is the candidate
    // screen and 41 the public settings. Inserting a line moves all later indexes, and the numbers
    // in those tests have to follow.
    void items_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("picture");
        using P = MenuEntry::Picture;
        const struct
        {
            const char16_t *caption;
            int level;
            P picture;
        } expected[] = {
            {u"在校生丙級技術士檢定作業", 0, P::Open},
            {u"基本資料設定", 1, P::NoPicture},
            {u"分區代碼設定", 2, P::Leaf},
            {u"校名代碼設定", 2, P::Leaf},
            {u"職種代碼設定", 2, P::Leaf},
            {u"科別代碼設定", 2, P::Leaf},
            {u"一般資料設定", 1, P::NoPicture},
            {u"考生資料建立", 2, P::Leaf},
            {u"學科考區考場安排", 2, P::Leaf},
            {u"術科考區考場安排", 2, P::Leaf},
            {u"合格判定", 2, P::Leaf},
            {u"領照作業", 2, P::Leaf},
            {u"報表中心", 1, P::NoPicture},
            {u"學科考場座位表", 2, P::Leaf},
            {u"術科考場座位表", 2, P::Leaf},
            {u"准考證標籤列印", 2, P::Leaf},
            {u"座位標籤列印", 2, P::Leaf},
            {u"答案卡袋標籤列印", 2, P::Leaf},
            {u"統計表", 2, P::NoPicture},
            {u"合格人數統計表<一>", 3, P::Leaf},
            {u"合格人數統計表<二>", 3, P::Leaf},
            {u"合格人數統計表<三>", 3, P::Leaf},
            {u"各職類總合格率", 3, P::Leaf},
            {u"學術科及格率統計", 3, P::Leaf},
            {u"報考、合格人數、合格率統計表", 3, P::Leaf},
            {u"合格人數缺考人數統計表", 3, P::Leaf},
            {u"繳費人數統計表", 3, P::Leaf},
            {u"准考證人數統計表", 3, P::Leaf},
            {u"領照人數表", 2, P::Leaf},
            {u"合格發照名冊", 2, P::Leaf},
            {u"証照列印", 2, P::Leaf},
            {u"職訓合格名冊", 2, P::Leaf},
            {u"上傳資料檔案", 2, P::Leaf},
            {u"成績處理", 1, P::NoPicture},
            {u"學科成績輸入作業", 2, P::Leaf},
            {u"術科成績輸入作業", 2, P::Leaf},
            {u"列印成績單作業", 2, P::Leaf},
            {u"覆查成績單作業", 2, P::Leaf},
            {u"公用程式", 1, P::NoPicture},
            {u"資料重整", 2, P::Leaf},
            {u"資料備份", 2, P::Leaf},
            {u"公用變數設定", 2, P::Leaf},
            {u"命令視窗", 2, P::Leaf},
            {u"自動配號", 2, P::Leaf},
            {u"資料還原", 2, P::Leaf},
        };
        // Stops the build when a line is added or dropped here without a look at the count that
        // items() expects of the real tree.
        static_assert(std::size(expected) == 45);
        int i = 0;
        for (const auto &e : expected) {
            QTest::addRow("%d", i)
                << i << QString::fromUtf16(e.caption) << e.level << int(e.picture);
            ++i;
        }
    }
    void items()
    {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(int, level);
        QFETCH(int, picture);
        TestApp app;
        Dorvane &menu = app.menu();
        QCOMPARE(menu.tree()->topLevelItemCount(), 1);
        int count = 0;
        // The iterator visits lines at any depth, so this is the size of the whole tree, not just
        // of its top level.
        for (QTreeWidgetItemIterator it(menu.tree()); *it; ++it)
            ++count;
        QCOMPARE(count, 45);

        QTreeWidgetItem *item = menu.item(index);
        QVERIFY(item);
        QCOMPARE(item->text(0), caption);
        QCOMPARE(item->data(0, Dorvane::IndexRole).toInt(), index);
        // Counted by walking up the parents, which checks the nesting itself and not a stored
        // level.
        int depth = 0;
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            ++depth;
        QCOMPARE(depth, level);
        QCOMPARE(item->data(0, Dorvane::PictureRole).toInt(), picture);
        // The stored picture number and the icon on screen must agree: only a line marked
        // NoPicture may lack one.
        QCOMPARE(item->icon(0).isNull(), picture == MenuEntry::NoPicture);
        // Headings start expanded: every line can be seen and clicked at once.
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            QVERIFY(p->isExpanded());
    }

    // The headings below the root start with no picture although they are expanded. Only the first
    // collapse and expansion give them the closed and the open one, so NoPicture is a starting
    // state that does not return here.
    void collapseAndExpandSwitchPictures()
    {
        TestApp app;
        Dorvane &menu = app.menu();
        QTreeWidgetItem *group = menu.item(1); // 基本資料設定, no picture at start
        group->setExpanded(false);
        QCOMPARE(group->data(0, Dorvane::PictureRole).toInt(), int(MenuEntry::Closed));
        QVERIFY(!group->icon(0).isNull());
        group->setExpanded(true);
        QCOMPARE(group->data(0, Dorvane::PictureRole).toInt(), int(MenuEntry::Open));
        menu.item(0)->setExpanded(false);
        QCOMPARE(menu.item(0)->data(0, Dorvane::PictureRole).toInt(), int(MenuEntry::Closed));
        // A line without sub-lines keeps its picture.
        menu.item(2)->setExpanded(false);
        QCOMPARE(menu.item(2)->data(0, Dorvane::PictureRole).toInt(), int(MenuEntry::Leaf));
    }

    void clickDispatchesByMenuIndex_data()
    {
        // collapsed lists headings closed before the click, clicked is the line to press, and
        // opened holds the indexes whose screens must have been called.
        QTest::addColumn<QList<int>>("collapsed");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QList<int>>("opened");
        QTest::newRow("candidates") << QList<int>{} << 7 << QList<int>{7};
        QTest::newRow("candidates under a collapsed group") << QList<int>{1} << 7 << QList<int>{7};
        QTest::newRow("deep line under collapsed groups")
            << QList<int>{1, 6, 12} << 25 << QList<int>{25};
        QTest::newRow("root") << QList<int>{} << 0 << QList<int>{};
        QTest::newRow("group heading") << QList<int>{} << 6 << QList<int>{};
        QTest::newRow("sub-group heading") << QList<int>{} << 18 << QList<int>{};
        // Nothing is registered for 43 in this test, so the click must pass with no call and no
        // failure reported by the desktop.
        QTest::newRow("line without a screen") << QList<int>{} << 43 << QList<int>{};
    }
    void clickDispatchesByMenuIndex()
    {
        QFETCH(QList<int>, collapsed);
        QFETCH(int, clicked);
        QFETCH(QList<int>, opened);
        QList<int> calls;
        TestApp app({.screens = [&calls](ScreenRegistry &screens) {
            for (int i : {2, 7, 25, 41})
                screens.add(*menuScreen(i), [&calls, i](AppContext &) { calls.append(i); });
        }});
        Dorvane &menu = app.menu();
        for (int i : collapsed)
            menu.item(i)->setExpanded(false);
        QTreeWidgetItem *item = menu.item(clicked);
        // isHidden tells only of the line's own flag, not of a collapsed parent, so this holds for
        // lines that are out of sight.
        QVERIFY(!item->isHidden());
        // Under collapsed headings the line is not on screen; expanding only its own parents
        // shows it where it is now, with the headings above still collapsed.
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) {
            if (!p->isExpanded())
                p->setExpanded(true);
        }
        for (int i : collapsed) {
            bool ancestor = false;
            for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
                ancestor = ancestor || p == menu.item(i);
            // Guards the set-up: if opening the way to the line had opened other headings too, the
            // row would no longer test a click with lines missing above it.
            if (!ancestor)
                QVERIFY(!menu.item(i)->isExpanded());
        }
        // The point clicked is where the line is drawn, so a line below the visible part has to be
        // scrolled in first.
        menu.tree()->scrollToItem(item);
        QTest::mouseClick(menu.tree()->viewport(), Qt::LeftButton, {}, centreOf(menu.tree(), item));
        // The whole list is compared, which catches a screen opened twice as well as a wrong one.
        QCOMPARE(calls, opened);
        QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
    }

    void enterOpensTheHighlightedLine()
    {
        QList<int> calls;
        TestApp app({.screens = [&calls](ScreenRegistry &screens) {
            screens.add(ScreenId::studata, [&calls](AppContext &) { calls.append(7); });
        }});
        Dorvane &menu = app.menu();
        menu.item(1)->setExpanded(false);
        menu.tree()->setCurrentItem(menu.item(7));
        QTest::keyClick(menu.tree(), Qt::Key_Return);
        QCOMPARE(calls, QList<int>{7});
    }

    void sorryFromTheMenu()
    {
        TestApp app;
        QString caption, text;
        // Starts at -1 so that the 0 expected below can only come from the handler having run and
        // counted.
        int buttons = -1;
        bool modal = false;
        // The handler runs while the dialog is open and copies what it sees; most comparisons wait
        // until the dialog has been closed and control is back in the test.
        QVERIFY(app.runModal<Sorry>(2, [&](Sorry &dialog) {
            caption = dialog.windowTitle();
            modal = dialog.isModal() && dialog.parentWidget() == &app.window();
            const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
            // Stays empty unless there is exactly one label, so an extra label fails the text
            // comparison.
            text = labels.size() == 1 ? labels.first()->text() : QString();
            buttons = int(dialog.findChildren<QAbstractButton *>().size());
            QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
            dialog.close(); // its close box
        }));
        QCOMPARE(caption, u"粉抱歉"_s);
        QCOMPARE(text, u"粉抱歉!本版目前尚未提供這項功能"_s);
        QCOMPARE(buttons, 0);
        QVERIFY(modal);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void mainWindowAndMenuCannotBeClosed()
    {
        TestApp app;
        MainWindow &window = app.window();
        Dorvane *menu = &app.menu();
        QCOMPARE(window.windowTitle(), u"在校生丙級技術士檢定"_s);
        // The missing close button is only half of the rule; the refused close() calls further
        // down cover the ways that need no button.
        QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(window.isMaximized());
        QVERIFY(!window.findChild<QMenuBar *>());
        QVERIFY(!window.findChild<QStatusBar *>());
        QCOMPARE(menu->windowTitle(), u"在校生丙級檢定作業視窗(v6.126)"_s);
        QCOMPARE(window.menuWindow()->windowTitle(), u"在校生丙級檢定作業視窗(v6.126)"_s);
        QVERIFY(!(window.menuWindow()->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!window.menuWindow()->isMaximized());
        // Centred in the area.
        const QRect area = window.area()->viewport()->rect();
        const QRect sub = window.menuWindow()->geometry();
        // Two pixels are allowed for halves lost in whole-number centres. A menu taller than the
        // area cannot be centred vertically, and then starting at the top edge is accepted.
        QVERIFY2(qAbs(sub.center().x() - area.center().x()) <= 2 &&
                     (qAbs(sub.center().y() - area.center().y()) <= 2 || sub.top() == 0),
                 qPrintable(u"%1,%2 in %3x%4"_s.arg(sub.center().x())
                                .arg(sub.center().y())
                                .arg(area.width())
                                .arg(area.height())));

        // Three ways lead to a close: the main window, the menu's sub-window and the menu widget
        // itself. All must be refused and leave everything visible.
        QVERIFY(!window.close()); // Alt+F4, the window manager's close
        QVERIFY(!window.menuWindow()->close());
        QVERIFY(!menu->close());
        QVERIFY(window.isVisible());
        QVERIFY(window.menuWindow()->isVisible());
        // finish() is the one way out tried here that succeeds, so the refusals above do not keep
        // the program from ending.
        window.finish();
        QVERIFY(!window.isVisible());
    }

    void exitWithModelessScreensOpen()
    {
        // A weak pointer watches the table without keeping it alive, so it can show when the last
        // owner has let go.
        std::weak_ptr<Table> held;
        QPointer<QWidget> screen;
        TestApp app({.screens = [&](ScreenRegistry &screens) {
            registerShellScreens(screens);
            screens.add(ScreenId::studata, [&](AppContext &ctx) {
                auto *w = new QLabel(u"考生資料"_s);
                // The screen holds its table for as long as it is open.
                auto table = ctx.db.open(u"studata1"_s);
                held = table;
                // The closure owns a share of the table and lets it go when the widget is
                // destroyed. It is mutable because reset() changes the captured pointer.
                QObject::connect(w, &QObject::destroyed, [table]() mutable { table.reset(); });
                screen = w;
                ctx.showModeless(w);
            });
        }});
        Shell &shell = app.shell();
        QSignalSpy finished(&shell, &Shell::finished);
        app.clickMenu(7);
        app.clickMenu(41);
        QVERIFY(screen);
        QCOMPARE(shell.window().area()->subWindowList().size(), 3);
        QVERIFY(!held.expired());

        QTest::mouseClick(shell.menu()->exitButton(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        // Checked with no retry: by the time the exit click returns, the screen must already be
        // deleted, not merely queued for deletion.
        QVERIFY(!screen);
        QVERIFY(held.expired()); // neither a screen nor the database holds the table
        // Only the menu's own sub-window may remain.
        QCOMPARE(shell.window().area()->subWindowList().size(), 1);
        QVERIFY(!shell.window().isVisible());
        QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
    }

    // A change the disk refused stays in memory; the exit tries it once more and, when the disk
    // still refuses, says so instead of ending as if it were saved.
    void exitTellsOfAChangeTheDiskStillRefuses_data()
    {
        // The disk refuses writes in both rows while the data is being changed; the flag says
        // whether it accepts them again before the exit.
        QTest::addColumn<bool>("diskBackAtExit");
        QTest::newRow("disk still full") << false;
        QTest::newRow("disk has room again") << true;
    }

    void exitTellsOfAChangeTheDiskStillRefuses()
    {
        QFETCH(bool, diskBackAtExit);
        // Refuses each write with a message while full is set, and otherwise writes as the base
        // class does. The test keeps a shared pointer to it and can so change its mind while the
        // table is using it.
        struct FullDisk : DiskWriter
        {
            bool full = true;
            QString write(QFile &file, qint64 offset, QByteArrayView bytes) override
            {
                return full ? u"磁碟已滿"_s : DiskWriter::write(file, offset, bytes);
            }
        };
        TestApp app;
        const QString path = app.db().pathOf(u"schno"_s);
        {
            // The inner block drops the test's own handle to the table before the exit, so that
            // the exit deals with the change without the test holding the table open.
            auto schno = app.db().open(u"schno"_s);
            auto disk = std::make_shared<FullDisk>();
            schno->setDiskWriter(disk);
            // Each step reports the refusal, yet its change must stay: the row appended by the
            // first call is the one the next two fill in.
            QVERIFY_THROWS_EXCEPTION(Error, schno->appendBlank());
            QVERIFY_THROWS_EXCEPTION(Error, schno->setStr(u"no"_s, u"01"_s));
            QVERIFY_THROWS_EXCEPTION(Error, schno->setStr(u"name"_s, u"市立大安高工"_s));
            QVERIFY(schno->hasUnsavedRows());
            disk->full = !diskBackAtExit;
        }
        Shell &shell = app.shell();
        QTest::mouseClick(shell.menu()->exitButton(), Qt::LeftButton);
        // The file is opened afresh by its path, past the application's database, so the rows
        // counted are those that reached the disk.
        auto onDisk = Table::open(path);
        if (diskBackAtExit) {
            QVERIFY(app.desktop.messages.isEmpty());
            QCOMPARE(onDisk->count(), 1);
            // The name is read from the current record, so the table is first set to its only row.
            // Finding the name there proves that the later field change was written along with the
            // appended row.
            onDisk->top();
            QCOMPARE(onDisk->str(u"name"_s), u"市立大安高工"_s);
        } else {
            QCOMPARE(app.desktop.messages.size(), 1);
            QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
            // The message has to carry the writer's own reason, not just say that something
            // failed.
            QVERIFY2(app.desktop.lastMessage().text.contains(u"磁碟已滿"_s),
                     qPrintable(app.desktop.lastMessage().text));
            // The append itself was refused, so the file must still have no record at all, not
            // even a blank one.
            QCOMPARE(onDisk->count(), 0);
        }
    }

    void startUpNotesAreShownOnceTheWindowIsUp()
    {
        TestApp app;
        const QString note =
            u"設定檔 "_s + app.settings().filePath() + u" 第 2 行無法辨識，該行已略過"_s;
        // The notes have to be in the session before start(), after which the test expects to find
        // them shown. The test therefore builds a Shell of its own, with an empty registry as no
        // screen is opened.
        app.session().notes = {note};
        Shell shell(app.session(), ScreenRegistry{}, &app.desktop);
        shell.start();
        QVERIFY(shell.window().isVisible());
        QCOMPARE(app.desktop.messageTexts(), QStringList{note});
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Warning);
        QCOMPARE(app.desktop.lastMessage().title, u"訊息視窗"_s);
        shell.exit();
    }

    void modelessScreenClosingItselfTakesItsWindow()
    {
        // A QPointer turns null when its widget is deleted, which tells a deleted screen from one
        // that is only hidden.
        QPointer<QLabel> screen;
        TestApp app({.screens = [&](ScreenRegistry &screens) {
            screens.add(ScreenId::studata, [&](AppContext &ctx) {
                screen = new QLabel(u"考生資料"_s);
                ctx.showModeless(screen);
            });
        }});
        app.clickMenu(7);
        QCOMPARE(app.window().area()->subWindowList().size(), 2);
        screen->close();
        // Closing is finished through the event loop, hence the retries: first the sub-window must
        // go, leaving the menu's, and then the screen itself.
        QTRY_COMPARE(app.window().area()->subWindowList().size(), 1);
        QTRY_VERIFY(!screen);
    }

    void modelessDialogThatFinishesTakesItsWindow()
    {
        QPointer<QDialog> screen;
        TestApp app({.screens = [&](ScreenRegistry &screens) {
            screens.add(ScreenId::studata, [&](AppContext &ctx) {
                screen = new QDialog;
                new QPushButton(u"確定"_s, screen);
                ctx.showModeless(screen);
            });
        }});
        QMdiArea *area = app.window().area();

        // Esc rejects a dialog; the screen's own button would accept it.
        app.clickMenu(7);
        QCOMPARE(area->subWindowList().size(), 2);
        QTest::keyClick(screen, Qt::Key_Escape);
        QTRY_COMPARE(area->subWindowList().size(), 1);
        QTRY_VERIFY(!screen);

        // The same line is opened again after each ending, so the application must have forgotten
        // the finished dialog and called the screen's opener once more.
        app.clickMenu(7);
        QCOMPARE(area->subWindowList().size(), 2);
        // Accepting is the other way a dialog finishes, and its sub-window must go just as it does
        // after Esc.
        screen->accept();
        QTRY_COMPARE(area->subWindowList().size(), 1);
        QTRY_VERIFY(!screen);

        // Minimised, the screen hides but stays open; its menu line shows it again.
        app.clickMenu(7);
        // Sub-windows are listed in order of creation by default, so the last one is the screen
        // just opened.
        QMdiSubWindow *sub = area->subWindowList().last();
        sub->showMinimized();
        QCoreApplication::processEvents();
        QCOMPARE(area->subWindowList().size(), 2);
        QVERIFY(screen);
        // The sub-window from before must come back. Had the opener run again there would be three
        // sub-windows, and screen would point to a new dialog.
        app.clickMenu(7);
        QCOMPARE(area->subWindowList().size(), 2);
        QVERIFY(!sub->isMinimized());
        QVERIFY(screen->isVisible());
        QCOMPARE(area->activeSubWindow(), sub);
    }

    // Every line of the menu as a user meets it: clicked, its screen in the main window (a
    // modeless one in a sub-window of the area, a modal one as a dialog over it), edit mode,
    // keys into the fields, the row read from the table; then a new row.
    void everyLine_data()
    {
        // The last three columns depend on the kind of screen: fields to type into in focus order,
        // the text for the existing row, and the text for the new one. Where they are empty on a
        // screen that is not a record form, opening it is the whole test.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title"); // empty: the line opens nothing
        QTest::addColumn<bool>("modal");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("added");
        // For the room screen added is the new room's number, and for the two settings screens
        // fields names the setting that is read back.
        struct Line
        {
            const char16_t *title;
            bool modal;
            QStringList fields, typed, added;
        };
        // Keyed by menu index. The indexes left out are the headings 0, 1, 6, 12, 18, 33 and 38,
        // which must open nothing.
        const std::map<int, Line> screens = {
            {2, {u"粉抱歉", true, {}, {}, {}}},
            {3,
             {u"學校代碼作業視窗",
              true,
              {u"no"_s, u"name"_s},
              {u"09"_s, u"市立測試高中"_s},
              {u"10"_s, u"新設高工"_s}}},
            {4,
             {u"職種代碼作業視窗",
              true,
              {u"k_no"_s, u"k_name"_s},
              {u"07"_s, u"美髮"_s},
              {u"08"_s, u"烘焙食品"_s}}},
            {5,
             {u"科別代碼作業視窗",
              true,
              {u"dp_no"_s, u"dp_name"_s},
              {u"409"_s, u"機械科"_s},
              {u"410"_s, u"電機科"_s}}},
            {7,
             {u"考生基本資料處理視窗",
              false,
              {u"regno"_s, u"p_name"_s},
              {u"1030009"_s, u"王大同"_s},
              {u"1030010"_s, u"陳美"_s}}},
            {8, {u"學科試場座位安排視窗", false, {u"ed_no"_s}, {u"0010003"_s}, {u"1002"_s}}},
            {9,
             {u"術科考場座位安排視窗",
              false,
              {u"st_no"_s, u"ed_no"_s},
              {u"0010001"_s, u"0010003"_s},
              {u"0010011"_s, u"0010013"_s}}},
            {10, {u"合格判定", false, {}, {}, {}}},
            {11, {u"領照作業", false, {}, {}, {}}},
            // The seat tables and labels of the rooms.
            {13, {u"列印學科座位表視窗", true, {}, {}, {}}},
            {14, {u"列印術科座位表視窗", true, {}, {}, {}}},
            {15, {u"准考證標籤列印視窗", true, {}, {}, {}}},
            {16, {u"座位標籤列印視窗", true, {}, {}, {}}},
            {17, {u"答案卡袋列印視窗", true, {}, {}, {}}},
            // The pass-count, pass-rate and absence statistics.
            {19, {u"合科人數統計表列印(一)", false, {}, {}, {}}},
            {20, {u"各科人數統計表列印(二)", false, {}, {}, {}}},
            {21, {u"各科人數統計表列印(三)", false, {}, {}, {}}},
            {22, {u"檢定結果統計表", false, {}, {}, {}}},
            {23, {u"學(術)科測驗及格率統計表", false, {}, {}, {}}},
            {24, {u"各職類報名人數合格率統計", false, {}, {}, {}}},
            {25, {u"學術科缺考統計表", false, {}, {}, {}}},
            {26, {u"報名人數統計表列印", false, {}, {}, {}}},
            {27, {u"准考證人數統計表列印", false, {}, {}, {}}},
            {28, {u"各校核照人數統計列印", false, {}, {}, {}}},
            {29, {u"檢定合格發照名冊列印", false, {}, {}, {}}},
            {30, {u"證照列印視窗", false, {}, {}, {}}},
            {31, {u"職訓技術士合格名冊電腦檔案格式", false, {}, {}, {}}},
            {32, {u"上傳資料", false, {u"S_OPCD"_s}, {u"AB12"_s}, {}}},
            {34, {u"轉入讀卡成績檔視窗", true, {}, {}, {}}},
            {35, {u"術科成績輸入作業視窗", false, {}, {}, {}}},
            {36, {u"成績單輸出列印選項", false, {}, {}, {}}},
            {37, {u"匯入指定考次的網路成績資料作業視窗", true, {}, {}, {}}},
            {39, {u"資料重整視窗", true, {}, {}, {}}},
            {40, {u"資料打包視窗", true, {}, {}, {}}},
            {41, {u"公用變數設定", false, {u"s_year"_s}, {u"97"_s}, {}}},
            {42, {u"命令視窗", false, {}, {}, {}}},
            {43, {u"自動配號作業視窗", false, {}, {}, {}}},
            {44, {u"資料還原", true, {}, {}, {}}},
        };
        // The loop goes over the menu and not over the map, so a line added to the menu without an
        // entry here is tested as one that opens nothing, and fails if it does open a screen.
        for (int i = 0; i < menuEntries().size(); ++i) {
            const auto it = screens.find(i);
            if (it == screens.end()) {
                QTest::addRow("%d %s", i, qPrintable(menuEntries().at(i).caption))
                    << i << QString() << false << QStringList() << QStringList() << QStringList();
                continue;
            }
            const Line &l = it->second;
            QTest::addRow("%d %s", i, qPrintable(menuEntries().at(i).caption))
                << i << QString::fromUtf16(l.title) << l.modal << l.fields << l.typed << l.added;
        }
    }
    void everyLine()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(bool, modal);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, added);
        TestApp app;
        addFixtures(app.db());
        MainWindow &window = app.window();
        // The menu has a sub-window too, so the tests below compare with this count and not with
        // zero.
        const int before = int(window.area()->subWindowList().size());

        if (title.isEmpty()) {
            // Nothing opens, neither in the area nor over it.
            QString opened;
            // A modal dialog would keep clickMenu from returning. The timer still fires inside the
            // dialog's own event loop, notes its title and closes it, so the test fails on the
            // title instead of hanging.
            QTimer guard;
            guard.setInterval(0);
            QObject::connect(&guard, &QTimer::timeout, [&opened] {
                if (QWidget *w = QApplication::activeModalWidget()) {
                    opened = w->windowTitle();
                    w->close();
                }
            });
            guard.start();
            app.clickMenu(index);
            // Gives an opening that was only queued by the click its chance to happen before the
            // guard is stopped.
            QCoreApplication::processEvents();
            guard.stop();
            QCOMPARE(opened, QString());
            QCOMPARE(int(window.area()->subWindowList().size()), before);
            VERIFY_DESKTOP(app.desktop);
            return;
        }

        if (modal) {
            QString seen;
            QVERIFY(app.runModal<QDialog>(index, [&](QDialog &dialog) {
                // The title is compared after the dialog is closed. It stays empty if the handler
                // never ran, and the comparison then fails.
                seen = dialog.windowTitle();
                QVERIFY(dialog.isModal());
                QVERIFY(dialog.isWindow());
                QCOMPARE(dialog.parentWidget(), &window);
                // A modal screen must not take a sub-window in the area besides its dialog.
                QCOMPARE(int(window.area()->subWindowList().size()), before);
                // Dialogs that are not record forms are only opened and closed; none of their
                // controls is pressed.
                if (auto *form = qobject_cast<basform1 *>(&dialog))
                    editAndAdd(*form, fields, typed, added);
                dialog.close(); // its close box
            }));
            QCOMPARE(seen, title);
            QVERIFY(!QApplication::activeModalWidget());
            VERIFY_DESKTOP(app.desktop);
            return;
        }

        QWidget *screen = app.open(index);
        QVERIFY(screen);
        QCOMPARE(screen->windowTitle(), title);
        // Being no window of its own, the screen sits inside the area. window() climbs through the
        // sub-window to the main window.
        QVERIFY(!screen->isWindow());
        QCOMPARE(screen->window(), &window);
        QCOMPARE(int(window.area()->subWindowList().size()), before + 1);
        QMdiSubWindow *sub = app.subWindowOf(screen);
        QVERIFY(sub);
        QCOMPARE(window.area()->activeSubWindow(), sub);
        // The room screen is asked for before the general record form, so that it gets the grid
        // steps whatever else it can be cast to.
        if (auto *rooms = qobject_cast<rooms::claord *>(screen)) {
            editRoomsAndAdd(*rooms, fields, typed, added);
        } else if (auto *form = qobject_cast<basform1 *>(screen)) {
            editAndAdd(*form, fields, typed, added);
        } else if (auto *pubvar = qobject_cast<Pubvar *>(screen)) {
            pubvar->year()->setFocus();
            QTRY_VERIFY(pubvar->year()->hasFocus());
            // The field already shows a year; with all of it selected the typed digits replace it
            // instead of joining it.
            pubvar->year()->selectAll();
            typeAndTab(typed.first());
            QTest::mouseClick(pubvar->saveButton(), Qt::LeftButton);
            // A new Settings object reads the file again, so the value must have been written and
            // not just set in the running program.
            Settings saved(app.settings().filePath());
            QVERIFY(saved.load());
            QCOMPARE(QString::number(saved.number(fields.first())), typed.first());
        } else if (auto *up = qobject_cast<upload::upload *>(screen)) {
            up->opcdEdit()->setFocus();
            QTRY_VERIFY(up->opcdEdit()->hasFocus());
            up->opcdEdit()->selectAll();
            // Typed in small letters and expected in capitals: "ab12" has to be stored as "AB12".
            // No button is pressed here, so leaving the field must be what saves it.
            typeAndTab(typed.first().toLower());
            Settings saved(app.settings().filePath());
            QVERIFY(saved.load());
            QCOMPARE(saved.text(fields.first()), typed.first());
        }
        VERIFY_DESKTOP(app.desktop);
    }

    // A second click on a line whose screen is open brings that screen to the front; no second
    // copy works on the same table, and what was typed lands in the one row it was typed for.
    void secondClickBringsTheScreenToFront_data()
    {
        // Only the candidate screen also gets an unfinished edit; the other rows check that the
        // window comes back without a second copy.
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("candidates") << 7 << false;
        QTest::newRow("candidates, minimised") << 7 << true;
        QTest::newRow("public settings") << 41 << false;
        QTest::newRow("public settings, minimised") << 41 << true;
        QTest::newRow("command window") << 42 << false;
    }
    void secondClickBringsTheScreenToFront()
    {
        QFETCH(int, index);
        QFETCH(bool, minimised);
        TestApp app;
        addFixtures(app.db());
        auto stu = app.db().open(u"studata1"_s);
        QMdiArea *area = app.window().area();
        QWidget *screen = app.open(index);
        QVERIFY(screen);
        QMdiSubWindow *sub = app.subWindowOf(screen);
        // Taken before any typing, as the state all but one field must still have at the end.
        const QStringList before = rowsOf(*stu);
        auto *form = qobject_cast<registration::studata *>(screen);
        if (form) {
            // The candidate shown is 1030001, the last by admission number.
            QTest::mouseClick(form->Sltbtn1->editcmd, Qt::LeftButton);
            form->nameEdit->setFocus();
            QTRY_VERIFY(form->nameEdit->hasFocus());
            form->nameEdit->selectAll();
            QInputMethodEvent im;
            // No Tab follows yet, so the second click on the menu comes while the new name is
            // typed but the field has not been left.
            im.setCommitString(u"改名"_s);
            QApplication::sendEvent(form->nameEdit, &im);
        }
        if (minimised)
            sub->showMinimized();
        app.clickMenu(index);
        // Exactly one modeless screen, and the same widget as before: neither a copy nor a
        // replacement.
        QCOMPARE(app.modeless(), QList<QWidget *>{screen});
        QCOMPARE(area->activeSubWindow(), sub);
        QVERIFY(!sub->isMinimized());
        QVERIFY(screen->isVisible());
        if (form) {
            // Back in the field it was typed into, the rest of the typing goes on there.
            QTRY_COMPARE(QApplication::focusWidget(), form->nameEdit);
            // Leaving the field now finishes the edit that the menu click interrupted.
            QTest::keyClick(form->nameEdit, Qt::Key_Tab);
            QStringList expected = before;
            // Entry 1 is record 2, the candidate 1030001. Had the second click moved the table to
            // another record, the new name would show up in the wrong row.
            expected[1] = withFields(*stu, before.at(1), {u"p_name"_s}, {u"改名"_s});
            QCOMPARE(rowsOf(*stu), expected);
        }
        VERIFY_DESKTOP(app.desktop);
    }

    // The menu does not cover a screen it opens: the screen goes beside it, the menu to one
    // edge when the room beside it is too narrow.
    void screensOpenBesideTheMenu_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("candidates") << 7;
        QTest::newRow("public settings") << 41;
        QTest::newRow("command window") << 42;
    }
    void screensOpenBesideTheMenu()
    {
        QFETCH(int, index);
        TestApp app;
        QWidget *screen = app.open(index);
        QVERIFY(screen);
        // The sub-windows' geometries and the viewport's own rectangle share one coordinate
        // system, so they can be compared without mapping.
        const QRect sub = app.subWindowOf(screen)->geometry();
        const QRect menu = app.window().menuWindow()->geometry();
        const QRect room = app.window().area()->viewport()->rect();
        // Read after the screen is open, since the menu may have moved aside to make room for it.
        QVERIFY2(!sub.intersects(menu),
                 qPrintable(u"%1,%2 %3x%4 under the menu at %5,%6"_s.arg(sub.x())
                                .arg(sub.y())
                                .arg(sub.width())
                                .arg(sub.height())
                                .arg(menu.x())
                                .arg(menu.y())));
        QVERIFY(room.contains(sub));
        QVERIFY(room.contains(menu));
        // Clicking the menu again leaves every button of the screen in sight.
        app.clickMenu(0);
        for (QAbstractButton *b : screen->findChildren<QAbstractButton *>()) {
            if (!b->isVisible())
                continue;
            // A button's position is relative to its own parent, so it is mapped to the viewport
            // before it is compared with the menu.
            const QRect onArea(b->mapTo(app.window().area()->viewport(), QPoint()), b->size());
            QVERIFY2(!onArea.intersects(menu), qPrintable(b->text()));
        }
    }

    // A screen that would like more room than the area has (the command window on a screen of
    // 768 lines, here an area lower still, as the test's fonts are smaller) opens inside the
    // area, its buttons in sight, instead of hanging out of it.
    void largeScreenFitsASmallArea()
    {
        TestApp app;
        MainWindow &window = app.window();
        // The window starts maximised and has to be back to normal before it is given a size.
        window.showNormal();
        window.setGeometry(0, 0, 1024, 560);
        // The new size may arrive through the event loop. The screen must not be opened before
        // then, or it would be fitted to the larger area.
        QTRY_VERIFY(window.area()->viewport()->height() <= 560);
        QWidget *screen = app.open(42);
        QVERIFY(screen);
        const QRect sub = app.subWindowOf(screen)->geometry();
        const QRect room = window.area()->viewport()->rect();
        QVERIFY2(room.contains(sub), qPrintable(u"%1,%2 %3x%4 in %5x%6"_s.arg(sub.x())
                                                    .arg(sub.y())
                                                    .arg(sub.width())
                                                    .arg(sub.height())
                                                    .arg(room.width())
                                                    .arg(room.height())));
        for (QAbstractButton *b : screen->findChildren<QAbstractButton *>()) {
            // A button of no size cannot be seen or pressed, so its position does not matter.
            if (!b->isVisible() || b->size().isEmpty())
                continue;
            const QRect onArea(b->mapTo(window.area()->viewport(), QPoint()), b->size());
            // The tooltip is added to the failure text because a button may have no caption to be
            // known by.
            QVERIFY2(room.contains(onArea), qPrintable(b->text() + b->toolTip()));
        }
    }

    // A double-click on a menu line: the first click opens the screen, and where the menu moved
    // aside to make room the screen comes up under the pointer (here moved there, the test's
    // fonts being smaller); the second click leaves every option and button of it as it
    // opened. A click there a moment later goes through.
    void secondClickOfADoubleClickMissesTheNewScreen_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("button");
        QTest::newRow("score sheets") << 36 << u"成績總表(EXCEL)"_s;
        QTest::newRow("pass judgement") << 10 << u"開始判定(&G)"_s;
    }
    void secondClickOfADoubleClickMissesTheNewScreen()
    {
        QFETCH(int, index);
        QFETCH(QString, button);
        TestApp app;
        QTreeWidget *tree = app.menu().tree();
        QTreeWidgetItem *line = app.menu().item(index);
        tree->scrollToItem(line);
        const QPoint onLine = tree->visualItemRect(line).center();
        // Kept as a global position from before the click, because the menu may move once the
        // screen opens while the pointer stays where it is.
        const QPoint at = tree->viewport()->mapToGlobal(onLine);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onLine);
        QWidget *screen = app.screenOf(index);
        QVERIFY(screen);
        QAbstractButton *under = nullptr;
        for (QAbstractButton *b : screen->findChildren<QAbstractButton *>())
            if (b->text() == button)
                under = b;
        // Each row names a button by its exact caption; a renamed button stops the test here
        // rather than sending clicks at nothing.
        QVERIFY(under);
        QMdiSubWindow *sub = app.subWindowOf(screen);
        // Moves the sub-window by the distance from the button's centre to the pointer. With the
        // pointer at 500,300 and the centre at 420,360 it moves by 80,-60.
        sub->move(sub->pos() + (at - under->mapToGlobal(under->rect().center())));
        // Makes sure the button really lies under the pointer and nothing covers it; otherwise the
        // missing click below would prove nothing.
        QCOMPARE(screen->childAt(screen->mapFromGlobal(at)), under);
        // Lists each button with its checked state, so that a radio button or tick box changed by
        // the second click is noticed too.
        const auto states = [screen] {
            QStringList out;
            for (QAbstractButton *b : screen->findChildren<QAbstractButton *>())
                out << b->text() + (b->isChecked() ? u" on"_s : u" off"_s);
            return out;
        };
        const QStringList opened = states();
        QSignalSpy clicked(under, &QAbstractButton::clicked);
        // Follows the first click at once, well within the double-click interval, and must reach
        // neither the button nor any option.
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(at));
        QCOMPARE(states(), opened);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(app.desktop.messages.isEmpty());
        // Waits until the interval has passed, with 50 ms to spare, so that the next click counts
        // as a new one.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        // The judgement's button would now show its browse window: not pressed again here.
        if (index == 36) {
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(at));
            QCOMPARE(clicked.count(), 1);
        }
    }

    // A screen opened from the menu starts with the focus on a control that changes nothing:
    // an Enter pressed at once (a key meant for the menu, say) runs no job and leaves every
    // table as it was; on a record form neither does a Space.
    void strayEnterOnOpeningChangesNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<int>("key");
        // Menu index and whether the screen is modal. This must match how the screen opens, as the
        // test chooses between runModal and open by it.
        const std::map<int, bool> screens = {
            {3, true},   {4, true},   {5, true},   {7, false},  {8, false},
            {9, false},  {10, false}, {11, false}, {13, true},  {14, true},
            {15, true},  {16, true},  {17, true},  {29, false}, {30, false},
            {31, false}, {32, false}, {34, true},  {35, false}, {36, false},
            {37, true},  {39, true},  {40, true},  {43, false}, {44, true},
        };
        // On the record forms and the numbering the focus is on a button, which Space presses.
        const QList<int> forms = {3, 4, 5, 7, 8, 9, 43};
        for (const auto &[index, modal] : screens) {
            const QByteArray caption = menuEntries().at(index).caption.toUtf8();
            QTest::addRow("%d %s, Enter", index, caption.constData())
                << index << modal << int(Qt::Key_Return);
            // These screens get a second row, so the key pressed is part of the row and not fixed
            // in the test.
            if (forms.contains(index))
                QTest::addRow("%d %s, Space", index, caption.constData())
                    << index << modal << int(Qt::Key_Space);
        }
    }
    void strayEnterOnOpeningChangesNothing()
    {
        QFETCH(int, index);
        QFETCH(bool, modal);
        QFETCH(int, key);
        TestApp app;
        addFixtures(app.db());
        // Sends whichever key the row names, Space included. The same steps serve a modal dialog,
        // from inside its event loop, and a screen in the area.
        auto pressEnter = [&app, key](QWidget &screen) {
            // isAncestorOf is false for the screen itself, so the focus has to be on one of the
            // controls inside it before the key is sent.
            QTRY_VERIFY(QApplication::focusWidget() &&
                        screen.isAncestorOf(QApplication::focusWidget()));
            // Taken once the screen is up, so whatever opening it may write is not blamed on the
            // key.
            const QMap<QString, QByteArray> before = dataFiles(app);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            QCoreApplication::processEvents();
            // A job that only asks or warns would leave the files alone, so the messages are
            // checked as well.
            QCOMPARE(app.desktop.messageTexts(), QStringList());
            const QMap<QString, QByteArray> after = dataFiles(app);
            QStringList changed;
            // A table file that appears only after the key has no earlier content to match and is
            // listed as changed. The names are gathered so that a failure tells which tables were
            // touched.
            for (auto it = after.cbegin(); it != after.cend(); ++it)
                if (before.value(it.key()) != it.value())
                    changed << it.key();
            QCOMPARE(changed, QStringList());
        };
        if (modal) {
            QVERIFY(app.runModal<QDialog>(index, [&](QDialog &dialog) { pressEnter(dialog); }));
        } else {
            QWidget *screen = app.open(index);
            QVERIFY(screen);
            pressEnter(*screen);
        }
        VERIFY_DESKTOP(app.desktop);
    }

    // Two screens open one after the other both find room beside the menu, neither covering
    // the other; when both are closed the menu is back in the middle.
    void screensOpenSideBySide()
    {
        TestApp app;
        // The menu's place before any screen is open, to which it must return at the end.
        const QRect centred = app.window().menuWindow()->geometry();
        QWidget *settings = app.open(41);
        QWidget *candidates = app.open(7);
        QVERIFY(settings && candidates);
        // All three rectangles are read after both screens are open, since opening the second may
        // move what was already there.
        const QRect first = app.subWindowOf(settings)->geometry();
        const QRect second = app.subWindowOf(candidates)->geometry();
        const QRect menu = app.window().menuWindow()->geometry();
        QVERIFY(!first.intersects(second));
        QVERIFY(!first.intersects(menu) && !second.intersects(menu));
        app.clickCloseBox(settings);
        app.clickCloseBox(candidates);
        QTRY_VERIFY(app.modeless().isEmpty());
        // Compared whole, so the menu must have its old size back as well as its place. The retry
        // allows for a move made after the last screen has gone.
        QTRY_COMPARE(app.window().menuWindow()->geometry(), centred);
    }

    void accessibleByCaption()
    {
        TestApp app;
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&app.menu());
        QVERIFY(root);
        // The tree carries the same name as its root line; the search for the captions below
        // starts from whatever this finds.
        QAccessibleInterface *tree = findAccessible(root, u"在校生丙級技術士檢定作業"_s);
        QVERIFY(tree);
        // Two screen lines, the heading of a sub-group and a line inside that group, so that
        // nested lines have to be reachable by name too.
        for (const QString &caption :
             {u"分區代碼設定"_s, u"公用變數設定"_s, u"統計表"_s, u"合格人數統計表<三>"_s}) {
            QAccessibleInterface *line = findAccessible(tree, caption);
            QVERIFY2(line, qPrintable(caption));
        }
        QAccessibleInterface *exit = findAccessible(root, u"離開(X)"_s);
        QVERIFY(exit);
        // The name alone could belong to a label; the role shows that assistive tools are offered
        // something to press.
        QCOMPARE(exit->role(), QAccessible::Button);
    }
};

// Supplies main() with a QApplication. The include after it brings in the meta-object code for
// TestMenu, which is needed because the class and its Q_OBJECT stand in a source file and not in a
// header.
QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
