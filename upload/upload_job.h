#pragma once

#include "common/progress.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane {
class Database;
class Desktop;
class Workbook;
} // namespace dorvane

namespace dorvane::upload {

enum class UploadFormat { Dbase, Text };

// What the upload screen's boxes decide.
struct UploadOptions
{
    QString opcd = QStringLiteral("9999"); // "檢定單位代碼"
    QString batch = QStringLiteral("1");   // "梯次"
    // The four dates as the boxes hold them, yy/mm/dd or yyy/mm/dd; a blank one is allowed.
    QString writtenDate;         // "學科測驗日期"
    QString practicalDate;       // "術科測驗日期"
    QString effectiveDate;       // "發證生效日期"
    QString exemptEffectiveDate; // "發證生效日期(免術)"
    int year = 0;                // the academic year (gvaryear)
    bool registration = false;   // "報名基本資料檔": up01
    bool results = false;        // "成績及合格資料檔": up02
    UploadFormat format = UploadFormat::Dbase;
};

// A date box left empty: nothing but blanks and slashes.
bool blankDate(const QString &typed);
// A date as the authority's files carry it: the three-digit ROC year, month and day
// (92/01/01 gives 0920101, 115/09/01 gives 1150901); a blank date gives "0" and six blanks.
// Empty for a text that is no date.
QString sevenDate(const QString &typed);
// The academic year in three digits with leading zeros: 95 gives 095.
QString yearText(int year);

// Empty when every date the ticked files carry is blank or a date; otherwise the message that
// names the first one that is neither.
QString dateRefusal(const UploadOptions &options);

// One thing the authority would refuse, or that would go out as question marks.
struct UploadProblem
{
    int kind = 0;  // index into UploadCheck::labels
    QString regno; // empty for a box of the screen
    QString name;
    QString school; // the school's name, "查無代碼" when its code is not in schno
    QString text;   // the problem in words
};

struct UploadCheck
{
    QStringList labels;            // the kinds of problem, in the order they are told
    QList<int> counts;             // per kind: rows found (a box of the screen counts one)
    QList<bool> ofScreen;          // per kind: a box of the screen, not a candidate
    QList<UploadProblem> problems; // the boxes first, then the candidates by admission number

    bool clean() const { return problems.isEmpty(); }
};

// One pass over every candidate (whatever filter a screen left on studata1) for the ticked
// files. Changes no row. Its progress says "檢查資料".
UploadCheck checkUpload(Database &db, const UploadOptions &options, const Progress &progress = {});
// The counts per kind of problem, as the question before generating shows them.
QString checkSummary(const UploadCheck &check);
// The list of problems, from the template "upload_check.xlt": admission number, name, school,
// the problem.
Workbook checkWorkbook(const QString &appDir, const UploadCheck &check);

// Makes both work tables anew, fills the ticked ones with one row per candidate in
// admission-number order and writes each into its output file of the data folder, telling the
// user of each file written (up01 first). Every file is written beside its target and renamed
// into place, so a file that cannot be written (Error naming it) leaves the one of the last run
// as it was. With neither file ticked nothing is written and nothing is told. Its progress
// names the file being made ("產生 up01").
void generateUpload(Database &db, Desktop &desktop, const UploadOptions &options,
                    const Progress &progress = {});

// "開始產生": refuses a date box that holds no date, runs the check and, when it finds
// something, asks whether to list the problems, generate anyway or cancel; then generates.
// False when nothing was generated.
bool runUpload(Database &db, Desktop &desktop, const QString &appDir, const UploadOptions &options,
               const Progress &progress = {});

} // namespace dorvane::upload
