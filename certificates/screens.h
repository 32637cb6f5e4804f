#pragma once

namespace dorvane {

class ScreenRegistry;

// Certificate numbers, certificate printing, rosters and the training bureau's roster files.
void registerCertificateScreens(ScreenRegistry &registry);

} // namespace dorvane
