#pragma once

#include "common/progress.h"

#include <QString>
#include <QStringList>

namespace dorvane {
class Database;
class Desktop;
class Table;
} // namespace dorvane

namespace dorvane::rooms {

// The practical-test room jobs of "術科考場座位安排視窗". claord1 holds one range of admission
// numbers per row, as claord does; its host school is the school's own code (schno.no).

// "排入" for one room row: the candidates between first and last (the boxes "起始碼" and
// "結束碼"), in admission-number order, get the row's room code in clano1 and seats from 1 in
// setno1. With the safety check a candidate that already has a practical room is asked about;
// No leaves it as it is and the counter does not move. The seats are planned first and written
// in one step; past 99 seats nothing is written (Error). The written-test room and seat are
// never touched. Shows "排入完畢". Returns the seats written.
struct PracticalArrangeOptions
{
    QString room;  // the row's clano
    QString first; // "起始碼"
    QString last;  // "結束碼"
    bool safetyCheck = true;
};
int arrangePracticalRoom(Database &db, Desktop &desktop, const PracticalArrangeOptions &options);

// The group's add button: a room after the last row the filter shows, numbered after its code
// (first character kept, the two-digit serial plus one), for the filter school (without one,
// the last row's host); with no row shown, room "A01". Past 99 nothing is added and the user is
// told. Returns the new record, or 0.
int addPracticalRoom(Desktop &desktop, Table &claord1, const QString &filterSchool);

// A name made safe for a file name: / \ : * ? " < > | and control characters become "_".
QString fileNamePart(const QString &name);

// "分類匯出": one .xlsx per school and trade, in code order, of the candidates who sit the
// practical test (admission numbers beginning "0" or "2"), into folder (created when missing),
// named "(" + school code + name + ")" + trade code + name + ".xlsx"; a school and trade without
// such candidates give no file. Columns "序號", "准考證號", "姓名", "部別", "班級", "備註". A file
// of the same name is replaced through a temporary file; one that cannot be written stops the
// run (Error naming it). Clears the candidate filter. Returns the files written.
struct ClassExportResult
{
    QStringList files; // full paths, in the order written
};
ClassExportResult exportByClass(Database &db, const QString &folder, const Progress &progress = {});

} // namespace dorvane::rooms
