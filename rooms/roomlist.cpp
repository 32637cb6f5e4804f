/*
 * Writes two spreadsheets from the room table and hands each to the desktop once it is saved. Both
 * functions fill a workbook made from a template, one range of admission numbers per sheet row.
 * The plain list follows the rows that select gives; the allocation sheet walks the clano tag
 * instead, since it needs the ranges of a room next to each other to place them in pairs. Its
 * position on the page is carried from row to row in a few counters.
 */
#include "rooms/roomlist.h"

#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "rooms/claord_jobs.h"

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

namespace {

// The allocation sheet's page: the template's first three rows (title, a blank row, the column
// headings) on top of every page, then 20 room places of two rows each.
constexpr int pageRows = 44;
constexpr int headRows = 3;
// Three heading rows and 20 places of two rows take 43 of the 44 rows, so the last row of a full
// page stays empty.
constexpr int placesPerPage = 20;

// A code without a school gives the not-found text alone, without the code in front of it.
QString schoolText(Database &db, const QString &code)
{
    const QString name = fdsch(db, code);
    if (name == notFoundName())
        return name;
    return code.trimmed() + u" "_s + name;
}

} // namespace

QString exportRoomList(Database &db, Desktop &desktop, const QString &appDir, Table &rooms,
                       const RoomListOptions &options)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"claord.xlt"_s);
    wb.renameSheet(u"Sheet1"_s, options.sheetName);
    wb.selectSheet(options.sheetName);
    // Rooms of one host follow each other: each host is looked up once.
    QHash<QString, QString> hosts;
    int line = 2;
    for (int r : rooms.select()) {
        const Row row = rooms.rowAt(r);
        const QString code = row.str(u"schno");
        auto host = hosts.constFind(code);
        if (host == hosts.constEnd())
            host = hosts.insert(code,
                                options.hostByExamNo ? hostText(db, code) : schoolText(db, code));
        const QString first = row.str(u"st_no");
        const QString last = row.str(u"ed_no");
        wb.setText(line, 1, *host);
        wb.setText(line, 2, row.str(u"clano"));
        wb.setText(line, 3, first);
        wb.setText(line, 4, last);
        wb.setNumber(line, 5, rangeCount(first, last));
        ++line;
    }
    wb.autoFit(1, 5);
    const QString path = wb.saveToOutput(appDir);
    desktop.showWorkbook(path);
    return path;
}

QString allocationSheet(Database &db, Desktop &desktop, const QString &appDir, Table &claord,
                        int year, int area)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"classord.xlt"_s);
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const QString titleStart =
        NTCONVERT1(year) + u"學年度"_s + areaName(area) + u"在校生丙級技術士檢定學科試場配當表<"_s;
    QStringList missing;
    int page = 0;
    int placesUsed = 0;
    int line = 0;
    int rangeOfRoom = 0;
    bool firstRow = true;
    QString previousRoom, previousHost, previousSchool;
    for (int r : claord.keyRange(u"clano"_s, {}, {})) {
        const Row row = claord.rowAt(r);
        const QString room = row.str(u"clano");
        const QString host = row.str(u"schno");
        const bool sameRoom = !firstRow && room == previousRoom;
        rangeOfRoom = sameRoom ? rangeOfRoom + 1 : 1;
        // A room's place is two rows: its 1st, 3rd, 5th ... range opens a place.
        if (rangeOfRoom % 2 == 1) {
            // Decided only when a place opens, so the second range of a place stays on the page of
            // the first. A third range can start a page once 20 places are used, but a differing
            // schno within one room does not.
            const bool newPage =
                firstRow || placesUsed >= placesPerPage || (!sameRoom && host != previousHost);
            if (newPage) {
                ++page;
                placesUsed = 0;
                const int top = (page - 1) * pageRows + 1;
                if (page > 1) {
                    wb.copyRows(1, headRows, top);
                    wb.addPageBreak(top);
                }
                // Written after copyRows, because the copied first row still carries the title of
                // page 1.
                wb.setText(top, 1, titleStart + hostText(db, host) + u">"_s);
            }
            // Needs placesUsed as it was before this place. On page 2 with 4 places used: 44 + 3 +
            // 1 + 8 = 56, where the headings took rows 45 to 47.
            line = (page - 1) * pageRows + headRows + 1 + 2 * placesUsed;
            ++placesUsed;
            // A rule above each room's place, where the invigilators' names are written.
            if (rangeOfRoom == 1)
                wb.topBorder(line, 1, 6);
        } else {
            ++line;
        }
        const QString first = row.str(u"st_no");
        if (rangeOfRoom == 1)
            wb.setText(line, 1, room);
        // The trade code is the second and third digit of the number: 0120001 gives 12.
        wb.setText(line, 2, fdkind(db, Big5::mid(first, 2, 2)));
        // Both ends are the same key, so only a candidate with exactly this number is found.
        const QList<int> candidate = candidatesInRange(*stu, regnoKey(first), regnoKey(first));
        QString school = previousSchool;
        if (candidate.isEmpty())
            missing << u"找不到試場代碼："_s + room + u"-第一位考生："_s + first;
        else
            school = fdsch(db, stu->rowAt(candidate.first()).str(u"p_schno"));
        wb.setText(line, 3, school);
        wb.setText(line, 4, first);
        wb.setText(line, 5, row.str(u"ed_no"));
        previousRoom = room;
        previousHost = host;
        previousSchool = school;
        firstRow = false;
    }
    // The grid afterwards shows the rooms in the order of the sheet.
    claord.setOrder(u"clano"_s);
    const QString path = wb.saveToOutput(appDir);
    desktop.showWorkbook(path);
    if (!missing.isEmpty())
        desktop.info(missing.join(u'\n'));
    return path;
}

} // namespace dorvane::rooms
