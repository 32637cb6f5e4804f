// The written-test room jobs: arranging room rows into the candidates, clearing, deleting and
// adding rooms, and the automatic arrangement of one school.

#include "common/snapshots.h"
#include "data/database.h"
#include "data/table.h"
#include "rooms/claord_jobs.h"
#include "tests/rooms/roomfixture.h"
#include "tests/support/testapp.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::rooms;
using namespace dorvane::testing;

namespace {

// Candidates as the tables below write them: "0010001*30" thirty from 0010001 of school 01,
// "0010004@02" one of school 02, "-" one of school 01 without an admission number.
void addGiven(Table &stu, const QStringList &given)
{
    // A `*` entry becomes consecutive numbers: "0010001*30" gives 0010001 to 0010030. An entry
    // with none of the signs is one candidate of school 01, whose trade comes from digits two and
    // three and whose type is the first digit plus one.
    for (const QString &g : given) {
        if (g == u"-") {
            addStudent(stu, QString(), u"01"_s, 1);
        } else if (g.contains(u'*')) {
            addStudents(stu, g.section(u'*', 0, 0), g.section(u'*', 1).toInt());
        } else if (g.contains(u'@')) {
            addStudent(stu, g.section(u'@', 0, 0), g.section(u'@', 1));
        } else {
            addStudent(stu, g);
        }
    }
}

// Each string is "host|room|first|last". Empty parts survive the split, so "10||0010001|0010002"
// is a row without a room code, but all four parts must be there. The mark is left blank, which is
// why roomRows() gives these rows back with a leading bar.
void addRooms(Table &claord, const QStringList &rows)
{
    for (const QString &r : rows) {
        const QStringList f = r.split(u'|');
        addRoom(claord, f.at(0), f.at(1), f.at(2), f.at(3));
    }
}

// Reads the file through a handle of its own, so it shows what has reached the disk and not what
// an open table holds in memory. A file that cannot be opened gives empty bytes.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a new JobLog on every call, so entries written since the last call are counted. Tests
// compare the count before and after a job to see whether it logged a step.
int logLines(TestApp &app)
{
    return int(JobLog(app.db().dataDir()).entries().size());
}

} // namespace

// The slots addRoom and autoArrange share their names with functions in dorvane::rooms and hide
// them inside the class, so those calls are written with `rooms::`.
class tst_Arrange : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void arrange_data();
    void arrange();
    void arrangeOnlyTheRowsShown();
    void hundredthSeatStopsBeforeWriting();
    void safetyCheck();
    void arrangingTwiceAsksAboutEverySeat();
    void clearTakesEveryRoomAway();
    void deleteUnseatsTheRange();
    void addRoom_data();
    void addRoom();
    void autoArrange_data();
    void autoArrange();
    void autoRefuses_data();
    void autoRefuses();
    void autoTwiceGivesTheSameRooms();
};

