/*
 * Seats written-test candidates by matching the admission-number ranges in claord against the
 * regno tag of studata1, and keeps the two tables in step. candidatesInRange turns a range into
 * record numbers for arranging, deleting and automatic arranging alike; seat and unseat write a
 * candidate's clano and setno. Both arrangements run in two phases: a reading pass fills a plan,
 * and an error there can still stop the run; then one BulkChange writes the plan. The school
 * lookups pad a code to its field width before using it as a key.
 */
#include "rooms/claord_jobs.h"

#include "common/bulkchange.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

namespace {

// Rooms hold at most this many seats: setno has two digits.
constexpr int maxSeats = 99;
// The automatic arrangement fills a room with this many candidates.
constexpr int roomSize = 45;

// True for an empty field too, since the loop then finds nothing against it.
bool blankBytes(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (c != ' ')
            return false;
    }
    return true;
}

// Takes off trailing spaces only. Leading ones stay, where trimmed() would shift the code to the
// left.
QString trimmedRight(QString s)
{
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s;
}

// A candidate's room and seat as written: the room code and the seat, or blank and 0.
void seat(Table &stu, int recno, int clanoField, int setnoField, const QString &room, int seatNo)
{
    // Each field is written only when it differs, so seating a candidate where it already sits
    // changes nothing. A blank setno is written even for seat 0, so that the number really stands
    // in the field.
    const Row row = stu.rowAt(recno);
    if (row.str(u"clano") != room)
        stu.setValueAt(recno, clanoField, room);
    if (row.integer(u"setno") != seatNo || row.isBlank(u"setno"))
        stu.setValueAt(recno, setnoField, double(seatNo));
}

void unseat(Table &stu, int recno, int clanoField, int setnoField)
{
    // A candidate with neither room nor seat number is passed over here, because seat() would
    // write a 0 over a blank setno.
    const Row row = stu.rowAt(recno);
    if (row.isBlank(u"clano") && row.integer(u"setno") == 0)
        return;
    seat(stu, recno, clanoField, setnoField, QString(), 0);
}

} // namespace

QByteArray regnoKey(const QString &regno)
{
    // The key must have the full width of the field: "1001" goes in as "1001" and four blanks.
    return Big5::encode(Big5::pad(regno, 8));
}

QList<int> candidatesInRange(const Table &studata1, const QByteArray &first, const QByteArray &last)
{
    QList<int> rows = studata1.keyRange(u"regno"_s, first, last);
    // Candidates not numbered yet sort before every number: a range from a blank would take
    // them in, and they are seated by no range.
    const int field = studata1.fieldIndex(u"regno");
    qsizetype blanks = 0;
    // Blank numbers stand together at the front, so counting stops at the first numbered
    // candidate: two blank keys followed by 10010001 give 2, and 10010001 becomes the first row. A
    // range whose bounds are both stored as blanks comes out empty.
    while (blanks < rows.size() && blankBytes(studata1.rawField(rows.at(blanks), field)))
        ++blanks;
    rows.remove(0, blanks);
    return rows;
}

int rangeCount(const QString &first, const QString &last)
{
    // From 10010001 to 10010045 gives 45. Text that is no number converts to 0, so two blank
    // bounds give 1, and a last number below the first gives zero or less.
    return int(last.trimmed().toLongLong() - first.trimmed().toLongLong() + 1);
}

QString hostName(Database &db, const QString &examNo)
{
    // A blank code is turned away before the lookup, since its padded key could match schools that
    // have no exam-site code.
    if (examNo.trimmed().isEmpty())
        return notFoundName();
    std::shared_ptr<Table> schno = db.open(u"schno"_s);
    const QByteArray key = Big5::encode(Big5::pad(examNo, 2));
    // The same key at both ends asks for an exact match. If several schools share the code, the
    // first one found is used.
    const QList<int> found = schno->keyRange(u"exam_no"_s, key, key);
    if (found.isEmpty())
        return notFoundName();
    return schno->rowAt(found.first()).str(u"name").trimmed();
}

QString hostText(Database &db, const QString &examNo)
{
    const QString name = hostName(db, examNo);
    // The not-found text goes back without the code in front, so a caller can still compare it
    // with notFoundName().
    if (name == notFoundName())
        return name;
    return examNo.trimmed() + u" "_s + name;
}

QString examNoOf(Database &db, const QString &schoolCode)
{
    std::shared_ptr<Table> schno = db.open(u"schno"_s);
    // The search runs the other way from hostName: from schno.no to exam_no.
    const QByteArray key = Big5::encode(Big5::pad(schoolCode, 2));
    const QList<int> found = schno->keyRange(u"no"_s, key, key);
    return found.isEmpty() ? QString() : schno->rowAt(found.first()).str(u"exam_no").trimmed();
}

