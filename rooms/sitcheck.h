#pragma once

#include <QString>

namespace dorvane {
class Database;
class Desktop;
class Table;
} // namespace dorvane

namespace dorvane::rooms {

// "排座檢查", before the seat tables are printed: one pass over the candidates finds those who
// sit the written test (test types 1 and 2) without a room, those whose room is in no room row,
// two or more candidates on one seat of a room, and rooms of more than 45 candidates. The four
// counts are told in a message; when anything was found, the list goes into a workbook on the
// template "sitcheck.xlt" first.
struct SeatCheck
{
    int withoutRoom = 0;   // candidates
    int unknownRoom = 0;   // candidates
    int sharedSeat = 0;    // candidates on a seat somebody else has too
    int overfullRooms = 0; // rooms
    QString workbook;      // the workbook's path, empty when nothing was found
};
SeatCheck checkSeats(Database &db, Desktop &desktop, const QString &appDir, const Table &claord);

// "排座檢查完畢" and the four counts, as the message shows them.
QString seatCheckMessage(const SeatCheck &check);

} // namespace dorvane::rooms
