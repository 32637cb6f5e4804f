#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace dorvane {
class Table;
} // namespace dorvane

namespace dorvane::rooms {

// Rooms and their candidates as the seat and label screens find them.

// One record per room of a room table (claord, claord1) in the order of its tag uniq: the first
// row of each room code; rooms without a code are left out. Rows a filter hides are included.
QList<int> roomsInOrder(const Table &rooms);
// The rows of one room in stored order (its ranges, first to last).
QList<int> rowsOfRoom(const Table &rooms, QByteArrayView roomKey);

// The tag of studata1 that orders candidates by room and seat: clanosetno for the written
// test; for the practical test a tag on clano1 and setno1 that is built in memory the first
// time it is asked for.
QString roomSeatTag(Table &studata1, bool practical);
// The candidates seated in the room (its code's bytes at the field's width), in room-and-seat
// order through that tag.
QList<int> candidatesOfRoom(const Table &studata1, const QString &tag, QByteArrayView roomKey);

} // namespace dorvane::rooms
