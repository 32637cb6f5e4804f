// The seat tables "列印學科座位表視窗" and "列印術科座位表視窗", opened from their menu lines:
// the rooms' marks typed into the list, the seats renumbered, the pages laid out.

#include "common/controls/marklist.h"
#include "common/controls/yearspinbox.h"
#include "common/output/report.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "rooms/sit.h"
#include "rooms/sit1.h"
#include "tests/rooms/roomfixture.h"
#include "tests/support/testapp.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;
using dorvane::rooms::sit;
using dorvane::rooms::sit1;

namespace {

// runModal() takes these numbers to open the two screens by their menu line, so they have to
// follow the menu's numbering.
constexpr int sitLine = 13;
constexpr int sit1Line = 14;

// Candidates from `first`, count of them, seated in the room (written or practical) with the
// seats given in turn (the last seat given repeats for the rest).
void seatStudents(Table &stu, const QString &first, int count, const QString &room,
                  const QList<int> &seatsGiven, bool practical = false)
{
    // Counting is done on the number and the zeros are put back afterwards: "0010001" becomes
    // 10001, and the next candidate 10002 is written as "0010002".
    const qlonglong start = first.toLongLong();
    for (int i = 0; i < count; ++i) {
        addStudent(stu, QString::number(start + i).rightJustified(7, u'0'));
        stu.setStr(practical ? u"clano1" : u"clano", room);
        // The list must hold at least one seat, because last() is evaluated on each pass, even
        // when i is still inside the list. With {5} and two candidates both get seat 5.
        stu.setNum(practical ? u"setno1" : u"setno", seatsGiven.value(i, seatsGiven.last()));
    }
}

// An entry is a room code with an optional mark after "=": "A01=Q" adds room A01 marked Q, while
// "1001" has no second piece and value(1) gives an empty mark. A code listed twice gets two rows,
// which marks() uses for its room of two.
void addRooms(TestApp &app, const QString &table, const QStringList &roomsAndMarks)
{
    auto t = app.db().open(table);
    for (const QString &r : roomsAndMarks) {
        const QStringList f = r.split(u'=');
        addRoom(*t, f.at(0).left(2), f.at(0), {}, {}, f.value(1));
    }
}

// "regno:seat" of the room's candidates in admission-number order.
QStringList roomSeats(const Table &stu, const QString &room, bool practical = false)
{
    QStringList out;
    // The empty bounds leave the key range open, so the rows of the wanted room are picked out
    // inside the loop.
    for (int r : stu.keyRange(u"regno"_s, {}, {})) {
        const Row row = stu.rowAt(r);
        if (row.str(practical ? u"clano1" : u"clano") == room)
            out << row.str(u"regno") + u':' +
                       QString::number(row.integer(practical ? u"setno1" : u"setno"));
    }
    return out;
}

QStringList sitRooms(TestApp &app)
{
    // The rooms come back in record order, so comparing the result also checks the order in which
    // they were written. The table is opened exclusively, and the tests call this only after
    // runModal() has returned.
    auto t = app.db().openExclusive(u"sit"_s);
    QStringList out;
    for (int r = 1; r <= t->recordCount(); ++r)
        out << t->rowAt(r).str(u"clano");
    return out;
}

// The room is given by its 1-based record number in the table, not by its code. The seat picks the
// field, so seat 45 is read from "n45", and padded() keeps the trailing blanks so that field
// widths can be compared.
QString sitSeat(TestApp &app, int room, int seat)
{
    auto t = app.db().openExclusive(u"sit"_s);
    const QString field = u"n"_s + QString::number(seat);
    return t->rowAt(room).padded(field);
}

// Types the mark on the list's line of the room, as a user does.
void markRoom(rooms::PrintScreen &screen, const QString &room, const QString &key)
{
    // The key acts on the current line, so the line has to be chosen before typing. If no line
    // shows the room, the current line stays as it was and receives the key.
    for (int line = 0; line < screen.marks->count(); ++line) {
        if (screen.marks->marks()->index(line, 1).data().toString().trimmed() == room) {
            screen.marks->setCurrentLine(line);
            break;
        }
    }
    screen.marks->list()->setFocus();
    QTest::keyClicks(screen.marks->list(), key);
}

// Finds the first text item that matches exactly, or returns nullptr, so callers check the result
// before using its rectangle. It suits texts that occur once on a page, such as admission numbers.
// The pointer leads into page.items and lasts no longer than the page.
const PageItem *itemWithText(const Page &page, const QString &text)
{
    for (const PageItem &item : page.items) {
        if (item.kind == PageItem::Text && item.text == text)
            return &item;
    }
    return nullptr;
}

} // namespace

