#include "statistics/screens.h"

#include "common/screens.h"
#include "statistics/paid.h"
#include "statistics/reg_sch.h"

namespace dorvane {

void registerStatisticsScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::paid, [](AppContext &c) { statistics::openpaid(c); });
    registry.add(ScreenId::reg_sch, [](AppContext &c) { statistics::openreg_sch(c); });
}

} // namespace dorvane
