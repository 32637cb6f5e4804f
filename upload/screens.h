#pragma once

namespace dorvane {

class ScreenRegistry;

// The files for the certifying authority.
void registerUploadScreens(ScreenRegistry &registry);

} // namespace dorvane