int arrangeRooms(Database &db, Desktop &desktop, Table &claord, const ArrangeOptions &options)
{
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const int stField = claord.fieldIndex(u"st_no");
    const int edField = claord.fieldIndex(u"ed_no");
    const int roomField = claord.fieldIndex(u"clano");

    struct Seat
    {
        int recno;
        QString room;
        int seat;
    };
    // Nothing is written while this fills, so an Error thrown halfway leaves studata1 as it was.
    std::vector<Seat> plan;
    // What this run has given a candidate so far: the safety check asks about it as about a room
    // already written.
    QHash<int, QString> planned;
    QByteArray previousRoom;
    bool first = true;
    int counter = 1;
    for (int r : claord.select()) {
        // The raw field decides whether two rows belong to the same room; the text without
        // trailing blanks is what the candidates get.
        const QByteArray roomKey = claord.rawField(r, roomField);
        const QString room = trimmedRight(claord.rowAt(r).str(u"clano"));
        // A row without a room code seats nobody: its candidates would get a seat in no room.
        if (room.trimmed().isEmpty())
            continue;
        // A room with several ranges in a row goes on counting: 30 candidates in its first row and
        // 10 in the next get seats 1 to 30 and 31 to 40. A skipped row without a code leaves
        // previousRoom alone, so it does not break such a run.
        if (first || roomKey != previousRoom)
            counter = 1;
        first = false;
        previousRoom = roomKey;
        const QList<int> candidates =
            candidatesInRange(*stu, claord.rawField(r, stField), claord.rawField(r, edField));
        for (int c : candidates) {
            if (options.safetyCheck) {
                // The plan is asked before the table, because studata1 keeps the old room until
                // the writing step. A candidate in two overlapping ranges is therefore asked about
                // the second time, even if it had no room before the run.
                const auto p = planned.constFind(c);
                const QString held =
                    p != planned.constEnd() ? *p : stu->rowAt(c).str(u"clano").trimmed();
                if (!held.isEmpty()) {
                    const QString regno = stu->rowAt(c).str(u"regno").trimmed();
                    // No goes on before the counter moves, so the next candidate gets this seat
                    // and no gap is left.
                    if (!desktop.ask(u"考號："_s + regno + u"已排入考場<"_s + held + u">"_s +
                                     u"是不是忽略這的錯誤"_s))
                        continue;
                }
            }
            // Seat 99 is still given; the candidate after it finds the counter at 100 and stops
            // the run.
            if (counter > maxSeats)
                throw Error(Error::BadValue,
                            u"試場代碼："_s + room + u"超過 99 個座位，請檢查考號範圍"_s);
            plan.push_back({c, room, counter});
            planned.insert(c, room);
            ++counter;
        }
    }

    if (!plan.empty()) {
        BulkChange bulk(u"學科考場排入"_s, {stu.get()});
        const int clanoField = stu->fieldIndex(u"clano");
        const int setnoField = stu->fieldIndex(u"setno");
        // Written in plan order, so where a candidate was planned twice the later room stays.
        for (const Seat &s : plan)
            seat(*stu, s.recno, clanoField, setnoField, s.room, s.seat);
        bulk.finish(qint64(plan.size()));
    }
    stu->clearFilter();
    const int total = int(plan.size());
    desktop.info(u"排入完畢，共排入"_s + rjust(total, 6));
    return total;
}

int clearSeats(Database &db)
{
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const int clanoField = stu->fieldIndex(u"clano");
    const int setnoField = stu->fieldIndex(u"setno");
    QList<int> seated;
    // The table is walked by record number, not through select(), so that a filter on the
    // candidates does not limit what is cleared.
    for (int r = 1; r <= stu->recordCount(); ++r) {
        if (stu->isDeleted(r))
            continue;
        const Row row = stu->rowAt(r);
        if (!row.isBlank(u"clano") || row.integer(u"setno") != 0)
            seated.append(r);
    }
    if (seated.isEmpty())
        return 0;
    BulkChange bulk(u"清除學科考場"_s, {stu.get()});
    for (int r : std::as_const(seated))
        seat(*stu, r, clanoField, setnoField, QString(), 0);
    bulk.finish(seated.size());
    return int(seated.size());
}

