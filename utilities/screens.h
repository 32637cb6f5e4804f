#pragma once

namespace dorvane {

class ScreenRegistry;

// Reorganising, backing up and restoring the data folder; the command window.
void registerUtilityScreens(ScreenRegistry &registry);

} // namespace dorvane
