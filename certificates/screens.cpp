#include "certificates/screens.h"

#include "certificates/lic.h"
#include "certificates/licprn.h"
#include "common/screens.h"

namespace dorvane {

void registerCertificateScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::lic, [](AppContext &c) { certificates::openlic(c); });
    registry.add(ScreenId::licprn, [](AppContext &c) { certificates::openlicprn(c); });
}

} // namespace dorvane
