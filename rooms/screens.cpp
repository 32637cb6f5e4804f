#include "rooms/screens.h"

#include "common/screens.h"
#include "rooms/claord.h"
#include "rooms/claord1.h"
#include "rooms/sit.h"
#include "rooms/sit1.h"

namespace dorvane {

void registerRoomScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::claord, [](AppContext &c) { rooms::openclaord(c); });
    registry.add(ScreenId::claord1, [](AppContext &c) { rooms::openclaord1(c); });
    registry.add(ScreenId::sit, [](AppContext &c) { rooms::opensit(c); });
    registry.add(ScreenId::sit1, [](AppContext &c) { rooms::opensit1(c); });
}

} // namespace dorvane
