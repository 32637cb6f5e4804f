/*
 * Fills the registry through which Shell::openScreen finds the function that opens a ScreenId; for
 * an id not added here, it returns false and shows nothing.
 */
#include "app/screens.h"

#include "app/pubvar.h"
#include "app/sorry.h"
#include "certificates/screens.h"
#include "common/screens.h"
#include "registration/screens.h"
#include "rooms/screens.h"
#include "scores/screens.h"
#include "statistics/screens.h"
#include "upload/screens.h"
#include "utilities/screens.h"

namespace dorvane {

void registerShellScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::sorry, &Sorry::open);
    registry.add(ScreenId::pubvar, &Pubvar::open);
}

// Must run before the registry is moved into Shell, as runProgram does; later additions would not
// reach the menu.
void registerAllScreens(ScreenRegistry &registry)
{
    registerShellScreens(registry);
    registerRegistrationScreens(registry);
    registerRoomScreens(registry);
    registerScoreScreens(registry);
    registerStatisticsScreens(registry);
    registerUploadScreens(registry);
    registerCertificateScreens(registry);
    registerUtilityScreens(registry);
}

} // namespace dorvane
