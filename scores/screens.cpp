#include "common/context.h"
#include "scores/sco2in1.h"
#include "scores/scopost.h"

namespace dorvane {

void registerScoreScreens(ScreenTable &table)
{
    table.add(34, [](AppContext &c) { scores::openscopost(c); });
    table.add(35, [](AppContext &c) { scores::opensco2in1(c); });
}

} // namespace dorvane
