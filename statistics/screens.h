#pragma once

namespace dorvane {

class ScreenRegistry;

// The statistics workbooks: pass counts, pass rates, absences, registrations and admission
// numbers.
void registerStatisticsScreens(ScreenRegistry &registry);

} // namespace dorvane
