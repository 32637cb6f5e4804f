#pragma once

namespace dorvane {

class ScreenRegistry;

// Written scores from the answer-card reader's file and practical results.
void registerScoreScreens(ScreenRegistry &registry);

} // namespace dorvane
