/*
 * Resolves names against the application folder, and closes the screens before the tables they may
 * be using.
 */
#include "common/context.h"

#include "data/database.h"

#include <QDir>

namespace dorvane {

QString AppContext::path(const QString &relative) const
{
    return QDir(appDir).filePath(relative);
}

QStringList AppContext::closeScreensAndTables()
{
    if (closeScreens)
        closeScreens();
    return db.closeAll();
}

} // namespace dorvane
