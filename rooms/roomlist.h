#pragma once

#include <QString>
#include <QStringList>

namespace dorvane {
class Database;
class Desktop;
class Table;
} // namespace dorvane

namespace dorvane::rooms {

// The room screens' spreadsheets: the plain room list and the written-test allocation sheet by
// which invigilators are assigned. Both are written into output/ and handed to the desktop.

struct RoomListOptions
{
    QString sheetName = QStringLiteral("學科考場配置表");
    // Written-test rooms name their host by its exam-site code; practical-test rooms by the
    // school's code.
    bool hostByExamNo = true;
};

// The rows the room table's filter shows, in its order, on the template "claord.xlt": from row
// 2, A the host school (code and name), B the room code, C and D the first and last admission
// number, E the range's count; columns A to E fitted. Returns the workbook's path.
QString exportRoomList(Database &db, Desktop &desktop, const QString &appDir, Table &rooms,
                       const RoomListOptions &options = {});

// "試場配當表" on the template "classord.xlt": every room row in room-code order (the filter
// does not apply), pages of 44 rows with 20 room places, each page titled with the year in
// Chinese numerals, the area and its host school; a room's first range on the first row of its
// place (room, trade, school of the first candidate, first and last number), each further
// range on the next row, a third range opening a place of its own. A new page starts after 20
// places and at a change of host (a row's schno). Ranges whose first candidate is missing are
// told together in one message after the workbook is handed over. The room table is left in
// room-code order. Returns the workbook's path.
QString allocationSheet(Database &db, Desktop &desktop, const QString &appDir, Table &claord,
                        int year, int area);

} // namespace dorvane::rooms
