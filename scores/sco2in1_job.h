#pragma once

#include "common/progress.h"

#include <QList>
#include <QString>

namespace dorvane {
class Database;
class Desktop;
class Table;
} // namespace dorvane

namespace dorvane::scores {

constexpr int pageRows = 40;

// A practical result as the entry page shows it: the code ("1", "2", "3" or blank) and the
// status text.
struct PracticalCode
{
    QString code;
    QString status;
};

// The stored p_sco2 as the page shows it; any value other than 1, 2 or 3 shows as not tested.
PracticalCode codeOfStored(double sco2);
// What a code typed on the page stores: 1, 2, 3, and 0 for anything else.
int storedOfCode(const QString &code);
// The text beside a code being left: "及格", "不及格", "缺考", "未測驗" for a blank; empty
// for a code that is refused.
QString statusOfCode(const QString &code);

// "(" + row right-aligned in 2 + ")" + admission number + " " + name
QString rowLabel(int row, const QString &regno, const QString &name);

// The candidates of the list that a start number makes: the trade of its characters 2-3, from
// that number on in admission-number order, none whose number begins with "1" (the practical
// exempt). Every candidate not deleted, whatever filter a screen left on studata1. Record
// numbers: a page writes into the very record it shows.
QList<int> practicalList(const Table &studata1, const QString &start);

// Writes each record's code (records marked deleted since they were shown are passed over).
void savePracticalPage(Table &studata1, const QList<int> &recnos, const QStringList &codes);

// The examiners' results of the data folder's sco2.dbf, read afresh: the file is shown to
// be looked through, then each row's result goes to the candidate with exactly its admission
// number ("P" 1, "N" 2, "A" 3, case and blanks aside; anything else changes nothing). A number
// that fits nobody, a blank one included, is told ("找不到考號" + the number) and the work goes
// on. A missing file, or one without regno or sco2, throws Error naming it and changes
// nothing. Returns the candidates written.
int transferSco2(Database &db, Desktop &desktop, const Progress &progress = {});

} // namespace dorvane::scores
