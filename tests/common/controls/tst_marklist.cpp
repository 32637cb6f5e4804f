// The mark list of the seat, label and room screens: typing sets marks.

#include "common/controls/marklist.h"
#include "data/database.h"
#include "data/table.h"
#include "tests/support/testapp.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

// Records are numbered from 1 in the order of these calls, which the tests rely on when they name
// a record number.
void addRoom(Table &t, const QString &room, const QString &mark = {})
{
    t.appendBlank();
    t.setStr(u"clano", room);
    t.setStr(u"mark", mark);
}

// Goes by record number and not by the active order, so the result shows what each stored row
// holds, for example "1002=Z".
QStringList marks(const Table &t)
{
    QStringList out;
    for (int r = 1; r <= t.recordCount(); ++r)
        out << t.rowAt(r).str(u"clano") + u'=' + t.rowAt(r).str(u"mark");
    return out;
}

// Reads the model line by line in display order, room from column 1 and mark from column 0, in the
// same "room=mark" form as marks().
QStringList shown(const QAbstractItemModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, 1).data().toString() + u'=' + m.index(r, 0).data().toString();
    return out;
}

} // namespace

// typing and withoutGroups send keys to the whole widget, with and without a grouping field, while
// oneLinePerRoom works on the model directly.
class tst_MarkList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typing_data();
    void typing();
    void oneLinePerRoom();
    void withoutGroups();
};

void tst_MarkList::typing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("mark");

    QTest::newRow("a capital as typed") << u"K"_s << u"K"_s;
    QTest::newRow("a small letter as its capital") << u"k"_s << u"K"_s;
    QTest::newRow("a digit") << u"3"_s << u"3"_s;
    QTest::newRow("a blank clears") << u" "_s << QString();
    // The rooms start with Z, so an ignored key leaves Z in place. In the row below, a sets A, #
    // is skipped and b leaves B.
    QTest::newRow("other keys do nothing") << u"*-/.,"_s << u"Z"_s;
    QTest::newRow("the last mark key counts") << u"a#b"_s << u"B"_s;
}

void tst_MarkList::typing()
{
    QFETCH(QString, keys);
    QFETCH(QString, mark);
    TestApp app;
    auto rooms = app.db().open(u"claord"_s);
    addRoom(*rooms, u"1002"_s, u"Z"_s);
    addRoom(*rooms, u"1001"_s, u"Z"_s);
    addRoom(*rooms, u"1002"_s, u"Z"_s);
    rooms->setOrder(u"uniq"_s);
    MarkList list(*rooms, u"mark"_s, {u"clano"_s}, u"記  考場編號"_s, u"clano"_s);
    app.showModeless(&list);
    list.setFocus();
    // The second line is room 1002; the mark goes into both of its rows.
    QTest::keyClick(list.list(), Qt::Key_Down);
    // Records 1 and 3 share this line, and the first of them stands for the room.
    QCOMPARE(list.currentRecno(), 1);
    QTest::keyClicks(list.list(), keys);
    QCOMPARE(marks(*rooms), (QStringList{u"1002="_s + mark, u"1001=Z"_s, u"1002="_s + mark}));
    QCOMPARE(list.currentRecno(), 1);
    // A parent widget deletes its children, but this list lives on the stack, so it is detached
    // from any parent before the function ends.
    list.setParent(nullptr);
}

void tst_MarkList::oneLinePerRoom()
{
    TestApp app;
    auto rooms = app.db().open(u"claord"_s);
    addRoom(*rooms, u"1002"_s, u"A"_s);
    addRoom(*rooms, u"1001"_s);
    addRoom(*rooms, u"1002"_s, u"A"_s);
    MarkListModel model(*rooms, u"uniq"_s, {{u"mark"_s, u"記"_s}, {u"clano"_s, u"考場編號"_s}},
                        u"clano"_s);
    // The tester checks the model's consistency whenever it signals a change, and reports
    // violations as failures of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(shown(model), (QStringList{u"1001="_s, u"1002=A"_s}));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"考場編號"_s);

    // Rooms that appear or go show when the event loop next turns; a filter hides none.
    rooms->setFilter([](const Row &r) { return r.str(u"clano") == u"1001"; });
    addRoom(*rooms, u"1000"_s, u"C"_s);
    // Record 2 is the only row of room 1001, so its line goes, while the new record 4 puts 1000
    // first. Neither remaining room passes the filter, yet both are listed.
    rooms->go(2);
    rooms->deleteRow();
    QTRY_COMPARE(shown(model), (QStringList{u"1000=C"_s, u"1002=A"_s}));
    // Record 1 stands for room 1002. The new mark must show at once, so the check below doesn't
    // wait for the event loop.
    setMark(*rooms, 1, u"mark"_s, u"7"_s, u"clano"_s, u"uniq"_s);
    QCOMPARE(shown(model), (QStringList{u"1000=C"_s, u"1002=7"_s}));
}

void tst_MarkList::withoutGroups()
{
    TestApp app;
    auto schools = app.db().open(u"schno"_s);
    // 02 becomes record 1 and 01 record 2, so code order and record order differ.
    for (const QString &no : {u"02"_s, u"01"_s}) {
        schools->appendBlank();
        schools->setStr(u"no", no);
        schools->setStr(u"name", u"學校"_s + no);
    }
    schools->setOrder(u"no"_s);
    // Without a grouping field a mark goes only to the current record, so school 02 stays unmarked
    // below.
    MarkList list(*schools, u"mark"_s, {u"no"_s, u"name"_s}, u"記代碼 學校名稱"_s);
    QAbstractItemModelTester tester(list.marks(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    app.showModeless(&list);
    list.setFocus();
    QCOMPARE(list.currentRecno(), 2); // school 01 first, in code order
    QTest::keyClick(list.list(), Qt::Key_X);
    QCOMPARE(schools->rowAt(2).str(u"mark"), u"X"_s);
    QCOMPARE(schools->rowAt(1).str(u"mark"), QString());
    list.setParent(nullptr);
}

QTEST_MAIN(tst_MarkList)
#include "tst_marklist.moc"
