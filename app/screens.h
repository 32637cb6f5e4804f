#pragma once

namespace dorvane {

class ScreenRegistry;

// The shell's own screens: the placeholder and the public settings.
void registerShellScreens(ScreenRegistry &registry);
// Every screen of this build: the shell's and each subsystem's.
void registerAllScreens(ScreenRegistry &registry);

} // namespace dorvane
