#pragma once

namespace dorvane {

class ScreenTable;

// The menu lines of reorganising, backing up and restoring.
void registerUtilityScreens(ScreenTable &table);

} // namespace dorvane
