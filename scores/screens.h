#pragma once

namespace dorvane {

class ScreenRegistry;

// Written scores from the answer-card reader's file and practical results; the pass judgement
// and the score sheets.
void registerScoreScreens(ScreenRegistry &registry);

} // namespace dorvane