class tst_Sit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenAsOpened();
    void overfullRoom();
    void admissionOrderReplacesArranged();
    void marks_data();
    void marks();
    void rightClickLeavesNoFilter();
    void practicalRoomOf46();
    void seatTextsCutByBytes();
    void pageModel_data();
    void pageModel();
};

void tst_Sit::screenAsOpened()
{
    TestApp app;
    addCodes(app.db());
    addRooms(app, u"claord"_s, {u"1001"_s, u"1002"_s});
    // A QCOMPARE that fails in the lambda returns from the lambda only; the test function goes on
    // after runModal().
    QVERIFY(app.runModal<sit>(sitLine, [&](sit &s) {
        QCOMPARE(s.windowTitle(), u"列印學科座位表視窗"_s);
        QCOMPARE(s.markBox->toolTip(), u"空白：表示所有考場"_s);
        QCOMPARE(s.printButton->text(), u"開始列印(&P)"_s);
        QCOMPARE(s.printButton->toolTip(), u"左鍵：指定人座(左座)/右鍵：50人右座"_s);
        QCOMPARE(s.exitButton->text(), u"離開(&X)"_s);
        // The button ids in this group are the seat counts themselves, so 45 is both the id and
        // the default number of seats.
        QCOMPARE(s.seatGroup->checkedId(), 45);
        QCOMPARE(s.year->value(), app.settings().gvaryear);
        QCOMPARE(s.marks->count(), 2);
    }));
    QVERIFY(app.runModal<sit1>(sit1Line, [&](sit1 &s) {
        QCOMPARE(s.windowTitle(), u"列印術科座位表視窗"_s);
        // The practical screen has no choice of seat count, and its group pointer is null, so code
        // shared by both screens must not reach through it unchecked.
        QVERIFY(!s.seatGroup);
        QVERIFY(s.printButton->toolTip().isEmpty());
    }));
}

