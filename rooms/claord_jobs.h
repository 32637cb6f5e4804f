#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace dorvane {
class Database;
class Desktop;
class Table;
} // namespace dorvane

namespace dorvane::rooms {

// The written-test room jobs of the room screen. Each works on the room table the screen holds
// (claord, opened exclusively) and on studata1; none touches a widget. A room row is one range of
// admission numbers seated in one room; a range covers every candidate whose admission number
// lies between its first and last number, both included, compared as the stored text.

// An admission number or range bound as the regno tag holds it: the text at the field's width.
QByteArray regnoKey(const QString &regno);
// The candidates (record numbers) whose admission number lies in the range, in admission-number
// order, through the regno tag; candidates without an admission number are never in a range.
// Rows a filter hides are included.
QList<int> candidatesInRange(const Table &studata1, const QByteArray &first,
                             const QByteArray &last);

// The count shown for a range: the last number minus the first, plus one (not the number of
// candidates; a blank or non-numeric bound counts as 0).
int rangeCount(const QString &first, const QString &last);

// The host school of a room row, found by its exam-site code (schno.exam_no): the name without
// trailing blanks, or "查無代碼".
QString hostName(Database &db, const QString &examNo);
// The exam-site code followed by the name ("10 市立大安高工"), or "查無代碼".
QString hostText(Database &db, const QString &examNo);
// The exam-site code of the school with this code (schno.no), empty when it has none.
QString examNoOf(Database &db, const QString &schoolCode);

// "排入": every room row the filter shows, in the table's order, copies its room code and a
// seat number into the candidates of its range. Rows of one room that follow each other go on
// numbering its seats. With the safety check, a candidate that already has a room is asked
// about ("考號：…已排入考場<…>是不是忽略這的錯誤"); No leaves it as it is. Every seat is planned
// first (the questions included) and written afterwards in one step; a room that would pass 99
// seats throws Error before anything is written. Clears the candidate filter and shows
// "排入完畢，共排入" with the count. Returns the seats written.
struct ArrangeOptions
{
    bool safetyCheck = true; // "安全檢查"
};
int arrangeRooms(Database &db, Desktop &desktop, Table &claord, const ArrangeOptions &options);

// "清除": every candidate loses its written-test room and seat. Returns the candidates changed.
int clearSeats(Database &db);

// Delete: the current room row's candidates lose their room and seat, whatever room they sit
// in, and the row is deleted; the next row (or the new last one) becomes current. Returns the
// candidates changed.
int deleteRoom(Database &db, Table &claord);

// "新增": a room after the last row the filter shows, with that row's host and its code's serial
// plus one (the serial is the code's last two digits, the prefix what stands before them); with
// no row shown, the room areaExamNo + "01" of that host. Past 99 nothing is added and the user is
// told. Returns the new record, or 0.
int addRoom(Desktop &desktop, Table &claord, const QString &areaExamNo);

// "自動排考場": the tested school's candidates who sit the written test (test types 1 and 2),
// with an admission number, in admission-number order, 45 to a room from the starting room
// code (its serial counting up), one room row per run of candidates of one trade with no other
// candidate's number between them. The rows of an earlier arrangement of the school (those whose
// first and last numbers are both the school's candidates') are cleared first, their candidates
// unseated. Asks first; an empty setting, a room code another row holds or a serial past 99
// stops it before anything is written. Returns the room rows written; ran is false when it
// stopped.
struct AutoOptions
{
    QString school;    // the tested school's code (studata1.p_schno)
    QString host;      // the host school's exam-site code (claord.schno)
    QString startRoom; // "[起始考場編號]": a letter or digit and a two-digit serial
};
struct AutoResult
{
    bool ran = false;
    QList<int> rows;    // the room rows written, in room order
    int seated = 0;     // candidates seated
    int unnumbered = 0; // candidates left out for want of an admission number
};
AutoResult autoArrange(Database &db, Desktop &desktop, Table &claord, const AutoOptions &options);

} // namespace dorvane::rooms