void tst_Arrange::arrange_data()
{
    QTest::addColumn<QStringList>("students");
    QTest::addColumn<QStringList>("rooms");
    QTest::addColumn<QStringList>("seated");
    QTest::addColumn<QString>("message");

    // Two rows with the same room code share one run of seats: the first fills 1 to 20 and the
    // second goes on with 21 to 30.
    QTest::newRow("20 and 10 in one room")
        << QStringList{u"0010001*30"_s}
        << QStringList{u"10|1001|0010001|0010020"_s, u"10|1001|0010021|0010030"_s}
        << expectedSeats(u"0010001"_s, 30, u"1001"_s) << u"排入完畢，共排入    30"_s;
    QTest::newRow("a new room starts at seat 1")
        << QStringList{u"0010001*5"_s}
        << QStringList{u"10|1001|0010001|0010003"_s, u"10|1002|0010004|0010005"_s}
        << expectedSeats(u"0010001"_s, 3, u"1001"_s) + expectedSeats(u"0010004"_s, 2, u"1002"_s)
        << u"排入完畢，共排入     5"_s;
    // The total counts seatings, not candidates: five from the first row and two from the second
    // make 7 for six people. 0010005 is first given 1001/5 and ends up with 1002/1.
    QTest::newRow("two ranges over one candidate: the last one wins")
        << QStringList{u"0010001*6"_s}
        << QStringList{u"10|1001|0010001|0010005"_s, u"10|1002|0010005|0010006"_s}
        << expectedSeats(u"0010001"_s, 4, u"1001"_s) + expectedSeats(u"0010005"_s, 2, u"1002"_s)
        << u"排入完畢，共排入     7"_s;
    // Seats are numbered by the candidates found, not by the distance from the start of the range,
    // so 0010040 gets seat 3.
    QTest::newRow("numbers missing from a range leave no gap")
        << QStringList{u"0010001"_s, u"0010007"_s, u"0010040"_s}
        << QStringList{u"10|1001|0010001|0010050"_s}
        << QStringList{u"0010001 1001/1"_s, u"0010007 1001/2"_s, u"0010040 1001/3"_s}
        << u"排入完畢，共排入     3"_s;
    // A blank start lies before every number and so takes in the blank admission number too; that
    // candidate must be neither seated nor counted.
    QTest::newRow("a range from a blank seats no unnumbered candidate")
        << QStringList{u"-"_s, u"0010001*2"_s} << QStringList{u"10|1001||0010002"_s}
        << expectedSeats(u"0010001"_s, 2, u"1001"_s) << u"排入完畢，共排入     2"_s;
    // The range does hold two candidates, yet the total is 0: a row skipped for its blank code
    // adds nothing.
    QTest::newRow("a row without a room code seats nobody")
        << QStringList{u"0010001*2"_s} << QStringList{u"10||0010001|0010002"_s} << QStringList{}
        << u"排入完畢，共排入     0"_s;
    // The host in the row says where the room is, not whose candidates sit there; 0010002 belongs
    // to school 02 and still gets seat 2.
    QTest::newRow("another school's candidates inside a range are seated too")
        << QStringList{u"0010001"_s, u"0010002@02"_s} << QStringList{u"10|1001|0010001|0010002"_s}
        << expectedSeats(u"0010001"_s, 2, u"1001"_s) << u"排入完畢，共排入     2"_s;
}

void tst_Arrange::arrange()
{
    QFETCH(QStringList, students);
    QFETCH(QStringList, rooms);
    QFETCH(QStringList, seated);
    QFETCH(QString, message);
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    auto claord = app.db().open(u"claord"_s);
    claord->setOrder(u"schnoclano"_s);
    addGiven(*stu, students);
    addRooms(*claord, rooms);
    // A filter of another screen on the candidates hides none of them from the rooms, and is gone
    // afterwards.
    stu->setFilter([](const Row &) { return false; }, u"none"_s);

    // With false the job seats candidates without asking, even one who already has a room, such as
    // 0010005 in the row with overlapping ranges. A question here would be an unexpected one.
    const int total = arrangeRooms(app.db(), app.desktop, *claord, {false});
    QCOMPARE(app.desktop.messageTexts(), QStringList{message});
    QCOMPARE(seats(*stu), seated);
    // Takes the expected total from the message itself: what follows the last 入 in "共排入    30" is
    // "    30", trimmed to 30. The returned number and the one shown cannot drift apart.
    QCOMPARE(total, message.section(u'入', -1).trimmed().toInt());
    QVERIFY(!stu->hasFilter());
    VERIFY_DESKTOP(app.desktop);
}

void tst_Arrange::arrangeOnlyTheRowsShown()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    auto claord = app.db().open(u"claord"_s);
    claord->setOrder(u"schnoclano"_s);
    addStudents(*stu, u"0010001"_s, 4);
    addRooms(*claord, {u"10|1001|0010001|0010002"_s, u"11|1101|0010003|0010004"_s});
    // A filter on the room rows does limit the job, whereas arrange() shows that one on the
    // candidates is dropped. Only the row of host 11 is left, so 0010001 and 0010002 stay without
    // a seat.
    claord->setFilter([](const Row &r) { return r.str(u"schno") == u"11"; });

    // The check is on, but nobody has a seat yet, so no question is expected.
    arrangeRooms(app.db(), app.desktop, *claord, {true});
    QCOMPARE(seats(*stu), expectedSeats(u"0010003"_s, 2, u"1101"_s));
    VERIFY_DESKTOP(app.desktop);
}

