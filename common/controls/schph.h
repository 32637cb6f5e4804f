#pragma once

#include <QString>

namespace dorvane {
struct AppContext;

// The school picker "校名選取視窗" (modal): the chosen school's code `no` (two characters), or
// empty when the user pressed Esc or closed the window. The chosen school is left the current
// row of `schno`.
QString pickSchool(AppContext &ctx);

} // namespace dorvane
