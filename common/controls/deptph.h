#pragma once

#include <QString>

namespace dorvane {
struct AppContext;

// The department picker "科別名稱選取視窗" (modal): the chosen department's `dp_no` in three
// characters followed by its `dp_name` padded to sixteen Big5 bytes (the caller cuts the name
// from byte 4), or empty after Esc or the close box. The chosen row stays current in `deptno`.
QString pickDepartment(AppContext &ctx);

} // namespace dorvane
