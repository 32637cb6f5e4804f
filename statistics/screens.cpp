/*
 * Ties each statistics screen's id to a small function that passes the context on to that screen's
 * open function. Registering creates no window; a screen is built when its function is called.
 */
#include "statistics/screens.h"

#include "common/screens.h"
#include "statistics/paid.h"
#include "statistics/passat012.h"
#include "statistics/passat012s.h"
#include "statistics/passstat1.h"
#include "statistics/passstat2.h"
#include "statistics/passstat3.h"
#include "statistics/reg_sch.h"
#include "statistics/stat_a.h"
#include "statistics/stat_b.h"

namespace dorvane {

void registerStatisticsScreens(ScreenRegistry &registry)
{
    // Pass counts, pass rates and absences: menu lines 19 to 25.
    registry.add(ScreenId::passstat1, [](AppContext &c) { statistics::openpassstat1(c); });
    // The passstatt window asks for this id too, as well as for passat012s and passstat2, so its
    // buttons depend on these ids.
    registry.add(ScreenId::passat012, [](AppContext &c) { statistics::openpassat012(c); });
    registry.add(ScreenId::passat012s, [](AppContext &c) { statistics::openpassat012s(c); });
    registry.add(ScreenId::passstat2, [](AppContext &c) { statistics::openpassstat2(c); });
    registry.add(ScreenId::stat_a, [](AppContext &c) { statistics::openstat_a(c); });
    registry.add(ScreenId::stat_b, [](AppContext &c) { statistics::openstat_b(c); });
    registry.add(ScreenId::passstat3, [](AppContext &c) { statistics::openpassstat3(c); });
    registry.add(ScreenId::paid, [](AppContext &c) { statistics::openpaid(c); });
    registry.add(ScreenId::reg_sch, [](AppContext &c) { statistics::openreg_sch(c); });
}

} // namespace dorvane