void tst_Arrange::hundredthSeatStopsBeforeWriting()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    auto claord = app.db().open(u"claord"_s);
    claord->setOrder(u"schnoclano"_s);
    addStudents(*stu, u"0010001"_s, 100);
    // 1001's 99 seats fit; a range typed one number too long gives 1002 a 100th.
    addRooms(*claord, {u"10|1001|0010001|0010099"_s, u"10|1002|0010001|0010100"_s});
    // Taken after the setup and before the job, so any byte written by the stopped run would show
    // as a difference.
    const QByteArray before = fileBytes(stu->path());
    const int lines = logLines(app);

    // The job breaks off at the 100th seat; guarded() returns false for that and the reason is
    // shown as a message.
    QVERIFY(!guarded(app.desktop, [&] { arrangeRooms(app.db(), app.desktop, *claord, {false}); }));
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"試場代碼：1002超過 99 個座位，請檢查考號範圍"_s});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    // Room 1001 had room for all its 99, but none of those seats may be written either: the job
    // takes effect as a whole or not at all.
    QCOMPARE(seats(*stu), QStringList{});
    QCOMPARE(fileBytes(stu->path()), before);
    // A run that stopped must not appear in the job log.
    QCOMPARE(logLines(app), lines);
    VERIFY_DESKTOP(app.desktop);
}

void tst_Arrange::safetyCheck()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    auto claord = app.db().open(u"claord"_s);
    claord->setOrder(u"schnoclano"_s);
    addStudents(*stu, u"0010001"_s, 4);
    stu->setOrder(u"regno"_s);
    // seek() looks in the current order, so regno has to be set first. It makes 0010002 the
    // current row, which the two writes below then change.
    QVERIFY(stu->seek(u"0010002"_s));
    stu->setStr(u"clano", u"9999"_s);
    stu->setNum(u"setno", 7);
    // 0010003 lies in both rows: by the second it holds the room this run gave it.
    addRooms(*claord, {u"10|1001|0010001|0010004"_s, u"10|1002|0010003|0010003"_s});

    // The first question is answered no, the second yes, in the order the job meets the
    // candidates: 0010002 in row 1001, then 0010003 in row 1002.
    app.desktop.expectQuestion(u"考號：0010002已排入考場<9999>是不是忽略這的錯誤"_s, false);
    app.desktop.expectQuestion(u"考號：0010003已排入考場<1001>是不是忽略這的錯誤"_s, true);
    // Room 1001 seats 0010001 at 1, passes over 0010002, then seats 0010003 at 2 and 0010004 at 3.
    // Room 1002 then takes 0010003 to its seat 1, and seat 2 in 1001 stays empty.
    const int total = arrangeRooms(app.db(), app.desktop, *claord, {true});
    // No leaves the candidate as it was and the seat counter where it stood.
    QCOMPARE(seats(*stu), (QStringList{u"0010001 1001/1"_s, u"0010002 9999/7"_s,
                                       u"0010003 1002/1"_s, u"0010004 1001/3"_s}));
    // Three seatings in 1001 and one in 1002; the refused candidate is not counted, the moved one
    // is counted twice.
    QCOMPARE(total, 4);
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"排入完畢，共排入     4"_s});
    VERIFY_DESKTOP(app.desktop);
}

void tst_Arrange::arrangingTwiceAsksAboutEverySeat()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    auto claord = app.db().open(u"claord"_s);
    claord->setOrder(u"schnoclano"_s);
    addStudents(*stu, u"0010001"_s, 3);
    addRooms(*claord, {u"10|1001|0010001|0010003"_s});
    arrangeRooms(app.db(), app.desktop, *claord, {true});
    // The first run has the check on as well, but empty candidates give it nothing to ask.
    QCOMPARE(app.desktop.questions.size(), 0);

    // Again, into the very same room: every candidate is asked about.
    for (int i = 1; i <= 3; ++i)
        app.desktop.expectQuestion(
            u"考號：001000"_s + QString::number(i) + u"已排入考場<1001>是不是忽略這的錯誤"_s, true);
    arrangeRooms(app.db(), app.desktop, *claord, {true});
    // Seat numbers start again at 1 in the second run and do not continue from the seats already
    // held.
    QCOMPARE(seats(*stu), expectedSeats(u"0010001"_s, 3, u"1001"_s));
    VERIFY_DESKTOP(app.desktop);
}

