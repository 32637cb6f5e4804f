/*
 * Maps a screen id to one factory; opening a screen runs its factory, and registering an id again
 * replaces the earlier one.
 */
#include "common/screens.h"

namespace dorvane {

void ScreenRegistry::add(ScreenId id, ScreenFactory factory)
{
    m_factories[id] = std::move(factory);
}

bool ScreenRegistry::has(ScreenId id) const
{
    return m_factories.count(id) > 0;
}

bool ScreenRegistry::open(ScreenId id, AppContext &ctx) const
{
    const auto it = m_factories.find(id);
    if (it == m_factories.end())
        return false;
    it->second(ctx);
    return true;
}

} // namespace dorvane