int deleteRoom(Database &db, Table &claord)
{
    const int recno = claord.recno();
    if (recno == 0)
        return 0;
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    // The bounds must be read while the row still stands: they alone tell which candidates to
    // unseat.
    const QList<int> candidates =
        candidatesInRange(*stu, claord.rawField(recno, claord.fieldIndex(u"st_no")),
                          claord.rawField(recno, claord.fieldIndex(u"ed_no")));
    const int clanoField = stu->fieldIndex(u"clano");
    const int setnoField = stu->fieldIndex(u"setno");
    {
        // Seats and room row go in one bulk change because they belong together. The inner scope
        // ends it before the current row is moved.
        BulkChange bulk(u"刪除學科考場"_s, {stu.get(), &claord});
        for (int c : candidates)
            unseat(*stu, c, clanoField, setnoField);
        claord.deleteRow();
        bulk.finish(candidates.size());
    }
    if (!claord.next())
        claord.bottom();
    return int(candidates.size());
}

int addRoom(Desktop &desktop, Table &claord, const QString &areaExamNo)
{
    QString host;
    QString code;
    if (claord.bottom()) {
        // Host and code are taken now, because appendBlank below makes the new record the current
        // one.
        host = claord.str(u"schno");
        const QString last = claord.str(u"clano").trimmed();
        const QString prefix = last.left(std::max<qsizetype>(0, last.size() - 2));
        // "1009" splits into prefix "10" and serial 9 and gives "1010"; padding keeps the zero, so
        // "1001" is followed by "1002". A tail that is no number reads as 0 and gives "01".
        const int serial = last.right(2).toInt();
        if (serial >= 99) {
            desktop.error(u"考場編號已到 99，無法再新增"_s);
            return 0;
        }
        code = prefix + QString::number(serial + 1).rightJustified(2, u'0');
    } else {
        host = areaExamNo.trimmed();
        code = host + u"01"_s;
    }
    claord.appendBlank();
    claord.setStr(u"schno", host);
    claord.setStr(u"clano", code);
    return claord.recno();
}