void tst_Sit::overfullRoom()
{
    TestApp app;
    addCodes(app.db());
    addRooms(app, u"claord"_s, {u"1001"_s, u"1002"_s});
    auto stu = app.db().open(u"studata1"_s);
    // 47 candidates in 1001, seated 47 down to 1; 1002 has one.
    QList<int> reversed;
    // Candidate i starts on seat 48 - i: the first on 47, the 45th on 3, the last two on 2 and 1.
    // A renumbering by admission number therefore changes the seats of the first 45, except the
    // 24th, who is on seat 24 already.
    for (int i = 47; i >= 1; --i)
        reversed << i;
    seatStudents(*stu, u"0010001"_s, 47, u"1001"_s, reversed);
    // The second room shows that an overfull room does not stop the run: its only candidate still
    // moves from seat 9 to seat 1.
    seatStudents(*stu, u"0010101"_s, 1, u"1002"_s, {9});
    QVERIFY(app.runModal<sit>(sitLine,
                              [&](sit &s) { QTest::mouseClick(s.printButton, Qt::LeftButton); }));

    QCOMPARE(app.desktop.messageTexts(), QStringList{u"試場代碼：1001超過指定人數45"_s});
    QStringList expected;
    for (int i = 1; i <= 45; ++i)
        expected << QString::number(10000 + i).rightJustified(7, u'0') + u':' + QString::number(i);
    // The two candidates beyond the 45th are not renumbered and keep the seats given above, so
    // seats 1 and 2 occur twice in the room afterwards.
    expected << u"0010046:2"_s << u"0010047:1"_s;
    QCOMPARE(roomSeats(*stu, u"1001"_s), expected);
    QCOMPARE(roomSeats(*stu, u"1002"_s), QStringList{u"0010101:1"_s});
    QCOMPARE(sitRooms(app), (QStringList{u"1001"_s, u"1002"_s}));
    // The seat text opens with the seven-digit admission number and a blank, which makes the eight
    // characters compared here.
    QCOMPARE(sitSeat(app, 1, 45).left(8), u"0010045 "_s);
    // The field for seat 46 exists in the table but stays blank, as the chosen layout has 45
    // seats.
    QVERIFY(sitSeat(app, 1, 46).trimmed().isEmpty());

    QCOMPARE(app.desktop.reports.size(), 1);
    const auto &report = app.desktop.reports.first();
    QCOMPARE(report.layoutName, u"sit"_s);
    QCOMPARE(report.dest, ReportDest::Preview);
    // One page for each of the two rooms; the overfull room does not run on to a further page.
    QCOMPARE(report.pages->pages.size(), 2);
    const QStringList page1 = report.pages->texts(0);
    QVERIFY(page1.contains(u"試場代碼：1001"_s));
    QVERIFY(page1.contains(u"0010045"_s));
    QVERIFY(!page1.contains(u"0010046"_s));
    QVERIFY(page1.contains(u"市立大安"_s));

    // The printed page says the same.
    const QString pdf = app.path(u"output/sit.pdf"_s);
    // The file has to be written before pdftotext reads it. The options limit the output to page
    // 1, and the final "-" sends the text to standard output.
    writePdf(pdf, *report.pages);
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s});
    // This also fails when pdftotext cannot be started, so the program must be on the path of the
    // machine that runs the test.
    QVERIFY(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QVERIFY2(text.contains(u"試場代碼：1001"_s), qPrintable(text));
    for (const QString &t : {u"0010001"_s, u"考生001"_s, u"0010045"_s, u"考生045"_s})
        QVERIFY2(text.contains(t), qPrintable(t));
    QVERIFY(!text.contains(u"0010046"_s));
}

void tst_Sit::admissionOrderReplacesArranged()
{
    TestApp app;
    addCodes(app.db());
    addRooms(app, u"claord"_s, {u"1001"_s});
    auto stu = app.db().open(u"studata1"_s);
    // Arranged by two ranges, the later numbers first.
    seatStudents(*stu, u"0020001"_s, 3, u"1001"_s, {1, 2, 3});
    // These two are appended last and hold the later seats, so stored order and seat order both
    // put 0020001 first. Only numbering by admission number gives 0010001 seat 1 and moves 0020001
    // to seat 3.
    seatStudents(*stu, u"0010001"_s, 2, u"1001"_s, {4, 5});
    QVERIFY(app.runModal<sit>(sitLine, [&](sit &s) { s.printButton->click(); }));
    QCOMPARE(roomSeats(*stu, u"1001"_s),
             (QStringList{u"0010001:1"_s, u"0010002:2"_s, u"0020001:3"_s, u"0020002:4"_s,
                          u"0020003:5"_s}));
    VERIFY_DESKTOP(app.desktop);
}

void tst_Sit::marks_data()
{
    QTest::addColumn<bool>("practical");
    QTest::addColumn<QString>("typedOnList"); // room=key pressed on its line
    QTest::addColumn<QString>("markBox");
    QTest::addColumn<QStringList>("printed");

    const QStringList all{u"A01"_s, u"A02"_s, u"A03"_s};
    QTest::newRow("written, blank box: every room") << false << u"A02=k"_s << QString() << all;
    QTest::newRow("written, typed mark") << false << u"A02=k"_s << u"k"_s << QStringList{u"A02"_s};
    // No room carries Z, so no room is printed. marks() still expects one report in this case,
    // without a room title on it.
    QTest::newRow("written, mark nobody has") << false << u"A02=k"_s << u"Z"_s << QStringList{};
    // Here a blank box selects by the blank mark: A01 already has Q and A02 has just received k,
    // which leaves A03. The written screen prints all three for the same input.
    QTest::newRow("practical, blank box: unmarked rooms only")
        << true << u"A02=k"_s << QString() << QStringList{u"A03"_s};
    QTest::newRow("practical, typed mark") << true << u"A03=7"_s << u"7"_s << QStringList{u"A03"_s};
    // The blank typed on A01 removes its Q, so none of the three rooms has a mark and the blank
    // box selects them all.
    QTest::newRow("practical, a blank typed clears the mark")
        << true << u"A01= "_s << QString() << all;
}

