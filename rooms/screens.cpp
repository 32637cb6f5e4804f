#include "rooms/screens.h"

#include "common/screens.h"
#include "rooms/claord.h"

namespace dorvane {

void registerRoomScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::claord, [](AppContext &c) { rooms::openclaord(c); });
}

} // namespace dorvane
