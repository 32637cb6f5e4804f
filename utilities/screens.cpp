#include "common/context.h"
#include "utilities/command.h"
#include "utilities/pack.h"
#include "utilities/package.h"
#include "utilities/restore.h"

namespace dorvane {

void registerUtilityScreens(ScreenTable &table)
{
    table.add(39, [](AppContext &c) { utilities::openpack(c); });
    table.add(40, [](AppContext &c) { utilities::openpackage(c); });
    table.add(42, [](AppContext &c) { utilities::opencommand(c); });
    table.add(44, [](AppContext &c) { utilities::openrestore(c); });
}

} // namespace dorvane
