/*
 * Ties the screen ids of the score screens to the functions that open them. Each lambda receives
 * the AppContext when it is called, so registering needs no context and builds no screen.
 */
#include "scores/screens.h"

#include "common/screens.h"
#include "scores/judge.h"
#include "scores/rsco.h"
#include "scores/sco.h"
#include "scores/sco2in1.h"
#include "scores/scopost.h"

namespace dorvane {

void registerScoreScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::scopost, [](AppContext &c) { scores::openscopost(c); });
    registry.add(ScreenId::sco2in1, [](AppContext &c) { scores::opensco2in1(c); });

    registry.add(ScreenId::rsco, [](AppContext &c) { scores::openrsco(c); });

    registry.add(ScreenId::judge, [](AppContext &c) { scores::openjudge(c); });
    registry.add(ScreenId::sco, [](AppContext &c) { scores::opensco(c); });
}

} // namespace dorvane