void tst_Sit::marks()
{
    QFETCH(bool, practical);
    QFETCH(QString, typedOnList);
    QFETCH(QString, markBox);
    QFETCH(QStringList, printed);
    TestApp app;
    addCodes(app.db());
    const QString table = practical ? u"claord1"_s : u"claord"_s;
    // The rooms are stored out of order and A01 has two rows, records 2 and 4. The expected lists
    // name A01 once and run from A01 to A03, so they check sorting and the merging of double rows
    // too.
    addRooms(app, table, {u"A03"_s, u"A01=Q"_s, u"A02"_s, u"A01=Q"_s});
    auto stu = app.db().open(u"studata1"_s);
    // Only A02 has a candidate. A01 and A03 are expected in the results even so, since a room is
    // selected by its mark and not by having candidates.
    seatStudents(*stu, u"0010001"_s, 1, u"A02"_s, {1}, practical);
    const QString room = typedOnList.section(u'=', 0, 0);
    // The part after "=" is taken untrimmed, so "A01= " yields a single blank as the key to press.
    const QString key = typedOnList.section(u'=', 1);
    // The steps common to both screens use only their PrintScreen part; the print button is handed
    // in from the concrete screen.
    auto run = [&](rooms::PrintScreen &s, QPushButton *print) {
        markRoom(s, room, key);
        QTest::keyClicks(s.markBox, markBox);
        QCOMPARE(s.markBox->text(), markBox.toUpper());
        print->click();
    };
    if (practical)
        QVERIFY(app.runModal<sit1>(sit1Line, [&](sit1 &s) { run(s, s.printButton); }));
    else
        QVERIFY(app.runModal<sit>(sitLine, [&](sit &s) { run(s, s.printButton); }));
    // The mark went into both rows of a room of two.
    auto t = app.db().open(table);
    if (room == u"A01") {
        // A typed letter is stored in upper case, and a typed blank is stored as an empty mark.
        const QString mark = key.trimmed().toUpper();
        QCOMPARE(t->rowAt(2).str(u"mark"), mark);
        QCOMPARE(t->rowAt(4).str(u"mark"), mark);
    }
    QCOMPARE(sitRooms(app), printed);
    QCOMPARE(app.desktop.reports.size(), 1);
    QStringList pagesOfRooms;
    const PageModel &model = *app.desktop.reports.first().pages;
    for (int p = 0; p < model.pages.size(); ++p) {
        for (const QString &text : model.texts(p)) {
            // The title prefix is five characters long, so mid(5) leaves the bare room code to
            // compare with the expected list.
            if (text.startsWith(u"試場代碼："))
                pagesOfRooms << text.mid(5);
        }
    }
    QCOMPARE(pagesOfRooms, printed);
}

void tst_Sit::rightClickLeavesNoFilter()
{
    TestApp app;
    addCodes(app.db());
    addRooms(app, u"claord"_s, {u"1001=A"_s, u"1002"_s});
    auto stu = app.db().open(u"studata1"_s);
    // Both candidates start on seat 5, so the seats 1 and 2 expected below can only come from the
    // renumbering.
    seatStudents(*stu, u"0010001"_s, 2, u"1001"_s, {5});
    QVERIFY(app.runModal<sit>(sitLine, [&](sit &s) {
        QTest::keyClicks(s.markBox, u"a"_s);
        // The right button prints the 50-seat right-hand layout although the option for 45 seats
        // is still the one selected.
        QTest::mouseClick(s.printButton, Qt::RightButton);
    }));
    QCOMPARE(app.desktop.reports.size(), 1);
    QCOMPARE(app.desktop.reports.first().layoutName, u"sit50_R"_s);
    QCOMPARE(sitRooms(app), QStringList{u"1001"_s});
    QCOMPARE(roomSeats(*stu, u"1001"_s), (QStringList{u"0010001:1"_s, u"0010002:2"_s}));
    auto rooms = app.db().open(u"claord"_s);
    // The mark "A" selected one room for printing. Once the screen has closed, the rooms table
    // must show both rows again, or whoever uses it next would miss room 1002.
    QVERIFY(!rooms->hasFilter());
    QCOMPARE(rooms->count(), 2);

    // The menu key on the button, for those who print without a mouse.
    QVERIFY(app.runModal<sit>(sitLine, [&](sit &s) {
        s.printButton->setFocus();
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4),
                                  s.printButton->mapToGlobal(QPoint(4, 4)));
        // sendEvent() delivers the event before it returns and does not take ownership, so the
        // event can live on the stack.
        QApplication::sendEvent(s.printButton, &menuKey);
    }));
    QCOMPARE(app.desktop.reports.size(), 2);
    QCOMPARE(app.desktop.reports.last().layoutName, u"sit50_R"_s);
}

