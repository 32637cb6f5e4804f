/*
 * Ties screen ids to the functions that open the screens: each registry entry passes the context
 * it is given to one opener, so a caller needs only the id and not the screen's header.
 */
#include "registration/screens.h"

#include "common/screens.h"
#include "registration/autonum.h"
#include "registration/deptno.h"
#include "registration/kind.h"
#include "registration/schno.h"
#include "registration/studata.h"

namespace dorvane {

void registerRegistrationScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::schno, [](AppContext &c) { registration::openSchno(c); });
    registry.add(ScreenId::kind, [](AppContext &c) { registration::openKind(c); });
    registry.add(ScreenId::deptno, [](AppContext &c) { registration::openDeptno(c); });
    registry.add(ScreenId::studata, [](AppContext &c) { registration::openstudata(c); });
    registry.add(ScreenId::autonum, [](AppContext &c) { registration::openautonum(c); });
}

} // namespace dorvane
