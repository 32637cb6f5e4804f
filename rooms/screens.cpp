#include "common/context.h"
#include "rooms/claord.h"

namespace dorvane {

void registerRoomScreens(ScreenTable &table)
{
    table.add(8, [](AppContext &c) { rooms::openclaord(c); });
}

} // namespace dorvane
