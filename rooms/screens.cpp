/*
 * Ties the ids of the room, seat and label screens to the functions that open them. Registering
 * opens no screen: the lambdas capture nothing and receive their AppContext at the call, so no
 * context is needed at registration.
 */
#include "rooms/screens.h"

#include "common/screens.h"
#include "rooms/anslab.h"
#include "rooms/claord.h"
#include "rooms/claord1.h"
#include "rooms/reglab.h"
#include "rooms/sit.h"
#include "rooms/sit1.h"
#include "rooms/sitlab.h"

namespace dorvane {

void registerRoomScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::claord, [](AppContext &c) { rooms::openclaord(c); });
    registry.add(ScreenId::claord1, [](AppContext &c) { rooms::openclaord1(c); });
    registry.add(ScreenId::sit, [](AppContext &c) { rooms::opensit(c); });
    registry.add(ScreenId::sit1, [](AppContext &c) { rooms::opensit1(c); });
    registry.add(ScreenId::reglab, [](AppContext &c) { rooms::openreglab(c); });
    registry.add(ScreenId::sitlab, [](AppContext &c) { rooms::opensitlab(c); });
    registry.add(ScreenId::anslab, [](AppContext &c) { rooms::openanslab(c); });
}

} // namespace dorvane
