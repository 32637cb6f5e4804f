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

void ScreenTable::add(int menuIndex, ScreenFactory factory)
{
    m_factories[menuIndex] = std::move(factory);
}

bool ScreenTable::has(int menuIndex) const
{
    return m_factories.count(menuIndex) > 0;
}

bool ScreenTable::open(int menuIndex, AppContext &ctx) const
{
    auto it = m_factories.find(menuIndex);
    if (it == m_factories.end())
        return false;
    it->second(ctx);
    return true;
}

} // namespace dorvane