void tst_Arrange::clearTakesEveryRoomAway()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    auto claord = app.db().open(u"claord"_s);
    addStudents(*stu, u"0010001"_s, 3);
    addRooms(*claord, {u"10|1001|0010001|0010003"_s});
    arrangeRooms(app.db(), app.desktop, *claord, {false});
    // Leaves only one of the three candidates visible, so a job that kept to the filter would
    // return 1.
    stu->setFilter([](const Row &r) { return r.str(u"regno") == u"0010001"; });
    const int lines = logLines(app);

    QCOMPARE(clearSeats(app.db()), 3);
    // Every candidate, not only those another screen's filter shows; names stay.
    QCOMPARE(seats(*stu), QStringList{});
    QCOMPARE(stu->rowAt(3).str(u"p_name"), u"考生003"_s);
    // The seat number is cleared by writing 0 and not by blanking the field; seats() treats a
    // blank room with seat 0 as not seated.
    QCOMPARE(stu->rowAt(3).isBlank(u"setno"), false);
    // One entry for the whole job, not one for each candidate.
    QCOMPARE(logLines(app), lines + 1);
    QCOMPARE(JobLog(app.db().dataDir()).entries().last().job, u"清除學科考場"_s);
    // Nothing seated: nothing to do, no step.
    QCOMPARE(clearSeats(app.db()), 0);
    // The second call found no seat to clear, so the log must not have grown again.
    QCOMPARE(logLines(app), lines + 1);
}

void tst_Arrange::deleteUnseatsTheRange()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    auto claord = app.db().open(u"claord"_s);
    claord->setOrder(u"schnoclano"_s);
    addStudents(*stu, u"0010001"_s, 5);
    addRooms(*claord, {u"10|1001|0010001|0010003"_s, u"10|1002|0010004|0010005"_s,
                       u"10|1003|0010002|0010002"_s});
    arrangeRooms(app.db(), app.desktop, *claord, {false});
    // 0010002 was seated in 1001 first and then moved by the 1003 row, which is what makes the
    // deletion below a test of ranges and not of room codes.
    QCOMPARE(seats(*stu).at(1), u"0010002 1003/1"_s);

    // The first row's range loses its rooms, 0010002's from another row included.
    claord->top();
    // Returns the number of candidates unseated: 0010001 and 0010003 from room 1001, and 0010002
    // from room 1003.
    QCOMPARE(deleteRoom(app.db(), *claord), 3);
    QCOMPARE(seats(*stu), expectedSeats(u"0010004"_s, 2, u"1002"_s));
    // The 1003 row stays even though its only candidate has just lost the seat.
    QCOMPARE(roomRows(*claord),
             (QStringList{u"|10|1002|0010004|0010005"_s, u"|10|1003|0010002|0010002"_s}));
    // The row after the deleted one becomes current.
    QCOMPARE(claord->str(u"clano"), u"1002"_s);
    // The last row deleted: the new last one is current.
    claord->bottom();
    // Deletes the 1003 row; with nothing after it, the row before it has to become current.
    deleteRoom(app.db(), *claord);
    QCOMPARE(claord->str(u"clano"), u"1002"_s);
    QCOMPARE(app.desktop.questions.size(), 0);
}

// An empty `added` marks a row where the job must refuse and show `message`. Otherwise `added` is
// the new row as roomRows() prints it, with mark, first and last number blank.
void tst_Arrange::addRoom_data()
{
    QTest::addColumn<QStringList>("rooms");
    QTest::addColumn<QString>("filterHost");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("message");

    QTest::newRow("after the last row")
        << QStringList{u"10|1001|0010001|0010002"_s, u"10|1002|0010003|0010004"_s} << QString()
        << QString() << u"|10|1003||"_s << QString();
    // The last two digits are counted up as a number and written back with two digits, so 1009
    // becomes 1010.
    QTest::newRow("09 is followed by 10") << QStringList{u"10|1009|0010001|0010002"_s} << QString()
                                          << QString() << u"|10|1010||"_s << QString();
    // The part before the last two digits is kept as it is, so A01 becomes A02 and is not widened
    // to four characters.
    QTest::newRow("a three-character code keeps its width")
        << QStringList{u"10|A01|0010001|0010002"_s} << QString() << QString() << u"|10|A02||"_s
        << QString();
    // 1101 is the last row of the table, but the filter hides it, so counting goes on from 1002.
    QTest::newRow("after the last row shown")
        << QStringList{u"10|1001|0010001|0010002"_s, u"10|1002|0010003|0010004"_s,
                       u"11|1101|0020001|0020002"_s}
        << u"10"_s << u"10"_s << u"|10|1003||"_s << QString();
    // With no row to count from, the code is the area followed by 01: area 11 gives 1101.
    QTest::newRow("no row shown: the area's first room")
        << QStringList{u"10|1001|0010001|0010002"_s} << u"11"_s << u"11"_s << u"|11|1101||"_s
        << QString();
    // 99 plus one no longer fits the two digits, so no row is added.
    QTest::newRow("past 99") << QStringList{u"10|1099|0010001|0010002"_s} << QString() << QString()
                             << QString() << u"考場編號已到 99，無法再新增"_s;
}

