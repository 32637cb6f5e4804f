#include "statistics/screens.h"

#include "common/screens.h"

namespace dorvane {

void registerStatisticsScreens(ScreenRegistry &registry)
{
    // Each report screen adds its line here: registry.add(ScreenId::passstat1, ...).
    (void)registry;
}

} // namespace dorvane
