#pragma once

namespace dorvane {

class ScreenRegistry;

// Exam rooms and seats: the written-test room screen and the room plans it takes in.
void registerRoomScreens(ScreenRegistry &registry);

} // namespace dorvane
