#include "rooms/roomkeys.h"

#include "data/schema.h"
#include "data/table.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

namespace {

bool blank(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (c != ' ')
            return false;
    }
    return true;
}

} // namespace

QList<int> roomsInOrder(const Table &rooms)
{
    const int roomField = rooms.fieldIndex(u"clano");
    QList<int> out;
    QByteArray previous;
    bool first = true;
    for (int r : rooms.keyRange(u"uniq"_s, {}, {})) {
        const QByteArray key = rooms.rawField(r, roomField);
        if (!first && key == previous)
            continue;
        first = false;
        previous = key;
        if (!blank(key))
            out.append(r);
    }
    return out;
}

QList<int> rowsOfRoom(const Table &rooms, QByteArrayView roomKey)
{
    QList<int> rows = rooms.keyRange(u"clano"_s, roomKey.toByteArray(), roomKey.toByteArray());
    const int roomField = rooms.fieldIndex(u"clano");
    // The tag finds keys that begin with the code; a room is its code at the full width.
    rows.removeIf([&](int r) { return rooms.rawField(r, roomField) != roomKey; });
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString roomSeatTag(Table &studata1, bool practical)
{
    if (!practical)
        return u"clanosetno"_s;
    const QString tag = u"clano1setno1"_s;
    if (!studata1.tags().contains(tag))
        studata1.addTag(TagDef{tag, {u"clano1"_s, u"setno1"_s}, false});
    return tag;
}

QList<int> candidatesOfRoom(const Table &studata1, const QString &tag, QByteArrayView roomKey)
{
    if (blank(roomKey))
        return {};
    const QByteArray key = roomKey.toByteArray();
    QList<int> rows = studata1.keyRange(tag, key, key);
    // The tag's key begins with the room at its full width, so a shorter code never takes in
    // a longer one's candidates; what remains is checked all the same.
    const int roomField = studata1.fieldIndex(tag == u"clanosetno" ? u"clano" : u"clano1");
    rows.removeIf([&](int r) { return studata1.rawField(r, roomField) != key; });
    return rows;
}

} // namespace dorvane::rooms
