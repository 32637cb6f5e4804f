#pragma once

#include "common/output/report.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

namespace dorvane {
class Database;
class Desktop;
class Settings;
class Table;
} // namespace dorvane

namespace dorvane::scores {

// The yearly card file of an academic year: "card" and the year in at least two digits
// (card95, card115), a table of the data folder.
QString yearlyCardName(int academicYear);
// Where it is: the file as it lies in the data folder (CARD115.DBF copied in from another
// machine), or data/card115.dbf when there is none; native separators.
QString yearlyCardPath(const Database &db, int academicYear);

struct RscoOptions
{
    QString first;        // [起始號碼]
    QString last;         // [終止號碼]; empty: the first number alone
    QString mark;         // 考生記號; given, every candidate with that mark, and no range
    int year = 0;         // [年度], the year of the sheet's title
    int area = 1;         // [考區]
    int academicYear = 0; // the year the card file is named after
};

// One part of a sheet as the layout shows it beside the card's answers, never stored.
struct RscoPart
{
    QString key;     // the trade's 50 answers of the part; empty when answer lacks the trade
    QString differs; // "▲" where the card differs from an answer of the key, a blank elsewhere;
                     // empty when there is nothing to compare (no card row, no key)
    int same = -1;   // answers that agree with the key; -1 when there is nothing to compare
};

struct RscoSheet
{
    QString trade;      // k_name of the number's trade, or "查無代碼"
    QString school;     // the school's name, or "查無代碼"
    bool found = false; // the candidate has a card row
    std::array<RscoPart, 2> parts;
};

// The rows of one print: rsco, held exclusively while it lives, and the sheets of its rows
// in record order.
struct RscoPrint
{
    std::shared_ptr<Table> rsco;
    QList<RscoSheet> sheets;
    int found = 0;    // candidates with a card row
    QString cutShort; // the table layer's note when the card file was cut short
};

// The print's rows. Refusals throw Error before rsco is touched, so it keeps the rows of the
// last print: a card file or answer key missing, a field the sheet reads missing from either,
// a card value that rsco cannot hold, a selection that finds nobody. Then rsco is emptied and
// holds one row per candidate chosen (deleted ones never; stored order), with the card row
// whose no without blanks is the candidate's number, when there is one. The card file and the
// key are read afresh every time and nothing but rsco is written.
RscoPrint fillRsco(Database &db, const RscoOptions &options);

// The named values of the layout rsco over the print's rows: the title's year in Chinese
// numerals and the area's name, the trade's and the school's names, the class text, the
// birth date and the score as printed, and each part's answers, key, marks and count of
// agreeing answers position by position (ans1_01 ... ans1_50, key1_01, diff1_01, same1);
// cardNote says when the candidate has no card row.
NamedValues rscoValues(const RscoPrint &print, const RscoOptions &options);

// The print: rsco filled and its sheets handed to the desktop as a preview; a card file cut
// short is told first, since its missing rows print as candidates without a card row.
void printRsco(Database &db, Desktop &desktop, const QString &appDir, const Settings &settings,
               const RscoOptions &options);

// "沒有符合條件的考生資料"
QString nobodyChosenText();
// "您一定弄錯了，沒有" + the path + "這個檔案"
QString missingFileText(const QString &path);

} // namespace dorvane::scores