AutoResult autoArrange(Database &db, Desktop &desktop, Table &claord, const AutoOptions &options)
{
    AutoResult result;
    if (!desktop.ask(u"確定要自動排入<舊資料會清除>"_s))
        return result;
    // Raised to capitals before the pattern sees it, so "a01" is accepted as "A01".
    const QString start = options.startRoom.trimmed().toUpper();
    if (start.isEmpty()) {
        desktop.error(u"考場編號不可為空白"_s);
        return result;
    }
    if (options.host.trimmed().isEmpty()) {
        desktop.error(u"考區學校不可為空白"_s);
        return result;
    }
    if (options.school.trimmed().isEmpty()) {
        desktop.error(u"受測學校不可為空白"_s);
        return result;
    }
    static const QRegularExpression form(u"^[A-Z0-9][0-9]{2}$"_s);
    if (!form.match(start).hasMatch()) {
        desktop.error(u"考場編號長度為3碼，首碼可為字母數字皆可，後兩碼為流水碼"_s);
        return result;
    }
    const QChar lead = start.at(0);
    int serial = start.mid(1).toInt();
    // serial is captured by reference, so each call gives the code of the room being filled now:
    // A09 turns into A10 once serial has been raised.
    auto roomCode = [&lead, &serial]() -> QString {
        return QString(lead) + QString::number(serial).rightJustified(2, u'0');
    };

    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const int regnoField = stu->fieldIndex(u"regno");
    const int schoolField = stu->fieldIndex(u"p_schno");
    const int typeField = stu->fieldIndex(u"p_012");
    const int tradeField = stu->fieldIndex(u"p_kindno");
    // Compared below with the raw p_schno bytes, so it needs the padding and encoding of the
    // stored field.
    const QByteArray school = Big5::encode(Big5::pad(options.school.trimmed(), 2));

    struct Range
    {
        QString room;
        QByteArray first, last;
    };
    struct Seat
    {
        int recno;
        QString room;
        int seat;
    };
    std::vector<Range> ranges;
    std::vector<Seat> seats;
    QSet<QByteArray> schoolNumbers; // admission numbers of the school's candidates, any test type
    bool open = false;
    bool between = false; // another candidate's number came after the previous one of the range
    int counter = 1;
    QByteArray previousNumber, previousTrade;
    // The pass takes in other schools' candidates too, because their numbers decide where a range
    // has to be broken.
    for (int r : stu->keyRange(u"regno"_s, {}, {})) {
        const QByteArray number = stu->rawField(r, regnoField);
        const bool numbered = !blankBytes(number);
        const bool ours = stu->rawField(r, schoolField) == school;
        if (ours && numbered)
            schoolNumbers.insert(number);
        const QByteArray type = stu->rawField(r, typeField).trimmed();
        // Only full-test and practical-exempt candidates sit the written test.
        const bool sits = ours && (type == "1" || type == "2");
        // The school's own candidates who do not sit the test break a range as well. With no room
        // open there is no range to break, as the next one starts at its own first number.
        if (!sits) {
            if (open)
                between = true;
            continue;
        }
        if (!numbered) {
            ++result.unnumbered;
            continue;
        }
        const QByteArray trade = stu->rawField(r, tradeField);
        if (!open) {
            // Checked when a room is opened, not when one fills, so room 99 may be filled to its
            // last seat if nobody follows.
            if (serial > 99) {
                desktop.error(u"考場編號會超過 99，請更換起始考場編號"_s);
                return result;
            }
            ranges.push_back({roomCode(), number, number});
            open = true;
        } else if (trade != previousTrade || between) {
            // A new trade, or somebody else's number inside: the room goes on in a new range.
            ranges.back().last = previousNumber;
            // Only the range changes, not the room or the counter: three candidates of one trade
            // and two of the next get seats 1 to 5 of one room, under two claord rows.
            ranges.push_back({roomCode(), number, number});
        }
        seats.push_back({r, roomCode(), counter});
        // With 50 candidates from A01, the 45th closes A01 and the 46th opens A02 at seat 1.
        if (counter == roomSize) {
            ranges.back().last = number;
            open = false;
            ++serial;
            counter = 1;
        } else {
            ++counter;
        }
        previousNumber = number;
        previousTrade = trade;
        between = false;
    }
    // A room still open has not had its end set; without this its last row would stop at its first
    // number.
    if (open)
        ranges.back().last = previousNumber;

    // The rows of an earlier arrangement of this school go; every other row stays.
    const int stField = claord.fieldIndex(u"st_no");
    const int edField = claord.fieldIndex(u"ed_no");
    const int roomField = claord.fieldIndex(u"clano");
    QList<int> oldRows;
    QSet<QString> heldRooms;
    for (int r = 1; r <= claord.recordCount(); ++r) {
        if (claord.isDeleted(r))
            continue;
        // A row with a blank bound never counts as old, since schoolNumbers holds no blanks. The
        // set takes in all test types, so a row is still recognised when the candidate at its end
        // has changed type.
        if (schoolNumbers.contains(claord.rawField(r, stField)) &&
            schoolNumbers.contains(claord.rawField(r, edField)))
            oldRows.append(r);
        else
            heldRooms.insert(Big5::decode(claord.rawField(r, roomField)).trimmed());
    }
    for (const Range &range : ranges) {
        // Only rows that stay are in heldRooms, so a second run from the same starting room can
        // use its own codes again.
        if (heldRooms.contains(range.room)) {
            desktop.error(u"考場代碼<"_s + range.room + u">已有其他考場資料，請更換起始考場編號"_s);
            return result;
        }
    }

    const int clanoField = stu->fieldIndex(u"clano");
    const int setnoField = stu->fieldIndex(u"setno");
    {
        BulkChange bulk(u"自動排考場"_s, {stu.get(), &claord});
        // Old seats go before new ones are given: the same candidates can be in both, and the
        // other order would wipe what was just written. The bounds are also needed before
        // deleteRecords takes the rows away.
        for (int r : std::as_const(oldRows)) {
            for (int c :
                 candidatesInRange(*stu, claord.rawField(r, stField), claord.rawField(r, edField)))
                unseat(*stu, c, clanoField, setnoField);
        }
        claord.deleteRecords(oldRows);
        for (const Seat &s : seats)
            seat(*stu, s.recno, clanoField, setnoField, s.room, s.seat);
        const QString host = options.host.trimmed();
        for (const Range &range : ranges) {
            claord.appendBlank();
            claord.setStr(u"schno", host);
            claord.setStr(u"clano", range.room);
            claord.setStr(u"st_no", Big5::decode(range.first));
            claord.setStr(u"ed_no", Big5::decode(range.last));
            result.rows.append(claord.recno());
        }
        bulk.finish(qint64(seats.size()));
    }
    // Set only after the writing, so the early returns leave ran false, even where unnumbered
    // already holds a count.
    result.ran = true;
    result.seated = int(seats.size());
    QString done = u"排入完畢"_s;
    if (result.unnumbered > 0)
        done +=
            u"\n另有 "_s + QString::number(result.unnumbered) + u" 位考生沒有准考證號碼，未排入"_s;
    desktop.info(done);
    return result;
}

} // namespace dorvane::rooms
