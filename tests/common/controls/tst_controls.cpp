/*
 * Drives four input controls with simulated mouse clicks and key presses, then checks what they
 * show and what they leave in a filter condition, a text box or a table. Each _data slot supplies
 * rows, and QTest runs the slot of the matching name once for each of them, with a new TestApp
 * every time. A test puts its controls on a screen through screenWith before sending events. Those
 * that type also call focus first, as the control has to hold the keyboard focus.
 */
#include "common/controls/codechoice.h"
#include "common/controls/marklist.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/yearspinbox.h"
#include "data/database.h"
#include "data/table.h"
#include "tests/support/testapp.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

// The controls sit on a screen of their own inside the main window, where keys reach them.
QWidget *screenWith(TestApp &app, const QList<QWidget *> &controls)
{
    // The layout is installed on the screen, so addWidget makes the screen the parent of each
    // control. Deleting the screen then deletes the controls, which is why the tests create them
    // with plain new and never delete them.
    auto *screen = new QWidget;
    auto *column = new QVBoxLayout(screen);
    for (QWidget *c : controls)
        column->addWidget(c);
    app.showModeless(screen);
    return screen;
}

void focus(QWidget *w)
{
    // Window activation may arrive later through the event loop, so the check is polled instead of
    // made once. On timeout a failure is recorded and only this helper returns.
    w->activateWindow();
    w->setFocus();
    QTRY_VERIFY(w->hasFocus());
}

QStringList shownNames(Table &t)
{
    // select() gives record numbers, so a condition must already be applied to the table for the
    // list to reflect it.
    QStringList names;
    for (int recno : t.select())
        names << t.rowAt(recno).str(u"p_name");
    return names;
}

} // namespace

class TestControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seniorFilter_data()
    {
        // option is the button's id in the group. Only the value 1 counts as senior: 陳四 with 2
        // falls under option 2 together with 0 and the blank. Option 3 sets no restriction, so its
        // words are empty.
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("words");
        // senior: 王 1, 李 0, 張 blank, 陳 2
        QTest::newRow("1.僅高年級") << 1 << QStringList{u"王一"_s} << u"僅高年級"_s;
        QTest::newRow("2.非高年級, a blank included")
            << 2 << QStringList{u"李二"_s, u"張三"_s, u"陳四"_s} << u"非高年級"_s;
        QTest::newRow("3.全部") << 3 << QStringList{u"王一"_s, u"李二"_s, u"張三"_s, u"陳四"_s}
                                << QString();
    }
    void seniorFilter()
    {
        QFETCH(int, option);
        QFETCH(QStringList, shown);
        QFETCH(QString, words);
        TestApp app;
        auto stu = app.db().open(u"studata1"_s);
        // The invalid QVariant gives 張三 no value, which tests a blank apart from the stored 0 of
        // 李二.
        const QList<std::pair<QString, QVariant>> rows = {
            {u"王一"_s, 1}, {u"李二"_s, 0}, {u"張三"_s, QVariant()}, {u"陳四"_s, 2}};
        for (const auto &[name, senior] : rows) {
            stu->appendBlank();
            stu->setStr(u"p_name", name);
            stu->setValue(u"senior", senior);
        }
        auto *filter = new SeniorFilter(u"年級選項"_s);
        screenWith(app, {filter});
        QStringList captions;
        for (QAbstractButton *b : filter->group()->buttons())
            captions << b->text();
        QCOMPARE(captions, (QStringList{u"1.僅高年級"_s, u"2.非高年級"_s, u"3.全部"_s}));
        QCOMPARE(filter->group()->checkedId(), 3); // "3.全部" at start

        QAbstractButton *chosen = filter->group()->button(option);
        // A radio button reacts only within its indicator and label. The layout may stretch it far
        // wider, so the click goes near the left edge instead of the default centre.
        QTest::mouseClick(chosen, Qt::LeftButton, {}, QPoint(6, chosen->height() / 2));
        QVERIFY(chosen->isChecked());
        FilterCondition condition;
        filter->addTo(condition);
        condition.applyTo(*stu);
        QCOMPARE(shownNames(*stu), shown);
        QCOMPARE(condition.text(), words);
    }

    void yearTakesThreeDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("year");
        QTest::newRow("two digits") << u"95"_s << 95;
        QTest::newRow("three digits") << u"115"_s << 115;
        QTest::newRow("a fourth digit is not taken") << u"1150"_s << 115;
    }
    void yearTakesThreeDigits()
    {
        QFETCH(QString, typed);
        QFETCH(int, year);
        TestApp app;
        // The box has to open on the year of the settings, which the next check confirms before
        // anything is typed.
        auto *spin = new YearSpinBox(app.settings().gvaryear);
        QCOMPARE(spin->value(), app.settings().gvaryear);
        screenWith(app, {spin});
        focus(spin);
        // Selecting the old year makes the first digit replace it; otherwise the typed digits
        // would join those already there.
        spin->selectAll();
        QTest::keyClicks(spin, typed);
        // Tab takes the focus away, so the box treats the text as finished before its value is
        // read.
        QTest::keyClick(spin, Qt::Key_Tab);
        QCOMPARE(spin->value(), year);
    }

    void codeChoice_data()
    {
        QTest::addColumn<bool>("blankLine");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("box");
        QTest::newRow("first school") << true << 1 << u"01甲校"_s;
        QTest::newRow("second school") << true << 2 << u"02乙校"_s;
        QTest::newRow("back to the blank line empties the box") << true << -1 << QString();
        QTest::newRow("no blank line: the first line is a school") << false << 1 << u"01甲校"_s;
    }
    void codeChoice()
    {
        QFETCH(bool, blankLine);
        QFETCH(int, downs);
        QFETCH(QString, box);
        TestApp app;
        // 02 is added before 01, so the expected lines prove that the choice sorts by code and not
        // by record order.
        auto schno = app.db().open(u"schno"_s);
        for (const auto &[no, name] :
             {std::pair{u"02"_s, u"乙校"_s}, std::pair{u"01"_s, u"甲校"_s}}) {
            schno->appendBlank();
            schno->setStr(u"no", no);
            schno->setStr(u"name", name);
        }
        auto *edit = new QLineEdit;
        // Text already in the box shows that a choice replaces the content and is not added to it.
        edit->setText(u"舊的內容"_s);
        auto *choice =
            new CodeChoice(codeNames(app.db(), u"schno"_s, u"no"_s, u"name"_s), edit, {},
                           blankLine ? CodeChoice::FirstLine::Blank : CodeChoice::FirstLine::None);
        screenWith(app, {edit, choice});
        QCOMPARE(choice->toolTip(), u"按我來選擇"_s);
        QCOMPARE(choice->accessibleName(), u"按我來選擇"_s);
        // A line has a space between code and name, as in "01 甲校", while the box receives "01甲校"
        // without it.
        QStringList lines;
        for (int i = 0; i < choice->count(); ++i)
            lines << choice->itemText(i);
        const QStringList expected = blankLine ? QStringList{QString(), u"01 甲校"_s, u"02 乙校"_s}
                                               : QStringList{u"01 甲校"_s, u"02 乙校"_s};
        QCOMPARE(lines, expected);
        if (!blankLine)
            QCOMPARE(choice->currentText(), QString()); // shows "按我來選擇" until a choice

        focus(choice);
        // The check between the two keys proves that the box was filled, so the empty text at the
        // end comes from returning to the blank line.
        if (downs < 0) {
            QTest::keyClick(choice, Qt::Key_Down);
            QCOMPARE(edit->text(), u"01甲校"_s);
            QTest::keyClick(choice, Qt::Key_Up);
        } else {
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(choice, Qt::Key_Down);
        }
        QCOMPARE(edit->text(), box);
    }

    void markList_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("mark");
        QTest::newRow("a capital") << u"X"_s << u"X"_s;
        QTest::newRow("a small letter becomes its capital") << u"x"_s << u"X"_s;
        QTest::newRow("a digit") << u"3"_s << u"3"_s;
        QTest::newRow("a blank clears") << u" "_s << QString();
        QTest::newRow("another character does nothing") << u"#"_s << u"M"_s;
    }
    void markList()
    {
        QFETCH(QString, typed);
        QFETCH(QString, mark);
        TestApp app;
        auto claord = app.db().open(u"claord"_s);
        // Room A01 holds two ranges, room A02 one.
        const QList<std::pair<QString, QString>> ranges = {
            {u"A01"_s, u"1010001"_s}, {u"A02"_s, u"1010046"_s}, {u"A01"_s, u"1020001"_s}};
        for (const auto &[room, first] : ranges) {
            claord->appendBlank();
            claord->setStr(u"clano", room);
            claord->setStr(u"st_no", first);
            claord->setStr(u"mark", u"M"_s);
        }
        claord->setOrder(u"uniq"_s);
        auto *list = new MarkList(*claord, u"mark"_s, {u"clano"_s}, u"記  考場編號"_s, u"clano"_s);
        screenWith(app, {list});
        QCOMPARE(list->list()->accessibleName(), u"記  考場編號"_s);
        QCOMPARE(list->count(), 2); // one line a room
        // Column 0 holds the mark, so the room number is in column 1.
        QCOMPARE(list->list()->model()->index(1, 1).data().toString(), u"A02"_s);

        focus(list->list());
        list->setCurrentLine(0);
        QTest::keyClicks(list->list(), typed);
        QCOMPARE(list->markAt(0), mark);
        QCOMPARE(claord->rowAt(1).str(u"mark"), mark);
        QCOMPARE(claord->rowAt(3).str(u"mark"), mark); // the room's second range too
        QCOMPARE(claord->rowAt(2).str(u"mark"), u"M"_s);

        // The arrow keys still move through the list.
        QTest::keyClick(list->list(), Qt::Key_Down);
        // The next key must mark the line the arrow reached: record 2 turns from M to A, and
        // record 1 keeps its mark.
        QCOMPARE(list->currentLine(), 1);
        QTest::keyClick(list->list(), Qt::Key_A);
        QCOMPARE(claord->rowAt(2).str(u"mark"), u"A"_s);
        QCOMPARE(claord->rowAt(1).str(u"mark"), mark);
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc include below it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
