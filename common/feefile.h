#pragma once

#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace dorvane {

class Database;

// The web registration's fee file paid.dbf, read once for the numbering and the fee counts.
// Each row is one school's registration; for every trade KK it has the flag cKK (the row's
// counts of that trade are taken only when it is 1) and the text nKK of eight four-digit
// counts: the highest grade's full test, practical exempt, written exempt and both exempt
// (positions 1, 5, 9, 13), then the same for the other grades (17, 21, 25, 29).
struct FeeTrade
{
    bool taken = false;          // cKK is 1
    std::array<int, 8> counts{}; // [group * 4 + type - 1]; all 0 unless taken

    // Both groups of a test type (1 to 4) added, as the numbering hands them out.
    int both(int type) const { return counts[size_t(type - 1)] + counts[size_t(type + 3)]; }
};

struct FeeRow
{
    QString schno;                // as the row has it, trimmed
    std::vector<FeeTrade> trades; // [KK - 1], KK from 01 to the highest trade code
};

struct FeeFile
{
    int trades = 0;
    QList<FeeRow> rows; // in stored order, deleted rows left out

    // Every row of the school (schno compared as two digits with a leading zero) added up.
    FeeTrade schoolTotal(const QString &schno, int trade) const;
};

struct FeeFileCheck
{
    int trades = 0; // the highest trade code: cKK and nKK must exist from 01 up to it
    // For the numbering, where a row's place stands for its school: row i must be school i and
    // no row may lie beyond this school code. 0: rows are taken by their schno.
    int schoolsByPosition = 0;
    // What a refusal ends with: what the caller then did not do ("沒有產生任何號碼").
    QString nothingDone;
};

// Reads the fee file of the data folder and checks it before anyone counts from it. A file
// that is not there gives the table layer's message; a file cut short, a missing cKK or nKK, a
// count of a taken trade that is not four digits (four blanks count 0), or, by position, a row
// out of its place, throws Error(Malformed) with one message naming the file, the row and the
// column ("paid.dbf 第 3 筆的 schno 是 04，應為 03，沒有產生任何號碼").
FeeFile readFeeFile(Database &db, const FeeFileCheck &check);

// The highest code of a code table as a number (0 for an empty table): how far the trade and
// school loops run.
int highestCode(Database &db, const QString &table, const QString &codeField);

// A code as two digits with a leading zero: 5 gives "05".
QString twoDigits(int code);

} // namespace dorvane
