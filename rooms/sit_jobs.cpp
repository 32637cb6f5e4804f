/*
 * Numbers the seats of the chosen rooms and prints one seat table per room. fillSeatTable first
 * plans everything in memory, then writes changed seat numbers to studata1, and last rebuilds the
 * work table sit with one row per room and one text field per seat. printSeatTables runs the
 * report over that table, and seatValues cuts each seat's text back into number, name and school.
 * The cutting goes by byte position, so seatText and seatValues have to change together.
 */
#include "rooms/sit_jobs.h"

#include "common/bulkchange.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "rooms/roomkeys.h"

#include <QHash>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

namespace {

// The seat table holds at most this many seats of a practical room: it is printed with the
// 45-seat layout, and a seat numbered but left off the page would be found nowhere.
constexpr int practicalSeats = 45;

// School names, looked up once per school.
class ShortNames
{
public:
    explicit ShortNames(Database &db) : m_db(db) {}
    QString of(const QString &code)
    {
        // The not-found text is kept as well, so an unknown code is also looked up just once.
        auto it = m_names.constFind(code);
        if (it != m_names.constEnd())
            return *it;
        const QString name = fdsch(m_db, code);
        m_names.insert(code, name);
        return name;
    }

private:
    Database &m_db;
    QHash<QString, QString> m_names;
};

} // namespace

// The number takes bytes 1 to 8 and the name 9 to 18. The school starts at byte 19 for the written
// test and at 21, after two blanks, for the practical one; seatValues reads 12 bytes from 19 and
// trims, which suits both. The not-found text is not cut to 8 bytes like a school name.
QString seatText(const QString &regno, const QString &name, const QString &school, bool practical)
{
    const QString number = Big5::pad(regno, 8);
    const QString fullName = Big5::pad(name, 10);
    const QString shortName =
        school == notFoundName() ? school : Big5::pad(Big5::cut(school, 8), 8);
    if (practical)
        return number + fullName + u"  "_s + shortName;
    return number + Big5::cut(fullName, 12) + shortName.trimmed();
}

// The order of the tests matters: practical wins over the rest, and rightHand wins over the seat
// count, so a right-hand print has 50 places on paper whatever is in seats.
QString seatLayout(const SeatTableOptions &options)
{
    if (options.practical)
        return u"sit"_s;
    if (options.rightHand)
        return u"sit50_R"_s;
    switch (options.seats) {
    case 50:
        return u"sit50"_s;
    case 42:
        return u"sit42"_s;
    default:
        return u"sit"_s;
    }
}

