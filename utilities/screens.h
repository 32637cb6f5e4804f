#pragma once

namespace dorvane {

class ScreenRegistry;

// Reorganising, backing up and restoring the data folder.
void registerUtilityScreens(ScreenRegistry &registry);

} // namespace dorvane