void tst_Arrange::addRoom()
{
    QFETCH(QStringList, rooms);
    QFETCH(QString, filterHost);
    QFETCH(QString, area);
    QFETCH(QString, added);
    QFETCH(QString, message);
    TestApp app;
    auto claord = app.db().open(u"claord"_s);
    claord->setOrder(u"schnoclano"_s);
    addRooms(*claord, rooms);
    if (!filterHost.isEmpty())
        claord->setFilter([filterHost](const Row &r) { return r.str(u"schno") == filterHost; });

    // The name before `::` is looked up among namespaces and types only, so the local list called
    // `rooms` does not get in the way.
    const int recno = rooms::addRoom(app.desktop, *claord, area);
    const QStringList after = roomRows(*claord);
    if (added.isEmpty()) {
        // A refused addition returns record number 0, and the row count shows that nothing was
        // appended.
        QCOMPARE(recno, 0);
        QCOMPARE(after.size(), rooms.size());
        QCOMPARE(app.desktop.messageTexts(), QStringList{message});
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    } else {
        QCOMPARE(after.size(), rooms.size() + 1);
        // roomRows() lists in record order, so an appended row comes last wherever its code would
        // sort.
        QCOMPARE(after.last(), added);
        QCOMPARE(claord->recno(), recno);
        QCOMPARE(app.desktop.messageTexts(), QStringList{});
    }
}

void tst_Arrange::autoArrange_data()
{
    QTest::addColumn<QStringList>("students");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("seated");
    QTest::addColumn<QString>("message");

    // A room takes 45 candidates, so 91 split into 45, 45 and 1.
    QTest::newRow("91 from A01") << QStringList{u"0010001*91"_s} << u"A01"_s
                                 << QStringList{u"|10|A01|0010001|0010045"_s,
                                                u"|10|A02|0010046|0010090"_s,
                                                u"|10|A03|0010091|0010091"_s}
                                 << expectedSeats(u"0010001"_s, 45, u"A01"_s) +
                                        expectedSeats(u"0010046"_s, 45, u"A02"_s) +
                                        expectedSeats(u"0010091"_s, 1, u"A03"_s)
                                 << u"排入完畢"_s;
    // A new trade starts a new room row but not a new room: trade 01 takes seats 1 to 29 of A01
    // and trade 02 goes on with 30 to 45.
    QTest::newRow("a trade change at the 30th")
        << QStringList{u"0010001*29"_s, u"0020001*16"_s} << u"A01"_s
        << QStringList{u"|10|A01|0010001|0010029"_s, u"|10|A01|0020001|0020016"_s}
        << expectedSeats(u"0010001"_s, 29, u"A01"_s) + expectedSeats(u"0020001"_s, 16, u"A01"_s, 30)
        << u"排入完畢"_s;
    QTest::newRow("exactly 45: no empty second room")
        << QStringList{u"0010001*45"_s} << u"A01"_s << QStringList{u"|10|A01|0010001|0010045"_s}
        << expectedSeats(u"0010001"_s, 45, u"A01"_s) << u"排入完畢"_s;
    // Also covers a starting code typed in lower case: a09 is stored as A09.
    QTest::newRow("A09 is followed by A10")
        << QStringList{u"0010001*46"_s} << u"a09"_s
        << QStringList{u"|10|A09|0010001|0010045"_s, u"|10|A10|0010046|0010046"_s}
        << expectedSeats(u"0010001"_s, 45, u"A09"_s) + expectedSeats(u"0010046"_s, 1, u"A10"_s)
        << u"排入完畢"_s;
    // A single row from 0010001 to 0010006 would take in 0010004 of school 02. The block is cut
    // around that number, while the seats run on from 3 to 4.
    QTest::newRow("another school's number inside a block")
        << QStringList{u"0010001*3"_s, u"0010004@02"_s, u"0010005*2"_s} << u"A01"_s
        << QStringList{u"|10|A01|0010001|0010003"_s, u"|10|A01|0010005|0010006"_s}
        << expectedSeats(u"0010001"_s, 3, u"A01"_s) + expectedSeats(u"0010005"_s, 2, u"A01"_s, 4)
        << u"排入完畢"_s;
    // Numbers beginning with 0 or 1 are seated and those beginning with 2 or 3 are not. 1010001
    // has the same trade as 0010001, so both fit in one row. Only the unnumbered candidate is
    // mentioned in the message.
    QTest::newRow("written-exempt, both-exempt and unnumbered left out")
        << QStringList{u"0010001*2"_s, u"1010001"_s, u"2010001"_s, u"3010001"_s, u"-"_s} << u"A01"_s
        << QStringList{u"|10|A01|0010001|1010001"_s}
        << expectedSeats(u"0010001"_s, 2, u"A01"_s) + QStringList{u"1010001 A01/3"_s}
        << u"排入完畢\n另有 1 位考生沒有准考證號碼，未排入"_s;
}

