/*
 * Ties five screen ids to the functions that open them; each entry is a lambda that captures
 * nothing and receives its AppContext only when called, so registering opens no screen and keeps
 * no context alive.
 */
#include "certificates/screens.h"

#include "certificates/lic.h"
#include "certificates/liclst.h"
#include "certificates/liclst1.h"
#include "certificates/licprn.h"
#include "certificates/pass.h"
#include "common/screens.h"

namespace dorvane {

void registerCertificateScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::lic, [](AppContext &c) { certificates::openlic(c); });
    registry.add(ScreenId::licprn, [](AppContext &c) { certificates::openlicprn(c); });
    registry.add(ScreenId::liclst, [](AppContext &c) { certificates::openliclst(c); });
    registry.add(ScreenId::liclst1, [](AppContext &c) { certificates::openliclst1(c); });
    registry.add(ScreenId::pass, [](AppContext &c) { certificates::openpass(c); });
}

} // namespace dorvane
