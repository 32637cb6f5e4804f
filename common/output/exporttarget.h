#pragma once

#include <QString>

namespace dorvane {

class Database;

// The file a user names for an export may not be the file of a table of the data folder:
// written there, it would put the export in that table's place (kind.dbf holding candidates, or
// studata1.dbf replaced while it is open). Throws Error(WriteFailed)
// "無法寫入檔案 <path>：這是資料庫中資料表 <name> 的檔案".
void refuseDatabaseTable(const Database &db, const QString &path);

} // namespace dorvane