void tst_Arrange::autoArrange()
{
    QFETCH(QStringList, students);
    QFETCH(QString, start);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, seated);
    QFETCH(QString, message);
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    auto claord = app.db().open(u"claord"_s);
    claord->setOrder(u"schnoclano"_s);
    addGiven(*stu, students);

    app.desktop.expectQuestion(u"確定要自動排入<舊資料會清除>"_s, true);
    // The braces hold the tested school, the host school and the starting room, in that order.
    const AutoResult result =
        rooms::autoArrange(app.db(), app.desktop, *claord, {u"01"_s, u"10"_s, start});
    QVERIFY(result.ran);
    QCOMPARE(roomRows(*claord), rows);
    QCOMPARE(seats(*stu), seated);
    // result.rows holds the record number of each room row written.
    QCOMPARE(result.rows.size(), rows.size());
    QCOMPARE(app.desktop.messageTexts(), QStringList{message});
    // Each row covers exactly the candidates seated in its room.
    for (int r : result.rows) {
        // Looks the range up again from the stored bounds, using the raw key bytes. Had a row been
        // stretched over another school's candidate, that candidate's blank room would fail the
        // comparison.
        const QString room = claord->rowAt(r).str(u"clano");
        for (int c : candidatesInRange(*stu, claord->rawField(r, claord->fieldIndex(u"st_no")),
                                       claord->rawField(r, claord->fieldIndex(u"ed_no"))))
            QCOMPARE(stu->rowAt(c).str(u"clano"), room);
    }
    VERIFY_DESKTOP(app.desktop);
}

void tst_Arrange::autoRefuses_data()
{
    QTest::addColumn<QStringList>("rooms");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("school");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("message");

    // No room rows beforehand, for the refusals that come from the answer or from the typed
    // values.
    const QStringList none;
    QTest::newRow("answered No") << none << false << u"01"_s << u"10"_s << u"A01"_s << QString();
    QTest::newRow("no starting room")
        << none << true << u"01"_s << u"10"_s << QString() << u"考場編號不可為空白"_s;
    QTest::newRow("no host") << none << true << u"01"_s << QString() << u"A01"_s
                             << u"考區學校不可為空白"_s;
    QTest::newRow("no tested school")
        << none << true << QString() << u"10"_s << u"A01"_s << u"受測學校不可為空白"_s;
    // The 46 candidates need two rooms: A99 takes 45 of them and the last one would need a room
    // numbered 100.
    QTest::newRow("the 100th room") << none << true << u"01"_s << u"10"_s << u"A99"_s
                                    << u"考場編號會超過 99，請更換起始考場編號"_s;
    // Starting at A01, the 46th candidate needs A02. That code is held by a row of host 11, and a
    // different host is no excuse for using it twice.
    QTest::newRow("a room another row holds")
        << QStringList{u"11|A02|0020001|0020002"_s} << true << u"01"_s << u"10"_s << u"A01"_s
        << u"考場代碼<A02>已有其他考場資料，請更換起始考場編號"_s;
}

