/*
 * Ties four screen ids to the functions that open them. Registering opens nothing: each lambda
 * runs only when called, and gets its AppContext then, so none is needed here.
 */
#include "utilities/screens.h"

#include "common/screens.h"
#include "utilities/command.h"
#include "utilities/pack.h"
#include "utilities/package.h"
#include "utilities/restore.h"

namespace dorvane {

void registerUtilityScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::pack, [](AppContext &c) { utilities::openpack(c); });
    registry.add(ScreenId::package, [](AppContext &c) { utilities::openpackage(c); });
    registry.add(ScreenId::command, [](AppContext &c) { utilities::opencommand(c); });
    registry.add(ScreenId::restore, [](AppContext &c) { utilities::openrestore(c); });
}

} // namespace dorvane
