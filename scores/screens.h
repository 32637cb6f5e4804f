#pragma once

namespace dorvane {

class ScreenRegistry;

// Scores and judgement: the written and practical scores, the pass judgement, the score sheets.
void registerScoreScreens(ScreenRegistry &registry);

} // namespace dorvane