SeatTableResult fillSeatTable(Database &db, Desktop &desktop, const SeatTableOptions &options,
                              const Progress &progress)
{
    SeatTableResult result;
    const int seats = options.practical ? practicalSeats : options.seats;
    std::shared_ptr<Table> rooms = db.open(options.practical ? u"claord1"_s : u"claord"_s);
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    std::shared_ptr<Table> sit = db.openExclusive(u"sit"_s);
    const QString roomTag = roomSeatTag(*stu, options.practical);

    const FieldRef regnoF = stu->ref(u"regno");
    const FieldRef nameF = stu->ref(u"p_name");
    const FieldRef schoolF = stu->ref(u"p_schno");
    const FieldRef seatF = stu->ref(options.practical ? u"setno1" : u"setno");
    const FieldRef markF = rooms->ref(u"mark");
    const FieldRef roomF = rooms->ref(u"clano");
    const QString mark = options.mark.trimmed();

    struct RoomPlan
    {
        QString room;
        QStringList texts;
    };
    struct Renumber
    {
        int recno;
        int seat;
    };
    std::vector<RoomPlan> plan;
    std::vector<Renumber> renumber;
    ShortNames schools(db);
    const QList<int> roomRows = roomsInOrder(*rooms);
    int done = 0;
    // roomsInOrder gives the first row of each room, so that row's mark decides for the whole
    // room. The practical test has no choice of all rooms: a blank mark there takes the rooms
    // whose own mark is blank.
    for (int r : roomRows) {
        const Row row = rooms->rowAt(r);
        // The written-test table takes every room for a blank mark.
        if ((options.practical || !mark.isEmpty()) && row.str(markF).trimmed() != mark)
            continue;
        RoomPlan room{row.str(roomF).trimmed(), {}};
        QList<int> candidates = candidatesOfRoom(*stu, roomTag, row.bytes(roomF));
        // Seats follow the admission number, not the seat order the tag delivers. Equal numbers
        // fall back to the record number, so repeated runs seat them alike.
        std::sort(candidates.begin(), candidates.end(), [&](int a, int b) {
            const QByteArrayView x = stu->rowAt(a).bytes(regnoF);
            const QByteArrayView y = stu->rowAt(b).bytes(regnoF);
            return x != y ? x < y : a < b;
        });
        for (qsizetype k = 0; k < candidates.size(); ++k) {
            // With 45 seats the candidate at k = 45, the 46th, ends the room with one message.
            // That candidate and those after it are not printed and keep the seat number they had.
            if (k >= seats) {
                desktop.error(u"試場代碼："_s + room.room + u"超過指定人數"_s + rjust(seats, 2));
                result.overfull.append(room.room);
                break;
            }
            const Row c = stu->rowAt(candidates.at(k));
            room.texts.append(seatText(c.str(regnoF), c.padded(nameF), schools.of(c.str(schoolF)),
                                       options.practical));
            // Only seats that differ are noted, so a run over unchanged data writes nothing to
            // studata1.
            if (c.integer(seatF) != k + 1 || c.isBlank(seatF))
                renumber.push_back({candidates.at(k), int(k + 1)});
        }
        result.seated += int(room.texts.size());
        // A room without candidates is planned too and gets a row with empty seats.
        plan.push_back(std::move(room));
        if (progress && ++done % 100 == 0)
            progress(done, int(roomRows.size()), u"座位表 "_s + QString::number(done) + u" 間"_s);
    }

    // Seat numbers are part of what roomTag sorts by, so they are written only after the last room
    // has been read through it.
    if (!renumber.empty()) {
        BulkChange bulk(options.practical ? u"術科座位表編號"_s : u"學科座位表編號"_s, {stu.get()},
                        progress);
        for (const Renumber &n : renumber)
            stu->setValueAt(n.recno, seatF.index(), double(n.seat));
        bulk.finish(qint64(renumber.size()));
    }
    result.renumbered = int(renumber.size());

    sit->zap();
    {
        WriteBatch batch(*sit);
        const FieldRef sitRoom = sit->ref(u"clano");
        QList<FieldRef> seatFields;
        // The table's own fields n1, n2 and so on set the number of places; the first missing
        // number ends the count.
        for (int k = 1;; ++k) {
            const QString field = u"n"_s + QString::number(k);
            if (!sit->hasField(field))
                break;
            seatFields.append(sit->ref(field));
        }
        for (const RoomPlan &room : plan) {
            sit->appendBlank();
            sit->setStr(sitRoom, room.room);
            for (qsizetype k = 0; k < room.texts.size() && k < seatFields.size(); ++k)
                sit->setStr(seatFields.at(k), room.texts.at(k));
        }
    }
    sit->top();
    result.rooms = int(plan.size());
    return result;
}

NamedValues seatValues(const SeatTableOptions &options)
{
    const QString title = NTCONVERT1(options.year) + u"學年度"_s + areaName(options.area) +
                          u"在校生丙級技術士檢定"_s + (options.practical ? u"術科"_s : u"學科"_s) +
                          u"試場座位表"_s;
    // The title is captured by value, so the returned function does not depend on options staying
    // alive.
    return [title](const QString &name, const Row &row) -> QVariant {
        if (name == u"title")
            return title;
        if (name == u"room")
            return row.str(u"clano").trimmed();
        // The three lines of a seat: bytes 1-8 the admission number, 9-18 the name, the rest
        // the school.
        const auto seatPart = [&](qsizetype prefix) -> QVariant {
            bool ok = false;
            // The prefix length gives both the start of the seat number and the part wanted:
            // name12 has prefix 4, so it reads field n12 and returns the name. A name without a
            // number, or a seat the table has no field for, gives an empty value.
            const int k = name.mid(prefix).toInt(&ok);
            const QString field = u"n"_s + QString::number(k);
            if (!ok || !row.table().hasField(field))
                return {};
            // Padded to the field's width, so short texts still have their parts at the fixed byte
            // positions.
            const QString text = row.padded(field);
            if (prefix == 2)
                return Big5::mid(text, 1, 8).trimmed();
            if (prefix == 4)
                return Big5::mid(text, 9, 10).trimmed();
            return Big5::mid(text, 19, 12).trimmed();
        };
        if (name.startsWith(u"no"))
            return seatPart(2);
        if (name.startsWith(u"name"))
            return seatPart(4);
        if (name.startsWith(u"school"))
            return seatPart(6);
        return {};
    };
}

SeatTableResult printSeatTables(Database &db, Desktop &desktop, const QString &appDir,
                                const Settings &settings, const SeatTableOptions &options,
                                const Progress &progress)
{
    const SeatTableResult result = fillSeatTable(db, desktop, options, progress);
    // fillSeatTable has dropped its own handle on sit by now, and the report reads the rows it
    // left there.
    std::shared_ptr<Table> sit = db.openExclusive(u"sit"_s);
    printReport(desktop, appDir, settings, seatLayout(options), *sit, seatValues(options),
                ReportDest::Preview);
    return result;
}

} // namespace dorvane::rooms