void tst_Sit::practicalRoomOf46()
{
    TestApp app;
    addCodes(app.db());
    addRooms(app, u"claord1"_s, {u"P01"_s});
    auto stu = app.db().open(u"studata1"_s);
    seatStudents(*stu, u"0010001"_s, 46, u"P01"_s, {1}, true);
    app.settings().gvaryear = 115;
    app.settings().gvararea = 3;
    // The written-test seats are not the practical screen's.
    stu->go(1);
    stu->setStr(u"clano", u"1001"_s);
    stu->setNum(u"setno", 30);
    QVERIFY(app.runModal<sit1>(sit1Line, [&](sit1 &s) { s.printButton->click(); }));
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"試場代碼：P01超過指定人數45"_s});
    const QStringList seats = roomSeats(*stu, u"P01"_s, true);
    QCOMPARE(seats.at(44), u"0010045:45"_s);
    // All 46 started on seat 1. The first 45 are renumbered 1 to 45, and the 46th, at index 45,
    // keeps the seat it had.
    QCOMPARE(seats.at(45), u"0010046:1"_s);
    QCOMPARE(stu->rowAt(1).integer(u"setno"), 30);
    QCOMPARE(app.desktop.reports.first().layoutName, u"sit"_s);
    // The screen has no area option: the title names the current exam area.
    QVERIFY(app.desktop.reports.first().pages->texts(0).contains(
        u"一佰十五學年度花東區在校生丙級技術士檢定術科試場座位表"_s));
    // The practical text: the whole name field, two blanks, the school's four characters.
    QCOMPARE(sitSeat(app, 1, 1), Big5::pad(u"0010001 考生001     市立大安"_s, 30));
}

void tst_Sit::seatTextsCutByBytes()
{
    // In the written text the name and its blanks fill 10 bytes: four characters take 8, then come
    // two blanks. The school is held to 8 bytes, and 3M高中職 is 2 + 6.
    QCOMPARE(rooms::seatText(u"0010001"_s, u"歐陽小明"_s, u"3M高中職業學校"_s, false),
             u"0010001 歐陽小明  3M高中職"_s);
    // Cutting at 8 bytes would split a character: it stops before it.
    QCOMPARE(rooms::seatText(u"0010001"_s, u"王一"_s, u"A市立大安"_s, false),
             u"0010001 王一"_s + QString(6, u' ') + u"A市立大"_s);
    // In the practical text the name and its blanks fill 12 bytes instead of 10, so 王一 with its 4
    // bytes is followed by 8 blanks.
    QCOMPARE(rooms::seatText(u"0010001"_s, u"王一"_s, u"查無代碼"_s, true),
             u"0010001 王一"_s + QString(8, u' ') + u"查無代碼"_s);
}

void tst_Sit::pageModel_data()
{
    // The seat count serves three times in pageModel(): as the number of candidates, as the id of
    // the option to click, and as the number of seats to look for on the page.
    QTest::addColumn<int>("seats");
    QTest::addColumn<bool>("rightHand");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");

    QTest::newRow("45 in 5 columns of 9") << 45 << false << 5 << 9;
    QTest::newRow("50 in 5 columns of 10") << 50 << false << 5 << 10;
    QTest::newRow("42 in 6 columns of 7") << 42 << false << 6 << 7;
    QTest::newRow("50, seat 1 at the front right") << 50 << true << 5 << 10;
}

