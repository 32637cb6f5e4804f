#pragma once

#include "common/progress.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace dorvane {
class Database;
class Table;
} // namespace dorvane

namespace dorvane::registration {

// What the import screen's options decide.
struct ImportOptions
{
    bool deptName = true;      // "同時轉入科別中文名稱欄位(p_deptname)"
    bool scores = false;       // "轉入包含成績、證照等欄位"
    bool mark = true;          // "轉入包含記號"
    bool chosenSchool = false; // "指定學校轉入"
    QString schoolCode;        // the chosen school's `no` when chosenSchool is set
};

struct ImportResult
{
    int rows = 0;      // source rows taken in
    int added = 0;     // of them, candidates that were not there before
    int withoutId = 0; // of the added, rows without a national ID (added again by every import)
    QString cutShort;  // the source's note when it was cut short, else empty
};

// The source columns the options read.
QStringList importColumns(const ImportOptions &options);
// Of those, the ones the source lacks (empty when it has them all).
QStringList missingImportColumns(const Table &source, const ImportOptions &options);

// Merges the source's visible rows, in file order, into studata1 by national ID and trade.
// Every source row is checked and converted before the first candidate is written, so a source
// that lacks a column or holds a value that cannot be taken over throws Error with a message
// naming the row and the column, and studata1 is left exactly as it was.
ImportResult importCandidates(Database &db, const Table &source, const ImportOptions &options,
                              const Progress &progress = {});

// "轉入  120筆，新增   15筆資料", with a line on the rows added without a national ID and one on a
// source cut short.
QString importDoneMessage(const ImportResult &result);

} // namespace dorvane::registration
