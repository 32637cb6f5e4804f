#pragma once

namespace dorvane {

class ScreenTable;

// The menu lines of the code tables and the candidates.
void registerRegistrationScreens(ScreenTable &table);

} // namespace dorvane