void tst_Sit::pageModel()
{
    QFETCH(int, seats);
    QFETCH(bool, rightHand);
    QFETCH(int, columns);
    QFETCH(int, rows);
    TestApp app;
    addCodes(app.db());
    addRooms(app, u"claord"_s, {u"1001"_s});
    auto stu = app.db().open(u"studata1"_s);
    seatStudents(*stu, u"0010001"_s, seats, u"1001"_s, {1});
    app.settings().gvaryear = 115;
    QVERIFY(app.runModal<sit>(sitLine, [&](sit &s) {
        s.seatGroup->button(seats)->click();
        if (rightHand)
            QTest::mouseClick(s.printButton, Qt::RightButton);
        else
            QTest::mouseClick(s.printButton, Qt::LeftButton);
    }));
    QCOMPARE(app.desktop.reports.size(), 1);
    const PageModel &model = *app.desktop.reports.first().pages;
    QCOMPARE(model.pages.size(), 1);
    const Page &page = model.pages.first();
    QVERIFY(itemWithText(page, u"一佰十五學年度台北市在校生丙級技術士檢定學科試場座位表"_s));

    // Every seat: its number, name and school on three lines, one under the other; seats run
    // down a column, then on to the next column (to the left for the right-hand table).
    QList<double> columnX;
    // Seat k belongs to the candidate numbered 10000 + k, whose name ends in the last three
    // digits: seat 12 is 0010012, 考生012.
    for (int k = 1; k <= seats; ++k) {
        const QString regno = QString::number(10000 + k).rightJustified(7, u'0');
        const PageItem *no = itemWithText(page, regno);
        QVERIFY2(no, qPrintable(regno));
        const PageItem *name = itemWithText(page, u"考生"_s + regno.right(3));
        QVERIFY(name);
        // The positions are doubles, so they are compared with a tolerance of 0.01.
        QVERIFY(name->rect.top() >= no->rect.bottom() - 0.01);
        QVERIFY(qAbs(name->rect.left() - no->rect.left()) < 0.01);
        // The school's first four characters on the third line, right under the name.
        const auto school = std::find_if(page.items.begin(), page.items.end(), [&](const auto &i) {
            // The school text is the same at each seat, so a search by text alone would stop at
            // the first one. The position under this seat's name tells which item is meant.
            return i.kind == PageItem::Text && i.text == u"市立大安" &&
                   qAbs(i.rect.left() - no->rect.left()) < 0.01 &&
                   i.rect.top() >= name->rect.bottom() - 0.01 &&
                   i.rect.top() < name->rect.bottom() + 1;
        });
        QVERIFY2(school != page.items.end(), qPrintable(regno));
        // With 9 rows, seat 9 gives column 0 and row 8, and seat 10 gives column 1 and row 0.
        const int col = (k - 1) / rows;
        const int row = (k - 1) % rows;
        // The first seat of a column records the column's left edge, so columnX.at(col) exists by
        // the time the seats below are compared with it.
        if (row == 0)
            columnX << no->rect.left();
        else
            QVERIFY(qAbs(no->rect.left() - columnX.at(col)) < 0.01);
        if (row > 0) {
            const PageItem *above =
                itemWithText(page, QString::number(10000 + k - 1).rightJustified(7, u'0'));
            // The item above was found and checked on the previous pass, so it is not null here.
            QVERIFY(no->rect.top() > above->rect.top());
        }
    }
    QCOMPARE(columnX.size(), columns);
    for (int c = 1; c < columns; ++c) {
        if (rightHand)
            QVERIFY(columnX.at(c) < columnX.at(c - 1));
        else
            QVERIFY(columnX.at(c) > columnX.at(c - 1));
    }
    // The right-hand layout is decided by the mouse button before the seat count is looked at; the
    // left button picks the layout by the number of seats.
    QCOMPARE(app.desktop.reports.first().layoutName, rightHand ? u"sit50_R"_s
                                                               : (seats == 45   ? u"sit"_s
                                                                  : seats == 50 ? u"sit50"_s
                                                                                : u"sit42"_s));
}

QTEST_MAIN(tst_Sit)
#include "tst_sit.moc"
