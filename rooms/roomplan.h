#pragma once

#include <QList>
#include <QString>

namespace dorvane {
class Table;
} // namespace dorvane

namespace dorvane::rooms {

// Room plans from files: a fixed-width text file (txtin2) or a spreadsheet (txtin3) brings the
// rows of claord. A file is read and checked whole before the room table is touched; a file that
// cannot be taken in throws Error with a message naming the file, the line (or cell) and the
// column, and nothing changes.

struct RoomLine
{
    QString mark;  // room mark, one character or empty
    QString area;  // the host school's code as the file gives it
    QString room;  // room code, three or four letters or digits; empty: the room above
    QString first; // first admission number, seven digits
    QString last;  // last admission number
};

// Text: one room row a line, by byte position: 1 mark, 2-3 area, 4-7 room code, 8-15 first and
// 16-23 last admission number (seven digits, a trailing blank allowed). Blank lines, CR and an
// end-of-file mark (0x1A) are passed over. Text is Big5.
QList<RoomLine> readRoomText(const QString &path);
// Spreadsheet (.xls or .xlsx): the first sheet from row 2 down to the first row whose column B
// is blank; A the room code, B the first and C the last admission number. Digits that a
// spreadsheet kept as a number have lost their leading zeros, which are put back (10001 is
// 0010001, room 101 is 0101).
QList<RoomLine> readRoomSheet(const QString &path);

// Appends the lines to claord (emptied first when clearFirst), then passes over every row in
// stored order: a row without a room code takes the code of the row before it, and a row whose
// code has four characters gets their first two as its host's exam-site code (a three-character
// code carries none). One bulk step with its snapshot. Returns the rows appended.
int importRooms(Table &claord, const QList<RoomLine> &lines, bool clearFirst);

} // namespace dorvane::rooms
