#pragma once

namespace dorvane {

class ScreenRegistry;

// Certificate numbers and certificate printing.
void registerCertificateScreens(ScreenRegistry &registry);

} // namespace dorvane
