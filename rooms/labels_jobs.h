#pragma once

#include "common/output/report.h"
#include "common/progress.h"

#include <QList>
#include <QString>

namespace dorvane {
class Database;
class Desktop;
class Settings;
} // namespace dorvane

namespace dorvane::rooms {

// The label runs after the room arrangement: admission-ticket labels (regno), seat labels
// (sitlab over the work table sitlab) and answer-card bag labels (anslab1, anslab2 over the
// work table anslab). Marks are compared exactly as typed (a blank box matches unmarked rows).

// "准考證標籤列印": with both range boxes filled, the candidates in the range; otherwise every
// school (code order) whose mark is the box's, each school's candidates in admission-number
// order, each school starting on a fresh sheet, all in one preview or print job. Nothing to
// print: no job at all. Clears the candidate filter. The labels laid out so far are told
// before each school's run (the layout of thousands takes seconds). Returns the labels printed.
struct RegnoLabelOptions
{
    QString first, last; // "[起始號碼]", "[終止號碼]"
    QString schoolMark;  // "學校記號"
    ReportDest dest = ReportDest::Preview;
};
int printRegnoLabels(Database &db, Desktop &desktop, const QString &appDir,
                     const Settings &settings, const RegnoLabelOptions &options,
                     const Progress &progress = {});
NamedValues regnoValues(Database &db);

// "座位標籤列印": with "重計", sitlab is emptied and filled room by room (claord, tag uniq) for
// the rooms whose mark is the box's: the candidates in the range when both boxes are filled
// (then only the first such room), else the room's own candidates, in room-and-seat order.
// Then sitlab is printed in room-and-seat order, whatever a recompute left.
struct SeatLabelOptions
{
    QString first, last;
    QString roomMark; // "考場記號"
    int year = 0;
    int area = 1;
    bool recompute = true; // "重計"
    bool preview = false;  // "預覽列印"; otherwise straight to the printer
};
int fillSeatLabels(Database &db, const SeatLabelOptions &options, const Progress &progress = {});
int printSeatLabels(Database &db, Desktop &desktop, const QString &appDir, const Settings &settings,
                    const SeatLabelOptions &options, const Progress &progress = {});
NamedValues seatLabelValues(Database &db, const SeatLabelOptions &options);

// "答案卡袋列印": with "重計", anslab is emptied and filled with one row per marked room of
// claord (tag uniq), its ranges in stored order as ranges 1 to 9 with the trade of each range's
// first candidate ("查無代碼" and four blanks for a trade the table lacks; empty when no
// candidate has that number). A room of more than nine ranges goes on in a second row of the
// same room. Then anslab1 (room code) or anslab2 (the host school's name) over anslab in room
// order. claord is left in tag uniq on the room it was on.
struct BagLabelOptions
{
    QString roomMark;
    int year = 0;
    int area = 1;
    bool recompute = true;
    bool preview = false;
    bool areaNames = false; // "標籤(考區中文)": anslab2
};
int fillBagLabels(Database &db, const BagLabelOptions &options, const Progress &progress = {});
int printBagLabels(Database &db, Desktop &desktop, const QString &appDir, const Settings &settings,
                   const BagLabelOptions &options, const Progress &progress = {});
NamedValues bagLabelValues(Database &db, const BagLabelOptions &options);

} // namespace dorvane::rooms