void tst_Arrange::autoRefuses()
{
    QFETCH(QStringList, rooms);
    QFETCH(bool, answer);
    QFETCH(QString, school);
    QFETCH(QString, host);
    QFETCH(QString, start);
    QFETCH(QString, message);
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    auto claord = app.db().open(u"claord"_s);
    // 46 is one more than a room holds, so every run that gets as far as planning needs a second
    // room.
    addStudents(*stu, u"0010001"_s, 46);
    addStudents(*stu, u"0020001"_s, 2, u"02"_s);
    addRooms(*claord, rooms);
    // Both files are read after the setup, since a refusal must leave the candidates and the room
    // rows byte for byte as they were.
    const QByteArray students = fileBytes(stu->path());
    const QByteArray roomFile = fileBytes(claord->path());
    const int lines = logLines(app);

    // The question is registered for every row, including those refused for a blank value.
    app.desktop.expectQuestion(u"確定要自動排入<舊資料會清除>"_s, answer);
    const AutoResult result =
        rooms::autoArrange(app.db(), app.desktop, *claord, {school, host, start});
    QVERIFY(!result.ran);
    // Answering No ends the job silently; every other refusal gives exactly one message.
    QCOMPARE(app.desktop.messageTexts(), message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(fileBytes(stu->path()), students);
    QCOMPARE(fileBytes(claord->path()), roomFile);
    QCOMPARE(logLines(app), lines);
    VERIFY_DESKTOP(app.desktop);
}

void tst_Arrange::autoTwiceGivesTheSameRooms()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    auto claord = app.db().open(u"claord"_s);
    claord->setOrder(u"schnoclano"_s);
    addStudents(*stu, u"0010001"_s, 50);
    addStudents(*stu, u"0020001"_s, 3, u"02"_s);
    // Another school's room stays; a room row typed earlier for school 01 goes with the old
    // arrangement, its candidates unseated first.
    addRooms(*claord, {u"11|1101|0020001|0020003"_s, u"10|1005|0010049|0010050"_s});
    // Seats 0010049 and 0010050 in 1005 and school 02 in 1101, so the automatic run finds both an
    // arrangement to replace and one to leave alone.
    arrangeRooms(app.db(), app.desktop, *claord, {false});

    // The automatic job asks its question on each of the two runs below, so a standing yes serves
    // both.
    app.desktop.setDefaultAnswer(true);
    rooms::autoArrange(app.db(), app.desktop, *claord, {u"01"_s, u"10"_s, u"B01"_s});
    const QStringList rows = roomRows(*claord);
    const QStringList seated = seats(*stu);
    // The 50 candidates of school 01 split into 45 and 5. Row 1005 is gone, and 1101 comes first
    // because it is the oldest record.
    QCOMPARE(rows, (QStringList{u"|11|1101|0020001|0020003"_s, u"|10|B01|0010001|0010045"_s,
                                u"|10|B02|0010046|0010050"_s}));
    QCOMPARE(seated, expectedSeats(u"0010001"_s, 45, u"B01"_s) +
                         expectedSeats(u"0010046"_s, 5, u"B02"_s) +
                         expectedSeats(u"0020001"_s, 3, u"1101"_s));

    // B01 and B02 are now held by the first run's own rows. Those must not count as taken by
    // someone else, or the second run would be refused as in the A02 case of autoRefuses.
    rooms::autoArrange(app.db(), app.desktop, *claord, {u"01"_s, u"10"_s, u"B01"_s});
    QCOMPARE(roomRows(*claord), rows);
    QCOMPARE(seats(*stu), seated);
    VERIFY_DESKTOP(app.desktop);
}

// The .moc include below belongs to the Q_OBJECT class defined in this .cpp; without it the class
// has no meta-object code to link against.
QTEST_MAIN(tst_Arrange)
#include "tst_arrange.moc"
