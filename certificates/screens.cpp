#include "certificates/screens.h"

#include "certificates/lic.h"
#include "common/screens.h"

namespace dorvane {

void registerCertificateScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::lic, [](AppContext &c) { certificates::openlic(c); });
}

} // namespace dorvane
