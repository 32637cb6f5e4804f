#pragma once

#include "common/filtercondition.h"
#include "common/output/report.h"
#include "common/output/workbook.h"

#include <QDate>
#include <QString>

#include <optional>

namespace dorvane {
class Database;
class Desktop;
class Settings;
class Table;
} // namespace dorvane

namespace dorvane::scores {

// "[成績單選項]"
enum ScoreOption { WrittenScore = 1, PracticalScore = 2, Judgement = 3 };
// "[格式選項]"
enum ScoFormat {
    ScoreSheets = 1,      // "成績單"
    ScoreList = 2,        // "成績總表"
    ContinuousSheets = 3, // "成績單(連續)"
    PassRoster = 4,       // "合格名冊列表"
    ScoreWorkbook = 5,    // "成績總表(EXCEL)"
};

// What the score screen's controls decide.
struct ScoOptions
{
    QString first, last; // "[起始號碼]", "[終止號碼]": a range only with both
    int testType = 0;    // "檢定類別": p_012 1-4; 0 for none chosen
    QString school;      // the school box as it stands; its first two characters are the code
    QString trade;       // the trade box, the same way
    QString mark;        // "考生記號"
    int year = 0;        // "[年度]"
    int area = 1;        // "[考區]"
    int score = WrittenScore;
    bool passedOnly = false; // "僅及(合)格"
    int senior = Everybody;  // SeniorChoice
    bool byRegno = false;    // "按准考證號碼排序"
    int format = ScoreSheets;
    QDate today = QDate::currentDate(); // the date the sheets and lists carry
};

// The title text the layouts print: "學科成績", "學科及格成績", "術科成績", "術科及格成績",
// "檢定成績", "檢定合格成績".
QString scoTitle(int score, bool passedOnly);

// The code a school or trade box names: its first two characters, or empty when they are blank.
QString boxCode(const QString &box);

// The candidates a print covers, all of its criteria at once, each only when its control holds
// something.
FilterCondition scoCondition(const Table &studata1, const ScoOptions &options);

// The layout a format prints: "sco2" for score sheets in area 1, "sco1" in the others,
// "scolst1", "scolst2" or "scolst" by the score, "lpsco", "passlst"; empty for the workbook.
QString scoLayout(const ScoOptions &options);

// The values the score sheets and lists print beside the candidate's fields: "title",
// "heading" (year, 學年度, area, 在校生丙級技術士檢定, title), "area", "year", today's "yy" (the
// ROC year, 115), "mm" and "dd"; and per candidate "school" and "trade" (the name as stored, or
// "查無代碼"), "dept" (the first 12 bytes of the department's name, empty for a code deptno
// lacks; the text p_deptname when the code is blank), "classText", "division", "bdate",
// "testType", "written", "practical", "judgement" (the result words), and the head counts and
// passes of the run of candidates the candidate belongs to, by school ("schoolCount",
// "schoolPassed") and by school and trade ("tradeCount", "tradePassed"), and of all
// ("totalCount", "totalPassed"). Built over the table's visible rows in their present order.
class ScoValues
{
public:
    ScoValues(Database &db, const Table &studata1, const ScoOptions &options);
    ~ScoValues();
    ScoValues(const ScoValues &) = delete;
    ScoValues &operator=(const ScoValues &) = delete;

    NamedValues named() const;
    // The values every row shares (title, heading, area, year, yy, mm, dd).
    CursorRows::Values shared() const;

    QString schoolName(const QString &code) const;
    QString tradeName(const QString &code) const;
    QString deptText(const Row &candidate) const; // the department part of the class text
    QString classText(const Row &candidate) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Format 4's work cursor: the selected candidates, ten to a line, slot n of a line holding
// p_schno<n>, p_kindno<n>, p_name<n> and, as p_id<n>, the admission number. No line for no
// candidate; the last line's empty slots are empty texts.
CursorRows rosterLines(const Table &studata1);

// Format 5: the selected candidates' results from the template sco_r, in the table's order, a
// sheet per trade named by its code (a blank code keeps the sheet's "Sheet"+N), each with the
// title, the school and the trade in rows 1-2 and a candidate a row from row 4. A trade met
// again after another goes on in its own sheet at its next row; sheets left unused are removed.
// Nothing when no candidate is selected.
std::optional<Workbook> scoreWorkbook(Database &db, const QString &appDir, const Table &studata1,
                                      const ScoOptions &options);

// "開始列印": the selection, the order and the chosen format, the layout previewed (or handed to
// dest) or the workbook saved into output/ and handed over; refusals told through the desktop.
// Afterwards, also after an error, studata1 has no filter, regno order and its first row.
void printScores(Database &db, Desktop &desktop, const QString &appDir, const Settings &settings,
                 const ScoOptions &options, ReportDest dest = ReportDest::Preview,
                 const QString &pdfPath = {});

} // namespace dorvane::scores
