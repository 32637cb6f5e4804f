#include "scores/screens.h"

#include "common/screens.h"
#include "scores/judge.h"
#include "scores/sco.h"

namespace dorvane {

void registerScoreScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::judge, [](AppContext &c) { scores::openjudge(c); });
    registry.add(ScreenId::sco, [](AppContext &c) { scores::opensco(c); });
}

} // namespace dorvane
