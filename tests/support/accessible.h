#pragma once

#include <QString>

class QAccessibleInterface;

namespace dorvane::testing {

// Walks the accessibility tree below an element for one of that name, as a screen reader or
// an automation tool finds a control by the words the user sees.
QAccessibleInterface *findAccessible(QAccessibleInterface *root, const QString &name,
                                     int depth = 0);

} // namespace dorvane::testing
