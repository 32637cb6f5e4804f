/*
 * Refuses an export path whose folder, with links resolved, is the data folder and whose name
 * without its last suffix is an existing table.
 */
#include "common/output/exporttarget.h"

#include "data/database.h"
#include "data/error.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace dorvane {

void refuseDatabaseTable(const Database &db, const QString &path)
{
    const QFileInfo target(path);
    const QString dataDir = QFileInfo(db.dataDir()).canonicalFilePath();
    // Missing folders have empty canonical paths, which would otherwise compare equal.
    if (!dataDir.isEmpty() && target.absoluteDir().canonicalPath() == dataDir &&
        db.exists(target.completeBaseName()))
        throw Error(Error::WriteFailed,
                    u"無法寫入檔案 %1：這是資料庫中資料表 %2 的檔案"_s.arg(
                        QDir::toNativeSeparators(path), target.completeBaseName()));
}

} // namespace dorvane
