/*
 * One pass over studata1 in regno order puts candidates with a problem on lists and also groups
 * them by room and by seat; the groups are then searched for shared seats and crowded rooms. The
 * same four lists give the counts in SeatCheck and the rows of the workbook, so the two agree. The
 * workbook is shown first, and the message built by seatCheckMessage comes last, also when nothing
 * was found.
 */
#include "rooms/sitcheck.h"

#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/table.h"

#include <QHash>
#include <QSet>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

namespace {

// The seats of a seat table: more than this in one room do not fit on its page.
constexpr int roomSeats = 45;

// One workbook row. With a recno above 0 the candidate is looked up again and room and count are
// ignored; with recno 0 only room and count go beside the problem text.
struct Line
{
    QString problem;
    int recno = 0; // the candidate, 0 for a line about a room
    QString room;
    int count = 0;
};

} // namespace

QString seatCheckMessage(const SeatCheck &c)
{
    return u"排座檢查完畢\n"_s + u"應考學科但沒有考場的考生："_s + rjust(c.withoutRoom, 6) +
           u" 位\n"_s + u"考場不在考場資料中的考生："_s + rjust(c.unknownRoom, 6) + u" 位\n"_s +
           u"同一座位有兩人以上的考生："_s + rjust(c.sharedSeat, 6) + u" 位\n"_s +
           u"超過 45 人的考場："_s + rjust(c.overfullRooms, 6) + u" 間"_s;
}

SeatCheck checkSeats(Database &db, Desktop &desktop, const QString &appDir, const Table &claord)
{
    SeatCheck result;
    QSet<QString> rooms;
    for (int r = 1; r <= claord.recordCount(); ++r) {
        // A deleted room row does not count as a room, so candidates still assigned to it are
        // listed as being in an unknown room.
        if (!claord.isDeleted(r))
            rooms.insert(claord.rowAt(r).str(u"clano").trimmed());
    }
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    std::vector<Line> withoutRoom, unknownRoom, shared;
    // Room -> its candidates, and (room, seat) -> the candidates on it, in admission-number order.
    std::map<QString, int> perRoom;
    std::map<std::pair<QString, int>, QList<int>> perSeat;
    for (int r : stu->keyRange(u"regno"_s, {}, {})) {
        const Row row = stu->rowAt(r);
        const QString room = row.str(u"clano").trimmed();
        const int type = row.integer(u"p_012");
        if (room.isEmpty()) {
            if (type == 1 || type == 2)
                withoutRoom.push_back({u"沒有學科考場"_s, r, QString(), 0});
            // Counted on, the candidates without a room would pile up as one room with a blank
            // name.
            continue;
        }
        if (!rooms.contains(room))
            unknownRoom.push_back({u"考場不在考場資料中"_s, r, room, 0});
        ++perRoom[room];
        const int seat = row.integer(u"setno");
        // Candidates whose seat number reads as 0 are not compared, or they would all be reported
        // as sharing one seat.
        if (seat > 0)
            perSeat[{room, seat}].append(r);
    }
    for (const auto &[key, candidates] : perSeat) {
        if (candidates.size() < 2)
            continue;
        // Everyone on the seat is listed, so three candidates on one seat add 3 to sharedSeat.
        for (int r : candidates)
            shared.push_back({u"座位重複"_s, r, key.first, 0});
    }
    std::vector<Line> overfull;
    for (const auto &[room, count] : perRoom) {
        // 45 candidates still fit; the 46th puts the room on the list. The texts here and in
        // seatCheckMessage spell out 45, so they must change together with roomSeats.
        if (count > roomSeats)
            overfull.push_back({u"超過 45 人"_s, 0, room, count});
    }
    result.withoutRoom = int(withoutRoom.size());
    result.unknownRoom = int(unknownRoom.size());
    result.sharedSeat = int(shared.size());
    result.overfullRooms = int(overfull.size());

    if (!withoutRoom.empty() || !unknownRoom.empty() || !shared.empty() || !overfull.empty()) {
        Workbook wb = Workbook::fromTemplate(appDir, u"sitcheck.xlt"_s);
        const QString sheet = u"排座檢查"_s;
        wb.renameSheet(u"Sheet1"_s, sheet);
        wb.selectSheet(sheet);
        int line = 2;
        for (const std::vector<Line> *part : {&withoutRoom, &unknownRoom, &shared, &overfull}) {
            for (const Line &l : *part) {
                wb.setText(line, 1, l.problem);
                if (l.recno > 0) {
                    const Row row = stu->rowAt(l.recno);
                    wb.setText(line, 2, row.str(u"regno").trimmed());
                    wb.setText(line, 3, row.str(u"p_name").trimmed());
                    wb.setText(line, 4, fdsch(db, row.str(u"p_schno")));
                    wb.setText(line, 5, row.str(u"clano").trimmed());
                    // A blank seat number leaves the cell empty instead of showing a number.
                    if (!row.isBlank(u"setno"))
                        wb.setNumber(line, 6, row.integer(u"setno"));
                } else {
                    wb.setText(line, 5, l.room);
                    wb.setNumber(line, 7, l.count);
                }
                ++line;
            }
        }
        wb.autoFit(1, 7);
        result.workbook = wb.saveToOutput(appDir);
        desktop.showWorkbook(result.workbook);
    }
    desktop.info(seatCheckMessage(result));
    return result;
}

} // namespace dorvane::rooms
