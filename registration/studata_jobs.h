#pragma once

#include "common/progress.h"

#include <QString>

#include <functional>

namespace dorvane {
class Database;
class Desktop;
class Table;
class Workbook;
} // namespace dorvane

namespace dorvane::registration {

// --- The ID check --------------------------------------------------------------------------

// The check the ID field runs when it is left: an ID whose weighted sum is divisible by 10
// (common/nationalid.h; a blank ID's is) passes silently, a wrong one asks
// "身份證字號有錯誤,是不是忽略這樣的錯誤"; true when the ID is accepted.
bool checkId(Desktop &desktop, const QString &id);

// --- Effects of single fields ------------------------------------------------------------

// After the admission number was typed: p_012 = its first digit + 1, p_kindno = its
// characters 2-3. Nothing changes for an admission number that does not start with a digit.
void regnoLeft(Table &studata1);

// "正確範圍 <A-L>" refuses anything but one letter A to L.
bool checkDivision(Desktop &desktop, const QString &cor);

// The three characters ending at the first 區 (else 市, 鎮, 鄉); empty with none of them.
QString placeName(const QString &address);
// The first postal area in name order whose name contains the address's place name, one whose
// whole name (county and district) is in the address first; blank when none contains it. 台 and
// 臺 count as the same character. The zip table is not moved.
QString zipFromAddress(Database &db, const QString &address);
// The postal area's name for a code, empty when the code is not in zip.
QString addressFromZip(Database &db, const QString &zip);

// --- Row work ------------------------------------------------------------------------------

// "同上一筆": school, department, grade, class, division and senior (with the address fields
// when withAddress) from the row fromRecno into the current row. Only the current row changes.
void copyFromPrevious(Table &studata1, int fromRecno, bool withAddress);
// "清除內容" on the current row.
void clearContent(Table &studata1, bool withAddress);

// The batch functions work on the candidates the current filter lets through. Each one that
// asks first returns false when the answer was not Yes.
bool clearAllDeptCodes(Desktop &desktop, Table &studata1);
bool clearAllMarks(Desktop &desktop, Table &studata1);
void tidyTelephones(Desktop &desktop, Table &studata1);
void removeNameBlanks(Desktop &desktop, Table &studata1);

// --- Spreadsheet export ------------------------------------------------------------------

struct CandidateSheetOptions
{
    // The status text of the screen ("開啟 EXCEL...", "第 n 筆資料處理中 ..", then empty), with
    // the rows done of the rows to write.
    Progress progress;
    // The row status is given only every this many rows, so long runs stay fast.
    int statusEvery = 250;
};

// The candidates the filter lets through, in excelprn order, into the template mirva1's
// sheet "丙級檢定考生資料檔" from row 2. studata1 is left in regno order on the row it was on.
Workbook candidateWorkbook(Database &db, const QString &appDir,
                           const CandidateSheetOptions &options);
// The same, saved into the output folder and handed to the desktop; returns the path.
QString exportCandidateSheet(Database &db, Desktop &desktop, const QString &appDir,
                             const CandidateSheetOptions &options);

} // namespace dorvane::registration
