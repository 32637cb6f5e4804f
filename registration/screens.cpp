#include "registration/screens.h"

#include "common/context.h"
#include "registration/deptno.h"
#include "registration/kind.h"
#include "registration/schno.h"
#include "registration/studata.h"

namespace dorvane {

void registerRegistrationScreens(ScreenTable &table)
{
    table.add(3, [](AppContext &c) { registration::openSchno(c); });
    table.add(4, [](AppContext &c) { registration::openKind(c); });
    table.add(5, [](AppContext &c) { registration::openDeptno(c); });
    table.add(7, [](AppContext &c) { registration::openstudata(c); });
}

} // namespace dorvane
