#include "common/context.h"

namespace dorvane {

void registerRegistrationScreens(ScreenTable &table)
{
    (void)table;
}

} // namespace dorvane
