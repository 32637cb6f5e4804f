#pragma once

namespace dorvane {

class ScreenRegistry;

// The code tables and the candidates.
void registerRegistrationScreens(ScreenRegistry &registry);

} // namespace dorvane
